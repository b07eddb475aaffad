# The register window with its grid, its current-instrument pane, the sort
# and the date and group filters.
target_sources(tarvex_app PRIVATE
  registerquery.cpp
  currentinstrument.cpp
  frmtabele.cpp
)
