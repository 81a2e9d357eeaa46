"""A file plant that changes nothing, which the driver must refuse: bin-missing, in a release
whose Scoop manifest names missing.exe already.
  unchanged_plant.py <scratch folder>"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
import drive  # found through the path above

release = Path(sys.argv[1]) / "release"
release.mkdir(parents=True, exist_ok=True)
(release / "quillory.json").write_text('{ "bin": "missing.exe" }\n')
run = drive.Run(drive.table.Case("planted", drive.table.WINE, ("powershell",), "", plant="bin-missing"),
                {}, {}, Path(sys.argv[1]), 0)
drive.plant_files(run, release)
print("planted:", *run.output)
