// Text look-up, expansion and layout. References: std::lower_bound over a
// sorted key array (the same binary search without the database's slots),
// and a plain loop that copies the paragraph unit by unit (the floor for
// any walk over the text).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/name_hash.h"
#include "frontend/font.h"
#include "frontend/text_database.h"
#include "tools/lib/text_table_writer.h"

namespace {

constexpr int kEntries = 20000;

// The table is filled by way of its file format: the builder writes bytes and ReadBytes parses
// them, so the look-ups run on a table loaded from bytes. The names stay in insertion order, for
// picking by index.
struct Fixture {
  CTextTable table{1};
  std::vector<std::string> names;
  std::vector<uint32_t> sortedKeys;
  Fixture() {
    TextTableBuilder b;
    for (int i = 0; i < kEntries; ++i) {
      names.push_back("KEY_" + std::to_string(i));
      b.Add(names.back(), u"text");
    }
    const std::vector<uint8_t> bytes = b.Bytes();
    table.ReadBytes(bytes.data(), bytes.size(), nullptr, 0);
    // The keys are copied in the table's own order. The reference's comparison casts to int32_t,
    // so it needs that order to ascend as signed values: 0x80000000 comes before 1.
    for (int i = 0; i < table.GetCount(); ++i) sortedKeys.push_back(table.Entries()[i].key);
  }
};
// Built on the first call and never freed. Both look-up benchmarks call it ahead of their timed
// loop, so the building is not measured.
Fixture& Shared() {
  static Fixture* f = new Fixture;
  return *f;
}

void BM_TextLookupRandomKeys(benchmark::State& state) {
  Fixture& f = Shared();
  uint32_t seed = 1;
  for (auto _ : state) {
    // A linear congruential step that wraps at 32 bits. The low bits of such a sequence repeat
    // quickly, hence the shift by 8 before the modulo. Seed 1 gives 1103527590, shifted 4310654,
    // so the first name is KEY_10654.
    seed = seed * 1103515245u + 12345u;
    benchmark::DoNotOptimize(f.table.FindByName(f.names[(seed >> 8) % kEntries].c_str()));
  }
}
BENCHMARK(BM_TextLookupRandomKeys);

void BM_TextLookupReferenceLowerBound(benchmark::State& state) {
  Fixture& f = Shared();
  uint32_t seed = 1;
  for (auto _ : state) {
    seed = seed * 1103515245u + 12345u;
    // Hashed inside the timed loop, so the reference also starts from a name and not from a ready
    // key.
    const uint32_t key = ComputeNameHash(f.names[(seed >> 8) % kEntries].c_str());
    benchmark::DoNotOptimize(
        std::lower_bound(f.sortedKeys.begin(), f.sortedKeys.end(), key,
                         [](uint32_t a, uint32_t b) { return int32_t(a) < int32_t(b); }));
  }
}
BENCHMARK(BM_TextLookupReferenceLowerBound);

std::u16string Paragraph() {
  std::u16string p;
  while (p.size() < 200) p += u"The quick ~z~ fox jumps over ~$~ lazy dogs. ";
  // The sentence has 44 units, so five copies make 220 and the cut to 200 falls after "jumps " in
  // the fifth. No ~ token is split.
  p.resize(200);
  return p;
}

void BM_TextExpandAndLayoutParagraph(benchmark::State& state) {
  const std::u16string p = Paragraph();
  // A 16 x 32 grid font, so the paragraph wraps over several lines.
  const std::vector<uint8_t> font = EncodeFontsBin(GridFontsBin(16, 32));
  CTextFont::ReadFontsBin(font.data(), font.size());
  CTextFont::SetDefaultStyle();
  CTextFont::SetScaleXY(0.5f, 0.5f);
  char16_t out[512];
  for (auto _ : state) {
    CTextFont::PushNumberParam(7);
    CTextFont::PushNumberParam(1250);
    CTextFont::ExpandText(out, 512, p.c_str());
    CTextFont::LayoutString(50.0f, 50.0f, out);
    benchmark::DoNotOptimize(CTextFont::LastLayout().count);
  }
}
BENCHMARK(BM_TextExpandAndLayoutParagraph);

void BM_TextReferenceCopyLoop(benchmark::State& state) {
  const std::u16string p = Paragraph();
  char16_t out[512];
  for (auto _ : state) {
    size_t i = 0;
    // Indexing a std::u16string at its size yields the terminating zero, which ends the loop after
    // 200 units without a length check.
    for (; p[i]; ++i) out[i] = p[i];
    out[i] = 0;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_TextReferenceCopyLoop);

}  // namespace
