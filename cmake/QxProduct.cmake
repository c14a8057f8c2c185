# Product names, install folders, and the staging folder of the files shipped under share/.
# Included before the sources so that the programs know where to find the shipped files.
include(GNUInstallDirs)

# Names of the menu entry and the desktop launcher.
set(QX_PRODUCT_NAME "QXLASER")
set(QX_PRODUCT_NAME_ZH "Tavrin激光切割雕刻系统")

# The programs find the shared files and the library relative to their own folder, so an
# install can be moved (make install PREFIX=…, DESTDIR, the package's /usr).
file(RELATIVE_PATH QX_SHARE_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}")
file(RELATIVE_PATH QX_LIB_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")

# The build tree mirrors the install: QXLASER and qxlaser-setup sit in src/app, and the shipped
# files are staged at the same relative place beside them.
cmake_path(ABSOLUTE_PATH QX_SHARE_FROM_BIN BASE_DIRECTORY "${PROJECT_BINARY_DIR}/src/app" NORMALIZE
  OUTPUT_VARIABLE QX_SHARE_STAGE)
string(REGEX REPLACE "/$" "" QX_SHARE_STAGE "${QX_SHARE_STAGE}")

# Icons (application and .qxl type, SVG and PNG sizes) are copied into the staging folder.
file(GLOB_RECURSE qx_icons RELATIVE "${PROJECT_SOURCE_DIR}/packaging/icons" "${PROJECT_SOURCE_DIR}/packaging/icons/*")
foreach(icon IN LISTS qx_icons)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/icons/${icon}" "${QX_SHARE_STAGE}/icons/${icon}" COPYONLY)
endforeach()
