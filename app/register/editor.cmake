# The record editor with its saving, validation, deletion and documents.
target_sources(tarvex_app PRIVATE
  registerlink.cpp
  editorfields.cpp
  savedata.cpp
  validation.cpp
  lookupdelete.cpp
  editordocs.cpp
  frmedit.cpp
)
