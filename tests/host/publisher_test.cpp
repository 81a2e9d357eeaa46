#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "clipboard/copy_text_to_clipboard.h"
#include "row_name.h"
#include "standin/standin.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using Bytes = std::vector<unsigned char>;

constexpr UINT kUnicodeText = 13;  // CF_UNICODETEXT, as other programs put it on the clipboard
constexpr UINT kBitmap = 2;

Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// CF_TEXT data: the text's bytes, unchanged, then one zero byte.
Bytes TextFormat(const std::string& text) {
  Bytes bytes = BytesOf(text);
  bytes.push_back(0);
  return bytes;
}

class Publisher : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::Reset();
    standin::PutOnClipboard(kUnicodeText, {'o', 0, 'l', 0, 'd', 0, 0, 0});
    standin::PutOnClipboard(kBitmap, {1, 2, 3});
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

TEST_P(PublisherText, HandsOverExactBytesAsOnlyFormat) {
  const std::string& text = GetParam().text;
  CopyTextToClipboard(text);

  EXPECT_THAT(standin::Calls(),
              ElementsAre("GlobalAlloc", "GlobalLock", "GlobalUnlock", "OpenClipboard",
                          "EmptyClipboard", "SetClipboardData", "CloseClipboard"));
  ASSERT_EQ(standin::Blocks().size(), 1U);
  const standin::Block& block = standin::Blocks().front();
  EXPECT_EQ(block.flags, 0x2042U);
  EXPECT_EQ(block.size, text.size() + 1);
  EXPECT_THAT(block.contents, ElementsAreArray(TextFormat(text)));
  EXPECT_EQ(block.lock_count, 0);
  EXPECT_EQ(block.fate, standin::Fate::kOwnedByClipboard);

  ASSERT_EQ(standin::ClipboardFormats().size(), 1U);
  ASSERT_EQ(standin::ClipboardFormats().count(CF_TEXT), 1U);
  EXPECT_THAT(standin::ClipboardFormats().at(CF_TEXT), ElementsAreArray(TextFormat(text)));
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
  const char* failing_call;
  std::vector<std::string> calls;
  bool clipboard_keeps_old_formats;
};

void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.failing_call; }

class PublisherFailure : public Publisher, public ::testing::WithParamInterface<FailureCase> {};

// Whatever fails, no block stays live, the clipboard is closed if it was opened, and a block is
// freed exactly when the clipboard did not take it.
TEST_P(PublisherFailure, ReleasesBlockAndClosesClipboard) {
  const FailureCase& failure = GetParam();
  standin::FailCall(failure.failing_call);
  CopyTextToClipboard("lost text");

  EXPECT_THAT(standin::Calls(), ElementsAreArray(failure.calls));
  for (const standin::Block& block : standin::Blocks()) {
    EXPECT_EQ(block.fate, standin::Fate::kFreed);
    EXPECT_EQ(block.lock_count, 0);
  }
  EXPECT_EQ(standin::ClipboardFormats().count(CF_TEXT), 0U);
  EXPECT_EQ(standin::ClipboardFormats().count(kUnicodeText) == 1,
            failure.clipboard_keeps_old_formats);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PublisherFailure,
    ::testing::Values(
        FailureCase{"GlobalAlloc", {"GlobalAlloc"}, true},
        FailureCase{"GlobalLock", {"GlobalAlloc", "GlobalLock", "GlobalFree"}, true},
        FailureCase{"OpenClipboard",
                    {"GlobalAlloc", "GlobalLock", "GlobalUnlock", "OpenClipboard", "GlobalFree"},
                    true},
        FailureCase{"EmptyClipboard",
                    {"GlobalAlloc", "GlobalLock", "GlobalUnlock", "OpenClipboard", "EmptyClipboard",
                     "CloseClipboard", "GlobalFree"},
                    true},
        // A refused hand-over leaves the clipboard emptied: the old text is not put back.
        FailureCase{"SetClipboardData",
                    {"GlobalAlloc", "GlobalLock", "GlobalUnlock", "OpenClipboard", "EmptyClipboard",
                     "SetClipboardData", "CloseClipboard", "GlobalFree"},
                    false}),
    [](const ::testing::TestParamInfo<FailureCase>& row) {
      return std::string(row.param.failing_call);
    });

}  // namespace
