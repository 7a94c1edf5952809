# A layer of the program: the library morvani_<folder> from the sources in
# <folder>/, linking the libraries below it.
#
# The project's root is on no include path. Each layer instead gets an include
# root of its own in the build tree that holds nothing but a link named after
# its folder, so `#include "windows/Unit1.h"` reads the same everywhere but only
# resolves in code that links morvani_windows. An include that points up the
# layers, or across to a layer not linked, does not compile.
#
#   morvani_layer(windows SOURCES windows/Unit1.h windows/Unit1.cpp ... LINKS morvani_game)
function(morvani_layer folder)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "SOURCES;LINKS")
  set(target morvani_${folder})
  add_library(${target} STATIC ${layer_SOURCES})
  morvani_include_root(${folder} root)
  target_include_directories(${target} PUBLIC ${root})
  target_link_libraries(${target} PUBLIC ${layer_LINKS} morvani_warnings)
endfunction()

# The include root that shows `folder` (a folder of the project) and nothing
# else; its path goes to `out`.
function(morvani_include_root folder out)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    # A build host without symbolic links gets a copy, renewed at each configure.
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC COPY_ON_ERROR)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()
