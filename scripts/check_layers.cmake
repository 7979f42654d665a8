# Layer check: fails when a source file includes a header of a higher layer,
# or when a header of the engine, the platform or the game includes a header
# of a system library.
#
#   cmake -DROOT=<repository root> -P scripts/check_layers.cmake
#
# The layers, lowest first (docs/architecture.md explains them). A file may
# include headers of its own layer and of every layer below it. The upper
# engine subsystems share one layer: they may use each other but none of them
# may reach into the game or the programs above it.
#   0 foundation   engine/foundation/
#   1 platform     platform/
#   2 render       engine/render/
#   3 resources    engine/resources/
#   4 app          engine/app/
#   5 subsystems   engine/voxel/ engine/layout/ engine/audio/ engine/effects/
#                  engine/locale/ engine/online/ and engine/kx.h
#   6..11 game     game/, in rooms, lowest first: base, rules, scene,
#                  screens, match, setup (with the umbrella game/zubrik.h);
#                  a room may include its own headers and those of the
#                  rooms below it
#   12 programs    app/ (the program entry), tools/, server/
# Tests and benchmarks may include anything and are not checked.
#
# Headers under engine/, platform/ and game/ are the interfaces between the
# layers: they include no header of SDL, OpenGL, FreeType, OpenAL, Vorbis,
# Ogg, libpng, libjpeg or libcurl. Those stay in the .cpp files that call the
# library; a header names a library's object only as an opaque handle.
cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
    message(FATAL_ERROR "pass -DROOT=<repository root>")
endif()

set(KX_LAYER_PREFIXES
    "engine/foundation/=0"
    "platform/=1"
    "engine/render/=2"
    "engine/resources/=3"
    "engine/app/=4"
    "engine/voxel/=5" "engine/layout/=5" "engine/audio/=5" "engine/effects/=5"
    "engine/locale/=5" "engine/online/=5" "engine/kx.h=5"
    "game/base/=6" "game/rules/=7" "game/scene/=8" "game/screens/=9" "game/match/=10"
    "game/setup/=11" "game/=11"
    "app/=12" "tools/=12" "server/=12")
set(KX_LAYER_NAMES foundation platform render resources app subsystems
    game/base game/rules game/scene game/screens game/match game/setup programs)

# Included paths that belong to a system library (matched from the start).
set(KX_LIBRARY_HEADER_REGEX
    "^(SDL[^/]*\\.h|SDL2/|GL/|KHR/|ft2build\\.h|freetype2?/|AL/|vorbis/|ogg/|png\\.h|pngconf\\.h|jpeglib\\.h|jerror\\.h|curl/)")
# Folders whose headers must not include them.
set(KX_NARROW_HEADER_FOLDERS "engine/" "platform/" "game/")

# Sets `out` to the layer of the repository-relative `path`, or -1.
function(kx_layer_of path out)
    foreach(entry IN LISTS KX_LAYER_PREFIXES)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 prefix)
        list(GET pair 1 layer)
        string(LENGTH "${prefix}" len)
        string(SUBSTRING "${path}" 0 ${len} head)
        if(head STREQUAL prefix)
            set(${out} ${layer} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out} -1 PARENT_SCOPE)
endfunction()

set(globs)
foreach(dir engine platform game app tools server)
    list(APPEND globs "${ROOT}/${dir}/*.h" "${ROOT}/${dir}/*.cpp")
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" ${globs})
list(SORT files)

# True in `out` when `file` is a header that must stay free of library headers.
function(kx_is_narrow_header file out)
    set(${out} FALSE PARENT_SCOPE)
    if(NOT file MATCHES "\\.h$")
        return()
    endif()
    foreach(folder IN LISTS KX_NARROW_HEADER_FOLDERS)
        string(LENGTH "${folder}" len)
        string(SUBSTRING "${file}" 0 ${len} head)
        if(head STREQUAL folder)
            set(${out} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

set(faults "")
foreach(file IN LISTS files)
    kx_layer_of("${file}" file_layer)
    if(file_layer LESS 0)
        continue()
    endif()
    kx_is_narrow_header("${file}" narrow)
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
        if(narrow AND included MATCHES "${KX_LIBRARY_HEADER_REGEX}")
            string(APPEND faults "  ${file} (a header) includes ${included} (a system library's header)\n")
        endif()
        kx_layer_of("${included}" included_layer)
        if(included_layer GREATER file_layer)
            list(GET KX_LAYER_NAMES ${file_layer} from)
            list(GET KX_LAYER_NAMES ${included_layer} to)
            string(APPEND faults "  ${file} (${from}) includes ${included} (${to})\n")
        endif()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "Layer check failed:\n${faults}")
endif()
list(LENGTH files count)
message(STATUS "Layer check: ${count} files keep to their layers; no header includes a library's")
