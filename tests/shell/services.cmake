# The splash and start-up summary, the options dialog, the database file services.
tarvex_add_test(test_shell_services
  startsummary_test.cpp
  frmset_test.cpp
  dbservices_test.cpp
  LIBS tarvex_app)
