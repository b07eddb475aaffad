# The command bar of the main window: layout and bands, dispatcher, document query tools.
tarvex_add_test(test_shell_commandbar
  ${CMAKE_CURRENT_LIST_DIR}/barfixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bars_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatcher_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querytools_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/barregister_test.cpp
  LIBS tarvex_app)
add_dependencies(test_shell_commandbar tarvex_shipped_db)
