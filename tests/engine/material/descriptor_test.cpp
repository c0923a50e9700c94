// Program descriptors: the key text, the field layouts of the standard
// vertex and pixel programs, their accessors and the field dump.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/material/ni_gpu_program_descriptor.h"
#include "tests/engine/material/material_fixture.h"

namespace {

using material_test::MaterialTest;
using Vertex = NiStandardVertexProgramDescriptor;
using Pixel = NiStandardPixelProgramDescriptor;

// getline yields nothing after a final newline, so "a\n" and "a" both give one line. The dump test
// therefore looks at the last character itself to rule out a trailing newline.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(ProgramDescriptorKey, HexWordsWordZeroFirst) {
  struct Case {
    uint32_t words[4];
    const char* key;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, "00000000-00000000-00000000-00000000"},
      {{1, 0xABCDEF12u, 0x10, 0xFFFFFFFFu}, "00000001-ABCDEF12-00000010-FFFFFFFF"},
  };
  for (const Case& c : cases) {
    NiGPUProgramDescriptor d;
    for (int i = 0; i < 4; ++i) d.m_aulDWords[i] = c.words[i];
    char key[NiGPUProgramDescriptor::kKeyBuffer];
    ASSERT_TRUE(d.GenerateKey(key, sizeof(key)));
    EXPECT_STREQ(key, c.key);
  }
  // Four groups of eight digits and three dashes make 35 characters, so 35 bytes leave no room for
  // the terminating zero and the call has to report failure.
  char small[35];
  EXPECT_FALSE(NiGPUProgramDescriptor().GenerateKey(small, sizeof(small)));
}

// The layouts cover each word's bits once, in order, and leave the stated
// bits to no field.
TEST(ProgramDescriptorLayout, FieldsTileTheWords) {
  struct Layout {
    const char* name;
    const NiDescriptorField* fields;
    uint32_t count;
    uint32_t free[4];  // bits no field covers
  };
  const Layout layouts[] = {
      {"vertex", Vertex::ms_akFields, Vertex::FIELD_COUNT, {0, 0, 0x80000000u, 0xFFFFFFFFu}},
      {"pixel", Pixel::ms_akFields, Pixel::FIELD_COUNT, {0, 0, 0, 0xE0000000u}},
  };
  for (const Layout& l : layouts) {
    uint32_t covered[4] = {};
    uint32_t next[4] = {};
    int lastWord = 0;
    for (uint32_t i = 0; i < l.count; ++i) {
      const NiDescriptorField& f = l.fields[i];
      ASSERT_GE(f.word, lastWord) << l.name << " " << f.name;
      lastWord = f.word;
      // next holds the first bit not yet taken in the field's word, so a gap before this field or
      // an overlap with the one before it fails here.
      EXPECT_EQ(f.shift, next[f.word]) << l.name << " " << f.name;
      // Shifting a 32-bit value by 32 is undefined in C++, hence the separate mask for a full-word
      // field. Width 4 at shift 8 gives 0xF << 8 = 0xF00.
      const uint32_t mask = (f.width == 32 ? ~0u : ((1u << f.width) - 1u)) << f.shift;
      EXPECT_EQ(covered[f.word] & mask, 0u) << l.name << " " << f.name;
      covered[f.word] |= mask;
      next[f.word] = f.shift + f.width;
    }
    // Covered and free bits must be exact complements: vertex word 2 is free only at bit 31, so
    // its fields have to fill bits 0 to 30.
    for (int w = 0; w < 4; ++w) EXPECT_EQ(covered[w], ~l.free[w]) << l.name << " word " << w;
  }
  EXPECT_EQ(Vertex::FIELD_COUNT, 46u);
  EXPECT_EQ(Pixel::FIELD_COUNT, 53u);
}

TEST(ProgramDescriptorFields, MapCountsAndUVSets) {
  Pixel p;
  EXPECT_EQ(p.GetMapCount(), 0u);
  EXPECT_EQ(p.GetRequiredUVSetCount(), 0u);
  p.Set(Pixel::BASEMAPCOUNT, 1);
  EXPECT_EQ(p.GetMapCount(), 1u);
  EXPECT_EQ(p.GetRequiredUVSetCount(), 1u);

  Pixel all;
  all.Set(Pixel::DECALMAPCOUNT, 7);
  for (uint32_t f = Pixel::PARALLAXMAPCOUNT; f <= Pixel::CUSTOMMAP04COUNT; ++f)
    all.Set(Pixel::Field(f), 1);
  EXPECT_EQ(all.GetMapCount(), 20u);
  // The count is the highest set index plus one: map 3 reads set 5, so sets 0 to 5 are needed, six
  // in all.
  all.SetUVSetForMap(3, 5);
  EXPECT_EQ(all.GetRequiredUVSetCount(), 6u) << "maps 12-19 have no UV field";

  Pixel q;
  EXPECT_EQ(q.GetUVSetForMap(12), -1);
  // Map 12 lies past the last UV field, so the setter must change nothing instead of spilling into
  // other bits.
  q.SetUVSetForMap(12, 3);
  for (uint32_t w : q.m_aulDWords) EXPECT_EQ(w, 0u);
  q.SetUVSetForMap(1, 15);
  EXPECT_EQ(q.m_aulDWords[1], 0xFu << 16);
  EXPECT_EQ(q.m_aulDWords[0] | q.m_aulDWords[2] | q.m_aulDWords[3], 0u);
  EXPECT_EQ(q.GetUVSetForMap(1), 15);

  Vertex v;
  v.SetOutputUVUsage(11, 7, 1);
  EXPECT_EQ(v.m_aulDWords[2], 0xFu << 8);
  // 99 marks the outputs as unwritten, which shows that index 12 leaves both alone.
  uint32_t set = 99, tex = 99;
  v.GetOutputUVUsage(12, set, tex);
  EXPECT_EQ(set, 99u);
  EXPECT_EQ(tex, 99u);
  v.GetOutputUVUsage(11, set, tex);
  EXPECT_EQ(set, 7u);
  EXPECT_EQ(tex, 1u);
  v.SetOutputUVUsage(12, 1, 1);
  EXPECT_EQ(v.m_aulDWords[2], 0xFu << 8);
}

TEST_F(MaterialTest, FieldDumpOneLinePerField) {
  Vertex v;
  v.m_aulDWords[0] = 0x80000000u;
  std::string dump;
  v.ToString(dump);
  const std::vector<std::string> lines = Lines(dump);
  ASSERT_EQ(lines.size(), 46u);
  EXPECT_EQ(dump.back(), '0') << "no newline after the last line";
  EXPECT_EQ(lines[0], "TRANSFORM = 0");
  EXPECT_EQ(lines[15], "UVSET00TEXOUTPUT = 1");
  for (size_t i = 0; i < lines.size(); ++i)
    if (i != 15) EXPECT_EQ(lines[i].substr(lines[i].size() - 4), " = 0") << lines[i];

  Pixel p;
  // Bits 8 to 15 of word 3 form one field, so 0xFF00 reads as 255. The string still holds the
  // vertex dump here; the 53 lines show that ToString replaces the text.
  p.m_aulDWords[3] = 0xFF00u;
  p.ToString(dump);
  const std::vector<std::string> pixel = Lines(dump);
  ASSERT_EQ(pixel.size(), 53u);
  EXPECT_EQ(pixel[0], "APPLYMODE = 0");
  EXPECT_EQ(pixel[44], "SHADOWMAPFORLIGHT = 255");
  EXPECT_EQ(pixel[52], "ALPHATEST = 0");
}

}  // namespace
