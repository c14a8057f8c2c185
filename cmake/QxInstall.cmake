# Install rules (GNUInstallDirs) and the Debian package (CPack). Included after the sources.
#   make install [PREFIX=…] [DESTDIR=…]    make deb
foreach(program QXLASER qxlaser-cli qxlaser-setup)
  if(TARGET ${program})
    # The library is found beside the install through a relative run path.
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "$ORIGIN/${QX_LIB_FROM_BIN}")
    install(TARGETS ${program} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  endif()
endforeach()
# The run-time library only: nothing is built against it from outside, so no development link.
install(TARGETS dqkLaser LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" NAMELINK_SKIP)
if(TARGET qx_share)
  # Default settings files, desktop entry, MIME package and icons.
  install(DIRECTORY "${QX_SHARE_STAGE}/" DESTINATION "${CMAKE_INSTALL_DATADIR}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qxlaser)
set(CPACK_PACKAGE_VENDOR Kelmora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Laser cutting and engraving: job preparation and machine control")
set(CPACK_PACKAGE_DESCRIPTION "${QX_PRODUCT_NAME} prepares cutting and engraving jobs for a CO2 laser cutter and drives its motion controller over a serial line; qxlaser-cli is its batch tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Kelmora <qxlaser@kelmora.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own library is in the package; dpkg-shlibdeps looks for it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/src/geomlib")
# The interface texts are Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
