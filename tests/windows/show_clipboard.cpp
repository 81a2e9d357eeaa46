// Shows what a pasting program receives: the clipboard's CF_TEXT bytes and size (bytes outside
// printable ASCII as \xNN, since their meaning depends on the code page), the locale that labels
// them, whose ANSI code page Windows reads them in, and its CF_UNICODETEXT as UTF-8 so that a
// Linux terminal shows it right.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "windows/clipboard_access.h"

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

// Prints one format's data through show, or that the clipboard holds none of it.
template <typename Show>
void ShowFormat(UINT format, const char* name, Show show) {
  HANDLE memory = GetClipboardData(format);
  const void* data = memory != nullptr ? GlobalLock(memory) : nullptr;
  if (data == nullptr) {
    std::printf("%s: none\n", name);
    return;
  }
  show(data);
  GlobalUnlock(memory);
}

void ShowText(const void* data) {
  const auto* text = static_cast<const char*>(data);
  const size_t size = std::char_traits<char>::length(text) + 1;
  std::printf("CF_TEXT (%lu bytes with the zero byte): %s\n", static_cast<unsigned long>(size),
              Escaped(text).c_str());
}

void ShowLocale(const void* data) {
  LCID locale = 0;
  std::memcpy(&locale, data, sizeof locale);
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"?";
  LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0);
  char code_page[8] = "?";
  GetLocaleInfoA(locale, LOCALE_IDEFAULTANSICODEPAGE, code_page, sizeof code_page);
  std::printf("CF_LOCALE: 0x%04lX (%ls, ANSI code page %s)\n", static_cast<unsigned long>(locale),
              name, code_page);
}

void ShowUnicodeText(const void* data) {
  const auto* text = static_cast<const wchar_t*>(data);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  std::printf("CF_UNICODETEXT as UTF-8: %s\n", utf8.c_str());
}

}  // namespace

int main() {
  if (!windows_test::OpenClipboardPatiently()) {
    std::printf("The clipboard is busy: %s.\n", windows_test::ClipboardBusyMessage().c_str());
    return 1;
  }
  ShowFormat(CF_TEXT, "CF_TEXT", ShowText);
  ShowFormat(CF_LOCALE, "CF_LOCALE", ShowLocale);
  ShowFormat(CF_UNICODETEXT, "CF_UNICODETEXT", ShowUnicodeText);
  CloseClipboard();
  return 0;
}
