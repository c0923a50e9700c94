/*
 * Checks the file layer against real files in a temporary data root: how names are resolved and
 * confined to the root, what each open mode does, and how reads, lines, seeks and writes keep one
 * exact position. Later tests cover loading a whole file and the replacing writer, which puts a
 * new file in place only once it is complete. Disk errors are produced by arming faults, which hit
 * the next matching calls, so a test arms them right before the call they are meant for. Contents
 * are checked through the fixture, apart from the layer's own handles.
 */
#include "app/core/file_mgr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "tests/support/line_cases.h"
#include "tests/support/temp_data_root.h"

namespace {

class FileLayerTest : public TempDataRootTest {
 protected:
  void TearDown() override {
    plat::DisarmFault(plat::Fault::kFileRead);
    plat::DisarmAllFaults();
    TempDataRootTest::TearDown();
  }

  // Reads in pieces of 256 bytes until a read returns 0. A failed read also ends the loop, so a
  // caller sees it only as missing contents.
  std::string ReadAll(FileHandle f) {
    std::string out;
    char buf[256];
    uint32_t n;
    while ((n = FileRead(f, buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
  }
};

// The folder is "config/dat" on disk, and each mix of case and slashes must find it. A name that
// climbs out with "..", starts at a root or carries a drive letter is refused with a null handle,
// as is a missing file.
TEST_F(FileLayerTest, ResolvesDataNamesInsideTheRootOnly) {
  Put("config/dat/object.dat", "object data");
  Put("Stream/World.IMG", "img");
  struct Case {
    const char* name;
    const char* expect;  // null: refused
  } cases[] = {
      {"Config\\Dat\\OBJECT.DAT", "object data"},
      {"config/dat/object.dat", "object data"},
      {"CONFIG/Dat\\object.DAT", "object data"},
      {"stream\\world.img", "img"},
      {".\\Config\\Dat\\OBJECT.DAT", "object data"},
      {"Config\\Dat\\missing.dat", nullptr},
      {"..\\x", nullptr},
      {"Config\\..\\..\\etc\\passwd", nullptr},
      {"/etc/passwd", nullptr},
      {"\\etc\\passwd", nullptr},
      {"C:\\Windows\\win.ini", nullptr},
      {"", nullptr},
      {"Config", nullptr},  // a folder is not a file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle f = FileOpen(c.name, "rb");
    if (!c.expect) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), c.expect);
    // FileClose returns nonzero on success; 0 stands for failure, as the replacing writer tests
    // below rely on.
    EXPECT_NE(FileClose(f), 0);
  }
  EXPECT_EQ(FileOpen(nullptr, "rb"), nullptr);
  // Writes are confined the same way.
  EXPECT_EQ(FileOpen("..\\escape.txt", "wb"), nullptr);
  EXPECT_EQ(FileOpen("/tmp/escape.txt", "wb"), nullptr);
  // The replacing writer opens files in its own way, so the confinement to the root is checked for
  // it separately.
  EXPECT_EQ(FileOpenReplacing("..\\escape.txt"), nullptr);
}

TEST_F(FileLayerTest, WriteNamesReuseExistingFoldersInAnyCase) {
  Put("config/keep.txt", "");
  // "CONFIG" must lead to the existing "config" instead of making a second folder beside it. Only
  // the new last part keeps the spelling it was given.
  FileHandle f = FileCreate("CONFIG\\New.TXT");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileWrite(f, "hi", 2), 2u);
  FileClose(f);
  EXPECT_EQ(Get("config/New.TXT"), "hi");
}

// The mode is read as a set of characters, not as in the C library. The letter "a" means keep the
// contents and create if missing, and it wins over "w"; it does not move writes to the end. So
// "XY" written to "abcdef" under "a" gives "XYcdef", while under "w" it gives "XY".
TEST_F(FileLayerTest, ModesFollowTheirCharacters) {
  struct Case {
    const char* label;
    const char* initial;  // null: no file beforehand
    const char* mode;
    const char* write;  // written at the start after opening
    bool opens;
    const char* after;  // contents afterwards; null: no file
  } cases[] = {
      {"rb reads an existing file", "abcdef", "rb", nullptr, true, "abcdef"},
      {"rb never creates", nullptr, "rb", nullptr, false, nullptr},
      {"wb truncates", "abcdef", "wb", "XY", true, "XY"},
      {"wb creates", nullptr, "wb", "XY", true, "XY"},
      {"a keeps contents and writes at 0", "abcdef", "a", "XY", true, "XYcdef"},
      {"a creates a missing file", nullptr, "ab", "XY", true, "XY"},
      {"w with a: a decides creation", "abcdef", "wa", "XY", true, "XYcdef"},
      {"rw truncates", "abcdef", "rwb", "Q", true, "Q"},
      {"no access character fails", "abcdef", "bt", nullptr, false, "abcdef"},
      {"empty mode fails", "abcdef", "", nullptr, false, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The file left by the previous case has to go, since some cases test what happens when none
    // exists.
    std::filesystem::remove(std::filesystem::path(root_) / "m.bin");
    if (c.initial) Put("m.bin", c.initial);
    // Any case finds an existing file; a new one takes the spelling given.
    FileHandle f = FileOpen(c.initial ? "M.BIN" : "m.bin", c.mode);
    EXPECT_EQ(f != nullptr, c.opens);
    if (f) {
      // Each mode starts at position 0, "a" included, which is why its writes land on the old
      // contents.
      EXPECT_EQ(FileTell(f), 0);
      if (c.write) {
        EXPECT_EQ(FileWrite(f, c.write, uint32_t(strlen(c.write))), strlen(c.write));
      }
      FileClose(f);
    }
    if (c.after) {
      EXPECT_EQ(Get("m.bin"), c.after);
    } else {
      EXPECT_FALSE(Exists("m.bin"));
    }
  }
}

TEST_F(FileLayerTest, ReadOnlyHandleRefusesWritesAndWriteOnlyRefusesReads) {
  Put("f.bin", "abc");
  FileHandle r = FileOpen("f.bin", "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FileWrite(r, "zz", 2), 0u);
  FileClose(r);
  // "a" alone gives write access only, and it is used here because it opens without truncating, so
  // the final check still finds "abc".
  FileHandle w = FileOpen("f.bin", "a");
  ASSERT_NE(w, nullptr);
  char c;
  EXPECT_EQ(FileRead(w, &c, 1), 0u);
  FileClose(w);
  EXPECT_EQ(Get("f.bin"), "abc");
}

// A file may have several readers or a single writer, not both at once. The refusal is a null
// handle, not a wait, so a handle that is never closed blocks later opens of that file.
TEST_F(FileLayerTest, WritersHoldTheFileAlone) {
  Put("f.bin", "abc");
  FileHandle r1 = FileOpen("f.bin", "rb");
  FileHandle r2 = FileOpen("f.bin", "r");
  EXPECT_NE(r1, nullptr);
  EXPECT_NE(r2, nullptr);
  EXPECT_EQ(FileOpen("f.bin", "wb"), nullptr);
  // Holds only if the file is claimed before it is truncated; the other order would destroy the
  // contents and then refuse.
  EXPECT_EQ(Get("f.bin"), "abc");  // the refused open did not truncate
  FileClose(r1);
  FileClose(r2);
  FileHandle w = FileOpen("f.bin", "a");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FileOpen("f.bin", "rb"), nullptr);
  FileClose(w);
  // Closing the writer gives the file free again.
  FileHandle again = FileOpen("f.bin", "rb");
  EXPECT_NE(again, nullptr);
  FileClose(again);
}

// The two calls count differently: writing three items of 4 bytes returns 3 items, reading them
// returns 12 bytes. A caller that compares the read result with the item count would take a good
// read for a bad one.
TEST_F(FileLayerTest, ItemCountsDifferBetweenReadAndWrite) {
  const uint32_t items[3] = {1, 2, 3};
  FileHandle w = FileCreate("items.bin");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FileWriteItems(items, 4, 3, w), 3u);
  FileClose(w);
  uint32_t back[3] = {};
  FileHandle r = FileOpen("items.bin", "rb");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FileReadItems(back, 4, 3, r), 12u);
  EXPECT_EQ(back[2], 3u);
  EXPECT_EQ(FileReadItems(back, 4, 3, r), 0u);              // at the end
  EXPECT_EQ(FileReadItems(back, 0x10000, 0x10000, r), 0u);  // overflows 32 bits
  FileClose(r);
}

// Traced on ten digits: seek to 4, two further to 6, read '6', then one before the end, 10 - 1 =
// 9. A seek before the start, an unknown origin or a null handle returns false, and the position
// of a null handle is -1.
TEST_F(FileLayerTest, SeekAndTell) {
  Put("s.bin", "0123456789");
  FileHandle f = FileOpen("s.bin", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(FileSeek(f, 4, kFileSeekStart));
  EXPECT_EQ(FileTell(f), 4);
  EXPECT_TRUE(FileSeek(f, 2, kFileSeekCurrent));
  char c = 0;
  EXPECT_EQ(FileRead(f, &c, 1), 1u);
  EXPECT_EQ(c, '6');
  EXPECT_TRUE(FileSeek(f, -1, kFileSeekEnd));
  EXPECT_EQ(FileTell(f), 9);
  EXPECT_FALSE(FileSeek(f, -100, kFileSeekStart));
  EXPECT_FALSE(FileSeek(f, 0, 7));
  EXPECT_FALSE(FileSeek(nullptr, 0, kFileSeekStart));
  EXPECT_EQ(FileTell(nullptr), -1);
  FileClose(f);
}

// Small reads are served from a block read ahead, so the system's position runs in front of the
// caller's. These steps mix lines, reads, seeks and writes to show that FileTell and each transfer
// follow the caller's position.
TEST_F(FileLayerTest, ReadAheadKeepsPositionsExact) {
  std::string tail(10000, 0);
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = char('a' + i % 26);
  // The two lines take 6 bytes each, so the tail starts at offset 12.
  Put("mix.bin", "line1\nline2\n" + tail);
  FileHandle f = FileOpen("mix.bin", "rb");
  ASSERT_NE(f, nullptr);
  char line[16];
  char buf[8] = {};
  EXPECT_TRUE(FileReadLine(f, line, sizeof line));
  EXPECT_EQ(FileTell(f), 6);
  EXPECT_EQ(FileRead(f, buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "lin");
  EXPECT_EQ(FileTell(f), 9);
  EXPECT_FALSE(FileSeek(f, -100, kFileSeekStart));  // a failed seek moves nothing
  EXPECT_EQ(FileTell(f), 9);
  // Relative to the caller's position: 9 - 3 = 6, the start of "line2". Counted from the end of
  // the read-ahead block it would land elsewhere.
  EXPECT_TRUE(FileSeek(f, -3, kFileSeekCurrent));
  EXPECT_TRUE(FileReadLine(f, line, sizeof line));
  EXPECT_STREQ(line, "line2");
  std::vector<char> big(9000);
  EXPECT_EQ(FileRead(f, big.data(), 9000), 9000u);  // part buffered, part direct
  EXPECT_EQ(std::string(big.data(), 9000), tail.substr(0, 9000));
  EXPECT_EQ(FileTell(f), 12 + 9000);
  // The tail has 10000 bytes and 9000 are gone, so 1000 are left whatever was asked for.
  EXPECT_EQ(FileRead(f, big.data(), 9000), 1000u);
  EXPECT_EQ(FileTell(f), 12 + 10000);
  FileClose(f);

  // A read-write handle writes where the caller has read to.
  FileHandle rw = FileOpen("mix.bin", "ra");
  ASSERT_NE(rw, nullptr);
  EXPECT_TRUE(FileReadLine(rw, line, sizeof line));
  EXPECT_EQ(FileWrite(rw, "XX", 2), 2u);
  EXPECT_EQ(FileTell(rw), 8);
  // Reading goes on at 8 and must give "ne2" from the file as it now is, so the write may not
  // leave the read-ahead out of step.
  EXPECT_EQ(FileRead(rw, buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "ne2\n");
  FileClose(rw);
  EXPECT_EQ(Get("mix.bin").substr(0, 12), "line1\nXXne2\n");
}

// Runs each case through both line readers, from a file and from memory, which have to split the
// same bytes into the same lines.
TEST_F(FileLayerTest, LineReaderTable) {
  for (const LineCase& c : LineCases()) {
    SCOPED_TRACE(c.label);
    Put("lines.txt", c.bytes);
    std::vector<char> buf(c.bufferSize);
    // From a file.
    FileHandle f = FileOpen("lines.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> got;
    while (got.size() < 20 && FileReadLine(f, buf.data(), c.bufferSize)) got.push_back(buf.data());
    EXPECT_EQ(got, c.lines);
    // Another call at the end still returns false and leaves an empty string, so the last line is
    // not seen twice.
    EXPECT_FALSE(FileReadLine(f, buf.data(), c.bufferSize));
    EXPECT_STREQ(buf.data(), "");
    FileClose(f);
    // From memory.
    got.clear();
    // The memory reader keeps no state of its own: the caller holds the position and passes it in
    // each time. After the last line it equals the size.
    uint32_t pos = 0;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    uint32_t size = uint32_t(c.bytes.size());
    while (got.size() < 20 && ReadLineFromMemory(data, size, &pos, buf.data(), c.bufferSize))
      got.push_back(buf.data());
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(pos, size);
  }
}

TEST_F(FileLayerTest, LineReaderRefusesDegenerateCalls) {
  Put("l.txt", "abc\n");
  FileHandle f = FileOpen("l.txt", "rb");
  // Filled with 'x' to show that even a refused call on a null handle ends the buffer at its first
  // character.
  char buf[4] = {'x', 'x', 'x', 'x'};
  EXPECT_FALSE(FileReadLine(nullptr, buf, 4));
  EXPECT_EQ(buf[0], 0);
  EXPECT_FALSE(FileReadLine(f, buf, 1));  // no room for a character
  EXPECT_FALSE(FileReadLine(f, nullptr, 4));
  // The refused calls before took nothing from the file, so the whole line is still there. Four
  // bytes hold "abc" and the zero.
  EXPECT_TRUE(FileReadLine(f, buf, 4));
  EXPECT_STREQ(buf, "abc");
  FileClose(f);
  uint32_t pos = 99;  // past the block: clamped, nothing read
  const uint8_t data[] = {'a'};
  EXPECT_FALSE(ReadLineFromMemory(data, 1, &pos, buf, 4));
  EXPECT_EQ(pos, 1u);
}

TEST_F(FileLayerTest, FailedReadsInALineTakeAPlaceButStoreNothing) {
  Put("l.txt", "abcdef\nxy\n");
  FileHandle f = FileOpen("l.txt", "rb");
  ASSERT_NE(f, nullptr);
  // Room for four characters and the zero. Each of the two failed reads uses up one of the four
  // places without storing anything.
  char buf[5];
  plat::ArmFault(plat::Fault::kFileRead, 2);  // two reads fail, then the data comes
  EXPECT_TRUE(FileReadLine(f, buf, sizeof buf));
  EXPECT_STREQ(buf, "ab");  // four characters taken: fail, fail, a, b
  char line[16];
  // The line was cut by the full buffer, not lost: the next call goes on at 'c'.
  EXPECT_TRUE(FileReadLine(f, line, sizeof line));
  EXPECT_STREQ(line, "cdef");
  // A handle whose every read fails ends the reading instead of spinning.
  EXPECT_TRUE(FileSeek(f, 0, kFileSeekStart));
  // Far more failures than one line has places for, so that the reader has to give up by itself.
  plat::ArmFault(plat::Fault::kFileRead, 1000);
  EXPECT_FALSE(FileReadLine(f, line, sizeof line));
  EXPECT_TRUE(LogMentions("reads keep failing"));
  plat::DisarmFault(plat::Fault::kFileRead);
  // The failed reads did not move the position, so the same handle delivers the line from its
  // start once reads work again.
  EXPECT_TRUE(FileReadLine(f, line, sizeof line));
  EXPECT_STREQ(line, "abcdef");
  FileClose(f);
}

// The result is the number of characters written after the cut, 1023 of 2000. The handle stays
// usable, and the next text follows directly.
TEST_F(FileLayerTest, PrintfCutsAt1023Characters) {
  FileHandle f = FileCreate("p.txt");
  ASSERT_NE(f, nullptr);
  std::string big(2000, 'q');
  EXPECT_EQ(FilePrintf(f, "%s", big.c_str()), 1023);
  EXPECT_EQ(FilePrintf(f, "<%d>", 42), 4);
  FileClose(f);
  EXPECT_EQ(Get("p.txt"), std::string(1023, 'q') + "<42>");
}

// 0 means an empty file and -1 a missing one, so a caller must not treat both alike.
TEST_F(FileLayerTest, GetSize) {
  Put("empty.bin", "");
  Put("five.bin", "12345");
  EXPECT_EQ(FileGetSize("missing.bin"), -1);
  EXPECT_EQ(FileGetSize("EMPTY.BIN"), 0);
  EXPECT_EQ(FileGetSize("Five.bin"), 5);
}

// The capacity includes a terminating zero: 40000 bytes need 40001. One less is refused outright
// instead of cut.
TEST_F(FileLayerTest, LoadWholeTakesItsCapacity) {
  std::string big(40000, 0);
  // The letters repeat every 26 bytes, which does not divide a 16384-byte block, so a block stored
  // at the wrong place would show in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
  Put("big.bin", big);
  Put("empty.bin", "");
  std::vector<char> buf(40001, 'z');
  EXPECT_EQ(FileLoadWhole("big.bin", buf.data(), 40001, "rb"), 40000);
  EXPECT_EQ(std::string(buf.data(), 40000), big);
  EXPECT_EQ(buf[40000], 0);

  std::vector<char> small(40000, 'z');
  EXPECT_EQ(FileLoadWhole("big.bin", small.data(), 40000, "rb"), -1);  // no room for the zero
  EXPECT_EQ(small[0], 'z');  // refused before anything was read
  EXPECT_TRUE(LogMentions("does not fit"));

  // An empty file fits in a capacity of 1, which holds just the zero, and returns 0, not an error.
  EXPECT_EQ(FileLoadWhole("empty.bin", buf.data(), 1, "r"), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(FileLoadWhole("missing.bin", buf.data(), 100, "rb"), -1);
  EXPECT_EQ(FileLoadWhole("big.bin", nullptr, 100, "rb"), -1);
  EXPECT_EQ(FileLoadWhole("big.bin", buf.data(), 0, "rb"), -1);
  // A write mode would destroy the file it was asked to read.
  EXPECT_EQ(FileLoadWhole("big.bin", buf.data(), 40001, "wb"), -1);
  EXPECT_EQ(FileLoadWhole("big.bin", buf.data(), 40001, "a"), -1);
  EXPECT_EQ(Get("big.bin"), big);
}

TEST_F(FileLayerTest, LoadWholeStopsAtAFailedRead) {
  std::string big(40000, 'k');
  Put("big.bin", big);
  std::vector<char> buf(50000, 'z');
  plat::ArmFault(plat::Fault::kFileRead, 1, 1);  // the first 16 KB block reads, the second fails
  // A failure after some data returns the bytes read so far, not -1, and the text is closed with a
  // zero there. A caller that needs the whole file has to compare the result with its size.
  EXPECT_EQ(FileLoadWhole("big.bin", buf.data(), 50000, "rb"), 16384);
  EXPECT_EQ(buf[16383], 'k');
  EXPECT_EQ(buf[16384], 0);
}

// The new contents are collected beside the old file and swapped in when the handle is closed, so
// a reader finds either the old file or the complete new one.
TEST_F(FileLayerTest, ReplacingWriterSwapsInOnlyAFinishedFile) {
  Put("save/slot.bin", "old contents");
  FileHandle f = FileOpenReplacing("SAVE\\slot.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileWrite(f, "new", 3), 3u);
  EXPECT_EQ(Get("save/slot.bin"), "old contents");  // untouched until closed
  EXPECT_NE(FileClose(f), 0);
  EXPECT_EQ(Get("save/slot.bin"), "new");
  // One file in the folder means that the temporary one is gone as well.
  EXPECT_EQ(FileCountIn("save"), 1u);

  // A full disk half way: the old file stays.
  f = FileOpenReplacing("save/slot.bin");
  ASSERT_NE(f, nullptr);
  // The last argument lets one write through before the failure: "abc" succeeds and "def" does
  // not.
  plat::ArmFault(plat::Fault::kFileWrite, 1, 1);
  EXPECT_EQ(FileWrite(f, "abc", 3), 3u);
  EXPECT_LT(FileWrite(f, "def", 3), 3u);
  // Closing after a failed write reports 0 and drops the new contents, so a caller learns here
  // whether the save took place.
  EXPECT_EQ(FileClose(f), 0);
  EXPECT_EQ(Get("save/slot.bin"), "new");
  EXPECT_EQ(FileCountIn("save"), 1u);

  f = FileOpenReplacing("save/slot.bin");
  ASSERT_NE(f, nullptr);
  FileWrite(f, "zzz", 3);
  // Ends the handle without the swap, even though its write succeeded.
  FileAbandon(f);
  EXPECT_EQ(Get("save/slot.bin"), "new");
  EXPECT_EQ(FileCountIn("save"), 1u);

  // A new file appears only when it is complete.
  f = FileOpenReplacing("save/fresh.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(Exists("save/fresh.bin"));
  FileClose(f);
  // Closing without a write still counts as complete, so an empty file appears.
  EXPECT_EQ(Get("save/fresh.bin"), "");
}

// The returned path is made of the names as they stand on disk, whatever case was asked for. A
// missing file gives null unless the second argument allows it, as a path for writing needs.
TEST_F(FileLayerTest, MediaPathBufferAndReset) {
  Put("Config/a.txt", "");
  const char* p = FileMakeMediaPath("config\\A.TXT");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p), root_ + "/Config/a.txt");
  EXPECT_EQ(FileMakeMediaPath("..\\a.txt"), nullptr);
  EXPECT_EQ(FileMakeMediaPath("config\\b.txt"), nullptr);
  EXPECT_NE(FileMakeMediaPath("config\\b.txt", true), nullptr);
  FileResetRootPath();
  // The pointer leads into a buffer owned by the file layer, and the reset empties it. A caller
  // that needs the path for longer must copy it.
  EXPECT_STREQ(p, "");
}

TEST_F(FileLayerTest, CountsSystemCalls) {
  Put("c.txt", "ab\ncd\n");
  FileHandle f = FileOpen("c.txt", "rb");
  ASSERT_NE(f, nullptr);
  // The counter is never reset here, so the test compares with a reading taken after the file was
  // opened.
  uint64_t before = FileSystemCallCount();
  char buf[16];
  EXPECT_TRUE(FileReadLine(f, buf, sizeof buf));
  EXPECT_TRUE(FileReadLine(f, buf, sizeof buf));
  // One read brings both lines; the look past the last line end finds the end.
  EXPECT_EQ(FileSystemCallCount() - before, 2u);
  EXPECT_FALSE(FileReadLine(f, buf, sizeof buf));
  EXPECT_EQ(FileSystemCallCount() - before, 3u);
  FileClose(f);
}

}  // namespace

// Replacing a file makes a new one, which would normally get fresh permissions. The mask 022 would
// let others read it, so finding 0600 shows that the bits come from the file being replaced.
TEST_F(FileLayerTest, ReplacingWriterKeepsAPrivateFilePrivate) {
  Put("save/private.bin", "secret");
  ASSERT_EQ(chmod((root_ + "/save/private.bin").c_str(), 0600), 0);
  const mode_t old = umask(022);
  FileHandle f = FileOpenReplacing("save/private.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FileWrite(f, "new secret", 10), 10u);
  EXPECT_NE(FileClose(f), 0);
  // A new file gets what the umask allows, no more.
  umask(077);
  f = FileOpenReplacing("save/fresh_private.bin");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(FileClose(f), 0);
  // The mask belongs to the whole process, so it is put back before the checks below.
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat((root_ + "/save/private.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((root_ + "/save/fresh_private.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Get("save/private.bin"), "new secret");
}

// A rename is sure to survive a crash only when the folder itself has been flushed. That is why
// Close returns 0 here although the data was written.
TEST_F(FileLayerTest, ReplacingWriterReportsAFailedFolderFlush) {
  FileHandle f = FileOpenReplacing("slot.bin");
  ASSERT_NE(f, nullptr);
  FileWrite(f, "abc", 3);
  plat::ArmFault(plat::Fault::kFolderFlush, 1);
  EXPECT_EQ(FileClose(f), 0);
  EXPECT_TRUE(LogMentions("could not be flushed"));
}
