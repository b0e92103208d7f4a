# Fails unless the shared object LIBRARY defines exactly the dynamic symbols
# listed in EXPECTED (a ;-list), so that nothing internal leaks out.
execute_process(COMMAND nm -D --defined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" symbols "${listing}")
list(SORT symbols)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT symbols STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} exports [${symbols}], expected [${expected}]")
endif()
