#pragma once

#include <string>

// Puts text on the system clipboard as CF_TEXT, labelled with the system locale (CF_LOCALE),
// replacing whatever it held. Fails silently: when memory is short or another program holds
// the clipboard, the clipboard is left as it was.
void CopyTextToClipboard(const std::string& text);
