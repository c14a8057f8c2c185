# The draw menu, the drawing keys and the drawing-layer swatch in the main window.
qx_add_gtest(draw_command_tests OWN_MAIN SOURCES ../support/qt_test_main.cpp test_draw_commands.cpp LIBS qx_app_ui)
