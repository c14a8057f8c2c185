# The 设置 menu's dialogs from the keyboard, with the parameters read back from the emulated
# controller.
add_test(NAME e2e.SettingsFromTheKeyboard
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/settings_scenario.sh $<TARGET_FILE:QXLASER> $<TARGET_FILE:qxlaser-cli>
    ${CMAKE_CURRENT_BINARY_DIR}/screenshots/settings)
set_tests_properties(e2e.SettingsFromTheKeyboard PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL TRUE)
