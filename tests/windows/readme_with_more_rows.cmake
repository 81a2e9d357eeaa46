# Writes a copy of the README with the rows of more_readme_rows.md added after its quoting
# table's last row. Run by a test as the tests run, so that the copy is of the README as it is
# then.
#   cmake -DREADME=<README.md> -DROWS=<more_readme_rows.md> -DCOPY=<file> -P readme_with_more_rows.cmake
file(READ ${README} readme)
string(REGEX MATCH "\n\\| an empty text [^\n]*\n" last_row "${readme}")
if(NOT last_row)
  message(FATAL_ERROR "${README} has no quoting table row for an empty text to add rows after")
endif()
file(STRINGS ${ROWS} rows REGEX "^\\|")
list(JOIN rows "\n" rows)
string(REPLACE "${last_row}" "${last_row}${rows}\n" readme "${readme}")
file(WRITE ${COPY} "${readme}")
