# Fails when the simulator leans on the program it is meant to check: when kolvo-sim links any of
# the program's libraries but the platform stand-ins (LINKED, the vornik_* libraries it links,
# directly or through others), or when a file below SIM_DIR includes a header from outside sim/
# and platform/.
set(problems "")
foreach(library IN LISTS LINKED)
  if(NOT library STREQUAL "vornik_platform")
    string(APPEND problems "kolvo-sim links the program's library ${library}\n")
  endif()
endforeach()
file(GLOB sources "${SIM_DIR}/*.h" "${SIM_DIR}/*.cc")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "^#include \"(sim|platform)/")
      string(APPEND problems "${source}: ${line}\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "kolvo-sim links only vornik_platform of the program and includes nothing else")
