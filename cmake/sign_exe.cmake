# Run as the release archive is made, before the build info is written: notes the SHA-256 of
# quillory.exe as built, then signs the packed copy when a certificate or a signing command is
# given (tools/sign_exe reads them from the environment, which they then leave), and keeps the
# signature's description for the build info.
# Set before it runs: QUILLORY_SOURCE_DIR. Sets QUILLORY_BUILT_SHA256, QUILLORY_SIGNATURE.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(SHA256 ${folder}/quillory.exe QUILLORY_BUILT_SHA256)
execute_process(COMMAND ${QUILLORY_SOURCE_DIR}/tools/sign_exe ${folder}/quillory.exe
                OUTPUT_VARIABLE QUILLORY_SIGNATURE OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
# The secrets have done their work: nothing that runs after this sees them.
foreach(secret QUILLORY_SIGNING_PASSWORD QUILLORY_SIGNING_PKCS12_BASE64 QUILLORY_SIGNING_PKCS12
               QUILLORY_SIGNING_COMMAND)
  unset(ENV{${secret}})
endforeach()
if(failed)
  message(FATAL_ERROR "quillory.exe could not be signed")
endif()
