"""Rows that `drive.py list --cases` must refuse, each named with what is wrong with it: a field
no row has, a plant the driver has not, an argument it does not know, fields that disagree with
the command, a change it cannot make, a run plant whose row does not expect the line it
notes, a fixture that no test
sets up (of those its test gives), a field its kind of row does not read, and a field of
another type than a row's."""
from cases import POWERSHELL, RELEASE_SCRIPT, WINE, ZIP, Case, change, flip_byte

PROBE = ("powershell", "tests/wine/annotation_probe.ps1")
CASES = [
    Case("misspells_a_field", WINE, ("out_of_memory_probe", "length"), "<end of output>",
         statuss=1),
    Case("plants_what_the_driver_has_not", WINE, ("out_of_memory_probe", "length"),
         "<end of output>", plant="no-such-plant"),
    Case("misspells_what_stands_in", POWERSHELL, RELEASE_SCRIPT, "<end of output>",
         release="unsigned", windows_powershell="standin"),
    Case("fills_a_folder_the_driver_has_not", POWERSHELL, (*PROBE, "{home}"), "<end of output>"),
    Case("plants_in_a_release_it_does_not_run_on", POWERSHELL, PROBE, "<end of output>",
         change=change("a byte of the zip changed", flip_byte(ZIP, 100))),
    Case("changes_what_the_driver_cannot", POWERSHELL, RELEASE_SCRIPT, "<end of output>",
         release="unsigned", windows_powershell="stand-in",
         change=change("the zip renamed", ("rename", ZIP, "other.zip"), remake=("manifests",))),
    Case("expects_no_line_of_its_run_plant", POWERSHELL, PROBE, "<end of output>",
         plant="late-services"),
    Case("misspells_a_fixture", WINE, ("out_of_memory_probe", "length"), "<end of output>",
         fixtures=("archve",)),
    Case("labels_a_clipboard_it_does_not_read", WINE, ("out_of_memory_probe", "length"),
         "<end of output>", clipboard=True),
    Case("starts_a_script_in_the_source_tree", POWERSHELL, PROBE, "<end of output>",
         cwd="source"),
    Case("gives_its_environment_as_a_string", WINE, ("out_of_memory_probe", "length"),
         "<end of output>", env="LANG=C"),
]
