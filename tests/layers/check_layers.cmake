# Configures the small project of this folder once per arrangement and
# checks that the layer rules accept the right one and refuse each wrong one
# with its reason.
# cmake -DSOURCE=<this folder> -DWORK=<scratch folder> -DLAYERS=<layers.cmake> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
set(cases
    "good|0|"
    "upward|1|core_a \\(core\\) may not link window_a \\(windows\\): that layer is above it"
    "windows|1|window_b may not link window_a: libraries of the windows layer do not link each other"
    "widgets|1|core_a \\(core\\) may not link Qt6::Widgets: it runs without a display"
    "forward|1|core_a \\(core\\) links core_b, which is not made before it"
    "outside|1|window_a may not link core_a: it is for tests and benchmarks only"
    "include|1|src/core_a.cpp \\(core_a\\) includes low.h of low, which core_a does not link")
set(failures 0)
foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 refused)
    list(LENGTH parts n)
    set(reason "")
    if(n GREATER 2)
        list(GET parts 2 reason)
    endif()
    file(REMOVE_RECURSE "${WORK}/${name}")
    execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/${name}" -DCASE=${name}
                            -DTABEL_LAYERS_CMAKE=${LAYERS}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REGEX REPLACE "[ \t\r\n]+" " " said "${err}")
    if(refused AND rc EQUAL 0)
        message(SEND_ERROR "${name}: accepted, should have been refused")
        math(EXPR failures "${failures} + 1")
    elseif(NOT refused AND NOT rc EQUAL 0)
        message(SEND_ERROR "${name}: refused, should have been accepted:\n${err}")
        math(EXPR failures "${failures} + 1")
    elseif(refused AND NOT said MATCHES "${reason}")
        message(SEND_ERROR "${name}: refused for another reason:\n${err}")
        math(EXPR failures "${failures} + 1")
    else()
        message(STATUS "${name}: as expected")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} arrangement(s) not judged as expected")
endif()
