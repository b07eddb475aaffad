# The splash and start-up summary, the options dialog, the database file
# services (with a disk that fails on demand: tests/support/diskfaults.h).
tarvex_add_test(test_shell_services
  startsummary_test.cpp
  frmset_test.cpp
  dbservices_test.cpp
  dbcauses_test.cpp
  services_wiring_test.cpp
  toolindexes_test.cpp
  valoricoloana_test.cpp
  LIBS tarvex_app SQLite::SQLite3 tarvex_diskfaults)
# The same services with the real register window.
find_package(Qt6 REQUIRED COMPONENTS Test)
tarvex_add_test(test_shell_services_register
  ${CMAKE_CURRENT_SOURCE_DIR}/../register/registerfixture.cpp
  services_register_test.cpp
  LIBS tarvex_app Qt6::Test)
target_include_directories(test_shell_services_register PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../register)
