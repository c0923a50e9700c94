#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "platform/gpu_keeper.h"

namespace keep = plat::gpu::keep;

namespace {

std::vector<uint8_t> Noise(size_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

struct Span {
  const char* name;
  size_t bytes;
  size_t offset;  // from an aligned start
};

class ContentHash : public ::testing::TestWithParam<Span> {};

// Wide vectors where the processor has them, one lane at a time elsewhere:
// a recording made on one machine hashes as on any other.
TEST_P(ContentHash, EveryWayOfRunningGivesTheSameValue) {
  const Span run = GetParam();
  const std::vector<uint8_t> bytes = Noise(run.bytes + run.offset, run.bytes);
  const uint8_t* p = bytes.data() + run.offset;
  EXPECT_EQ(keep::HashBytes(p, run.bytes, true), keep::HashBytes(p, run.bytes, false));
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // Each vector width alone, where this processor has it.
  const size_t stripes = run.bytes / keep::kWideHashStripe;
  uint64_t one[keep::kWideHashLanes] = {};
  keep::WideHashStripesPortable(p, stripes, one);
  if (keep::WideHashHasAvx2()) {
    uint64_t four[keep::kWideHashLanes] = {};
    keep::WideHashStripesAvx2(p, stripes, four);
    EXPECT_TRUE(std::equal(one, one + keep::kWideHashLanes, four));
  }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ContentHash,
    ::testing::Values(Span{"Empty", 0, 0}, Span{"Short", 7, 1}, Span{"BelowWide", 255, 0},
                      Span{"FirstWide", 256, 0}, Span{"WideUnaligned", 256, 3},
                      Span{"StripeAndTail", 383, 5}, Span{"Texture64", 64 * 64 * 4, 0},
                      Span{"OddLong", 65536 + 13, 1}),
    [](const ::testing::TestParamInfo<Span>& info) { return std::string(info.param.name); });

// Any one bit changed, any two words exchanged, and the same bytes one byte
// longer each change a long run's hash; so does a top bit set on a zero
// word, whose halves' product alone would not show it.
TEST(ContentHash, ChangesWithEveryBitAndEveryPlace) {
  std::vector<uint8_t> bytes = Noise(1024 + 24, 7);
  const uint64_t base = keep::HashBytes(bytes.data(), bytes.size());
  std::set<uint64_t> seen{base};
  for (size_t i = 0; i < bytes.size(); ++i)
    for (int bit = 0; bit < 8; ++bit) {
      bytes[i] ^= uint8_t(1u << bit);
      seen.insert(keep::HashBytes(bytes.data(), bytes.size()));
      bytes[i] ^= uint8_t(1u << bit);
    }
  EXPECT_EQ(seen.size(), 1 + bytes.size() * 8);
  for (size_t a = 0, b = 136; b + 8 <= bytes.size(); a += 64, b += 72) {
    std::vector<uint8_t> swapped = bytes;
    std::swap_ranges(swapped.begin() + ptrdiff_t(a), swapped.begin() + ptrdiff_t(a + 8),
                     swapped.begin() + ptrdiff_t(b));
    EXPECT_NE(keep::HashBytes(swapped.data(), swapped.size()), base) << a << " with " << b;
  }
  bytes.push_back(0);
  EXPECT_NE(keep::HashBytes(bytes.data(), bytes.size()), base);
  std::vector<uint8_t> zeros(512, 0);
  const uint64_t empty = keep::HashBytes(zeros.data(), zeros.size());
  for (size_t word = 0; word < zeros.size() / 8; ++word) {
    zeros[word * 8 + 7] = 0x80;
    EXPECT_NE(keep::HashBytes(zeros.data(), zeros.size()), empty) << word;
    zeros[word * 8 + 7] = 0;
  }
}

// A matrix's numbers each with its sign flipped hash apart: the sign is a
// word's top bit, which a product alone carries to no lower bit.
TEST(ContentHash, ShortRunsTellEverySignFlipApart) {
  float matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = 0.25f * float(i + 1);
  auto hash = [&] {
    return keep::HashBytes(reinterpret_cast<const uint8_t*>(matrix), sizeof matrix);
  };
  std::set<uint64_t> seen{hash()};
  for (float& v : matrix) {
    v = -v;
    seen.insert(hash());
    v = -v;
  }
  EXPECT_EQ(seen.size(), 17u);
}

// The values themselves stay: recordings and their counts are compared
// across builds, so a faster way of hashing must give the same numbers.
// Bytes i * 37 + 11; short runs, a run of whole stripes, and a long one.
TEST(ContentHash, ValuesStayTheSame) {
  const struct {
    size_t bytes;
    uint64_t hash;
  } cases[] = {
      {0, 0x4fbdddc0243a9500ull},   {1, 0xe76537e5d2575267ull},   {7, 0x7c46e2badac9af16ull},
      {8, 0x9cebc261bbf5798full},   {31, 0x9e52617779e51b5full},  {32, 0x5c18ab389063a0dcull},
      {33, 0xb980cc7c536b5992ull},  {64, 0xc5792a862d093a35ull},  {100, 0xd7d109ba9bdde30cull},
      {255, 0xb4a28a593202882eull}, {256, 0x4836dd38c4ade08dull}, {1000, 0x4b0b7e3cb7665e55ull}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(c.bytes);
    for (size_t i = 0; i < c.bytes; ++i) bytes[i] = uint8_t(i * 37 + 11);
    EXPECT_EQ(keep::HashBytes(bytes.data(), bytes.size()), c.hash) << c.bytes;
    EXPECT_EQ(keep::HashBytes(bytes.data(), bytes.size(), false), c.hash) << c.bytes;
  }
}

// A kept hash is the hash of the bytes asked, whatever was kept before: runs
// sent again, runs of other lengths, runs sharing the words a place is found
// by but differing between them, and runs too short or too long to keep.
TEST(KeptHashes, AnswerAsTheBytesHash) {
  const std::vector<uint8_t> matrix = Noise(64, 1), registers = Noise(176, 2), most = Noise(512, 3),
                             over = Noise(513, 4), shortRun = Noise(7, 5);
  std::vector<uint8_t> inside = registers;  // the same first, middle and last words
  inside[40] ^= 1;
  std::vector<uint8_t> shorter(registers.begin(), registers.end() - 16);
  const std::vector<uint8_t>* runs[] = {&matrix, &matrix,  &registers, &inside,  &registers,
                                        &inside, &shorter, &registers, &most,    &most,
                                        &over,   &over,    &shortRun,  &shortRun};
  keep::KeptHashes<4, 512> few;  // few places, so runs push each other out
  keep::KeptHashes<256, 512> many;
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < std::size(runs); ++i) {
      const std::vector<uint8_t>& run = *runs[i];
      const uint64_t want = keep::HashBytes(run.data(), run.size());
      EXPECT_EQ(few.Hash(run.data(), run.size()), want) << "run " << i;
      EXPECT_EQ(many.Hash(run.data(), run.size()), want) << "run " << i;
    }
  // Bytes changed in place after being kept.
  std::vector<uint8_t> moving = registers;
  EXPECT_EQ(many.Hash(moving.data(), moving.size()),
            keep::HashBytes(registers.data(), registers.size()));
  moving[100] ^= 0x80;
  EXPECT_EQ(many.Hash(moving.data(), moving.size()), keep::HashBytes(moving.data(), moving.size()));
}

}  // namespace
