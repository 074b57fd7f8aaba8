# Runs the program with wx's help switch: the usage text appears and the program ends without a window.
execute_process(COMMAND "${PROGRAM}" --help
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)
set(all "${out}${err}")
if(NOT all MATCHES "Usage:")
    message(FATAL_ERROR "no usage text; exit ${result}; output: ${all}")
endif()
if(NOT all MATCHES "--verbose")
    message(FATAL_ERROR "usage text lacks wx's verbose switch: ${all}")
endif()
if(result MATCHES "timeout")
    message(FATAL_ERROR "the program kept running after --help")
endif()
message(STATUS "usage shown, exit ${result}")
