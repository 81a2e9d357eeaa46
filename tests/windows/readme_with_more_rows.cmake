# Writes a copy of the README with rows its quoting table can hold added after its last row: a
# pipe escaped as GitHub's tables take it, and a text that differs from it in its punctuation
# alone. Run by a test as the tests run, so that the copy is of the README as it is then.
#   cmake -DREADME=<README.md> -DCOPY=<file> -P readme_with_more_rows.cmake
file(READ ${README} readme)
string(REGEX MATCH "\n\\| an empty text [^\n]*\n" last_row "${readme}")
if(NOT last_row)
  message(FATAL_ERROR "${README} has no quoting table row for an empty text to add rows after")
endif()
string(REPLACE "${last_row}" "${last_row}| `a\\|b` | `quillory \"a\\|b\"` | `quillory \"a\\|b\"` | `quillory 'a\\|b'` | `quillory 'a\\|b'` |
| `a&b` | `quillory \"a&b\"` | `quillory \"a&b\"` | `quillory 'a&b'` | `quillory 'a&b'` |
" readme "${readme}")
file(WRITE ${COPY} "${readme}")
