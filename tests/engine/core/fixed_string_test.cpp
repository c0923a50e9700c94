/*
 * Checks the interned string handle, where equal texts share one counted table entry, and the
 * engine's general string, which shares its buffer until one copy is changed. Counts for interned
 * names include the table's own reference, so a name with a single handle counts 2. The tests
 * follow entries through creation, sharing, release and reuse of their slots, also from several
 * threads at once. The general string tests cover capacity, detaching on write and editing at the
 * edges of the text.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_string.h"
#include "tests/support/engine_scope.h"

namespace {

using FixedStringTest = EngineTest;

TEST_F(FixedStringTest, EqualTextsShareOneEntry) {
  // Two separate buffers are used, so equal pointers can come only from interning and not from the
  // compiler merging equal literals.
  std::string a = "NiNode", b = "NiNode";
  NiFixedString x(a.c_str()), y(b.c_str());
  EXPECT_EQ(x.c_str(), y.c_str());
  EXPECT_TRUE(x == y);
  EXPECT_EQ(x.GetRefCount(), 3u);  // the table and two handles
  EXPECT_EQ(x.GetLength(), 6u);
  NiFixedString copy = x;
  EXPECT_EQ(x.GetRefCount(), 4u);
  copy = y;  // same entry: nothing changes
  EXPECT_EQ(x.GetRefCount(), 4u);
  NiFixedString upper("NINODE");
  EXPECT_NE(upper.c_str(), x.c_str());
}

TEST_F(FixedStringTest, ReleasingTheLastHandleFreesTheEntryAndItsSlotIsReused) {
  NiFixedStringTable* table = NiFixedStringTable::Get();
  const uint32_t before = table->GetEntryCount();
  const uint32_t bucket = NiFixedStringTable::Hash("Scene Root") % NiFixedStringTable::kBucketCount;
  // The bucket may already hold other names, so its length is taken first and later checks are
  // relative to it.
  const uint32_t slots = table->GetBucketLength(bucket);
  {
    NiFixedString a("Scene Root");
    NiFixedString b("Scene Root");
    EXPECT_EQ(table->GetEntryCount(), before + 1);
  }
  EXPECT_EQ(table->GetEntryCount(), before);
  EXPECT_EQ(table->GetBucketLength(bucket), slots + 1);  // the emptied slot stays
  NiFixedString again("Scene Root");
  EXPECT_EQ(table->GetBucketLength(bucket), slots + 1);
  // The index of the slot appended above is the old length. The new entry must land there instead
  // of making the bucket longer.
  EXPECT_EQ(table->GetBucketSlot(bucket, slots), again.c_str());
}

TEST_F(FixedStringTest, EmptyTextIsARealEntryAndNullIsTheNullHandle) {
  NiFixedString empty("");
  EXPECT_TRUE(empty.Exists());
  EXPECT_EQ(empty.GetLength(), 0u);
  NiFixedString none(static_cast<const char*>(nullptr));
  EXPECT_FALSE(none.Exists());
  EXPECT_EQ(none.GetLength(), 0u);
  EXPECT_TRUE(none.Equals(nullptr));
}

TEST_F(FixedStringTest, HighBytesHashAsNegativeValues) {
  // "\xE9": -23 as a signed byte.
  EXPECT_EQ(NiFixedStringTable::Hash("\xE9"), static_cast<uint32_t>(-23));
  // Each step multiplies by 33 and adds the next character: 97 * 33 + 98 = 3299.
  EXPECT_EQ(NiFixedStringTable::Hash("ab"), uint32_t('a') * 33 + 'b');
  NiFixedString accented("caf\xE9");
  EXPECT_TRUE(accented.Equals("caf\xE9"));
}

TEST_F(FixedStringTest, AssignTextReleasesTheOldName) {
  NiFixedString s("old name");
  const char* old = s.c_str();
  s = "new name";
  EXPECT_TRUE(s.Equals("new name"));
  // The source text belongs to the entry that s already holds. Releasing that entry before looking
  // the text up could free the text while it is still needed.
  s = s.c_str();  // the very same text: nothing happens
  EXPECT_EQ(s.GetRefCount(), 2u);
  NiFixedString probe("old name");
  EXPECT_EQ(probe.GetRefCount(), 2u);  // the old entry was freed and made anew
  (void)old;
}

TEST_F(FixedStringTest, ManyThreadsInternAndReleaseTheSameNames) {
  std::vector<std::thread> threads;
  // Four threads go through the same 37 names, so entries are created, shared and freed by several
  // of them at the same time.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        std::string text = "name" + std::to_string(i % 37);
        NiFixedString a(text.c_str());
        NiFixedString b = a;
        if (a != b) std::abort();
      }
    });
  for (auto& t : threads) t.join();
  NiFixedString probe("name5");
  // One reference is the table's and one is the probe's. A higher count would mean that the 8000
  // rounds had leaked a handle.
  EXPECT_EQ(probe.GetRefCount(), 2u);
}

// Plain TEST is used instead of the engine fixture, so there is no table to intern into and the
// handle must come out null.
TEST(FixedStringNoTableTest, NamesMadeWithoutATableAreNull) {
  plat::SetLogMuted(true);
  NiFixedString s("early");
  EXPECT_FALSE(s.Exists());
  plat::SetLogMuted(false);
}

// --- Engine string -------------------------------------------------------------------

using EngineStringTest = EngineTest;

TEST_F(EngineStringTest, CapacityRounding) {
  struct Case {
    uint32_t chars, capacity;
  };
  // Capacity does not grow in one regular pattern: 241 and 2000 characters get exactly 14 more,
  // while 243 jumps to 512 and 600 to 1024.
  const Case cases[] = {{0, 32}, {10, 32}, {243, 512}, {241, 255}, {600, 1024}, {2000, 2014}};
  for (const Case& c : cases) {
    std::string text(c.chars, 'x');
    NiString s(text.c_str());
    EXPECT_EQ(s.GetCapacity(), c.capacity) << c.chars;
  }
}

TEST_F(EngineStringTest, CopiesShareUntilOneChanges) {
  NiString a("hello");
  NiString b(a);
  EXPECT_EQ(a.Raw(), b.Raw());
  EXPECT_EQ(a.GetRefCount(), 2u);
  // Writing to a shared buffer first gives b its own copy, which is why a still reads "hello".
  b.SetAt(0, 'j');
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(b.c_str(), "jello");
  // Storing a zero at index 2 ends the text there, so the length drops from 5 to 2.
  b.SetAt(2, 0);
  EXPECT_EQ(b.Length(), 2u);
  NiString c = NiString::CopyOf(a);
  EXPECT_NE(c.Raw(), a.Raw());
}

TEST_F(EngineStringTest, EditingOperations) {
  NiString s("abcdef");
  // The second argument is an end position, not a count: (1, 4) gives "bcd". An empty range, or an
  // end past the six characters, gives a null string.
  EXPECT_FALSE(s.Mid(2, 2).Raw());
  EXPECT_FALSE(s.Mid(0, 7).Raw());
  EXPECT_STREQ(s.Mid(1, 4).c_str(), "bcd");
  EXPECT_EQ(s.Find('d'), 3);
  EXPECT_EQ(s.Find('d', 4), -1);
  EXPECT_EQ(s.FindReverse(0), -1);
  EXPECT_EQ(s.GetAt(6), 0);

  NiString r("aaaa");
  // Matches are taken from the left without overlap, so "aaaa" holds two of "aa" and not three.
  // The next call checks a replacement longer than the text it replaces.
  r.Replace("aa", "b");
  EXPECT_STREQ(r.c_str(), "bb");
  r.Replace("b", "xyz");
  EXPECT_STREQ(r.c_str(), "xyzxyz");

  NiString d("twice");
  // Source and destination are the same object, so the old text must stay readable while the
  // string grows.
  d.Concatenate(d);
  EXPECT_STREQ(d.c_str(), "twicetwice");
  d.Insert("--", 5);
  EXPECT_STREQ(d.c_str(), "twice--twice");
  // Only seven characters follow position 5, so a count of 100 is cut to the end of the text.
  d.Remove(5, 100);
  EXPECT_STREQ(d.c_str(), "twice");
  d.ToLower();
  NiString m("MiXeD");
  m.ToLower();
  EXPECT_STREQ(m.c_str(), "mixed");
  EXPECT_STREQ(NiString::FromInt(-42).c_str(), "-42");

  NiString null;
  // A null string equals both empty text and a null pointer, and sorts before any real text.
  EXPECT_TRUE(null.Equals(""));
  EXPECT_TRUE(null.Equals(nullptr));
  EXPECT_EQ(null.Compare("a") < 0, true);
  null = 'q';
  EXPECT_STREQ(null.c_str(), "q");
}

}  // namespace
