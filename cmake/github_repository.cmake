# The GitHub repository a release is published from, as <owner>/<name>: GITHUB_REPOSITORY, as
# GitHub's runners set it, else the checkout's origin remote when that is on GitHub; empty when
# neither names one. The top CMakeLists.txt works it out once, at configure time, for every file
# of the release that names it.
function(quillory_github_repository out source)
  set(repository "$ENV{GITHUB_REPOSITORY}")
  # A source tree that is no checkout of its own has no origin, even inside another checkout.
  if(NOT repository AND EXISTS ${source}/.git)
    execute_process(COMMAND git -C ${source} remote get-url origin OUTPUT_VARIABLE origin
                    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # https://github.com/<owner>/<repo>(.git) or git@github.com:<owner>/<repo>(.git)
    if(NOT failed AND origin MATCHES "^(https://|ssh://git@|git@)github\\.com[/:]([^/]+/[^/]+)$")
      string(REGEX REPLACE "\\.git$" "" repository "${CMAKE_MATCH_2}")
    endif()
  endif()
  if(repository AND NOT repository MATCHES "^[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$")
    message(FATAL_ERROR "The repository is '${repository}', not <owner>/<repository>")
  endif()
  set(${out} "${repository}" PARENT_SCOPE)
endfunction()
