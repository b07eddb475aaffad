# The annual plan and the financial forecast: computations, files, windows.
tarvex_add_test(test_planning_annual
  ${CMAKE_CURRENT_LIST_DIR}/annual_plan_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annual_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annual_window_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annual_print_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forecast_analysis_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/work_tables_test.cpp
  LIBS tarvex_app tarvex_testsupport_app)
