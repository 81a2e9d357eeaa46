// Checks a release's package manifests: the Scoop manifest (quillory.json) and winget's three
// (winget/*.yaml) against the package managers' published schemas, each schema file first held
// to the SHA-256 recorded in schemas.txt; and that every manifest gives the zip's SHA-256 and a
// URL on the GitHub release of its version's tag. Prints each finding; exits 1 if there is any.
// Without a schema folder it runs nothing, says what it needs, and exits 77 (skipped).
//   node check_manifests.cjs --schemas=<folder> <folder with the manifests> <release zip>
const { createHash } = require("node:crypto");
const { readFileSync, readdirSync } = require("node:fs");
const path = require("node:path");
const Ajv = require("ajv");
const addFormats = require("ajv-formats");
const YAML = require("yaml");

const notRun = 77;
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

// "<file> <repository> <commit> <path there> <SHA-256>" lines, after the comment.
function recordedSchemas() {
  const text = readFileSync(path.join(__dirname, "schemas.txt"), "utf8");
  return text
    .split("\n")
    .filter((line) => line && !line.startsWith("#"))
    .map((line) => {
      const [file, repository, commit, source, hash] = line.split(" ");
      return { file, repository, commit, source, hash };
    });
}

function main(argv) {
  const option = argv.find((argument) => argument.startsWith("--schemas="));
  const [folder, zip] = argv.filter((argument) => !argument.startsWith("--"));
  if (!folder || !zip) {
    console.error("usage: check_manifests.cjs --schemas=<folder> <manifest folder> <zip>");
    return 2;
  }
  const schemas = recordedSchemas();
  const schemaFolder = option ? option.slice("--schemas=".length) : "";
  if (!schemaFolder) {
    console.log(
      "Not run: the package managers' schemas are needed. Give a folder holding them as " +
        "QUILLORY_PACKAGE_SCHEMAS (tools/fetch_package_schemas <folder> downloads them):\n" +
        schemas.map((s) => `  ${s.file}: ${s.repository} ${s.source} at ${s.commit}`).join("\n"),
    );
    return notRun;
  }

  const findings = [];
  // The schemas are draft-07, Ajv's default. Strict, but that Scoop's "if" gives "properties"
  // without "type": "object", as draft-07 allows. Winget's "long" is no format JSON Schema
  // defines: an integer that fits in 64 bits.
  const ajv = new Ajv({ allErrors: true, strictTypes: false });
  addFormats(ajv);
  ajv.addFormat("long", { type: "number", validate: Number.isSafeInteger });
  const validators = new Map();
  for (const schema of schemas) {
    const file = path.join(schemaFolder, schema.file);
    const bytes = readFileSync(file);
    if (sha256(bytes) !== schema.hash) {
      findings.push(`${file}: SHA-256 ${sha256(bytes)}, not the recorded ${schema.hash}`);
      continue;
    }
    validators.set(schema.file, ajv.compile(JSON.parse(bytes.toString("utf8"))));
  }
  if (findings.length > 0) {
    findings.forEach((finding) => console.log(finding));
    return 1;
  }

  const zipName = path.basename(zip);
  const version = /^Quillory-(.+)-win32\.zip$/.exec(zipName)?.[1];
  const zipHash = sha256(readFileSync(zip));
  const urlOnTheRelease = new RegExp(
    `^https://github\\.com/[\\w.-]+/[\\w.-]+/releases/download/v${version}/${zipName}$`,
  );
  const validateAgainst = (file, manifest, schemaFile) => {
    const validate = validators.get(schemaFile);
    if (!validate) {
      findings.push(`${file}: no recorded schema ${schemaFile}`);
      return;
    }
    for (const error of validate(manifest) ? [] : validate.errors) {
      const detail = error.params.additionalProperty ?? error.params.allowedValues ?? "";
      findings.push(`${file}: ${error.instancePath || "/"} ${error.message}` +
                    (detail ? ` (${detail})` : ""));
    }
  };
  const checkDownload = (file, hash, url) => {
    if (String(hash).toLowerCase() !== zipHash) {
      findings.push(`${file}: SHA-256 ${hash}, not the zip's ${zipHash}`);
    }
    if (!urlOnTheRelease.test(url)) {
      findings.push(`${file}: URL ${url} is not ${zipName} on the release v${version}`);
    }
  };

  const scoopFile = path.join(folder, "quillory.json");
  const scoop = JSON.parse(readFileSync(scoopFile, "utf8"));
  validateAgainst(scoopFile, scoop, "scoop/schema.json");
  checkDownload(scoopFile, scoop.hash, scoop.url);

  const wingetFolder = path.join(folder, "winget");
  const types = [];
  for (const name of readdirSync(wingetFolder).sort()) {
    const file = path.join(wingetFolder, name);
    const manifest = YAML.parse(readFileSync(file, "utf8"));
    types.push(manifest.ManifestType);
    validateAgainst(file, manifest, `winget-1.12.0/manifest.${manifest.ManifestType}.1.12.0.json`);
    if (manifest.ManifestType === "installer") {
      const [installer] = manifest.Installers ?? [{}];
      checkDownload(file, installer.InstallerSha256, installer.InstallerUrl);
    }
  }
  if (types.sort().join(" ") !== "defaultLocale installer version") {
    findings.push(`${wingetFolder}: manifests of types ${types.join(", ")}, not the three`);
  }

  findings.forEach((finding) => console.log(finding));
  console.log(`${findings.length} finding(s) in ${folder}`);
  return findings.length > 0 ? 1 : 0;
}

process.exitCode = main(process.argv.slice(2));
