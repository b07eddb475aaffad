# The instrument search dialog.
target_sources(tarvex_app PRIVATE
  frmsearch.cpp
)
