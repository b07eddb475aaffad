# A disk that fails under the database, at start-up and while a document is
# saved: a program of its own, as it replaces the C library's looks at a
# file's status and its flushes to the disk (tests/support/diskfaults.h).
tarvex_add_test(test_shell_diskfaults
  ${CMAKE_CURRENT_LIST_DIR}/diskfaults_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/bulletins/bvmfixture.cpp
  ${PROJECT_SOURCE_DIR}/tests/register/fakeregister.cpp
  LIBS tarvex_app tarvex_testsupport_app tarvex_diskfaults)
target_include_directories(test_shell_diskfaults PRIVATE
  ${PROJECT_SOURCE_DIR}/tests/bulletins ${PROJECT_SOURCE_DIR}/tests/register)
add_dependencies(test_shell_diskfaults tarvex_shipped_db)
