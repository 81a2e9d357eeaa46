/* The smallest program for the job, to measure quillory.exe against: the same Win32 calls in
   plain C, with nothing else. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static HGLOBAL NewBlockHolding(const void* bytes, SIZE_T size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  void* contents = NULL;
  if (block == NULL) {
    return NULL;
  }
  contents = GlobalLock(block);
  if (contents == NULL) {
    GlobalFree(block);
    return NULL;
  }
  memcpy(contents, bytes, size);
  GlobalUnlock(block);
  return block;
}

int main(int argc, char* argv[]) {
  HGLOBAL text_block = NULL;
  HGLOBAL locale_block = NULL;
  LCID system_locale = 0;
  BOOL text_accepted = FALSE;
  BOOL locale_accepted = FALSE;
  if (argc < 2) {
    fputs("Usage: Quillory \"text to display\"\n", stdout);
    fflush(stdout);
    return 0;
  }
  text_block = NewBlockHolding(argv[1], strlen(argv[1]) + 1);
  if (text_block == NULL) {
    return 0;
  }
  system_locale = GetSystemDefaultLCID();
  locale_block = NewBlockHolding(&system_locale, sizeof system_locale);
  if (OpenClipboard(NULL)) {
    text_accepted = EmptyClipboard() && SetClipboardData(CF_TEXT, text_block) != NULL;
    locale_accepted =
        text_accepted && locale_block != NULL && SetClipboardData(CF_LOCALE, locale_block) != NULL;
    CloseClipboard();
  }
  if (!text_accepted) {
    GlobalFree(text_block);
  }
  if (locale_block != NULL && !locale_accepted) {
    GlobalFree(locale_block);
  }
  return 0;
}
