#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine/core/ni_file.h"
#include "engine/core/ni_path.h"
#include "engine/core/ni_system.h"
#include "platform/system_control.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "tests/support/engine_scope.h"
#include "tests/support/temp_data_root.h"

namespace {

TEST(NiSwapBytesTest, SwapsByComponentListCyclically) {
  struct Case {
    std::vector<uint32_t> sizes;
    std::string want;
  };
  const std::string in = "ABCDEFGHIJKL";
  // The size list is reused until the data ends. With {2, 4} the pieces are AB, CDEF, GH and IJKL,
  // each reversed on its own.
  const Case cases[] = {
      {{4}, "DCBAHGFELKJI"},
      {{2, 4}, "BAFEDCHGLKJI"},
      {{1}, "ABCDEFGHIJKL"},
      {{8}, "HGFEDCBAIJKL"},  // a trailing part smaller than its component is left
  };
  for (const Case& c : cases) {
    std::string b = in;
    NiSwapBytes(b.data(), b.size(), c.sizes.data(), uint32_t(c.sizes.size()));
    EXPECT_EQ(b, c.want);
  }
}

TEST(NiSystemTest, CaseBlindComparison) {
  EXPECT_EQ(NiStricmp("NiNode", "ninode"), 0);
  EXPECT_LT(NiStricmp("abc", "ABD"), 0);
  // The first five letters agree apart from case; the sixth, A against B, counts only once the
  // limit is 6.
  EXPECT_EQ(NiStrnicmp("SceneA", "sceneB", 5), 0);
  EXPECT_NE(NiStrnicmp("SceneA", "sceneB", 6), 0);
}

TEST(NiSystemTest, EngineLockIsRecursiveAndKeepsItsOwner) {
  NiCriticalSection cs;
  cs.Lock();
  cs.Lock();
  EXPECT_EQ(cs.GetLockCount(), 2u);
  EXPECT_TRUE(cs.IsOwnedByCaller());
  bool otherOwns = true;
  // Ownership belongs to a thread, so a second one must see false while the first holds the lock.
  // It only asks and does not try to lock, which would block. The join has to come before the
  // result is read.
  std::thread([&] { otherOwns = cs.IsOwnedByCaller(); }).join();
  EXPECT_FALSE(otherOwns);
  cs.Unlock();
  cs.Unlock();
  EXPECT_EQ(cs.GetLockCount(), 0u);
  EXPECT_FALSE(cs.IsOwnedByCaller());
}

int g_hooked = 0;
// Returns the number of calls so far, so the 1 that NiMessageBox gives back below is the hook's
// own result.
int Hook(const char*, const char*) { return ++g_hooked; }

TEST(NiSystemTest, MessageBoxGoesToThePlatformSinkUnlessHooked) {
  plat::ClearErrorBoxes();
  g_hooked = 0;
  EXPECT_EQ(NiMessageBox("No device", "Engine"), 0);
  ASSERT_EQ(plat::ErrorBoxes().size(), 1u);
  EXPECT_EQ(plat::ErrorBoxes()[0].flags, NI_MESSAGE_BOX_TOPMOST);
  EXPECT_EQ(plat::ToUtf8(plat::ErrorBoxes()[0].text), "No device");
  NiSetMessageBoxFunction(&Hook);
  EXPECT_EQ(NiMessageBox("x", "y"), 1);
  // A null function removes the hook, so later tests reach the platform sink again.
  NiSetMessageBoxFunction(nullptr);
  EXPECT_EQ(plat::ErrorBoxes().size(), 1u);  // the hook took it
  plat::ClearErrorBoxes();
}

TEST(NiSystemTest, ElapsedSecondsFollowThePlatformClock) {
  plat::clock::SetMode(plat::clock::Mode::Fake);
  const float first = NiGetElapsedSeconds();
  // Time moves only when told to. The test compares a difference, since the starting value is not
  // fixed.
  plat::clock::AdvanceMs(1500);
  EXPECT_NEAR(NiGetElapsedSeconds() - first, 1.5f, 1e-3f);
}

// --- Paths ---------------------------------------------------------------------------

TEST(NiPathTest, StandardizeAndDotDots) {
  char a[64] = "a//b/c";
  // The result says whether the text was changed. Repeated separators inside a path shrink to one,
  // but a leading pair is kept because it marks a network path.
  EXPECT_TRUE(NiPath::Standardize(a));
  EXPECT_STREQ(a, "a\\b\\c");
  char net[64] = "//server/share";
  NiPath::Standardize(net);
  EXPECT_STREQ(net, "\\\\server\\share");
  char same[64] = "a\\b";
  EXPECT_FALSE(NiPath::Standardize(same));

  struct Case {
    const char* in;
    const char* out;
  };
  // A ".." removes the part before it. Leading ones have nothing to remove and stay, and a drive
  // root is not removed.
  const Case cases[] = {
      {"a\\b\\..\\c", "a\\c"},          {"a\\.\\b", "a\\b"},  {"..\\..\\a\\b", "..\\..\\a\\b"},
      {"C:\\x\\y\\..\\..\\z", "C:\\z"}, {"a/b/../../c", "c"},
  };
  for (const Case& c : cases) {
    char buf[64];
    std::strcpy(buf, c.in);
    NiPath::RemoveDotDots(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST(NiPathTest, RootsAndRelativePaths) {
  EXPECT_TRUE(NiPath::IsRelative("a\\b"));
  // A lone separator counts as relative, but one with a name after it does not. A drive letter
  // makes a path non-relative even without a separator.
  EXPECT_TRUE(NiPath::IsRelative("\\"));
  EXPECT_FALSE(NiPath::IsRelative("\\a"));
  EXPECT_FALSE(NiPath::IsRelative("c:x"));
  // For a network path the server name is the root that is skipped; the share remains.
  EXPECT_STREQ(NiPath::SkipRoot("\\\\srv\\share\\f"), "share\\f");
  EXPECT_STREQ(NiPath::SkipRoot("C:\\x"), "x");
  EXPECT_STREQ(NiPath::SkipRoot("C:x"), "x");
  EXPECT_STREQ(NiPath::SkipRoot("rel\\x"), "rel\\x");
  EXPECT_TRUE(NiPath::IsCanonicalAbsolute("C:\\x\\y"));
  EXPECT_FALSE(NiPath::IsCanonicalAbsolute("C:\\x\\..\\y"));
  EXPECT_FALSE(NiPath::IsCanonicalAbsolute("C:/x"));

  char out[64];
  // From C:\x\z the way goes up one level and down into y. The 12 counts the characters without
  // the terminator. Paths on different drives have no relative form and give 0.
  EXPECT_EQ(NiPath::ConvertToRelative(out, sizeof(out), "C:\\x\\y\\f.nif", "C:\\x\\z"), 12u);
  EXPECT_STREQ(out, ".\\..\\y\\f.nif");
  EXPECT_EQ(NiPath::ConvertToRelative(out, sizeof(out), "D:\\x\\f.nif", "C:\\x"), 0u);
  EXPECT_GT(NiPath::ConvertToAbsolute(out, sizeof(out), "..\\b\\f.nif", "C:\\x\\y"), 0u);
  EXPECT_STREQ(out, "C:\\x\\b\\f.nif");
  char tiny[8];
  // The joined path C:\x\abcd needs nine characters and a terminator, more than the eight bytes
  // given. The call returns 0 and leaves an empty string, not a cut-off path.
  EXPECT_EQ(NiPath::ConvertToAbsolute(tiny, sizeof(tiny), "abcd", "C:\\x"), 0u);
  EXPECT_STREQ(tiny, "");
}

TEST(NiFilenameTest, SplitsAndJoins) {
  NiFilename f("C:\\data\\tex\\grass.dds");
  EXPECT_STREQ(f.GetFilename(), "grass");
  EXPECT_STREQ(f.GetExt(), ".dds");
  // The platform directory goes between the directory and the file name when the full path is
  // built.
  f.SetPlatformSubDir("DX9");
  char out[NI_MAX_PATH];
  ASSERT_TRUE(f.GetFullPath(out, sizeof(out)));
  EXPECT_STREQ(out, "C:\\data\\tex\\DX9\\grass.dds");
  char small[4];
  EXPECT_FALSE(f.GetFullPath(small, sizeof(small)));
}

// --- Files -------------------------------------------------------------------------

class NiFileTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    // The temporary root must exist before the engine starts, and TearDown undoes the two in
    // reverse order.
    TempDataRootTest::SetUp();
    NiInit(nullptr);
  }
  void TearDown() override {
    NiShutdown();
    TempDataRootTest::TearDown();
  }
};

TEST_F(NiFileTest, BufferedWriteSeekAndRead) {
  ASSERT_TRUE(NiFile::CreateDirectoryRecursive("Models\\Sub"));
  EXPECT_TRUE(NiFile::DirectoryExists("MODELS\\sub"));
  NiFile* w = NiFile::Open("Models\\Out.bin", NiFile::WRITE_ONLY, 16);
  ASSERT_TRUE(w->IsGood());
  const char text[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  EXPECT_EQ(w->Write(text, 5), 5u);
  EXPECT_EQ(w->Write(text + 5, 31), 31u);  // past the buffer: flushed and written through
  // Going back to offset 2 overwrites the characters 2 and 3 and leaves the length at 36.
  w->Seek(2, NiFile::ms_iSeekSet);
  EXPECT_EQ(w->Write("XY", 2), 2u);
  // Deleting the file writes out what is still buffered, so it must come before the contents are
  // checked.
  delete w;
  EXPECT_EQ(Get("Models/Out.bin"), "01XY456789abcdefghijklmnopqrstuvwxyz");

  NiFile* r = NiFile::Open("models\\out.BIN", NiFile::READ_ONLY, 8);
  ASSERT_TRUE(r->IsGood());
  EXPECT_EQ(r->GetFileSize(), 36u);
  char buf[40] = {};
  EXPECT_EQ(r->Read(buf, 3), 3u);
  r->SeekRelative(2);  // inside the buffer
  EXPECT_EQ(r->Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "5678");
  r->SeekRelative(10);  // outside it
  EXPECT_EQ(r->GetPosition(), 19u);
  // The position is 3 + 2 + 4 + 10 = 19, so 36 - 19 = 17 bytes are left. A read past the end
  // returns what there is.
  EXPECT_EQ(r->Read(buf, 40), 17u);
  EXPECT_EQ(std::string(buf, 17), "jklmnopqrstuvwxyz");
  delete r;

  // Open returns an object even when the file is missing. The caller has to ask IsGood and still
  // has to delete it.
  NiFile* missing = NiFile::Open("Models\\None.bin", NiFile::READ_ONLY, 8);
  EXPECT_FALSE(missing->IsGood());
  EXPECT_EQ(missing->Read(buf, 4), 0u);
  delete missing;
  EXPECT_FALSE(NiFile::CanOpen("..\\escape.bin", NiFile::READ_ONLY));
  EXPECT_TRUE(NiFile::CanOpen("Models\\Out.bin", NiFile::READ_ONLY));
}

TEST(NiMemStreamTest, ReadLineDropsCarriageReturnsAndStopsAtTheSize) {
  const char data[] = "first\r\nsecond line\nx";
  NiMemStream s(data, sizeof(data) - 1);
  char line[8];
  // The result counts the bytes consumed, including the carriage return and newline, so five
  // letters give 7. A line too long for the buffer is split, and its rest stays for the next call.
  EXPECT_EQ(s.ReadLine(line, sizeof(line)), 7u);
  EXPECT_STREQ(line, "first");
  EXPECT_EQ(s.ReadLine(line, sizeof(line)), 7u);
  EXPECT_STREQ(line, "second ");
  // One byte has room for the terminator alone, so nothing is consumed.
  EXPECT_EQ(s.ReadLine(line, 1), 0u);
  EXPECT_STREQ(line, "");
}

}  // namespace
