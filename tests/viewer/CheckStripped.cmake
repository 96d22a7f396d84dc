# Fails unless PROGRAM has neither debug sections nor a symbol table, read
# with OBJDUMP. Run with cmake -P.
execute_process(COMMAND "${OBJDUMP}" -h "${PROGRAM}" RESULT_VARIABLE code OUTPUT_VARIABLE sections ERROR_VARIABLE error)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -h ${PROGRAM} failed: ${error}")
endif()
execute_process(COMMAND "${OBJDUMP}" -t "${PROGRAM}" RESULT_VARIABLE code OUTPUT_VARIABLE symbols ERROR_VARIABLE error)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -t ${PROGRAM} failed: ${error}")
endif()
if(sections MATCHES "\\.debug[_a-z]*")
  message(FATAL_ERROR "${PROGRAM} has debug sections (${CMAKE_MATCH_0}):\n${sections}")
endif()
# A COFF symbol table entry reads "[  0](sec  1)...".
if(symbols MATCHES "\\[ *[0-9]+\\]\\(sec")
  message(FATAL_ERROR "${PROGRAM} has a symbol table")
endif()
