# Writes, beside a release zip, what Scoop and winget install it from, from the templates in
# packaging/: a Scoop manifest (quillory.json) and winget's three manifests (winget/), each with
# the zip's URL on the repository's GitHub release and its SHA-256. Without a repository
# (github_repository.cmake finds none) it says so in one line and writes nothing. winget's
# identifier is <publisher>.Quillory, the publisher being the repository's owner unless
# QUILLORY_WINGET_PUBLISHER names another.
#   cmake -DZIP=<release zip> -DVERSION=<version> -DDESCRIPTION=<one line> -DLICENSE=<SPDX id>
#         -DREPOSITORY=<owner>/<name> or empty -DOUT=<folder> -P write_package_manifests.cmake
foreach(variable ZIP VERSION DESCRIPTION LICENSE REPOSITORY OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "write_package_manifests.cmake needs -D${variable}=...")
  endif()
endforeach()

set(repository "${REPOSITORY}")
if(NOT repository)
  message("No Scoop or winget manifests made: no GitHub repository is known (set "
          "GITHUB_REPOSITORY=<owner>/<repository>, or an origin remote on GitHub).")
  return()
endif()
if(NOT repository MATCHES "^([A-Za-z0-9_.-]+)/([A-Za-z0-9_.-]+)$")
  message(FATAL_ERROR "The repository is '${repository}', not <owner>/<repository>")
endif()
set(owner ${CMAKE_MATCH_1})
set(publisher "$ENV{QUILLORY_WINGET_PUBLISHER}")
if(NOT publisher)
  set(publisher ${owner})
endif()
# winget's rule for each dot-separated part of a PackageIdentifier: 1 to 32 characters, none of
# them a dot, a blank, a control character or one of \ / : * ? " < > |.
string(LENGTH "${publisher}" publisher_length)
if(publisher_length GREATER 32 OR NOT publisher MATCHES "^[^.\\/:*?\"<>| \t\r\n]+$")
  # A leading blank keeps CMake from wrapping the message, so that it reads whole.
  message(FATAL_ERROR " No manifests made: winget cannot take '${publisher}' as the first part "
          "of the package identifier ${publisher}.Quillory. winget allows each part 1 to 32 "
          "characters, none of them a dot, a blank or one of \\ / : * ? \" < > |. Set "
          "QUILLORY_WINGET_PUBLISHER to a name that fits; it stands for the owner ${owner} in "
          "the winget manifests.")
endif()

get_filename_component(zip_name ${ZIP} NAME)
file(SHA256 ${ZIP} zip_hash)
set(project_url https://github.com/${repository})
set(zip_url ${project_url}/releases/download/v${VERSION}/${zip_name})
# The next release's zip, for Scoop's autoupdate: the same name with its version.
string(REPLACE "${VERSION}" "$version" next_zip_name "${zip_name}")
set(identifier ${publisher}.Quillory)
# The newest manifest version that the winget of Windows' current images knows: its validate
# refuses a header naming a newer one.
set(manifest_version 1.10.0)

# The templates in packaging/ take each value inside a JSON string or a single-quoted YAML
# scalar as it is: a value that would need escaping there is refused, not escaped.
foreach(name VERSION DESCRIPTION LICENSE publisher)
  if("${${name}}" MATCHES "[\"'\\\n]")
    message(FATAL_ERROR "No manifests made: the ${name} '${${name}}' has a quote, a backslash "
                        "or a line end, which the manifest templates take as they are.")
  endif()
endforeach()
get_filename_component(templates ${CMAKE_CURRENT_LIST_DIR}/../packaging ABSOLUTE)
configure_file(${templates}/quillory.json.in ${OUT}/quillory.json @ONLY)
# Named as winget-pkgs names them.
set(winget ${OUT}/winget)
file(REMOVE_RECURSE ${winget})
configure_file(${templates}/winget/version.yaml.in ${winget}/${identifier}.yaml @ONLY)
configure_file(${templates}/winget/installer.yaml.in ${winget}/${identifier}.installer.yaml @ONLY)
configure_file(${templates}/winget/defaultLocale.yaml.in
               ${winget}/${identifier}.locale.en-US.yaml @ONLY)
message("Scoop and winget manifests for ${repository} in ${OUT}: quillory.json, winget/")
