# Gathers what the installation carries besides its data: the programs
# without their debugging information, the Qt plugins they load, every
# library they need that a plain Debian desktop lacks (found by reading the
# binaries' needs, the way the loader resolves them here), Qt's Chinese
# texts, and a qt.conf that points Qt at the folders beside the program.
# The programs find the libraries through their RPATH ($ORIGIN/lib).
#
# cmake -DARGUMENTS=<file> -P bundle.cmake, where the file sets BUNDLE_DIR,
# PROGRAM_SOURCES and PROGRAM_OUTPUTS (lists of equal length), PLUGIN_DIR and
# PLUGINS (kind/file), TRANSLATION_DIR and TRANSLATIONS, SYSTEM_LIBRARIES (the
# list file), STRIP, OBJDUMP and STAMP (touched when done).
cmake_minimum_required(VERSION 3.21)
include("${ARGUMENTS}")

foreach(required BUNDLE_DIR PROGRAM_SOURCES PROGRAM_OUTPUTS PLUGIN_DIR PLUGINS SYSTEM_LIBRARIES STRIP OBJDUMP STAMP)
    if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
        message(FATAL_ERROR "bundle.cmake: ${required} is not set")
    endif()
endforeach()

function(strip_copy source target)
    get_filename_component(folder "${target}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    execute_process(COMMAND "${STRIP}" --strip-debug -o "${target}" "${source}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "Cannot strip ${source}")
    endif()
endfunction()

file(REMOVE_RECURSE "${BUNDLE_DIR}")
file(MAKE_DIRECTORY "${BUNDLE_DIR}/lib")

list(LENGTH PROGRAM_SOURCES count)
list(LENGTH PROGRAM_OUTPUTS outputs)
if(NOT count EQUAL outputs)
    message(FATAL_ERROR "bundle.cmake: PROGRAM_SOURCES and PROGRAM_OUTPUTS differ in length")
endif()
math(EXPR last "${count} - 1")
set(programs)
foreach(i RANGE ${last})
    list(GET PROGRAM_SOURCES ${i} source)
    list(GET PROGRAM_OUTPUTS ${i} target)
    strip_copy("${source}" "${target}")
    # Exactly the folder beside the program: the build's link leaves an
    # empty entry after it, which would search the working folder.
    file(RPATH_SET FILE "${target}" NEW_RPATH "$ORIGIN/lib")
    list(APPEND programs "${target}")
endforeach()

set(plugins)
foreach(plugin IN LISTS PLUGINS)
    if(NOT EXISTS "${PLUGIN_DIR}/${plugin}")
        message(FATAL_ERROR "The Qt plugin ${PLUGIN_DIR}/${plugin} is missing")
    endif()
    strip_copy("${PLUGIN_DIR}/${plugin}" "${BUNDLE_DIR}/plugins/${plugin}")
    list(APPEND plugins "${BUNDLE_DIR}/plugins/${plugin}")
endforeach()

# Libraries every Debian desktop has are left to the system (the loader and
# C library, the graphics drivers, the X client and font libraries must be
# the system's own); what they need in turn is the system's too.
file(STRINGS "${SYSTEM_LIBRARIES}" lines)
set(system_patterns)
foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" name "${line}")
    string(STRIP "${name}" name)
    if(name)
        string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" escaped "${name}")
        list(APPEND system_patterns "^${escaped}$")
    endif()
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM linux+elf)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${OBJDUMP}")
file(GET_RUNTIME_DEPENDENCIES
     EXECUTABLES ${programs}
     MODULES ${plugins}
     PRE_EXCLUDE_REGEXES ${system_patterns}
     RESOLVED_DEPENDENCIES_VAR libraries
     UNRESOLVED_DEPENDENCIES_VAR missing
     CONFLICTING_DEPENDENCIES_PREFIX conflicting)
if(missing)
    message(FATAL_ERROR "Libraries not found for the installation: ${missing}")
endif()
foreach(library IN LISTS libraries)
    # Under the name the binaries ask for (the link's name, not its target).
    get_filename_component(name "${library}" NAME)
    strip_copy("${library}" "${BUNDLE_DIR}/lib/${name}")
endforeach()

file(MAKE_DIRECTORY "${BUNDLE_DIR}/translations")
foreach(translation IN LISTS TRANSLATIONS)
    file(COPY_FILE "${TRANSLATION_DIR}/${translation}" "${BUNDLE_DIR}/translations/${translation}")
endforeach()

# Found beside the program; the paths are relative to the program's folder.
file(WRITE "${BUNDLE_DIR}/qt.conf" "[Paths]\nPrefix=.\nPlugins=plugins\nTranslations=translations\n")
file(TOUCH "${STAMP}")
