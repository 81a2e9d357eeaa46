"""A change that changes nothing, which the driver must refuse: the Scoop manifest's bin made
missing.exe, in a release whose Scoop manifest names missing.exe already.
  unchanged_plant.py <scratch folder>"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import drive  # found through the path above

release = Path(sys.argv[1]) / "release"
release.mkdir(parents=True, exist_ok=True)
(release / "quillory.json").write_text('{ "bin": "missing.exe" }\n')
change = drive.table.change("the Scoop manifest's bin names a file the zip lacks",
                            drive.table.replace("quillory.json", '"bin": *"[^"]*"',
                                                '"bin": "missing.exe"'))
run = drive.Run(drive.table.Case("planted", drive.table.WINE, ("powershell",), "", change=change),
                {"version": "1.0.0", "paths": {}}, {}, Path(sys.argv[1]), 0)
drive.make_change(run, release)
print("planted:", *run.output)
