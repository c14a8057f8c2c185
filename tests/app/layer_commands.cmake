# Layer assignment, shielding, engraving objects and the layer panel: the plain rules, then the
# window's commands.
qx_add_gtest(layer_core_tests SOURCES test_layer_assign.cpp LIBS qx_edit qx_prep)
