option(KANTELO_WERROR "Treat compiler warnings on our own code as errors" OFF)

# Warnings on our own code (not on generated or third-party code); errors only where asked for.
function(kantelo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${KANTELO_WERROR}>:-Werror>)
endfunction()

# Globs the sources of one folder; new files are picked up at the next build.
function(kantelo_sources out)
  file(GLOB files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Records that the folder src/<name> may include the headers of the folders of the kantelo_ libraries
# among deps (and of theirs): tests/layering.sh checks every include against it.
function(kantelo_layer name)
  set(layers "")
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^kantelo_(.*)$")
      list(APPEND layers ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN layers " " layers)
  set_property(GLOBAL APPEND PROPERTY KANTELO_LAYERS "${name} ${layers}")
endfunction()

# kantelo_library(name DEPS ...): the static library kantelo_<name> of the folder src/<name>, with
# the libraries it may use. Every library shares the include root src/ (and the source root, for
# resources/), so a header is named by its folder: #include "spc/spc_reader.h".
function(kantelo_library name)
  cmake_parse_arguments(arg "" "" "DEPS" ${ARGN})
  kantelo_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  add_library(kantelo_${name} STATIC ${sources})
  target_include_directories(kantelo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(kantelo_${name} PUBLIC ${arg_DEPS})
  kantelo_warnings(kantelo_${name})
  kantelo_layer(${name} ${arg_DEPS})
endfunction()
