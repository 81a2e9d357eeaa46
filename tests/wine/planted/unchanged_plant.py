"""Changes that change nothing, which the driver must refuse, each in a release whose Scoop
manifest names missing.exe already: a replace that makes its bin missing.exe, and the manifest
added again as it is. It judges the driver's refusals itself: status 0 where the driver refused
each in exactly these words.
  unchanged_plant.py <scratch folder>"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import drive  # found through the path above

scratch = Path(sys.argv[1])
release = scratch / "release"
MANIFEST = '{ "bin": "missing.exe" }\n'
table = drive.table
CHANGES = [
    (table.change("the Scoop manifest's bin names a file the zip lacks",
                  table.replace("quillory.json", '"bin": *"[^"]*"', '"bin": "missing.exe"')),
     f"drive.py: the change \"the Scoop manifest's bin names a file the zip lacks\" changed "
     f"nothing in {release}: its replace of '\"bin\": *\"[^\"]*\"' in quillory.json changed no "
     "byte"),
    (table.change("the Scoop manifest written again", table.add("quillory.json", MANIFEST)),
     f'drive.py: the change "the Scoop manifest written again" changed nothing in {release}'),
]
wrong = 0
for change, expected in CHANGES:
    release.mkdir(parents=True, exist_ok=True)
    (release / "quillory.json").write_text(MANIFEST)
    try:
        drive.make_change(change, release, {"version": "1.0.0"}, scratch)
        refusal = "(none: the driver made the change)"
    except SystemExit as refused:
        refusal = str(refused.code)
    print(refusal)
    if refusal != expected:
        print(f"Not the refusal expected:\n{expected}")
        wrong += 1
sys.exit(1 if wrong else 0)
