# Writes, beside a release zip, what Scoop and winget install it from: a Scoop manifest
# (quillory.json) and winget's three manifests (winget/), each with the zip's URL on the
# repository's GitHub release and its SHA-256. Without a repository (github_repository.cmake
# finds none) it says so in one line and writes nothing. winget's identifier is
# <publisher>.Quillory, the publisher being the repository's owner unless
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
  message(FATAL_ERROR "No manifests made: winget cannot take '${publisher}' as the first part "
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

# A JSON string literal of a text.
function(json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
foreach(name VERSION DESCRIPTION project_url LICENSE zip_url zip_hash)
  json_string(${name}_json "${${name}}")
endforeach()
json_string(next_url_json "${project_url}/releases/download/v$version/${next_zip_name}")
# In the order and layout of Scoop's buckets. Each release publishes the zip's SHA-256 beside
# it, in sha256sum's form, where Scoop's autoupdate finds it by the file's name.
set(scoop "{
    \"version\": ${VERSION_json},
    \"description\": ${DESCRIPTION_json},
    \"homepage\": ${project_url_json},
    \"license\": ${LICENSE_json},
    \"url\": ${zip_url_json},
    \"hash\": ${zip_hash_json},
    \"bin\": \"quillory.exe\",
    \"checkver\": {
        \"github\": ${project_url_json}
    },
    \"autoupdate\": {
        \"url\": ${next_url_json},
        \"hash\": {
            \"url\": \"$url.sha256\"
        }
    }
}")
file(WRITE ${OUT}/quillory.json "${scoop}\n")

# winget's YAML, every text value single-quoted (a quote inside doubled), so that none is read
# as another type.
function(yaml_text out text)
  string(REPLACE "'" "''" text "${text}")
  set(${out} "'${text}'" PARENT_SCOPE)
endfunction()
set(identifier ${publisher}.Quillory)
# The newest manifest version that the winget of Windows' current images knows: its validate
# refuses a header naming a newer one.
set(manifest_version 1.10.0)
yaml_text(id_yaml "${identifier}")
yaml_text(version_yaml "${VERSION}")
set(head "# yaml-language-server: $schema=https://aka.ms/winget-manifest.TYPE.${manifest_version}.schema.json\n\nPackageIdentifier: ${id_yaml}\nPackageVersion: ${version_yaml}\n")
set(tail "ManifestVersion: ${manifest_version}\n")
set(winget ${OUT}/winget)
file(REMOVE_RECURSE ${winget})

string(REPLACE TYPE version text "${head}")
file(WRITE ${winget}/${identifier}.yaml "${text}DefaultLocale: en-US\nManifestType: version\n${tail}")

yaml_text(url_yaml "${zip_url}")
yaml_text(zip_hash_yaml "${zip_hash}")
string(REPLACE TYPE installer text "${head}")
file(WRITE ${winget}/${identifier}.installer.yaml "${text}InstallerType: zip
NestedInstallerType: portable
NestedInstallerFiles:
  - RelativeFilePath: quillory.exe
    PortableCommandAlias: quillory
Installers:
  - Architecture: x86
    InstallerUrl: ${url_yaml}
    InstallerSha256: ${zip_hash_yaml}
ManifestType: installer
${tail}")

yaml_text(publisher_yaml "${publisher}")
yaml_text(project_url_yaml "${project_url}")
yaml_text(license_yaml "${LICENSE}")
yaml_text(license_url_yaml "${project_url}/blob/v${VERSION}/LICENSE")
yaml_text(description_yaml "${DESCRIPTION}")
string(REPLACE TYPE defaultLocale text "${head}")
file(WRITE ${winget}/${identifier}.locale.en-US.yaml "${text}PackageLocale: en-US
Publisher: ${publisher_yaml}
PublisherUrl: ${project_url_yaml}
PackageName: Quillory
PackageUrl: ${project_url_yaml}
License: ${license_yaml}
LicenseUrl: ${license_url_yaml}
ShortDescription: ${description_yaml}
Moniker: quillory
ManifestType: defaultLocale
${tail}")
message("Scoop and winget manifests for ${repository} in ${OUT}: quillory.json, winget/")
