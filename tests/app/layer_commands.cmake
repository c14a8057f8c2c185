# Layer assignment, shielding, engraving objects and the layer panel: the plain rules, then the
# window's commands.
qx_add_gtest(layer_core_tests SOURCES test_layer_assign.cpp LIBS qx_edit qx_prep)
find_package(Qt6 REQUIRED COMPONENTS Test)
qx_add_gtest(layer_commands_tests OWN_MAIN SOURCES ../support/qt_test_main.cpp test_layer_commands.cpp
  LIBS qx_app_ui Qt6::Test)
