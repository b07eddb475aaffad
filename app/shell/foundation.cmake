# Start-up, the settings files, the data dictionary, the text and date routines.
target_sources(tarvex_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmmain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quotedtext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settingsfiles.cpp
)
# Start-up looks at the database file before anything else opens it.
target_link_libraries(tarvex_app PRIVATE SQLite::SQLite3)
