# The record editor: saving, validation, deletion, documents.
tarvex_add_test(test_register_editor
  fakeregister.cpp
  editor_test.cpp
  validation_test.cpp
  lookupdelete_test.cpp
  editordocs_test.cpp
  LIBS tarvex_app)

# The editor opened by the real register window.
tarvex_add_test(test_register_editorwindow
  editorwindow_test.cpp
  LIBS tarvex_app)
