#include "clipboard/copy_text_to_clipboard.h"

#include <cstring>

#include "clipboard/platform.h"

namespace {

// A movable, zero-filled, shareable block holding a copy of the bytes, unlocked and ready to
// hand over; null when it cannot be had, with nothing left allocated.
HGLOBAL NewBlockHolding(const void* bytes, SIZE_T size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, size);
  if (block == nullptr) {
    return nullptr;
  }
  void* contents = GlobalLock(block);
  if (contents == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(contents, bytes, size);
  GlobalUnlock(block);
  return block;
}

}  // namespace

void CopyTextToClipboard(const std::string& text) {
  // CF_TEXT is the bytes followed by one zero byte; the size includes that zero.
  HGLOBAL text_block = NewBlockHolding(text.c_str(), text.size() + 1);
  if (text_block == nullptr) {
    return;
  }
  // The bytes are in the system locale's ANSI code page. Unlabelled, Windows would label them
  // with the input language and convert them for Unicode readers from that one's code page.
  const LCID system_locale = GetSystemDefaultLCID();
  HGLOBAL locale_block = NewBlockHolding(&system_locale, sizeof system_locale);

  // Both blocks are complete, so the clipboard is held open only for the hand-over. Emptying it
  // first drops other programs' formats (CF_UNICODETEXT above all), so that readers of every
  // text format get this text rather than what was there before.
  bool text_accepted = false;
  bool locale_accepted = false;
  if (OpenClipboard(nullptr) != 0) {
    text_accepted = EmptyClipboard() != 0 && SetClipboardData(CF_TEXT, text_block) != nullptr;
    // Without its text the label means nothing; without the label the text still goes.
    locale_accepted = text_accepted && locale_block != nullptr &&
                      SetClipboardData(CF_LOCALE, locale_block) != nullptr;
    CloseClipboard();
  }
  if (!text_accepted) {
    GlobalFree(text_block);
  }
  if (locale_block != nullptr && !locale_accepted) {
    GlobalFree(locale_block);
  }
}
