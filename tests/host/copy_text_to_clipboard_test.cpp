#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "clipboard/copy_text_to_clipboard.h"
#include "row_name.h"
#include "same_bytes.h"
#include "standin/standin.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Bytes = std::vector<unsigned char>;

constexpr UINT kUnicodeText = 13;  // CF_UNICODETEXT, as other programs put it on the clipboard
constexpr UINT kBitmap = 2;
constexpr UINT kOemText = 7;

// A clipboard format as messages name it; its number only where it has no name here.
std::string FormatName(UINT format) {
  switch (format) {
    case CF_TEXT:
      return "CF_TEXT";
    case kBitmap:
      return "CF_BITMAP";
    case kOemText:
      return "CF_OEMTEXT";
    case kUnicodeText:
      return "CF_UNICODETEXT";
    case CF_LOCALE:
      return "CF_LOCALE";
    default:
      return "format " + std::to_string(format);
  }
}

Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// CF_TEXT data: the text's bytes, unchanged, then one zero byte.
Bytes TextFormat(const std::string& text) {
  Bytes bytes = BytesOf(text);
  bytes.push_back(0);
  return bytes;
}

constexpr LCID kGerman = 0x0407;   // the system locale: ANSI code page 1252
constexpr LCID kRussian = 0x0419;  // the input language: ANSI code page 1251

// The calls made against those expected; where they differ, says where the two lists part and
// what follows there in each, rather than printing both whole.
void ExpectSameCalls(const std::vector<std::string>& expected,
                     const std::vector<std::string>& made) {
  if (made == expected) {
    return;
  }
  std::size_t same = 0;
  while (same < made.size() && same < expected.size() && made[same] == expected[same]) {
    ++same;
  }
  auto from = [same](const std::vector<std::string>& calls) {
    std::string text;
    for (std::size_t index = same; index < calls.size(); ++index) {
      text += (index == same ? "" : ", ") + calls[index];
    }
    return text.empty() ? std::string("nothing more") : text;
  };
  ADD_FAILURE() << "the calls are alike up to call " << same << " ("
                << (same == 0 ? std::string("none made") : expected[same - 1]) << "), then:\n"
                << "  expected: " << from(expected) << "\n"
                << "  made:     " << from(made);
}

// Every block ended as a correct program leaves it: handed over, or, with handed_over false,
// either freed or handed over; unlocked. A failure names each block that did not.
void ExpectEveryBlockEnded(bool handed_over) {
  std::string faults;
  for (const standin::Block& block : standin::Blocks()) {
    const bool ended = handed_over ? block.fate == standin::Fate::kOwnedByClipboard
                                   : block.fate != standin::Fate::kLive;
    if (!ended || block.lock_count != 0) {
      faults += "\n  " + ::testing::PrintToString(block);
    }
  }
  if (!faults.empty()) {
    ADD_FAILURE() << (handed_over ? "not every block was handed over, unlocked:"
                                  : "not every block was freed or handed over, unlocked:")
                  << faults;
  }
}

class Publisher : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::NameBlocks({"the text block", "the locale block"});
    standin::PutOnClipboard(kUnicodeText, {'o', 0, 'l', 0, 'd', 0, 0, 0});
    standin::PutOnClipboard(kBitmap, {1, 2, 3});
    // A user who switched keyboards: the platform would label bare CF_TEXT as Russian text.
    standin::SetSystemLocale(kGerman);
    standin::SetInputLanguage(kRussian);
  }
  void TearDown() override {
    EXPECT_THAT(standin::Misuses(), IsEmpty());
    EXPECT_FALSE(standin::ClipboardIsOpen());
  }
};

struct TextCase {
  const char* name;
  std::string text;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

class PublisherText : public Publisher, public ::testing::WithParamInterface<TextCase> {};

TEST_P(PublisherText, HandsOverExactBytesLabelledWithSystemLocale) {
  const std::string& text = GetParam().text;
  CopyTextToClipboard(text);

  ExpectSameCalls({"GlobalAlloc", "GlobalLock", "GlobalUnlock", "GetSystemDefaultLCID",
                   "GlobalAlloc", "GlobalLock", "GlobalUnlock", "OpenClipboard", "EmptyClipboard",
                   "SetClipboardData", "SetClipboardData", "CloseClipboard"},
                  standin::Calls());
  ASSERT_EQ(standin::Blocks().size(), 2U);
  const standin::Block& text_block = standin::Blocks().front();
  EXPECT_EQ(text_block.flags, 0x2042U);
  EXPECT_EQ(text_block.size, text.size() + 1);
  EXPECT_TRUE(SameBytes(TextFormat(text), text_block.contents));
  const standin::Block& locale_block = standin::Blocks().back();
  EXPECT_EQ(locale_block.flags, 0x2042U);
  EXPECT_EQ(locale_block.size, sizeof(LCID));
  ExpectEveryBlockEnded(true);

  // The formats by their names, and the text's bytes apart: a mismatch then prints neither
  // whole.
  const auto& formats = standin::ClipboardFormats();
  std::vector<std::string> format_names;
  format_names.reserve(formats.size());
  for (const auto& [format, data] : formats) {
    format_names.push_back(FormatName(format));
  }
  EXPECT_THAT(format_names, ElementsAre("CF_TEXT", "CF_LOCALE"));
  if (formats.contains(CF_TEXT)) {
    EXPECT_TRUE(SameBytes(TextFormat(text), formats.at(CF_TEXT)));
  }
  if (formats.contains(CF_LOCALE)) {
    EXPECT_THAT(formats.at(CF_LOCALE), ElementsAreArray(standin::LocaleBytes(kGerman)));
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, PublisherText,
                         ::testing::Values(TextCase{"Empty", ""}, TextCase{"OneByte", "x"},
                                           TextCase{"WordsAndBlanks", "Hello world"},
                                           TextCase{"LoneLineFeed", "one\ntwo\n"},
                                           TextCase{"CarriageReturnKept", "a\r\nb\r"},
                                           TextCase{"HighBitBytes", "caf\xE9 \x80\x9F\xA0\xFF"},
                                           TextCase{"Quotes", "say \"hi\""},
                                           TextCase{"Long", std::string(32000, 'q')}),
                         RowName());

struct FailureCase {
  const char* name;
  const char* failing_call;
  int nth;  // which call of that name fails: 1 for the text block's, 2 for the locale block's
  std::vector<std::string> calls;
  bool text_copied;
  LCID clipboard_locale;  // CF_LOCALE afterwards, 0 for none
  bool clipboard_keeps_old_formats;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }

class PublisherFailure : public Publisher, public ::testing::WithParamInterface<FailureCase> {};

// Whatever fails, no block stays live, the clipboard is closed if it was opened, and a block is
// freed exactly when the clipboard did not take it (freeing a taken one is a recorded misuse).
// Losing the locale costs only the label: the text still goes, as the platform labels it.
TEST_P(PublisherFailure, ReleasesEveryBlockNotTakenAndClosesClipboard) {
  const FailureCase& failure = GetParam();
  standin::FailCall(failure.failing_call, failure.nth);
  CopyTextToClipboard("text");

  ExpectSameCalls(failure.calls, standin::Calls());
  ExpectEveryBlockEnded(false);
  const auto& formats = standin::ClipboardFormats();
  if (failure.text_copied) {
    ASSERT_EQ(formats.count(CF_TEXT), 1U);
    EXPECT_THAT(formats.at(CF_TEXT), ElementsAreArray(TextFormat("text")));
  } else {
    EXPECT_EQ(formats.count(CF_TEXT), 0U);
  }
  if (failure.clipboard_locale != 0) {
    ASSERT_EQ(formats.count(CF_LOCALE), 1U);
    EXPECT_THAT(formats.at(CF_LOCALE),
                ElementsAreArray(standin::LocaleBytes(failure.clipboard_locale)));
  } else {
    EXPECT_EQ(formats.count(CF_LOCALE), 0U);
  }
  EXPECT_EQ(formats.count(kUnicodeText) == 1, failure.clipboard_keeps_old_formats);
}

// The calls every row makes before it parts from the others.
std::vector<std::string> Then(std::vector<std::string> calls,
                              const std::vector<std::string>& more) {
  calls.insert(calls.end(), more.begin(), more.end());
  return calls;
}
const std::vector<std::string> kTextBlockMade = {"GlobalAlloc", "GlobalLock", "GlobalUnlock",
                                                 "GetSystemDefaultLCID"};
const std::vector<std::string> kBothBlocksMade =
    Then(kTextBlockMade, {"GlobalAlloc", "GlobalLock", "GlobalUnlock"});

INSTANTIATE_TEST_SUITE_P(
    Calls, PublisherFailure,
    ::testing::Values(
        FailureCase{"TextAlloc", "GlobalAlloc", 1, {"GlobalAlloc"}, false, 0, true},
        FailureCase{"TextLock",
                    "GlobalLock",
                    1,
                    {"GlobalAlloc", "GlobalLock", "GlobalFree"},
                    false,
                    0,
                    true},
        FailureCase{"LocaleAlloc", "GlobalAlloc", 2,
                    Then(kTextBlockMade, {"GlobalAlloc", "OpenClipboard", "EmptyClipboard",
                                          "SetClipboardData", "CloseClipboard"}),
                    true, kRussian, false},
        FailureCase{
            "LocaleLock", "GlobalLock", 2,
            Then(kTextBlockMade, {"GlobalAlloc", "GlobalLock", "GlobalFree", "OpenClipboard",
                                  "EmptyClipboard", "SetClipboardData", "CloseClipboard"}),
            true, kRussian, false},
        FailureCase{"Open", "OpenClipboard", 1,
                    Then(kBothBlocksMade, {"OpenClipboard", "GlobalFree", "GlobalFree"}), false, 0,
                    true},
        FailureCase{"Empty", "EmptyClipboard", 1,
                    Then(kBothBlocksMade, {"OpenClipboard", "EmptyClipboard", "CloseClipboard",
                                           "GlobalFree", "GlobalFree"}),
                    false, 0, true},
        // A refused hand-over leaves the clipboard emptied: the old text is not put back.
        FailureCase{"TextHandOver", "SetClipboardData", 1,
                    Then(kBothBlocksMade, {"OpenClipboard", "EmptyClipboard", "SetClipboardData",
                                           "CloseClipboard", "GlobalFree", "GlobalFree"}),
                    false, 0, false},
        FailureCase{"LocaleHandOver", "SetClipboardData", 2,
                    Then(kBothBlocksMade, {"OpenClipboard", "EmptyClipboard", "SetClipboardData",
                                           "SetClipboardData", "CloseClipboard", "GlobalFree"}),
                    true, kRussian, false}),
    RowName());

}  // namespace
