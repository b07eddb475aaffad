# The advanced selection (frmSQL, its query and its saved file) and the list
# of verification periods (frmLista).
target_sources(tarvex_app PRIVATE
  selectionquery.cpp
  savedselection.cpp
  frmsql.cpp
  frmlista.cpp
)
