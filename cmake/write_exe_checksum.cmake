# Run by CPack after it made the archive: writes the SHA-256 of the exe it packed (signed, when
# it was) beside it, in the form `sha256sum -c` reads once the archive is unpacked.
file(SHA256 ${CPACK_TEMPORARY_DIRECTORY}/quillory.exe exe_hash)
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/quillory.exe.sha256 "${exe_hash}  quillory.exe\n")
