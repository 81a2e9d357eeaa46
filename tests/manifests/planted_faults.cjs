// The manifest check still finds each kind of fault that Scoop or winget would refuse or break
// on: for each row below, a copy of good manifests with that one fault planted must fail the
// check with the row's finding. Prints each row's outcome; exits 1 if any row's finding is not
// given. Without a schema folder it checks nothing and exits 77 (skipped), as the check does.
//   node planted_faults.cjs --schemas=<folder> --repository=<owner>/<name>
//                           <folder with good manifests> <release zip> <work folder>
const { spawnSync } = require("node:child_process");
const { cpSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } = require("node:fs");
const path = require("node:path");

const zeroHash = "0".repeat(64);
const otherRepository = "https://github.com/other-owner/quillory";
// Each row: the file (scoop, or winget's version, installer or locale manifest), what is
// planted in it, and the finding the check must give.
const rows = [
  ["a wrong hash", "scoop", (t) => t.replace(/"hash": "[0-9a-f]+"/, `"hash": "${zeroHash}"`),
   `quillory.json: SHA-256 ${zeroHash}, not the zip's`],
  ["a key Scoop does not know", "scoop", (t) => t.replace('"bin":', '"shortcut": "q", "bin":'),
   "quillory.json: / must NOT have additional properties (shortcut)"],
  ["a bin that is not in the zip", "scoop", (t) => t.replace('"quillory.exe"', '"bin/quillory.exe"'),
   "quillory.json: bin: bin/quillory.exe is not in the zip"],
  ["a Scoop version that is not the zip's", "scoop",
   (t) => t.replace(/"version": "[^"]+"/, '"version": "0.0.1"'),
   "quillory.json: version 0.0.1, not the zip's"],
  ["a URL that matches the release only as a pattern", "scoop",
   (t) => t.replace(/("url": "[^"]*\/v\d+)\.(\d+)\.(\d+\/)/, "$1x$2x$3"),
   /quillory\.json: URL \S+\/v\d+x\d+x\d+\/\S+, not the release's/],
  ["an autoupdate URL that misses the next release", "scoop",
   (t) => t.replace("/v$version/", "/$version/"),
   "quillory.json: autoupdate's url filled with"],
  ["an autoupdate hash URL the release does not publish", "scoop",
   (t) => t.replace("$url.sha256", "$url.sha512"), "quillory.json: autoupdate's hash url is"],
  ["a checkver of another repository", "scoop",
   (t) => t.replace(/("checkver": \{\s*"github": )"[^"]+"/, `$1"${otherRepository}"`),
   `quillory.json: checkver {"github":"${otherRepository}"} does not name`],
  ["a RelativeFilePath that is not in the zip", "installer",
   (t) => t.replace("RelativeFilePath: quillory.exe", "RelativeFilePath: bin\\quillory.exe"),
   "RelativeFilePath: bin\\quillory.exe is not in the zip"],
  ["a RelativeFilePath that leaves its folder", "installer",
   (t) => t.replace("RelativeFilePath: quillory.exe", "RelativeFilePath: ..\\quillory.exe"),
   "RelativeFilePath: ..\\quillory.exe leaves the zip's folder"],
  ["a PackageVersion that differs in one file", "locale",
   (t) => t.replace(/PackageVersion: '[^']+'/, "PackageVersion: '0.0.1'"),
   /winget: PackageVersion differs between the files: [^\n]*0\.0\.1/],
  ["a PackageIdentifier that differs in one file", "installer",
   (t) => t.replace(/PackageIdentifier: '[^']+'/, "PackageIdentifier: 'other.Quillory'"),
   /winget: PackageIdentifier differs between the files: [^\n]*other\.Quillory/],
  ["a DefaultLocale that is not the locale file's", "version",
   (t) => t.replace("DefaultLocale: en-US", "DefaultLocale: en-GB"),
   "DefaultLocale en-GB, not the locale file's en-US"],
  ["a missing schema header", "installer", (t) => t.replace(/^#.*\n/, ""),
   "installer.yaml: schema header missing, not \"# yaml-language-server: $schema=https://aka.ms/winget-manifest.installer."],
  ["a schema header of another version", "locale",
   (t) => t.replace(/(schema\.json|\.\d+\.\d+\.\d+\.schema\.json)$/m, ".1.12.0.schema.json"),
   /locale\.en-US\.yaml: schema header "[^"]*1\.12\.0\.schema\.json", not/],
  ["a ManifestVersion that differs between files", "installer",
   (t) => t.replace(/ManifestVersion: \S+/, "ManifestVersion: 1.9.0"),
   /winget: ManifestVersion differs between the files: [^\n]*1\.9\.0/],
  ["a misspelt key", "locale", (t) => t.replace("Moniker:", "Monikor:"),
   "locale.en-US.yaml: /Monikor: a key the schema does not name"],
  ["a lower-case key", "locale", (t) => t.replace("License:", "license:"),
   "locale.en-US.yaml: /license: a key the schema does not name (keys are case-sensitive: it names License)"],
  ["a file named otherwise than winget-pkgs names it", "installer", null,
   /named \S+\.Installer\.yaml, where winget-pkgs names it \S+\.installer\.yaml/],
];

function main(argv) {
  const options = argv.filter((argument) => argument.startsWith("--"));
  const [good, zip, work] = argv.filter((argument) => !argument.startsWith("--"));
  if (!options.some((option) => /^--schemas=./.test(option))) {
    console.log("Not run: the package managers' schemas are needed (QUILLORY_PACKAGE_SCHEMAS).");
    return 77;
  }
  const wingetFiles = readdirSync(path.join(good, "winget"));
  const fileOf = {
    scoop: "quillory.json",
    installer: wingetFiles.find((name) => name.endsWith(".installer.yaml")),
    locale: wingetFiles.find((name) => name.includes(".locale.")),
    version: wingetFiles.find((name) => !/\.(installer|locale\..*)\.yaml$/.test(name)),
  };
  let failed = 0;
  rows.forEach(([what, which, plant, finding], index) => {
    const copy = path.join(work, String(index));
    rmSync(copy, { recursive: true, force: true });
    cpSync(good, copy, { recursive: true });
    const file = path.join(copy, which === "scoop" ? "" : "winget", fileOf[which]);
    if (plant) {
      const text = readFileSync(file, "utf8");
      const planted = plant(text);
      if (planted === text) {
        console.log(`FAILED: ${what}: the fault could not be planted in ${file}`);
        failed += 1;
        return;
      }
      writeFileSync(file, planted);
    } else {
      renameSync(file, file.replace(".installer.yaml", ".Installer.yaml"));
    }
    const check = spawnSync(process.execPath,
                            [path.join(__dirname, "check_manifests.cjs"), ...options, copy, zip],
                            { encoding: "utf8" });
    const found = typeof finding === "string" ? check.stdout.includes(finding)
                                              : finding.test(check.stdout);
    if (check.status === 1 && found) {
      console.log(`found: ${what}`);
    } else {
      console.log(`FAILED: ${what}: the check ended with status ${check.status} without the ` +
                  `finding ${finding}; it printed:\n${check.stdout}${check.stderr}`);
      failed += 1;
    }
  });
  console.log(`${rows.length - failed} of ${rows.length} planted faults found`);
  return failed > 0 ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
