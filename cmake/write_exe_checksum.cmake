# Run by CPack after it made the archive: writes the exe's SHA-256 beside it, in the form
# `sha256sum -c` reads once the archive is unpacked.
file(SHA256 ${CPACK_QUILLORY_EXE} exe_hash)
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/quillory.exe.sha256 "${exe_hash}  quillory.exe\n")
