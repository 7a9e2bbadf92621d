# Runs one test program under Wine (the emulator) and prints its log: a Qt test that Wine starts
# without a console writes nothing to its standard output, so the log goes through a file.
#
#     cmake -DEMULATOR=wine -DTEST=test.exe -DLOG=test.txt [-DARGS=a;b] -P WineTest.cmake
file(REMOVE ${LOG})
execute_process(COMMAND ${EMULATOR} ${TEST} ${ARGS} -o ${LOG},txt RESULT_VARIABLE result)
if(EXISTS ${LOG})
    file(READ ${LOG} text)
    message("${text}")
endif()
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${TEST} ended with ${result}")
endif()
