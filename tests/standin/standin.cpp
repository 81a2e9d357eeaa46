// In-memory clipboard and global memory that keep the platform's rules, for the host build.
#include "standin/standin.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

namespace standin {
namespace {

// All mutable state sits in this one struct, so assigning a default-constructed Platform puts
// every field back to the defaults below.
struct Platform {
  std::vector<std::string> calls;
  std::vector<std::string> misuses;
  std::deque<Block> blocks;  // a deque, so that a block's address can serve as its handle
  // Buffers that blocks left behind when they were fully unlocked. They stay allocated until
  // Reset, so a write through an old GlobalLock address lands in memory that still exists, just no
  // longer the block's.
  std::vector<std::vector<unsigned char>> moved_out_storage;
  bool clipboard_open = false;
  std::map<UINT, std::vector<unsigned char>> clipboard_formats;
  std::map<std::string, int> failing_calls;  // name: the nth call fails, or every one for 0
  LCID system_locale = 0x0409;               // English (United States)
  LCID input_language = 0x0409;
  std::vector<std::string> block_names;
};

Platform& State() {
  static Platform platform;
  return platform;
}

// Records the call and tells whether a test has made it fail.
bool Enter(const char* name) {
  // Recorded before the failure check, so a call that is made to fail still appears in Calls and
  // counts towards nth.
  State().calls.emplace_back(name);
  // The count includes the call just recorded. After FailCall("GlobalLock", 2) the first lock
  // counts 1 and passes, the second counts 2 and fails, and the third counts 3 and passes again.
  const auto nth = std::count(State().calls.begin(), State().calls.end(), name);
  const auto failing = State().failing_calls.find(name);
  return failing != State().failing_calls.end() && (failing->second == 0 || failing->second == nth);
}

void Misuse(const char* call, const std::string& what) {
  State().misuses.push_back(std::string(call) + ": " + what);
}

// Searches freed and handed-over blocks too, since blocks are not removed before Reset; that lets
// FindLive tell a stale handle from an unknown one.
Block* Find(HGLOBAL handle) {
  for (Block& block : State().blocks) {
    if (block.handle == handle) {
      return &block;
    }
  }
  return nullptr;
}

// CF_TEXT as the clipboard now holds it, to the file the environment names, if it does.
void WriteClipboardTextFile() {
  const char* path = std::getenv(kClipboardTextFileVariable);
  const auto text = State().clipboard_formats.find(CF_TEXT);
  if (path == nullptr || text == State().clipboard_formats.end()) {
    return;
  }
  // Binary mode keeps line ends as they are, and "w" truncates, so the file holds the text of the
  // latest close.
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    return;
  }
  std::fwrite(text->second.data(), 1, text->second.size(), file);
  std::fclose(file);
}

// The block behind a handle the program may still use, or null after recording the misuse.
Block* FindLive(const char* call, HGLOBAL handle) {
  Block* block = Find(handle);
  if (block == nullptr) {
    Misuse(call, "not a handle from GlobalAlloc");
  } else if (block->fate == Fate::kFreed) {
    Misuse(call, BlockName(*block) + " already freed");
    block = nullptr;
  } else if (block->fate == Fate::kOwnedByClipboard) {
    Misuse(call, BlockName(*block) + " belongs to the clipboard");
    block = nullptr;
  }
  return block;
}

}  // namespace

void PrintTo(Fate fate, std::ostream* out) {
  switch (fate) {
    case Fate::kLive:
      *out << "live (neither freed nor handed over)";
      return;
    case Fate::kFreed:
      *out << "freed";
      return;
    case Fate::kOwnedByClipboard:
      *out << "handed over to the clipboard";
      return;
  }
  *out << "fate " << static_cast<int>(fate);
}

void PrintTo(const Block& block, std::ostream* out) {
  *out << BlockName(block) << " (" << block.size << " bytes, ";
  PrintTo(block.fate, out);
  *out << ", locked " << block.lock_count << " time(s) more than unlocked)";
}

// Destroys the blocks and the moved-out buffers, so handles, Block references and locked addresses
// obtained earlier must not be used afterwards.
void Reset() { State() = Platform(); }

void NameBlocks(std::vector<std::string> names) { State().block_names = std::move(names); }

// Identifies the block by its address, not its contents, so a copy of a Block gets the fallback
// text. With one name given, index 0 uses it and index 1 becomes "block 2".
std::string BlockName(const Block& block) {
  const auto& blocks = State().blocks;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    if (&blocks[index] == &block) {
      return index < State().block_names.size() ? State().block_names[index]
                                                : "block " + std::to_string(index + 1);
    }
  }
  return "a block not allocated here";
}

const std::vector<std::string>& Calls() { return State().calls; }

const std::vector<std::string>& Misuses() { return State().misuses; }

const std::deque<Block>& Blocks() { return State().blocks; }

bool ClipboardIsOpen() { return State().clipboard_open; }

const std::map<UINT, std::vector<unsigned char>>& ClipboardFormats() {
  return State().clipboard_formats;
}

// Works without opening the clipboard and records no call, so the setup does not show up in Calls
// or shift an nth failure.
void PutOnClipboard(UINT format, const std::vector<unsigned char>& data) {
  State().clipboard_formats[format] = data;
}

// The accepted names are the calls that act on Enter's result. Any other name aborts, because the
// failure it asks for would never happen and the test would check nothing.
void FailCall(const std::string& name, int nth) {
  static const std::set<std::string> kCanFail = {"GlobalAlloc", "GlobalLock", "OpenClipboard",
                                                 "EmptyClipboard", "SetClipboardData"};
  if (!kCanFail.contains(name)) {
    std::fprintf(stderr, "standin::FailCall: unknown call %s\n", name.c_str());
    std::abort();
  }
  State().failing_calls[name] = nth;
}

void SetSystemLocale(LCID locale) { State().system_locale = locale; }

void SetInputLanguage(LCID locale) { State().input_language = locale; }

// Shifts out the low byte first: 0x0409 becomes 09 04 00 00.
std::vector<unsigned char> LocaleBytes(LCID locale) {
  std::vector<unsigned char> bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<unsigned char>(locale >> shift));
  }
  return bytes;
}

}  // namespace standin

using standin::Block;
using standin::BlockName;
using standin::Enter;
using standin::Fate;
using standin::FindLive;
using standin::LocaleBytes;
using standin::Misuse;
using standin::State;
using standin::WriteClipboardTextFile;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (Enter("GlobalAlloc")) {
    return nullptr;
  }
  // Growing a deque at its end leaves existing elements in place, so handles given out earlier
  // stay valid.
  Block& block = State().blocks.emplace_back();
  block.handle = &block;
  block.flags = flags;
  block.size = bytes;
  // Without GMEM_ZEROINIT the platform promises nothing; a visible pattern shows reliance on it.
  const unsigned char fill = (flags & GMEM_ZEROINIT) != 0 ? 0x00 : 0xCD;
  block.contents.assign(bytes, fill);
  return block.handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
  if (Enter("GlobalLock")) {
    return nullptr;
  }
  Block* block = FindLive("GlobalLock", memory);
  if (block == nullptr) {
    return nullptr;
  }
  ++block->lock_count;
  return block->contents.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
  // Enter only records here; this call has no failure to simulate.
  Enter("GlobalUnlock");
  Block* block = FindLive("GlobalUnlock", memory);
  if (block == nullptr) {
    return 0;
  }
  if (block->lock_count == 0) {
    Misuse("GlobalUnlock", BlockName(*block) + " not locked");
    return 0;
  }
  --block->lock_count;
  if (block->lock_count == 0) {
    // An unlocked movable block may move: writes through the old address no longer reach it.
    State().moved_out_storage.push_back(block->contents);
    // push_back made a copy in a new buffer. The swap gives the block that copy and leaves the old
    // buffer, at the address GlobalLock returned, in moved_out_storage.
    block->contents.swap(State().moved_out_storage.back());
  }
  // After two locks the first unlock returns 1 and the second 0. The misuse paths return 0 as
  // well, so 0 alone does not tell them apart.
  return block->lock_count != 0 ? 1 : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  Enter("GlobalFree");
  Block* block = FindLive("GlobalFree", memory);
  if (block == nullptr) {
    return memory;
  }
  // Only the fate changes; the entry stays, so a later use of the handle is reported as already
  // freed.
  block->fate = Fate::kFreed;
  return nullptr;
}

LCID GetSystemDefaultLCID() {
  Enter("GetSystemDefaultLCID");
  return State().system_locale;
}

BOOL OpenClipboard(HWND /*owner*/) {
  if (Enter("OpenClipboard")) {
    return 0;
  }
  if (State().clipboard_open) {
    Misuse("OpenClipboard", "clipboard already open");
    return 0;
  }
  State().clipboard_open = true;
  return 1;
}

BOOL EmptyClipboard() {
  if (Enter("EmptyClipboard")) {
    return 0;
  }
  if (!State().clipboard_open) {
    Misuse("EmptyClipboard", "clipboard not open");
    return 0;
  }
  // Drops the formats but leaves the blocks' fates alone: one handed over earlier still counts as
  // the clipboard's.
  State().clipboard_formats.clear();
  return 1;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  if (Enter("SetClipboardData")) {
    return nullptr;
  }
  if (!State().clipboard_open) {
    Misuse("SetClipboardData", "clipboard not open");
    return nullptr;
  }
  Block* block = FindLive("SetClipboardData", memory);
  if (block == nullptr) {
    return nullptr;
  }
  // Unlike the other misuses, this one is recorded without refusing the call, and the handover
  // goes ahead.
  if (block->lock_count != 0) {
    Misuse("SetClipboardData", BlockName(*block) + " still locked");
  }
  // Ownership passes only here. On each earlier return the block's fate is unchanged, so a live
  // block is still the caller's to free.
  block->fate = Fate::kOwnedByClipboard;
  State().clipboard_formats[format] = block->contents;
  return memory;
}

BOOL CloseClipboard() {
  Enter("CloseClipboard");
  if (!State().clipboard_open) {
    Misuse("CloseClipboard", "clipboard not open");
    return 0;
  }
  State().clipboard_open = false;
  auto& formats = State().clipboard_formats;
  // A CF_LOCALE the program set itself is kept. The label added otherwise comes from the input
  // language, not the system locale, so a test that sets the two differently can see a missing
  // label.
  if (formats.contains(CF_TEXT) && !formats.contains(CF_LOCALE)) {
    formats[CF_LOCALE] = LocaleBytes(State().input_language);
  }
  WriteClipboardTextFile();
  return 1;
}
