# The instrument search dialog, on the register stand-in of the editor's tests.
tarvex_add_test(test_shell_search
  ${CMAKE_CURRENT_SOURCE_DIR}/../register/fakeregister.cpp
  search_test.cpp
  LIBS tarvex_app)
target_include_directories(test_shell_search PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../register)
