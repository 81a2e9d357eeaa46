// The manifest check still finds each kind of fault that Scoop or winget would refuse or break
// on: for each row below, a copy of good manifests with that one fault planted must fail the
// check with the row's finding. The rows stand under the rule of check_manifests.cjs's opening
// comment that they hold, each rule with at least one. Prints each row's outcome; exits 1 if
// any row's finding is not given. Without a schema folder (--schemas, else
// QUILLORY_PACKAGE_SCHEMAS) it checks nothing and exits 77 (skipped), as the check does.
//   node planted_faults.cjs [--schemas=<folder>] --repository=<owner>/<name>
//                           <folder with good manifests> <release zip> <work folder>
const {
  appendFileSync, cpSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync,
} = require("node:fs");
const path = require("node:path");
const { requirePackage } = require("../node/require_package.cjs");
const { main: checkManifests, schemasSetting } = require("./check_manifests.cjs");

// The check's packages, said once if one is missing rather than in every row.
for (const name of ["adm-zip", "ajv", "ajv-formats", "yaml"]) {
  requirePackage(name);
}

const zeroHash = "0".repeat(64);
const otherRepository = "https://github.com/other-owner/quillory";
// A version no manifest of ours has: the one winget's recipe moves to is never it.
const otherVersion = "0.0.0";
// Each row: what is planted, where (Scoop's manifest, winget's version, installer or locale
// manifest), how, and the finding the check must give. A plant in "files" changes the copy of
// the schema folder or the zip's folder instead, given as { copy, schemas, zip }.
const rules = {
  "each file against its package manager's published schema": [
    ["a key Scoop does not know", "scoop", (t) => t.replace('"bin":', '"shortcut": "q", "bin":'),
     "quillory.json: / must NOT have additional properties (shortcut)"],
    ["a winget value its schema does not allow", "installer",
     (t) => t.replace("InstallerType: zip", "InstallerType: zipped"),
     "installer.yaml: /InstallerType must be equal to one of the allowed values"],
  ],
  "every schema file held to the SHA-256 in schemas.txt": [
    ["a schema file changed", "files", ({ schemas }) => appendFileSync(
      path.join(schemas, "scoop", "schema.json"), " "),
     /scoop[\\/]schema\.json: SHA-256 [0-9a-f]+, not the recorded/],
  ],
  "no key the schema does not name, at any depth, case-sensitive": [
    ["a misspelt key", "locale", (t) => t.replace("Moniker:", "Monikor:"),
     "locale.en-US.yaml: /Monikor: a key the schema does not name"],
    ["a lower-case key", "locale", (t) => t.replace("License:", "license:"),
     "locale.en-US.yaml: /license: a key the schema does not name (keys are case-sensitive: it names License)"],
  ],
  "winget's schema header line": [
    ["a missing schema header", "installer", (t) => t.replace(/^#.*\n/, ""),
     "installer.yaml: schema header missing, not \"# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer."],
    ["a schema header of another version", "locale",
     (t) => t.replace(/(schema\.json|\.\d+\.\d+\.\d+\.schema\.json)$/m,
                      `.${otherVersion}.schema.json`),
     new RegExp(`locale\\.en-US\\.yaml: schema header "[^"]*${otherVersion}\\.schema\\.json", not`)],
  ],
  "the three files, named as winget-pkgs names them": [
    ["a file named otherwise than winget-pkgs names it", "files",
     ({ copy }) => {
       const folder = path.join(copy, "winget");
       const installer = readdirSync(folder).find((name) => name.endsWith(".installer.yaml"));
       renameSync(path.join(folder, installer),
                  path.join(folder, installer.replace(".installer.yaml", ".Installer.yaml")));
     },
     /named \S+\.Installer\.yaml, where winget-pkgs names it \S+\.installer\.yaml/],
    ["a missing locale file", "files",
     ({ copy }) => {
       const folder = path.join(copy, "winget");
       rmSync(path.join(folder, readdirSync(folder).find((name) => name.includes(".locale."))));
     },
     "winget: manifests of types installer, version, not version, installer and defaultLocale"],
  ],
  "one PackageIdentifier, PackageVersion and ManifestVersion": [
    ["a PackageVersion that differs in one file", "locale",
     (t) => t.replace(/PackageVersion: '[^']+'/, `PackageVersion: '${otherVersion}'`),
     /winget: PackageVersion differs between the files: [^\n]*0\.0\.0/],
    ["a PackageIdentifier that differs in one file", "installer",
     (t) => t.replace(/PackageIdentifier: '[^']+'/, "PackageIdentifier: 'other.Quillory'"),
     /winget: PackageIdentifier differs between the files: [^\n]*other\.Quillory/],
    ["a ManifestVersion that differs between files", "installer",
     (t) => t.replace(/ManifestVersion: \S+/, `ManifestVersion: ${otherVersion}`),
     /winget: ManifestVersion differs between the files: [^\n]*0\.0\.0/],
  ],
  "DefaultLocale the locale file's": [
    ["a DefaultLocale that is not the locale file's", "version",
     (t) => t.replace("DefaultLocale: en-US", "DefaultLocale: en-GB"),
     "DefaultLocale en-GB, not the locale file's en-US"],
  ],
  "the zip's version, SHA-256 and URL, matched exactly": [
    ["a Scoop version that is not the zip's", "scoop",
     (t) => t.replace(/"version": "[^"]+"/, `"version": "${otherVersion}"`),
     `quillory.json: version ${otherVersion}, not the zip's`],
    ["a wrong hash", "scoop", (t) => t.replace(/"hash": "[0-9a-f]+"/, `"hash": "${zeroHash}"`),
     `quillory.json: SHA-256 ${zeroHash}, not the zip's`],
    ["a wrong winget InstallerSha256", "installer",
     (t) => t.replace(/InstallerSha256: '[0-9a-fA-F]+'/, `InstallerSha256: '${zeroHash}'`),
     new RegExp(`installer\\.yaml: SHA-256 ${zeroHash}, not the zip's`)],
    ["a URL that matches the release only as a pattern", "scoop",
     (t) => t.replace(/("url": "[^"]*\/v\d+)\.(\d+)\.(\d+\/)/, "$1x$2x$3"),
     /quillory\.json: URL \S+\/v\d+x\d+x\d+\/\S+, not the release's/],
  ],
  "Scoop's bin and every winget RelativeFilePath an entry of the zip, inside it": [
    ["a bin that is not in the zip", "scoop",
     (t) => t.replace('"quillory.exe"', '"bin/quillory.exe"'),
     "quillory.json: bin: bin/quillory.exe is not in the zip"],
    ["a RelativeFilePath that is not in the zip", "installer",
     (t) => t.replace("RelativeFilePath: quillory.exe", "RelativeFilePath: bin\\quillory.exe"),
     "RelativeFilePath: bin\\quillory.exe is not in the zip"],
    ["a RelativeFilePath that leaves its folder", "installer",
     (t) => t.replace("RelativeFilePath: quillory.exe", "RelativeFilePath: ..\\quillory.exe"),
     "RelativeFilePath: ..\\quillory.exe leaves the zip's folder"],
  ],
  "Scoop's autoupdate: this release's URL, and a hash URL the release publishes": [
    ["an autoupdate URL that misses the next release", "scoop",
     (t) => t.replace("/v$version/", "/$version/"),
     "quillory.json: autoupdate's url filled with"],
    ["an autoupdate hash URL the release does not publish", "scoop",
     (t) => t.replace("$url.sha256", "$url.sha512"), "quillory.json: autoupdate's hash url is"],
  ],
  "the zip's SHA-256 in the .sha256 file beside it, in a form Scoop reads": [
    ["a checksum file of another hash", "files",
     ({ zip }) => writeFileSync(`${zip}.sha256`, `${zeroHash}  ${path.basename(zip)}\n`),
     /\.zip\.sha256: gives no SHA-256 [0-9a-f]+ in a form Scoop reads/],
  ],
  "checkver, homepage and every other URL on the same repository": [
    ["a checkver of another repository", "scoop",
     (t) => t.replace(/("checkver": \{\s*"github": )"[^"]+"/, `$1"${otherRepository}"`),
     `quillory.json: checkver {"github":"${otherRepository}"} does not name`],
    ["a homepage of another repository", "scoop",
     (t) => t.replace(/"homepage": "[^"]+"/, `"homepage": "${otherRepository}"`),
     `quillory.json: homepage ${otherRepository}, not`],
    ["a Scoop licence URL elsewhere", "scoop",
     (t) => t.replace('"license": "MIT"',
                      `"license": { "identifier": "MIT", "url": "${otherRepository}/LICENSE" }`),
     `quillory.json: /license/url ${otherRepository}/LICENSE is not on`],
    ["a winget URL elsewhere", "locale",
     (t) => t.replace(/PublisherUrl: '[^']+'/, `PublisherUrl: '${otherRepository}'`),
     `locale.en-US.yaml: /PublisherUrl ${otherRepository} is not on`],
  ],
};

function main(argv) {
  const option = (name) =>
    argv.find((argument) => argument.startsWith(`--${name}=`))?.slice(name.length + 3) ?? "";
  const [good, zip, work] = argv.filter((argument) => !argument.startsWith("--"));
  const schemaFolder = option("schemas") || schemasSetting();
  if (!schemaFolder) {
    console.log("Not run: the package managers' schemas are needed. Set QUILLORY_PACKAGE_SCHEMAS " +
      "to a folder of them (.ci/run gives ../shared/schemas where it is there; " +
      "tools/fetch_package_schemas <folder> downloads them).");
    return 77;
  }
  const wingetFiles = readdirSync(path.join(good, "winget"));
  const fileOf = {
    scoop: "quillory.json",
    installer: wingetFiles.find((name) => name.endsWith(".installer.yaml")),
    locale: wingetFiles.find((name) => name.includes(".locale.")),
    version: wingetFiles.find((name) => !/\.(installer|locale\..*)\.yaml$/.test(name)),
  };
  const rows = Object.entries(rules).flatMap(([rule, ruleRows]) =>
    ruleRows.map(([what, which, plant, finding]) => ({ rule, what, which, plant, finding })));
  let failed = 0;
  rows.forEach(({ rule, what, which, plant, finding }, index) => {
    const row = path.join(work, String(index));
    rmSync(row, { recursive: true, force: true });
    const copy = path.join(row, "manifests");
    cpSync(good, copy, { recursive: true });
    const files = { copy, schemas: schemaFolder, zip };
    if (which === "files") {
      // The schema folder and the zip's folder are copied only for the row that changes them.
      files.schemas = path.join(row, "schemas");
      cpSync(schemaFolder, files.schemas, { recursive: true });
      mkdirSync(path.join(row, "release"));
      files.zip = path.join(row, "release", path.basename(zip));
      cpSync(zip, files.zip);
      cpSync(`${zip}.sha256`, `${files.zip}.sha256`);
      plant(files);
    } else {
      const file = path.join(copy, which === "scoop" ? "" : "winget", fileOf[which]);
      const text = readFileSync(file, "utf8");
      const planted = plant(text);
      if (planted === text) {
        console.log(`FAILED: ${what}: the fault could not be planted in ${file}`);
        failed += 1;
        return;
      }
      writeFileSync(file, planted);
    }
    // The check in this process, as its command line runs it.
    const check = { stdout: "", stderr: "", status: null };
    try {
      check.status = checkManifests([`--schemas=${files.schemas}`,
                                     `--repository=${option("repository")}`, copy, files.zip],
                                    (line) => { check.stdout += `${line}\n`; });
    } catch (error) {
      check.stderr = error.stack;
    }
    const found = typeof finding === "string" ? check.stdout.includes(finding)
                                              : finding.test(check.stdout);
    if (check.status === 1 && found) {
      console.log(`found: ${what} (${rule})`);
    } else {
      console.log(`FAILED: ${what} (${rule}): the check ended with status ${check.status} ` +
                  `without the finding ${finding}; it printed:\n${check.stdout}${check.stderr}`);
      failed += 1;
    }
  });
  console.log(`${rows.length - failed} of ${rows.length} planted faults found`);
  return failed > 0 ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
