# The command bar of the main window: layout and bands, dispatcher, document query tools.
target_sources(tarvex_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatcher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querytools.cpp
)

# The shipped layout goes into the program folder.
add_custom_command(
  OUTPUT ${TARVEX_DIST_DIR}/tarvex.tb2
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/tarvex.tb2 ${TARVEX_DIST_DIR}/tarvex.tb2
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tarvex.tb2
  COMMENT "Shipping tarvex.tb2")
add_custom_target(tarvex_shipped_layout ALL DEPENDS ${TARVEX_DIST_DIR}/tarvex.tb2)
add_dependencies(tarvex_app tarvex_shipped_layout)
