// Shows what a pasting program receives: the clipboard's CF_TEXT bytes and size (bytes outside
// printable ASCII as \xNN, since their meaning depends on the code page), and its CF_UNICODETEXT
// as UTF-8 so that a Linux terminal shows it right.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Escaped(const char* text) {
  std::string shown;
  for (; *text != '\0'; ++text) {
    const auto byte = static_cast<unsigned char>(*text);
    if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    } else {
      shown += *text;
    }
  }
  return shown;
}

void ShowText() {
  HANDLE memory = GetClipboardData(CF_TEXT);
  const auto* text = memory != nullptr ? static_cast<const char*>(GlobalLock(memory)) : nullptr;
  if (text == nullptr) {
    std::puts("CF_TEXT: none");
    return;
  }
  std::printf("CF_TEXT (%lu bytes with the zero byte): %s\n",
              static_cast<unsigned long>(std::char_traits<char>::length(text) + 1),
              Escaped(text).c_str());
  GlobalUnlock(memory);
}

void ShowUnicodeText() {
  HANDLE memory = GetClipboardData(CF_UNICODETEXT);
  const auto* text = memory != nullptr ? static_cast<const wchar_t*>(GlobalLock(memory)) : nullptr;
  if (text == nullptr) {
    std::puts("CF_UNICODETEXT: none");
    return;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  std::printf("CF_UNICODETEXT as UTF-8: %s\n", utf8.c_str());
  GlobalUnlock(memory);
}

}  // namespace

int main() {
  if (!OpenClipboard(nullptr)) {
    std::puts("The clipboard is held by another program.");
    return 1;
  }
  ShowText();
  ShowUnicodeText();
  CloseClipboard();
  return 0;
}
