// The publisher's tests are only as strict as the stand-in: these hold it to the platform's rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "row_name.h"
#include "standin/standin.h"

namespace {

using ::testing::IsEmpty;
using ::testing::SizeIs;

class Standin : public ::testing::Test {
 protected:
  void SetUp() override { standin::Reset(); }
};

struct MisuseCase {
  const char* name;
  std::function<void()> calls;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const MisuseCase& row, std::ostream* out) { *out << row.name; }

class StandinMisuse : public Standin, public ::testing::WithParamInterface<MisuseCase> {};

TEST_P(StandinMisuse, IsRecorded) {
  GetParam().calls();
  EXPECT_THAT(standin::Misuses(), SizeIs(1));
}

HGLOBAL FreedBlock() {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
  GlobalFree(block);
  return block;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StandinMisuse,
    ::testing::Values(MisuseCase{"EmptyWhileClosed", [] { EmptyClipboard(); }},
                      MisuseCase{"SetWhileClosed",
                                 [] { SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE, 1)); }},
                      MisuseCase{"CloseWhileClosed", [] { CloseClipboard(); }},
                      MisuseCase{"LockFreed", [] { GlobalLock(FreedBlock()); }},
                      MisuseCase{"FreeTwice", [] { GlobalFree(FreedBlock()); }},
                      MisuseCase{"UnlockUnlocked",
                                 [] { GlobalUnlock(GlobalAlloc(GMEM_MOVEABLE, 1)); }},
                      MisuseCase{"FreeAccepted",
                                 [] {
                                   HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
                                   OpenClipboard(nullptr);
                                   SetClipboardData(CF_TEXT, block);
                                   CloseClipboard();
                                   GlobalFree(block);
                                 }},
                      MisuseCase{"HandOverLocked",
                                 [] {
                                   HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
                                   GlobalLock(block);
                                   OpenClipboard(nullptr);
                                   SetClipboardData(CF_TEXT, block);
                                   CloseClipboard();
                                 }}),
    RowName());

TEST_F(Standin, UnlockToZeroReturnsFalseWithoutMisuse) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
  GlobalLock(block);
  GlobalLock(block);
  EXPECT_NE(GlobalUnlock(block), 0);
  EXPECT_EQ(GlobalUnlock(block), 0);
  EXPECT_THAT(standin::Misuses(), IsEmpty());
}

TEST_F(Standin, WritesAfterUnlockDoNotReachTheBlock) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2);
  auto* bytes = static_cast<char*>(GlobalLock(block));
  bytes[0] = 'a';
  GlobalUnlock(block);
  bytes[1] = 'b';
  EXPECT_EQ(standin::Blocks().front().contents, (std::vector<unsigned char>{'a', 0}));
}

// As Windows does on closing: CF_TEXT without a label gets the input language's, never a
// label of its own replaced.
TEST_F(Standin, CloseLabelsOnlyUnlabelledTextWithInputLanguage) {
  standin::SetInputLanguage(0x0419);
  OpenClipboard(nullptr);
  SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1));
  CloseClipboard();
  EXPECT_EQ(standin::ClipboardFormats().at(CF_LOCALE), standin::LocaleBytes(0x0419));

  HGLOBAL label = GlobalAlloc(GMEM_MOVEABLE, sizeof(LCID));
  const LCID german = 0x0407;
  std::memcpy(GlobalLock(label), &german, sizeof german);
  GlobalUnlock(label);
  OpenClipboard(nullptr);
  EmptyClipboard();
  SetClipboardData(CF_LOCALE, label);
  SetClipboardData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1));
  CloseClipboard();
  EXPECT_EQ(standin::ClipboardFormats().at(CF_LOCALE), standin::LocaleBytes(0x0407));
  EXPECT_THAT(standin::Misuses(), IsEmpty());
}

TEST_F(Standin, FailsOnlyTheNthCallWhenAsked) {
  standin::FailCall("GlobalAlloc", 2);
  EXPECT_NE(GlobalAlloc(GMEM_MOVEABLE, 1), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1), nullptr);
  EXPECT_NE(GlobalAlloc(GMEM_MOVEABLE, 1), nullptr);
}

}  // namespace
