find_package(Qt6 REQUIRED COMPONENTS Test)
# The register window: register switching and sort, the pane, the refusals,
# the filters; the SQL it builds.
tarvex_add_test(test_register_window
  registerfixture.cpp
  frmtabele_test.cpp
  filters_test.cpp
  registerquery_test.cpp
  LIBS tarvex_app Qt6::Test)
