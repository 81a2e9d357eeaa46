# Writes a copy of the README with the rows of more_readme_rows.md added after its quoting
# table's last row. Run by a test as the tests run, so that the copy is of the README as it is
# then.
#   cmake -DREADME=<README.md> -DROWS=<more_readme_rows.md> -DCOPY=<file> -P readme_with_more_rows.cmake
file(READ ${README} readme)
# The table: its heading row and every row after it, to the first line that is not one.
string(REGEX MATCH "\n\\| To copy [^\n]*\n(\\|[^\n]*\n)*" table "${readme}")
if(NOT table)
  message(FATAL_ERROR "${README} has no quoting table (a row that starts \"| To copy\")")
endif()
file(STRINGS ${ROWS} rows REGEX "^\\|")
list(JOIN rows "\n" rows)
string(REPLACE "${table}" "${table}${rows}\n" readme "${readme}")
file(WRITE ${COPY} "${readme}")
