// Test-side view of the in-memory Win32 stand-in: what the program called, what became of every
// block, and switches that make one call fail as the platform would.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "clipboard/platform.h"

namespace standin {

enum class Fate : std::uint8_t { kLive, kFreed, kOwnedByClipboard };

struct Block {
  HGLOBAL handle = nullptr;
  UINT flags = 0;
  SIZE_T size = 0;
  std::vector<unsigned char> contents;
  int lock_count = 0;
  Fate fate = Fate::kLive;
};

// How a failed test prints a block's fate and a block: by name, not as bytes.
void PrintTo(Fate fate, std::ostream* out);
void PrintTo(const Block& block, std::ostream* out);

// Back to a fresh platform: no calls, no blocks, an empty and closed clipboard, no failures,
// no block names.
void Reset();

// Names for the blocks in the order they are allocated ("the text block"), which misuses and
// printed blocks then use; a block without one is "block <n>", counting from 1.
void NameBlocks(std::vector<std::string> names);
std::string BlockName(const Block& block);

// Names of the Win32 calls made since Reset, in order.
const std::vector<std::string>& Calls();

// Calls the platform would have refused or that break its rules (a freed handle used again,
// the clipboard used while closed, a locked block handed over); a correct program makes none.
const std::vector<std::string>& Misuses();

// Every block allocated since Reset, oldest first.
const std::deque<Block>& Blocks();

bool ClipboardIsOpen();

// Formats the clipboard holds and, for each, the bytes of its data.
const std::map<UINT, std::vector<unsigned char>>& ClipboardFormats();

// Puts data on the clipboard as another program would have done before the run.
void PutOnClipboard(UINT format, const std::vector<unsigned char>& data);

// Makes a later call of this name (GlobalAlloc, GlobalLock, OpenClipboard, EmptyClipboard or
// SetClipboardData) fail as the platform reports failure: the nth one since Reset, counting
// from 1, or every one when nth is 0.
void FailCall(const std::string& name, int nth = 0);

// The locale GetSystemDefaultLCID reports, whose ANSI code page the program's text is in.
void SetSystemLocale(LCID locale);

// The current input language (keyboard layout). As Windows does, CloseClipboard labels CF_TEXT
// left without CF_LOCALE with it, and Unicode readers then convert from its code page.
void SetInputLanguage(LCID locale);

// Locale identifiers as CF_LOCALE data: four bytes, low byte first.
std::vector<unsigned char> LocaleBytes(LCID locale);

// For a test that runs the built program, whose clipboard ends with its process: with this
// environment variable naming a file, each CloseClipboard that holds CF_TEXT writes its bytes
// there, the closing zero included.
inline constexpr const char* kClipboardTextFileVariable = "QUILLORY_STANDIN_CLIPBOARD_TEXT";

}  // namespace standin
