find_package(Qt6 REQUIRED COMPONENTS Test)
# The advanced selection (its statement, its saved file, the dialog) and the
# list of verification periods.
tarvex_add_test(test_register_selection
  selectionfixture.cpp
  selectionquery_test.cpp
  savedselection_test.cpp
  frmsql_test.cpp
  frmlista_test.cpp
  LIBS tarvex_app tarvex_testsupport_app Qt6::Test)
