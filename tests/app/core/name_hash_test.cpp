/*
 * Checks ComputeNameHash against hand-worked keys, against the slower ReferenceKey, and against
 * ConstNameHash. The rule under test multiplies the running key by 131, adds the next byte as a
 * signed value with a-z folded to upper case, and clears bit 31 of the result. Long, random,
 * length-bounded, null and concurrent inputs then go through the same function.
 */
#include "app/core/name_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/core/const_name_hash.h"
#include "app/core/random_generator.h"
#include "platform/log.h"

namespace {

// Independent statement of the key: 64-bit sums reduced mod 2^32.
uint32_t ReferenceKey(const std::string& name) {
  uint64_t h = 0;
  for (unsigned char byte : name) {
    // Bytes from 128 up count as signed, so 0x80 adds -128. The cast to uint64_t wraps modulo
    // 2^64, and the mask then leaves the right remainder modulo 2^32.
    int64_t c = byte >= 128 ? static_cast<int64_t>(byte) - 256 : byte;
    if (c >= 'a' && c <= 'z') c -= 32;
    h = (h * 131 + static_cast<uint64_t>(c)) & 0xFFFFFFFFull;
  }
  return static_cast<uint32_t>(h & 0x7FFFFFFFull);
}

}  // namespace

TEST(NameHash, KnownKeys) {
  struct Case {
    const char* name;
    HashID key;
  };
  // For "abc", folded to 65, 66, 67: 65 * 131 + 66 = 8581, then 8581 * 131 + 67 = 1124178.
  const Case cases[] = {
      {"abc", 1124178},
      {"ABC", 1124178},
      {"Abc", 1124178},
      {"", 0},
      {"A", 65},
      {"a", 65},
      {"A\x80", 65 * 131 - 128},  // a byte above 127 adds a negative value
      {"\xFF", 0x7FFFFFFF},       // -1, with bit 31 cleared
      {"{", 123},                 // only a-z fold
      {"[", 91},
      {"\xE1", 0x7FFFFFE1},  // 0xE1 is not a lower-case letter here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComputeNameHash(c.name), c.key);
    EXPECT_EQ(ComputeNameHash(c.name), ReferenceKey(c.name));
  }
}

// The key folded while compiling is the key hashed at run time.
TEST(NameHash, CompiledKeysMatchRuntimeKeys) {
  struct Case {
    const char* name;
    HashID compiled;
  };
// Feeds one literal to both columns, so the name and its compiled key cannot drift apart.
#define GAME_CASE(text) \
  { text, ConstNameHash(text) }
  const Case cases[] = {
      GAME_CASE("abc"),   GAME_CASE("Abc"),          GAME_CASE(""),
      GAME_CASE("A\x80"), GAME_CASE("\xFF"),         GAME_CASE("{"),
      GAME_CASE("\xE1"),  GAME_CASE("Climb_ON_BOT"), GAME_CASE("InvulnerableIdle"),
  };
#undef GAME_CASE
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.compiled, ComputeNameHash(c.name));
  }
  // A static_assert needs a constant expression, so a wrong key here stops the build instead of
  // failing at run time.
  static_assert(ConstNameHash("ABC") == 1124178);
}

TEST(NameHash, BitThirtyOneIsNeverSet) {
  CRandomGenerator random(12345);
  for (int n = 0; n < 2000; ++n) {
    std::string name;
    const int length = 1 + static_cast<int>(random.NextFloat() * 40.0f);
    // Adding 1 keeps zero bytes out for draws below 1. A zero byte would end c_str() early, while
    // ReferenceKey walks the whole string.
    for (int i = 0; i < length; ++i)
      name.push_back(static_cast<char>(1 + static_cast<int>(random.NextFloat() * 255.0f)));
    const HashID key = ComputeNameHash(name.c_str());
    ASSERT_EQ(key & 0x80000000u, 0u) << n;
    ASSERT_EQ(key, ReferenceKey(name)) << n;
  }
}

TEST(NameHash, LongNamesHaveNoLimit) {
  std::string lower(5000, 'x');
  for (size_t i = 0; i < lower.size(); i += 7) lower[i] = static_cast<char>('a' + i % 26);
  std::string upper = lower;
  // Subtracting 32 is enough because the string holds nothing but a-z.
  for (char& c : upper) c = static_cast<char>(c - 32);
  const HashID key = ComputeNameHash(lower.c_str());
  EXPECT_EQ(key, ReferenceKey(lower));
  EXPECT_EQ(key, ComputeNameHash(upper.c_str()));
  // Every character counts, past any fixed buffer size.
  EXPECT_NE(key, ComputeNameHash(lower.substr(0, 1023).c_str()));
  EXPECT_NE(key, ComputeNameHash(lower.substr(0, 4999).c_str()));
}

TEST(NameHash, BoundedLengthForm) {
  EXPECT_EQ(ComputeNameHash("abcdef", 3), 1124178u);
  // The length is an upper limit: a zero byte inside it still ends the name.
  EXPECT_EQ(ComputeNameHash("ab\0cd", 5), ComputeNameHash("ab"));
  EXPECT_EQ(ComputeNameHash("abc", 0), 0u);
  // A full fixed-width field with no terminator stops at its width.
  char field[24];
  std::memset(field, 'q', sizeof field);
  const std::string asString(field, sizeof field);
  EXPECT_EQ(ComputeNameHash(field, sizeof field), ReferenceKey(asString));
}

TEST(NameHash, NullNameIsKeyZeroAndLogged) {
  plat::SetLogMuted(true);
  // The two null calls together must raise the line count, even though the log is muted.
  const size_t before = plat::LogLineCount();
  EXPECT_EQ(ComputeNameHash(nullptr), 0u);
  EXPECT_EQ(ComputeNameHash(nullptr, 10), 0u);
  EXPECT_GT(plat::LogLineCount(), before);
  plat::SetLogMuted(false);
}

TEST(NameHash, ThreadsHashTogether) {
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i)
    names.push_back(std::string(3000 + i * 10, static_cast<char>('a' + i)));
  std::vector<HashID> expected;
  for (const std::string& n : names) expected.push_back(ReferenceKey(n));
  // Sized before the threads start, and each thread writes only its own element, so no lock is
  // needed.
  std::vector<int> mismatches(names.size(), 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < names.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i)
        if (ComputeNameHash(names[t].c_str()) != expected[t]) ++mismatches[t];
    });
  }
  for (std::thread& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(NameHash, AssignIntStoresTheRawKey) {
  HashID key = 5;
  EXPECT_EQ(AssignInt(key, 1124178u), 1124178u);
  EXPECT_EQ(key, 1124178u);
}
