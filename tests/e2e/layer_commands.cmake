# Layer assignment and an engraving object from the keyboard.
add_test(NAME e2e.LayersAndEngravingFromTheKeyboard
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/layer_scenario.sh $<TARGET_FILE:QXLASER> $<TARGET_FILE:qxlaser-cli>
    ${QX_FIXTURES_DIR}/layers/two_squares.qxl ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(e2e.LayersAndEngravingFromTheKeyboard PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
