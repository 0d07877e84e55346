# Fails when the driver's side leans on the program it is meant to check: when TARGET links any of
# the program's libraries but the platform stand-ins (LINKED, the vornik_* libraries it links,
# directly or through others), or when a file below SOURCE_DIR includes a project header from
# outside the folders ALLOWED.
set(problems "")
foreach(library IN LISTS LINKED)
  if(NOT library STREQUAL "vornik_platform")
    string(APPEND problems "${TARGET} links the program's library ${library}\n")
  endif()
endforeach()
list(JOIN ALLOWED "|" allowed_folders)
file(GLOB sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cc")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^#include \"(${allowed_folders})/")
      string(APPEND problems "${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${TARGET} links only vornik_platform of the program and includes only from ${ALLOWED}")
