// Checks a release's package manifests, the Scoop manifest (quillory.json) and winget's three
// (winget/*.yaml), for what Scoop and winget themselves refuse or break on:
// - each file against its package manager's published schema (for winget, the one its
//   ManifestVersion names), every schema file first held to the SHA-256 in schemas.txt; and no
//   key that the schema does not name, at any depth (winget's schemas let unknown keys through,
//   winget's validate fails on them; keys are case-sensitive);
// - winget's schema header line, as winget compares it with the schema's $id; the three files
//   named as winget-pkgs names them, with one PackageIdentifier, PackageVersion and
//   ManifestVersion, and DefaultLocale the locale file's;
// - the zip's version, SHA-256 and URL on the repository's release of that version, matched
//   exactly; Scoop's bin and every winget RelativeFilePath an entry of the zip, inside it;
//   Scoop's autoupdate giving this release's URL when filled with its version, and a hash URL
//   under which the release publishes the zip's SHA-256 (the .sha256 file beside the zip) in a
//   form Scoop reads; checkver, homepage and every other URL naming the same repository.
// Prints each finding; exits 1 if there is any. Without a schema folder (--schemas, else
// QUILLORY_PACKAGE_SCHEMAS) it checks nothing, says what it needs, and exits 77 (skipped).
//   node check_manifests.cjs [--schemas=<folder>] --repository=<owner>/<name>
//                            <folder with the manifests> <release zip>
const { createHash } = require("node:crypto");
const { existsSync, readFileSync, readdirSync } = require("node:fs");
const path = require("node:path");
const { heldToPlainReading, requirePackage } = require("../node/require_package.cjs");
const AdmZip = requirePackage("adm-zip");
const Ajv = requirePackage("ajv");
const addFormats = requirePackage("ajv-formats");
const YAML = requirePackage("yaml", ["parse"]);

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

// The sub-schemas that apply at a point, with their references followed and their
// combinations (allOf, anyOf, oneOf, if/then/else) opened up.
function branches(schema, root) {
  if (!schema || typeof schema !== "object") {
    return [];
  }
  if (schema.$ref) {
    const target = schema.$ref
      .replace(/^#\//, "")
      .split("/")
      .reduce((node, key) => node?.[key], root);
    return branches(target, root);
  }
  const combined = ["allOf", "anyOf", "oneOf"].flatMap((key) => schema[key] ?? []);
  const conditional = ["if", "then", "else"].map((key) => schema[key]).filter(Boolean);
  return [schema, ...[...combined, ...conditional].flatMap((branch) => branches(branch, root))];
}

// Every key of an object, and every object in an array, at any depth, that the schema does not
// name. An object whose schema names no key at all (Scoop's env_set) takes any.
function unknownKeys(value, schemas, root, where, findings) {
  const applying = schemas.flatMap((schema) => branches(schema, root));
  if (Array.isArray(value)) {
    const items = applying.map((schema) => schema.items).filter((items) => items);
    value.forEach((item, index) => unknownKeys(item, items, root, `${where}/${index}`, findings));
    return;
  }
  if (!value || typeof value !== "object") {
    return;
  }
  const named = new Map();
  const open = [];
  for (const schema of applying) {
    for (const [key, sub] of Object.entries(schema.properties ?? {})) {
      named.set(key, [...(named.get(key) ?? []), sub]);
    }
    if (schema.additionalProperties && typeof schema.additionalProperties === "object") {
      open.push(schema.additionalProperties);
    }
  }
  const takesAny = named.size === 0 || open.length > 0;
  for (const [key, sub] of Object.entries(value)) {
    if (named.has(key)) {
      unknownKeys(sub, named.get(key), root, `${where}/${key}`, findings);
    } else if (takesAny) {
      unknownKeys(sub, open, root, `${where}/${key}`, findings);
    } else {
      const spelt = [...named.keys()].find((name) => name.toLowerCase() === key.toLowerCase());
      findings.push(`${where}/${key}: a key the schema does not name` +
                    (spelt ? ` (keys are case-sensitive: it names ${spelt})` : ""));
    }
  }
}

// Every string in a manifest, with where it is.
function strings(value, where) {
  if (typeof value === "string") {
    return [[where, value]];
  }
  if (value && typeof value === "object") {
    return Object.entries(value).flatMap(([key, sub]) => strings(sub, `${where}/${key}`));
  }
  return [];
}

// A path the package manager takes inside the unpacked zip: an entry of it, not leaving it.
function checkPathInZip(where, file, entries, findings) {
  const parts = String(file).split(/[\\/]/);
  if (/^([A-Za-z]:|[\\/])/.test(file) || parts.includes("..")) {
    findings.push(`${where}: ${file} leaves the zip's folder`);
  } else if (!entries.has(parts.filter((part) => part !== ".").join("/"))) {
    findings.push(`${where}: ${file} is not in the zip`);
  }
}

// Scoop's version variables for a version of three numbers, as its autoupdate fills them.
function fillScoopVariables(text, version) {
  const [major, minor, patch] = version.split(".");
  const variables = {
    $version: version, $cleanVersion: version.replaceAll(".", ""),
    $underscoreVersion: version.replaceAll(".", "_"), $dashVersion: version.replaceAll(".", "-"),
    $majorVersion: major, $minorVersion: minor, $patchVersion: patch,
  };
  return String(text).replace(/\$[A-Za-z]+/g, (name) => variables[name] ?? name);
}

// Gives the manifest, for the URL check that spans them all.
function checkScoop(file, release, findings) {
  const note = (finding) => findings.push(`${file}: ${finding}`);
  const scoop = release.parse(file, JSON.parse)?.value;
  if (!scoop) {
    return null;
  }
  release.validate(file, scoop, "scoop/schema.json");
  if (scoop.version !== release.version) {
    note(`version ${scoop.version}, not the zip's ${release.version}`);
  }
  release.checkDownload(file, scoop.hash, scoop.url);
  if (scoop.homepage !== release.projectUrl) {
    note(`homepage ${scoop.homepage}, not ${release.projectUrl}`);
  }
  const checkver = scoop.checkver?.github ?? scoop.checkver;
  if (checkver !== release.projectUrl) {
    note(`checkver ${JSON.stringify(scoop.checkver)} does not name ${release.projectUrl}`);
  }
  for (const bin of [scoop.bin ?? []].flat(2)) {
    checkPathInZip(`${file}: bin`, bin, release.entries, findings);
  }
  const next = fillScoopVariables(scoop.autoupdate?.url, release.version);
  if (next !== release.zipUrl) {
    note(`autoupdate's url filled with ${release.version} is ${next}, not ${release.zipUrl}`);
  }
  const hashUrl = fillScoopVariables(scoop.autoupdate?.hash?.url, release.version).replace(
    /\$url/g, next);
  if (hashUrl !== `${release.zipUrl}.sha256`) {
    note(`autoupdate's hash url is ${hashUrl}, not the release's ${release.zipUrl}.sha256`);
  }
  return scoop;
}

function checkChecksumFile(zip, zipHash, findings) {
  // Scoop's autoupdate takes a file of the hash alone, or sha256sum's "<hash>  <file name>".
  const checksumFile = `${zip}.sha256`;
  if (!existsSync(checksumFile)) {
    findings.push(`${checksumFile}: missing, where Scoop's autoupdate reads the zip's SHA-256`);
    return;
  }
  const text = readFileSync(checksumFile, "utf8");
  const name = path.basename(zip).replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
  const found = /^([a-fA-F\d]+)\s*$/.exec(text) ??
                new RegExp(`([a-fA-F\\d]+)\\s+(?:\\./|\\*)?(?:${name})(\\s\\d+)?`).exec(text);
  if (found?.[1].toLowerCase() !== zipHash) {
    findings.push(`${checksumFile}: gives no SHA-256 ${zipHash} in a form Scoop reads`);
  }
}

// Gives every manifest read, with its file, for the URL check that spans them all.
function checkWinget(folder, release, findings) {
  const manifests = new Map();
  const read = [];
  for (const name of readdirSync(folder).sort()) {
    const file = path.join(folder, name);
    const parsed = release.parse(file, (yaml) => YAML.parse(yaml, { uniqueKeys: true }));
    if (!parsed) {
      continue;
    }
    const { text, value: manifest } = parsed;
    // Its top-level keys, as the file's unindented "Key:" lines give them.
    heldToPlainReading("yaml", `top-level key(s) in ${file}`, Object.keys(manifest ?? {}).length,
                       text.split("\n").filter((line) => /^[A-Za-z]\w*:/.test(line)).length);
    read.push([file, manifest]);
    if (manifests.has(manifest.ManifestType)) {
      findings.push(`${file}: a second ${manifest.ManifestType} manifest`);
      continue;
    }
    manifests.set(manifest.ManifestType, { file, name, text, manifest });
  }
  const types = ["version", "installer", "defaultLocale"];
  const missing = types.filter((type) => !manifests.has(type));
  const extra = [...manifests.keys()].filter((type) => !types.includes(type));
  if (missing.length > 0 || extra.length > 0) {
    findings.push(`${folder}: manifests of types ${[...manifests.keys()].join(", ")}, ` +
                  "not version, installer and defaultLocale");
  }
  const present = types.filter((type) => manifests.has(type)).map((type) => manifests.get(type));

  for (const key of ["PackageIdentifier", "PackageVersion", "ManifestVersion"]) {
    const values = new Set(present.map(({ manifest }) => manifest[key]));
    if (values.size > 1) {
      findings.push(`${folder}: ${key} differs between the files: ${[...values].join(", ")}`);
    }
  }
  for (const { file, name, text, manifest } of present) {
    const note = (finding) => findings.push(`${file}: ${finding}`);
    const schemaFile = `winget-${manifest.ManifestVersion}/manifest.${manifest.ManifestType}.` +
                       `${manifest.ManifestVersion}.json`;
    const schema = release.validate(file, manifest, schemaFile);
    // winget reads the header from the comment before the first key, and compares its URL with
    // the schema's $id without regard to case.
    const header = /^(?:#.*\n|\s*\n)*/.exec(text)[0].split("\n").find(
      (line) => /^#\s*yaml-language-server:/.test(line));
    const expected = `# yaml-language-server: $schema=${schema?.$id}`;
    if (schema && header?.toLowerCase() !== expected.toLowerCase()) {
      note(`schema header ${header ? `"${header}"` : "missing"}, not "${expected}"`);
    }
    if (manifest.PackageVersion !== release.version) {
      note(`PackageVersion ${manifest.PackageVersion}, not the zip's ${release.version}`);
    }
    const id = manifest.PackageIdentifier;
    const expectedName = {
      version: `${id}.yaml`,
      installer: `${id}.installer.yaml`,
      defaultLocale: `${id}.locale.${manifest.PackageLocale}.yaml`,
    }[manifest.ManifestType];
    if (name !== expectedName) {
      note(`named ${name}, where winget-pkgs names it ${expectedName}`);
    }
  }

  const version = manifests.get("version")?.manifest;
  const locale = manifests.get("defaultLocale")?.manifest;
  if (version && locale && version.DefaultLocale !== locale.PackageLocale) {
    findings.push(`${manifests.get("version").file}: DefaultLocale ${version.DefaultLocale}, ` +
                  `not the locale file's ${locale.PackageLocale}`);
  }
  const installer = manifests.get("installer");
  if (installer) {
    const { file, manifest } = installer;
    const installers = manifest.Installers ?? [];
    for (const entry of installers) {
      release.checkDownload(file, entry.InstallerSha256, entry.InstallerUrl);
    }
    const nested = [manifest, ...installers].flatMap((entry) => entry.NestedInstallerFiles ?? []);
    for (const nestedFile of nested) {
      checkPathInZip(`${file}: RelativeFilePath`, nestedFile.RelativeFilePath, release.entries,
                     findings);
    }
  }
  return read;
}

// The schemas compiled, by the SHA-256 of each: planted_faults.cjs runs the check once for each
// of its rows in this one process.
const compiled = new Map();

// Runs the check; each line it reports goes to print. Gives the exit status.
// QUILLORY_PACKAGE_SCHEMAS, a relative path taken from the project folder, where the guide's
// commands run (ctest runs the checks in folders of the build tree); "" where it is not set.
function schemasSetting() {
  const setting = process.env.QUILLORY_PACKAGE_SCHEMAS || "";
  return setting && path.resolve(__dirname, "..", "..", setting);
}

function main(argv, print = console.log) {
  const option = (name) =>
    argv.find((argument) => argument.startsWith(`--${name}=`))?.slice(name.length + 3) ?? "";
  const [folder, zip] = argv.filter((argument) => !argument.startsWith("--"));
  const repository = option("repository");
  if (!folder || !zip || !/^[\w.-]+\/[\w.-]+$/.test(repository)) {
    console.error("usage: check_manifests.cjs --schemas=<folder> --repository=<owner>/<name> " +
                  "<manifest folder> <zip>");
    return 2;
  }
  const schemas = recordedSchemas();
  const schemaFolder = option("schemas") || schemasSetting();
  if (!schemaFolder) {
    print(
      "Not run: the package managers' schemas are needed. Set QUILLORY_PACKAGE_SCHEMAS to a " +
        "folder of them (.ci/run gives ../shared/schemas where it is there; " +
        "tools/fetch_package_schemas <folder> downloads them). The schemas it reads:\n" +
        schemas.map((s) => `  ${s.file}: ${s.repository} ${s.source} at ${s.commit}`).join("\n"),
    );
    return notRun;
  }

  const findings = [];
  // The schemas are draft-07, Ajv's default. Strict, but that Scoop's "if" gives "properties"
  // without "type": "object", as draft-07 allows. Winget's "long" is no format JSON Schema
  // defines: an integer that fits in 64 bits. One Ajv for the set, as one schema may name
  // another; a set compiled before, with the same bytes, is taken as it is.
  const texts = [];
  for (const schema of schemas) {
    const file = path.join(schemaFolder, schema.file);
    const bytes = readFileSync(file);
    if (sha256(bytes) !== schema.hash) {
      findings.push(`${file}: SHA-256 ${sha256(bytes)}, not the recorded ${schema.hash}`);
      continue;
    }
    texts.push([schema, bytes]);
  }
  const set = texts.map(([schema]) => schema.hash).join(" ");
  if (findings.length === 0 && !compiled.has(set)) {
    const ajv = new Ajv({ allErrors: true, strictTypes: false });
    addFormats(ajv);
    ajv.addFormat("long", { type: "number", validate: Number.isSafeInteger });
    const loading = new Map();
    for (const [schema, bytes] of texts) {
      const json = JSON.parse(bytes.toString("utf8"));
      loading.set(schema.file, { json, validate: ajv.compile(json) });
    }
    compiled.set(set, loading);
  }
  const loaded = compiled.get(set) ?? new Map();
  if (findings.length > 0) {
    findings.forEach((finding) => print(finding));
    return 1;
  }

  const zipName = path.basename(zip);
  const zipBytes = readFileSync(zip);
  const projectUrl = `https://github.com/${repository}`;
  const release = {
    version: /^Quillory-(.+)-win32\.zip$/.exec(zipName)?.[1],
    zipHash: sha256(zipBytes),
    entries: new Set(new AdmZip(zipBytes).getEntries().map((entry) => entry.entryName)),
    projectUrl,
    // The file's text and what the parser makes of it, or a finding.
    parse(file, parser) {
      try {
        const text = readFileSync(file, "utf8");
        return { text, value: parser(text) };
      } catch (error) {
        findings.push(`${file}: cannot be read: ${error.message.split("\n")[0]}`);
        return null;
      }
    },
    // Validates against the recorded schema and gives it, or says there is none.
    validate(file, manifest, schemaFile) {
      const schema = loaded.get(schemaFile);
      if (!schema) {
        findings.push(`${file}: no recorded schema ${schemaFile}`);
        return null;
      }
      for (const error of schema.validate(manifest) ? [] : schema.validate.errors) {
        const detail = error.params.additionalProperty ?? error.params.allowedValues ?? "";
        findings.push(`${file}: ${error.instancePath || "/"} ${error.message}` +
                      (detail ? ` (${detail})` : ""));
      }
      const unknown = [];
      unknownKeys(manifest, [schema.json], schema.json, "", unknown);
      findings.push(...unknown.map((finding) => `${file}: ${finding}`));
      return schema.json;
    },
    checkDownload(file, hash, url) {
      if (String(hash).toLowerCase() !== release.zipHash) {
        findings.push(`${file}: SHA-256 ${hash}, not the zip's ${release.zipHash}`);
      }
      if (url !== release.zipUrl) {
        findings.push(`${file}: URL ${url}, not the release's ${release.zipUrl}`);
      }
    },
  };
  release.zipUrl = `${projectUrl}/releases/download/v${release.version}/${zipName}`;

  const scoopFile = path.join(folder, "quillory.json");
  const scoop = checkScoop(scoopFile, release, findings);
  checkChecksumFile(zip, release.zipHash, findings);
  const winget = checkWinget(path.join(folder, "winget"), release, findings);
  // Every URL a manifest gives is the project's or on it.
  for (const [file, manifest] of [[scoopFile, scoop], ...winget]) {
    for (const [where, text] of strings(manifest, "")) {
      if (/^https?:/.test(text) && text !== projectUrl && !text.startsWith(`${projectUrl}/`)) {
        findings.push(`${file}: ${where} ${text} is not on ${projectUrl}`);
      }
    }
  }

  findings.forEach((finding) => print(finding));
  print(`${findings.length} finding(s) in ${folder}`);
  return findings.length > 0 ? 1 : 0;
}

if (require.main === module) {
  process.exitCode = main(process.argv.slice(2));
}
module.exports = { main, schemasSetting };
