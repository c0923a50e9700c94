#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "platform/gpu_keeper.h"

namespace keep = plat::gpu::keep;

namespace {

// The quick writer's text for a line, or "<printf>" when it hands the line
// to printf.
template <typename... A>
std::string Quick(const char* format, A... args) {
  char buf[256];
  const keep::FormatArg list[] = {keep::ArgOf(args)...};
  const size_t n = keep::QuickFormat(buf, sizeof buf, format, list, sizeof...(A));
  return n == keep::kNotQuick ? "<printf>" : std::string(buf, n);
}

template <typename... A>
std::string Printf(const char* format, A... args) {
  char buf[256];
  const int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, size_t(std::min(n, 255)));
}

uint64_t Next(uint64_t& state) {
  state = state * 6364136223846793005ull + 1442695040888963407ull;
  return state ^ (state >> 29);
}

}  // namespace

// Every conversion the call lines use, over spread values, writes what
// printf writes.
TEST(KeeperLineFormat, WritesWhatPrintfWrites) {
  uint64_t state = 7;
  const uint32_t edges32[] = {0u, 1u, 9u, 10u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
  const uint64_t edges64[] = {0ull, 1ull, 0xFFFFFFFFull, 0x100000000ull, ~0ull};
  for (int i = 0; i < 4000; ++i) {
    const uint64_t r = Next(state);
    const uint32_t u = i < 7 ? edges32[i] : uint32_t(r);
    const int32_t d = int32_t(u);
    const int32_t negated = int32_t(0u - u);  // -d without overflowing at INT32_MIN
    const uint64_t w = i < 5 ? edges64[i] : Next(state);
    const size_t z = size_t(w);
    uint32_t floatBits = uint32_t(Next(state));
    float f;
    std::memcpy(&f, &floatBits, 4);
    SCOPED_TRACE(i);
    EXPECT_EQ(Quick("SetRenderState %u %u", u, u >> 3), Printf("SetRenderState %u %u", u, u >> 3));
    EXPECT_EQ(Quick("ClearRect %d %d %d %d %u %08x %.9g %u", d, negated, int32_t(u >> 5), 0, u, u,
                    double(f), u),
              Printf("ClearRect %d %d %d %d %u %08x %.9g %u", d, negated, int32_t(u >> 5), 0, u, u,
                     double(f), u));
    EXPECT_EQ(Quick("UnlockBuffer %u %016" PRIx64, u, w),
              Printf("UnlockBuffer %u %016" PRIx64, u, w));
    EXPECT_EQ(Quick("Lock %zu %s", z, "name"), Printf("Lock %zu %s", z, "name"));
  }
}

// What the quick writer leaves to printf: conversions it does not know,
// arguments of other sizes, a null text, too few or too many arguments and a
// line that does not fit.
TEST(KeeperLineFormat, LeavesTheRestToPrintf) {
  const std::string longText(300, 'x');
  EXPECT_EQ(Quick("%x", 5u), "<printf>");
  EXPECT_EQ(Quick("%5u", 5u), "<printf>");
  EXPECT_EQ(Quick("%u", uint16_t(5)), "<printf>");
  EXPECT_EQ(Quick("%u", uint64_t(5)), "<printf>");
  EXPECT_EQ(Quick("%s", static_cast<const char*>(nullptr)), "<printf>");
  EXPECT_EQ(Quick("%u %u", 5u), "<printf>");
  EXPECT_EQ(Quick("%u", 5u, 6u), "<printf>");
  EXPECT_EQ(Quick("%s", longText.c_str()), "<printf>");
  EXPECT_EQ(Quick("100%% %u", 5u), "<printf>");
  EXPECT_EQ(Quick("Plain %u", 5u), "Plain 5");
}
