# The 操作 menu and the job output from the window, with the emulated controller.
qx_add_gtest(operate_commands_tests OWN_MAIN
  SOURCES ../support/qt_test_main.cpp test_operate_commands.cpp
  LIBS qx_app_ui)
