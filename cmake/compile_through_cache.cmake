# The tests' own code and GoogleTest compile through ccache where it is installed (tools/setup
# installs it): a fresh build tree or clone takes what an earlier one compiled from the same
# sources, flags and compiler out of the user's cache. Paths are taken relative to the clone
# and the build folder is left out of the hash, so that a clone elsewhere takes them too. The
# exe's own code never does, so that every build of it, the reproducibility check's second one
# among them, compiles it anew.
#   compile_through_cache(<target>...)
find_program(CCACHE ccache)
function(compile_through_cache)
  if(CCACHE)
    set(launcher env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${CCACHE})
    set_target_properties(${ARGN} PROPERTIES C_COMPILER_LAUNCHER "${launcher}"
                                             CXX_COMPILER_LAUNCHER "${launcher}")
  endif()
endfunction()
