"""Rows that `drive.py list --cases` must refuse, each named with what is wrong with it: a field
no row has, a plant the driver has not, an argument it does not know, fields that disagree with
the command, and a run plant whose row does not expect the line it notes."""
from cases import POWERSHELL, RELEASE_SCRIPT, WINE, Case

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
         plant="zip-byte"),
    Case("expects_no_line_of_its_run_plant", POWERSHELL, PROBE, "<end of output>",
         plant="late-services"),
]
