# Warnings are errors on our own code (not on generated or third-party code).
function(kantelo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Globs the sources of one folder; new files are picked up at the next build.
function(kantelo_sources out)
  file(GLOB files CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${files} PARENT_SCOPE)
endfunction()
