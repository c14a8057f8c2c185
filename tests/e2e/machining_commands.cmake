# Layer parameters set through the dialog from outside, then saved with the drawing.
add_test(NAME e2e.LayerParametersSaved
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/machining_scenario.sh $<TARGET_FILE:QXLASER> $<TARGET_FILE:qxlaser-cli>
    ${QX_FIXTURES_DIR}/geomlib/dxf/entities_unaligned_lf.dxf ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(e2e.LayerParametersSaved PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
