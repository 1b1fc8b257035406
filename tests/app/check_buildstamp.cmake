# Runs the build-stamp script as the build does, with SOURCE_DATE_EPOCH set,
# and checks the stamp: 2 April 2024, 21:14:04 UTC is 20240402 and 76444 s.
foreach(epoch_stamp "1712092444;20240402, 76444" "1704067199;20231231, 86399" "1704067200;20240101, 0")
    list(GET epoch_stamp 0 epoch)
    list(GET epoch_stamp 1 stamp)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} TZ=Asia/Novosibirsk
                            ${CMAKE_COMMAND} -DOUT=${OUT} -P ${SCRIPT}
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the build-stamp script failed")
    endif()
    file(READ ${OUT} text)
    string(FIND "${text}" "setCurrentBuildStamp({${stamp}})" at)
    if(at LESS 0)
        message(FATAL_ERROR "SOURCE_DATE_EPOCH=${epoch} should give {${stamp}}:\n${text}")
    endif()
endforeach()
