/*
 * Checks three things on top of the file layer: a buffer that loads a whole file, a stream that
 * reads from a file or a memory block through one call, and a table of names kept in a
 * reference-counted pool. The file tests write real files under a temporary root and make reads
 * fail on demand. The name tests need no files; they register slots, create and release the names,
 * and count references in a small pool of their own. The fault switches, the name table and the
 * pool outlive a single test, so both fixtures reset them.
 */
#include "app/core/file_buffer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "tests/support/line_cases.h"
#include "tests/support/temp_data_root.h"

namespace {

class FileBufferTest : public TempDataRootTest {
 protected:
  void TearDown() override {
    // An armed fault lives outside the fixture. Without this, one left over by a test that ended
    // early would fail the reads of the next test.
    plat::DisarmFault(plat::Fault::kFileRead);
    TempDataRootTest::TearDown();
  }
};

TEST_F(FileBufferTest, LoadsTheWholeFile) {
  Put("Config/Dat/colours.dat", "red\ngreen\n");
  CFileBuffer buf;
  ASSERT_TRUE(buf.LoadFile("config\\dat\\COLOURS.DAT"));
  // "red" and "green" with their line ends make 4 + 6 = 10 bytes; no terminating zero is counted.
  EXPECT_EQ(buf.size, 10u);
  EXPECT_EQ(buf.position, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data), buf.size), "red\ngreen\n");
}

TEST_F(FileBufferTest, RefusesMissingEmptyAndShortFiles) {
  Put("empty.dat", "");
  Put("full.dat", "0123456789");
  CFileBuffer buf;
  EXPECT_FALSE(buf.LoadFile("missing.dat"));
  EXPECT_EQ(buf.data, nullptr);
  EXPECT_FALSE(buf.LoadFile("empty.dat"));
  EXPECT_EQ(buf.data, nullptr);
  EXPECT_EQ(buf.size, 0u);
  // A read that fails half way leaves nothing behind, not half a file.
  ASSERT_TRUE(buf.LoadFile("full.dat"));
  // The buffer still holds ten bytes from the load just above, so the failed load has to drop the
  // older contents too, not only its own half.
  plat::ArmFault(plat::Fault::kFileRead, 1);
  EXPECT_FALSE(buf.LoadFile("full.dat"));
  EXPECT_EQ(buf.data, nullptr);
  EXPECT_EQ(buf.size, 0u);
  EXPECT_TRUE(LogMentions("short read"));
}

TEST_F(FileBufferTest, ReadNeverPassesTheEnd) {
  Put("f.bin", "abcdef");
  CFileBuffer buf;
  ASSERT_TRUE(buf.LoadFile("f.bin"));
  char out[8] = {};
  EXPECT_EQ(buf.Read(out, 4), 4u);
  EXPECT_EQ(std::string(out, 4), "abcd");
  // Six bytes less the four already read leave two: the read is cut to what remains and returns
  // that count.
  EXPECT_EQ(buf.Read(out, 4), 2u);
  EXPECT_EQ(std::string(out, 2), "ef");
  EXPECT_EQ(buf.position, 6u);
  EXPECT_EQ(buf.Read(out, 4), 0u);
  buf.position = 100;  // a caller that seeks too far
  EXPECT_EQ(buf.Read(out, 4), 0u);
  char line[8];
  EXPECT_FALSE(buf.ReadLine(line, sizeof line));
  // The position was set to 100 in a file of 6 bytes; after the refused reads it must be back
  // inside the buffer.
  EXPECT_LE(buf.position, buf.size);
}

TEST_F(FileBufferTest, LineReaderTable) {
  // The same table drives the line readers of the file layer, so the readers have to agree on
  // every case.
  for (const LineCase& c : LineCases()) {
    if (c.bytes.empty()) continue;  // an empty file does not load
    SCOPED_TRACE(c.label);
    Put("lines.txt", c.bytes);
    CFileBuffer buf;
    ASSERT_TRUE(buf.LoadFile("lines.txt"));
    std::vector<char> line(c.bufferSize);
    // The limit of 20 lines in the loop below ends the test even if the reader never reports the
    // end.
    std::vector<std::string> got;
    while (got.size() < 20 && buf.ReadLine(line.data(), c.bufferSize)) got.push_back(line.data());
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(buf.position, buf.size);
  }
}

// Four requests of 4 bytes on a block of 10 give 4, 4, 2 and 0, and the position stops at 10
// instead of counting the bytes asked for.
TEST_F(FileBufferTest, MemoryStreamReadsStayInsideTheBlock) {
  uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  CDataBlock block{bytes, sizeof bytes};
  CDataStream* s = CDataStream::Open(CDataStream::kKindMemory, CDataStream::kModeRead, &block);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->IsFile());
  uint8_t out[8] = {};
  struct Step {
    uint32_t ask, got, positionAfter;
  } steps[] = {{4, 4, 4}, {4, 4, 8}, {4, 2, 10}, {4, 0, 10}};
  for (const Step& st : steps) {
    EXPECT_EQ(ReadFileOrMemory(s, out, st.ask), st.got);
    EXPECT_EQ(s->position, st.positionAfter);
  }
  // The third read stored only bytes 8 and 9 and the fourth stored none, so the front of the array
  // still shows the short read.
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 9);
  s->position = 3;  // callers seek by setting the position
  EXPECT_EQ(ReadFileOrMemory(s, out, 1), 1u);
  EXPECT_EQ(out[0], 3);
  s->position = 50;
  EXPECT_EQ(ReadFileOrMemory(s, out, 1), 0u);
  CDataBlock back;
  // The block lies on the stack here, so the stream may only hand the pointer back at closing and
  // must not free it.
  EXPECT_TRUE(CDataStream::Close(s, &back));
  EXPECT_EQ(back.data, bytes);
  EXPECT_EQ(back.size, 10u);
}

// The kind decides how the third argument is read, as a block or as a file name. An unusable mode,
// kind, block or name gives a null stream, and both reading from and closing a null stream are
// allowed.
TEST_F(FileBufferTest, StreamOpenRefusals) {
  uint8_t bytes[4] = {};
  CDataBlock block{bytes, 4};
  EXPECT_EQ(CDataStream::Open(CDataStream::kKindMemory, 3, &block), nullptr);
  EXPECT_EQ(CDataStream::Open(CDataStream::kKindMemory, 1, nullptr), nullptr);
  EXPECT_EQ(CDataStream::Open(7, 1, &block), nullptr);
  EXPECT_EQ(CDataStream::Open(CDataStream::kKindFile, 1, "missing.bin"), nullptr);
  EXPECT_EQ(CDataStream::Open(CDataStream::kKindFile, 1, "..\\outside.bin"), nullptr);
  EXPECT_EQ(ReadFileOrMemory(nullptr, bytes, 4), 0u);
  // Filled beforehand, so that the clearing by Close shows even when there is no stream.
  CDataBlock out{bytes, 4};
  EXPECT_TRUE(CDataStream::Close(nullptr, &out));
  EXPECT_EQ(out.data, nullptr);
  // A memory stream without a block delivers nothing.
  CDataBlock none{nullptr, 100};
  // The block claims 100 bytes but has no data. Opening accepts it, so the read is what has to
  // check the pointer.
  CDataStream* s = CDataStream::Open(CDataStream::kKindMemory, 1, &none);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ReadFileOrMemory(s, bytes, 4), 0u);
  CDataStream::Close(s);
}

// A file stream reads and cuts at the end as a memory stream does: 6 bytes, then the remaining 4
// of 10.
TEST_F(FileBufferTest, FileStreams) {
  Put("Anim/clip.bin", "0123456789");
  CDataStream* s =
      CDataStream::Open(CDataStream::kKindFile, CDataStream::kModeRead, "ANIM\\clip.bin");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->IsFile());
  char out[8] = {};
  EXPECT_EQ(ReadFileOrMemory(s, out, 6), 6u);
  EXPECT_EQ(ReadFileOrMemory(s, out, 6), 4u);
  EXPECT_EQ(std::string(out, 4), "6789");
  // Starts out non-empty because a file stream has no block to give back, and Close must say so by
  // clearing it.
  CDataBlock back{reinterpret_cast<uint8_t*>(out), 1};
  EXPECT_TRUE(CDataStream::Close(s, &back));
  EXPECT_EQ(back.data, nullptr);
  EXPECT_EQ(back.size, 0u);

  // Mode 0 opens for writing and creates the file. The bytes go through the stream's own file
  // handle.
  CDataStream* w = CDataStream::Open(CDataStream::kKindFile, 0, "Anim\\new.bin");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(FileWrite(w->file, "xy", 2), 2u);
  CDataStream::Close(w);
  EXPECT_EQ(Get("Anim/new.bin"), "xy");
}

// A stand-in for the engine's shared-name table: counts references per text.
std::map<std::string, int> g_refs;
// Equal texts share one entry and so one pointer. The pointer stays valid until the entry is
// erased, because a std::map does not move its nodes when others come or go.
const char* PoolAdd(const char* text) {
  auto it = g_refs.try_emplace(text, 0).first;
  ++it->second;
  return it->first.c_str();
}
// Compares addresses, not text, so a release counts only with the very pointer PoolAdd gave out;
// an equal string from elsewhere fails the test. The last reference erases the entry, and the
// return right after it keeps the loop from using the dead iterator.
void PoolRemove(const char* pooled) {
  for (auto it = g_refs.begin(); it != g_refs.end(); ++it) {
    if (it->first.c_str() == pooled) {
      if (--it->second == 0) g_refs.erase(it);
      return;
    }
  }
  ADD_FAILURE() << "released a name the pool does not hold";
}

// The table keeps the addresses of slots, which are mostly locals of a test body. It is emptied
// before and after each test, since a later CreateFixedNames would otherwise write through
// addresses that no longer exist.
class FixedNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetLogMuted(true);
    ClearFixedNameTable();
    g_refs.clear();
    SetFixedNamePool({PoolAdd, PoolRemove});
  }
  void TearDown() override {
    ClearFixedNameTable();
    SetFixedNamePool({});
    plat::SetLogMuted(false);
  }
};

// Registering returns the index in the table and fills nothing yet; CreateFixedNames does that. A
// second create finds the slots already holding their names and must not add a reference, or one
// release could no longer free them.
TEST_F(FixedNameTest, CreateTwiceHoldsOneReferenceEach) {
  const char* a = nullptr;
  const char* b = nullptr;
  EXPECT_EQ(RegisterFixedName(&a, "Bip01 Head"), 0);
  EXPECT_EQ(RegisterFixedName(&b, "Reflection"), 1);
  CreateFixedNames();
  CreateFixedNames();
  EXPECT_STREQ(a, "Bip01 Head");
  EXPECT_STREQ(b, "Reflection");
  EXPECT_EQ(g_refs["Bip01 Head"], 1);
  EXPECT_EQ(g_refs["Reflection"], 1);
}

TEST_F(FixedNameTest, SlotHoldingAnotherNameIsReleased) {
  // The slot owns one reference to "Old". Creating has to give it back before or after storing
  // "New", otherwise "Old" would stay in the pool with nobody left to release it.
  const char* slot = PoolAdd("Old");
  RegisterFixedName(&slot, "New");
  CreateFixedNames();
  EXPECT_STREQ(slot, "New");
  EXPECT_EQ(g_refs.count("Old"), 0u);
  EXPECT_EQ(g_refs["New"], 1);
}

// A second application object gets the names again: the registrations are
// made once, at static initialisation, and outlive the first one.
TEST_F(FixedNameTest, ReleaseEmptiesSlotsAndASecondCreateFillsThemAgain) {
  const char* a = nullptr;
  const char* b = nullptr;
  RegisterFixedName(&a, "One");
  RegisterFixedName(&b, "Two");
  CreateFixedNames();
  ReleaseFixedNames();
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_TRUE(g_refs.empty());
  // Releasing empties the slots but keeps the registrations, which is what lets the second create
  // work.
  EXPECT_EQ(GetFixedNameCount(), 2);
  CreateFixedNames();
  EXPECT_STREQ(a, "One");
  EXPECT_STREQ(b, "Two");
  ReleaseFixedNames();
  EXPECT_TRUE(g_refs.empty());
}

TEST_F(FixedNameTest, TableHoldsAHundred) {
  // One slot more than the table takes. The same name may be registered for many slots, so the
  // limit counts registrations, not different names.
  static const char* slots[kMaxFixedNames + 1];
  for (int i = 0; i < kMaxFixedNames; ++i) EXPECT_EQ(RegisterFixedName(&slots[i], "n"), i);
  EXPECT_EQ(RegisterFixedName(&slots[kMaxFixedNames], "n"), -1);
  EXPECT_EQ(GetFixedNameCount(), kMaxFixedNames);
  EXPECT_EQ(RegisterFixedName(nullptr, "n"), -1);
}

TEST_F(FixedNameTest, WithoutAPoolNothingIsCreated) {
  // Takes away the pool that SetUp installed. With no functions to call, creating must leave the
  // slot null.
  SetFixedNamePool({});
  const char* a = nullptr;
  RegisterFixedName(&a, "Name");
  CreateFixedNames();
  EXPECT_EQ(a, nullptr);
}

}  // namespace
