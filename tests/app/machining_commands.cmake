# The machining dialogs from the window: 选项 entries, toolbar keys, the layer-row double click and
# what New or Open drops.
qx_add_gtest(machining_commands_tests OWN_MAIN
  SOURCES ../support/qt_test_main.cpp test_machining_commands.cpp
  LIBS qx_app_ui)
