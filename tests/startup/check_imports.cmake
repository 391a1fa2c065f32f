# Checks with objdump that the program binds QZ_Log.dll through its import
# table and imports no OLE or shell library: those are loaded from the system
# folder when first needed, so that a run that never needs them never maps
# them.
#   cmake -DOBJDUMP=... -DEXE=... -P check_imports.cmake
cmake_policy(SET CMP0057 NEW)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
string(TOLOWER "${names}" names)
if(NOT "dll name: qz_log.dll" IN_LIST names)
  message(FATAL_ERROR "the program does not import QZ_Log.dll: [${names}]")
endif()
foreach(dll ole32.dll oleaut32.dll shell32.dll)
  if("dll name: ${dll}" IN_LIST names)
    message(FATAL_ERROR "the program imports ${dll}: [${names}]")
  endif()
endforeach()
message(STATUS "imports: ${names}")
