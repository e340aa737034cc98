# The folders of src/ are layers, lowest first:
#   utils < base < platform < ui < tabs < app
# A file includes only from its own layer or a lower one: above all, ui/
# (the window and what pages share) never includes tabs/ (the pages), which
# the window reaches through the interfaces it declares; only app/, the
# program, puts every page together.
#
# Usage: cmake -DSOURCE_DIR=<folder holding the layers> [-DMIN_FILES=N] -P check_layers.cmake
# (MIN_FILES: fewer files read means the folder was not the one meant.)
# Fails naming each include against the order, and each folder that has no
# place in it (a new top folder takes its place here first).
set(layers utils base platform ui tabs app)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_layers: SOURCE_DIR names no folder: '${SOURCE_DIR}'")
endif()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}"
     "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.c" "${SOURCE_DIR}/*.inc")
list(SORT sources)
set(faults)
set(checked 0)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^([^/]+)/")
    continue()  # beside the folders (none today)
  endif()
  set(folder "${CMAKE_MATCH_1}")
  list(FIND layers "${folder}" own)
  if(own EQUAL -1)
    list(APPEND faults "${source}: the folder ${folder}/ has no place in the layer order")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([A-Za-z0-9_]+)/")
      list(FIND layers "${CMAKE_MATCH_1}" used)
      if(used GREATER own)
        string(STRIP "${line}" shown)
        list(APPEND faults "${source}: ${folder}/ includes ${CMAKE_MATCH_1}/, a higher layer: ${shown}")
      endif()
    endif()
  endforeach()
endforeach()

if(MIN_FILES AND checked LESS MIN_FILES)
  list(APPEND faults "${SOURCE_DIR}: only ${checked} files read, at least ${MIN_FILES} expected")
endif()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layer order (${layers}):\n  ${text}")
endif()
message(STATUS "check_layers: ${checked} files, every include from its own layer or below")
