# From an opened drawing to a job stored in the emulated controller, from the keyboard.
add_test(NAME e2e.OutputToTheController
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/operate_scenario.sh $<TARGET_FILE:QXLASER> $<TARGET_FILE:qxlaser-cli>
    ${QX_FIXTURES_DIR}/model/sample.qxl ${CMAKE_CURRENT_BINARY_DIR}/screenshots/operate)
set_tests_properties(e2e.OutputToTheController PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
