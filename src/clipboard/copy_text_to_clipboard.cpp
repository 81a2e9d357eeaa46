#include "clipboard/copy_text_to_clipboard.h"

#include <cstring>

#include "clipboard/platform.h"

void CopyTextToClipboard(const std::string& text) {
  // CF_TEXT is the bytes followed by one zero byte; the size includes that zero.
  const SIZE_T size = text.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (block == nullptr) {
    return;
  }
  void* bytes = GlobalLock(block);
  if (bytes == nullptr) {
    GlobalFree(block);
    return;
  }
  std::memcpy(bytes, text.c_str(), size);
  GlobalUnlock(block);

  // The block is complete, so the clipboard is held open only for the hand-over. Emptying it
  // first drops other programs' formats (CF_UNICODETEXT above all), so that readers of every
  // text format get this text rather than what was there before.
  if (OpenClipboard(nullptr) == 0) {
    GlobalFree(block);
    return;
  }
  const bool accepted = EmptyClipboard() != 0 && SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!accepted) {
    GlobalFree(block);
  }
}
