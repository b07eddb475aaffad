# The splash and start-up summary, the options dialog, the database file
# services (backup, restore, repair, export) and the help file.
target_sources(tarvex_app PRIVATE
  servicedialogs.cpp
  startsummary.cpp
  frmstart.cpp
  frmsplash.cpp
  frmset.cpp
  dbservices.cpp
  shippedschema.cpp
  numarbuletin.cpp
  valoricoloana.cpp
  ajutor.cpp
)
# The shipped schema is generated with the shipped database (db/).
target_include_directories(tarvex_app PRIVATE ${CMAKE_BINARY_DIR}/shipped)
add_dependencies(tarvex_app tarvex_shipped_db)
# The splash shows the program's version.
if(PROJECT_VERSION_PATCH STREQUAL "")
  set(tarvex_version_revision 0)
else()
  set(tarvex_version_revision ${PROJECT_VERSION_PATCH})
endif()
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/frmsplash.cpp TARGET_DIRECTORY tarvex_app PROPERTIES
  COMPILE_DEFINITIONS "TARVEX_VERSION_MAJOR=${PROJECT_VERSION_MAJOR};TARVEX_VERSION_MINOR=${PROJECT_VERSION_MINOR};TARVEX_VERSION_REVISION=${tarvex_version_revision}")
