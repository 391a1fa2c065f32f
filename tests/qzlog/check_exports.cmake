# Checks with objdump that QZ_Log.dll exports exactly the five functions under
# their plain names, and that a program compiled against QZLog.h imports them
# by those names from QZ_Log.dll.
#   cmake -DOBJDUMP=... -DDLL=... -DEXE=... -P check_exports.cmake

set(expected ConfigFileDestroy ConfigFileInit ConfigGetStrEx ConfigGetStrPtr InitGlobalConfig)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
# The names follow the "[Ordinal/Name Pointer] Table" line as "[   0] Name".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(exports)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\t\\[ *[0-9]+\\] " "" name "${row}")
  list(APPEND exports "${name}")
endforeach()
list(SORT exports)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "QZ_Log.dll exports [${exports}], expected [${expected}]")
endif()

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
# One block per DLL: "DLL Name: X" then a header line and "vma hint name" rows.
string(REGEX MATCH "DLL Name: QZ_Log\\.dll\n[^\n]*\n([^\n]+\n)*" block "${dump}")
if(block STREQUAL "")
  message(FATAL_ERROR "the probe does not import from QZ_Log.dll:\n${dump}")
endif()
string(REGEX MATCHALL "\n\t[0-9a-f]+[ \t]+[0-9]+[ \t]+[^\n]+" rows "${block}")
set(imports)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\n\t[0-9a-f]+[ \t]+[0-9]+[ \t]+" "" name "${row}")
  string(STRIP "${name}" name)
  list(APPEND imports "${name}")
endforeach()
list(SORT imports)
if(NOT imports STREQUAL expected)
  message(FATAL_ERROR "the probe imports [${imports}] from QZ_Log.dll, expected [${expected}]")
endif()
message(STATUS "exports and imports: ${exports}")
