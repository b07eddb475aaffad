# The annual plan per department and the financial forecast: their
# computations, files, windows and printout.
target_sources(tarvex_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/annualplan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annualfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/annualprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmanualplanificare.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forecast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forecastfile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmfin.cpp)
