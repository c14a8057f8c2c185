# Drawing a rectangle and a circle on a chosen drawing layer from the keyboard.
add_test(NAME e2e.DrawFromTheKeyboard
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/draw_scenario.sh $<TARGET_FILE:QXLASER> $<TARGET_FILE:qxlaser-cli>
    ${CMAKE_CURRENT_BINARY_DIR}/screenshots)
set_tests_properties(e2e.DrawFromTheKeyboard PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
