# The parameter dialogs of the 设置 menu and the menu itself, on the offscreen platform.
find_package(Qt6 REQUIRED COMPONENTS Test)
qx_add_gtest(settings_tests OWN_MAIN
  SOURCES ../support/qt_test_main.cpp test_settings_dialogs.cpp
  LIBS qx_app_ui Qt6::Test)
target_include_directories(settings_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/device)
