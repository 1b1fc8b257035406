# The program's libraries are layers, one way down:
#
#   platform -> data -> core -> windows -> shell
#
# A library names its layer when it is made and may link only libraries of a
# lower layer. In the platform and core layers it may also link a library of
# its own layer that was made before it, so no two libraries of one layer can
# link each other; a window library links no other window library (a window
# of one subject reaches another subject's window only through the shell).
# Libraries of the platform layer that need a display say so (WIDGETS); the
# data and core layers link none of them, nor Qt's widgets themselves, so a
# core runs without a display.
#
# tabel_library(NAME LAYER <layer> [DIR folder] [WIDGETS] [NOT_IN_PROGRAM]
#               SOURCES file... [LINKS library...])
#
# DIR is the library's folder below the current one, where its sources are
# and which its users include from (the current folder by default).
# NOT_IN_PROGRAM marks a library for tests and benchmarks only.
#
# Every header of a library is one of its SOURCES: at the end of the
# configuration tabel_check_includes() reads every source's quoted includes
# and refuses a library that includes a header of a library it does not link.

set(TABEL_LAYERS platform data core windows shell)
set_property(GLOBAL PROPERTY TABEL_LIBRARIES "")

function(tabel_library name)
    cmake_parse_arguments(L "WIDGETS;NOT_IN_PROGRAM" "LAYER;DIR" "SOURCES;LINKS" ${ARGN})
    set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
    if(L_DIR)
        set(dir "${dir}/${L_DIR}")
    endif()
    list(FIND TABEL_LAYERS "${L_LAYER}" rank)
    if(rank LESS 0)
        message(FATAL_ERROR "${name}: unknown layer '${L_LAYER}' (one of ${TABEL_LAYERS})")
    endif()
    if(L_WIDGETS AND NOT L_LAYER STREQUAL "platform")
        message(FATAL_ERROR "${name}: only a platform library is marked WIDGETS")
    endif()
    # Data and core libraries run without a display.
    set(display_free FALSE)
    if(L_LAYER STREQUAL "data" OR L_LAYER STREQUAL "core" OR (L_LAYER STREQUAL "platform" AND NOT L_WIDGETS))
        set(display_free TRUE)
    endif()

    foreach(dep IN LISTS L_LINKS)
        if(dep MATCHES "^(Qt6|PkgConfig)::")
            if(display_free AND dep MATCHES "^Qt6::(Widgets|PrintSupport)$")
                message(FATAL_ERROR "${name} (${L_LAYER}) may not link ${dep}: it runs without a display")
            endif()
            continue()
        endif()
        if(NOT TARGET ${dep})
            message(FATAL_ERROR "${name} (${L_LAYER}) links ${dep}, which is not made before it: "
                                "a library links only layers below its own")
        endif()
        get_target_property(dep_rank ${dep} TABEL_LAYER_RANK)
        get_target_property(dep_layer ${dep} TABEL_LAYER)
        get_target_property(dep_widgets ${dep} TABEL_WIDGETS)
        get_target_property(dep_outside ${dep} TABEL_NOT_IN_PROGRAM)
        if(dep_rank STREQUAL "dep_rank-NOTFOUND")
            message(FATAL_ERROR "${name} links ${dep}, which is not one of the program's layered libraries")
        endif()
        if(dep_rank GREATER rank)
            message(FATAL_ERROR "${name} (${L_LAYER}) may not link ${dep} (${dep_layer}): that layer is above it")
        endif()
        if(dep_rank EQUAL rank AND rank GREATER_EQUAL 3)
            message(FATAL_ERROR "${name} may not link ${dep}: libraries of the ${L_LAYER} layer do not link each other")
        endif()
        if(display_free AND dep_widgets)
            message(FATAL_ERROR "${name} (${L_LAYER}) may not link ${dep}: it needs a display, ${name} runs without one")
        endif()
        if(dep_outside AND NOT L_NOT_IN_PROGRAM)
            message(FATAL_ERROR "${name} may not link ${dep}: it is for tests and benchmarks only")
        endif()
    endforeach()

    set(files "")
    foreach(f IN LISTS L_SOURCES)
        get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${dir}")
        list(APPEND files "${abs}")
    endforeach()
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC ${dir})
    target_link_libraries(${name} PUBLIC ${L_LINKS})
    set_target_properties(${name} PROPERTIES
        TABEL_LAYER ${L_LAYER}
        TABEL_LAYER_RANK ${rank}
        TABEL_WIDGETS "${L_WIDGETS}"
        TABEL_NOT_IN_PROGRAM "${L_NOT_IN_PROGRAM}"
        TABEL_LINKS "${L_LINKS}"
        TABEL_FILES "${files}")
    set_property(GLOBAL APPEND PROPERTY TABEL_LIBRARIES ${name})
endfunction()

# The program's libraries that a library reaches through its links.
function(_tabel_reach name out)
    set(seen "")
    set(todo ${name})
    while(todo)
        list(POP_FRONT todo lib)
        if(lib IN_LIST seen OR NOT TARGET ${lib})
            continue()
        endif()
        get_target_property(rank ${lib} TABEL_LAYER_RANK)
        if(rank STREQUAL "rank-NOTFOUND")
            continue()
        endif()
        list(APPEND seen ${lib})
        get_target_property(links ${lib} TABEL_LINKS)
        if(links)
            list(APPEND todo ${links})
        endif()
    endwhile()
    set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# Refuses a library whose sources include a header of a library it does not
# link (a window including another subject's window, a core including a
# window), with the file and the header named.
function(tabel_check_includes)
    get_property(libraries GLOBAL PROPERTY TABEL_LIBRARIES)
    foreach(lib IN LISTS libraries)
        get_target_property(files ${lib} TABEL_FILES)
        foreach(f IN LISTS files)
            get_filename_component(header "${f}" NAME)
            if(header MATCHES "\\.h$")
                if(DEFINED owner_${header})
                    message(FATAL_ERROR "${header} belongs to both ${owner_${header}} and ${lib}")
                endif()
                set(owner_${header} ${lib})
            endif()
        endforeach()
    endforeach()
    set(refused "")
    foreach(lib IN LISTS libraries)
        _tabel_reach(${lib} reach)
        get_target_property(files ${lib} TABEL_FILES)
        foreach(f IN LISTS files)
            file(STRINGS "${f}" lines REGEX "^#include \"")
            foreach(line IN LISTS lines)
                string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
                get_filename_component(header "${header}" NAME)
                if(NOT DEFINED owner_${header})
                    continue() # made by the build (buildconfig.h) or a moc file
                endif()
                if(NOT owner_${header} IN_LIST reach)
                    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${f}")
                    list(APPEND refused "  ${rel} (${lib}) includes ${header} of ${owner_${header}}, which ${lib} does not link")
                endif()
            endforeach()
        endforeach()
    endforeach()
    if(refused)
        list(JOIN refused "\n" text)
        message(FATAL_ERROR "Includes against the layers:\n${text}")
    endif()
endfunction()
