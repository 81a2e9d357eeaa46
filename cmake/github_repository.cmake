# Prints the GitHub repository a release is published from, as <owner>/<name>: GITHUB_REPOSITORY,
# as GitHub's runners set it, else the checkout's origin remote when that is on GitHub; prints
# nothing when neither names one.
#   cmake -DSOURCE=<checkout> -P github_repository.cmake
set(repository "$ENV{GITHUB_REPOSITORY}")
if(NOT repository)
  execute_process(COMMAND git -C ${SOURCE} remote get-url origin OUTPUT_VARIABLE origin
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # https://github.com/<owner>/<repo>(.git) or git@github.com:<owner>/<repo>(.git)
  if(NOT failed AND origin MATCHES "^(https://|ssh://git@|git@)github\\.com[/:]([^/]+/[^/]+)$")
    string(REGEX REPLACE "\\.git$" "" repository "${CMAKE_MATCH_2}")
  endif()
endif()
if(repository)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${repository}")
endif()
