# Tests of start-up, the settings files, the data dictionary and the text and date routines.
tarvex_add_test(test_foundation
  ${CMAKE_CURRENT_LIST_DIR}/module1_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module3_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingsfiles_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmmain_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/endtoend_test.cpp
  LIBS tarvex_app SQLite::SQLite3)
add_dependencies(test_foundation tarvex_shipped_db)
