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

# kantelo_face(target folder path): the folder's headers as target and whatever links it see them,
# named by the folder (#include "spc/spc_reader.h"): the include root is a directory of the build
# holding one link, folder -> path. A target reaches the faces of the libraries it links and of
# theirs, and no other: including a folder it does not link fails to compile.
function(kantelo_face target folder path)
  set(root ${CMAKE_BINARY_DIR}/faces/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${path} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# kantelo_library(name DEPS ...): the static library kantelo_<name> of the folder src/<name>, with
# the libraries it may use, whose headers are the only ones it sees (kantelo_face).
function(kantelo_library name)
  cmake_parse_arguments(arg "" "" "DEPS" ${ARGN})
  kantelo_sources(sources ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  add_library(kantelo_${name} STATIC ${sources})
  kantelo_face(kantelo_${name} ${name} ${PROJECT_SOURCE_DIR}/src/${name})
  target_link_libraries(kantelo_${name} PUBLIC ${arg_DEPS})
  kantelo_warnings(kantelo_${name})
  kantelo_layer(${name} ${arg_DEPS})
endfunction()

# kantelo_host_headers(target folder): an interface target for a header-only library whose headers
# lie in KANTELO_HOST_INCLUDE_DIR/<folder>. Only that folder is put on the include path (through a
# link in the build tree): the host's whole include folder would put its C library before the
# cross compiler's own.
set(KANTELO_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the host's header-only libraries are")
function(kantelo_host_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/host-headers/${folder})
  if(NOT EXISTS ${KANTELO_HOST_INCLUDE_DIR}/${folder})
    message(FATAL_ERROR "${target}: ${KANTELO_HOST_INCLUDE_DIR}/${folder} not found")
  endif()
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${KANTELO_HOST_INCLUDE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${root})
endfunction()

# GoogleTest and GoogleMock built from their sources, under the names find_package(GTest) gives.
function(kantelo_gtest_from_source dir)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endfunction()
