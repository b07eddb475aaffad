# Every window a user works in, at the common screen sizes, with the longest
# texts; and how the document windows fit their sheet to the screen.
tarvex_add_test(test_screens
  ${CMAKE_CURRENT_LIST_DIR}/documentsheet_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screens_test.cpp
  LIBS tarvex_app tarvex_testsupport_app)
add_dependencies(test_screens tarvex_shipped_db)
