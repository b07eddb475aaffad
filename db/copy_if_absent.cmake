# Copies SOURCE to TARGET unless TARGET exists; through a temporary name, so
# that a half-copied file is never taken for the database.
if(NOT EXISTS "${TARGET}")
  file(COPY_FILE "${SOURCE}" "${TARGET}.part")
  file(RENAME "${TARGET}.part" "${TARGET}")
endif()
