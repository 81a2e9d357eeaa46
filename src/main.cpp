#include <cstdio>
#include <string>

#include "clipboard/copy_text_to_clipboard.h"

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::fputs("Usage: Quillory \"text to display\"\n", stdout);
    std::fflush(stdout);
    return 0;
  }
  const std::string text(argv[1]);
  CopyTextToClipboard(text);
  return 0;
}
