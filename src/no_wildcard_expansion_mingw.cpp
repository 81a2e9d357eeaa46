// The mingw-w64 start-up code expands wildcards in the command line when this is non-zero, and
// its default differs between builds of the toolchain. The text must arrive as the user typed it.
extern "C" {
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own switch, spelled as it reads it.
int _dowildcard = 0;
}
