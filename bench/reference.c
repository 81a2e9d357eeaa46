/* The smallest program for the job, to measure quillory.exe against: the same Win32 calls in
   plain C, with nothing else. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char* argv[]) {
  if (argc < 2) {
    fputs("Usage: Quillory \"text to display\"\n", stdout);
    fflush(stdout);
    return 0;
  }
  const SIZE_T size = strlen(argv[1]) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (block == NULL) {
    return 0;
  }
  void* bytes = GlobalLock(block);
  if (bytes == NULL) {
    GlobalFree(block);
    return 0;
  }
  memcpy(bytes, argv[1], size);
  GlobalUnlock(block);
  if (!OpenClipboard(NULL)) {
    GlobalFree(block);
    return 0;
  }
  const BOOL accepted = EmptyClipboard() && SetClipboardData(CF_TEXT, block) != NULL;
  CloseClipboard();
  if (!accepted) {
    GlobalFree(block);
  }
  return 0;
}
