/*
 * Builds extra per-vertex data by hand, saves, loads and queries it, and compares the outcome with
 * bytes or numbers worked out beforehand. A data object holds stream records, and a record tells
 * which block its bytes lie in, at what offset and how far apart. Tests set the vertex and stream
 * counts first, fill the records through SetStream, then supply the blocks. Saving gathers the
 * streams of a block into groups, and several tests pin down where a group ends and which groups
 * are written or refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_additional_geometry_data.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"
#include "tests/support/log_lines.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

using AGD = NiAdditionalGeometryData;
using AdditionalGeometryDataTest = EngineTest;

// The stream count must already be set and i must lie below it, because the pointer from GetStream
// is used unchecked. m_ucFlags is left as the record had it.
void SetStream(AGD& d, uint32_t i, uint32_t type, uint32_t unit, uint32_t stride, uint32_t total,
               uint32_t block, uint32_t offset) {
  AGD::NiAGDDataStream& s = *d.GetStream(i);
  s.m_uiType = type;
  s.m_uiUnitSize = unit;
  s.m_uiStride = stride;
  s.m_uiTotalSize = total;
  s.m_uiBlockIndex = block;
  s.m_uiBlockOffset = offset;
}

// Positions at 0 and tangents at 12, FLOAT3 each, interleaved 24 bytes apart
// over n vertices; byte j of the block holds j.
NiPointer<AGD> Interleaved(uint16_t n) {
  NiPointer<AGD> d = new AGD;
  d->SetVertexCount(n);
  d->SetDataStreamCount(2);
  // Both streams claim 24 * n bytes, stride times vertex count, rather than their own 12 per
  // vertex. With n = 10 that is 240, the size of the shared block.
  SetStream(*d, 0, 3, 12, 24, 24u * n, 0, 0);
  SetStream(*d, 1, 3, 12, 24, 24u * n, 0, 12);
  uint8_t* block = d->SetDataBlock(0, 24u * n);
  for (uint32_t j = 0; j < 24u * n; ++j) block[j] = uint8_t(j);
  return d;
}

TEST_F(AdditionalGeometryDataTest, TypesGiveTheirComponents) {
  struct Case {
    uint32_t type, count, size;
    const char* name;
  };
  // Sizes are bytes per component, so FLOAT3 gives 3 * 4 = 12, the unit size used in Interleaved.
  // Types 0 and 33 have names but no components; 40 lies past the names and gets the fallback.
  for (const Case c : {Case{0, 0, 0, "AGD_NITYPE_INVALID"}, Case{3, 3, 4, "AGD_NITYPE_FLOAT3"},
                       Case{8, 4, 4, "AGD_NITYPE_LONG4"}, Case{14, 2, 2, "AGD_NITYPE_SHORT2"},
                       Case{25, 1, 1, "AGD_NITYPE_UBYTE1"}, Case{32, 4, 1, "AGD_NITYPE_BLEND4"},
                       Case{33, 0, 0, "AGD_NITYPE_COUNT"}, Case{40, 0, 0, "UNKNOWN!!!"}}) {
    EXPECT_EQ(AGD::ComponentCount(c.type), c.count) << c.type;
    EXPECT_EQ(AGD::ComponentSize(c.type), c.size) << c.type;
    EXPECT_STREQ(AGD::TypeName(c.type), c.name);
  }
}

TEST_F(AdditionalGeometryDataTest, InterleavedStreamsFormOneGroupInTheHandWrittenBytes) {
  NiPointer<AGD> d = Interleaved(10);
  NifBytes b;
  b.U16(10).U32(2);
  // A record is written as type, unit size, total, stride, block, offset, flags: total comes
  // before stride, the reverse of SetStream's arguments.
  b.U32(3).U32(12).U32(240).U32(24).U32(0).U32(0).U8(2);
  b.U32(3).U32(12).U32(240).U32(24).U32(0).U32(12).U8(2);
  b.U32(1).U8(1);
  b.U32(240).U32(1).U32(0);
  b.U32(6);
  // The group lists 3 + 3 components of 4 bytes, which make up one interleaved vertex of 24 bytes.
  for (int c = 0; c < 6; ++c) b.U32(4);
  std::vector<uint8_t> data(240);
  for (uint32_t j = 0; j < 240; ++j) data[j] = uint8_t(j);
  b.Raw(data);
  NifFileSpec spec;
  spec.classes = {"NiAdditionalGeometryData"};
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  EXPECT_EQ(SaveScene(d), BuildNifFile(spec));
  NiObjectPtr loaded = LoadScene(BuildNifFile(spec));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(d));
}

TEST_F(AdditionalGeometryDataTest, AStreamPastTheFirstStreamsEndOpensASecondGroup) {
  struct Case {
    const char* name;
    uint32_t secondOffset;
    uint32_t groups;
  };
  // The first stream covers bytes 0 to 39. Offset 40 follows without a gap and stays in its group;
  // 44 leaves bytes 40 to 43 uncovered and starts another.
  for (const Case c : {Case{"starting at the end", 40, 1}, Case{"starting past it", 44, 2}}) {
    SCOPED_TRACE(c.name);
    NiPointer<AGD> d = new AGD;
    d->SetVertexCount(10);
    d->SetDataStreamCount(2);
    SetStream(*d, 0, 1, 4, 4, 40, 0, 0);
    SetStream(*d, 1, 1, 4, 4, 40, 0, c.secondOffset);
    d->SetDataBlock(0, 100);
    const std::vector<uint8_t> file = SaveScene(d);
    // The group count follows the block size (100) in the block record.
    const uint8_t size[4] = {100, 0, 0, 0};
    // Searching for the size spares the test from knowing how long the header is. The end check
    // must come before at + 4 is read.
    auto at = std::search(file.begin(), file.end(), size, size + 4);
    ASSERT_NE(at, file.end());
    uint32_t groups = 0;
    std::memcpy(&groups, &*(at + 4), 4);
    EXPECT_EQ(groups, c.groups);
    NiObjectPtr loaded = LoadScene(file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsEqualTo(d));
  }
}

TEST_F(AdditionalGeometryDataTest, GettingAStreamFailsWithoutItsTypeOrBlock) {
  NiPointer<AGD> d = Interleaved(2);
  void* data = nullptr;
  uint32_t type = 0, total = 0, unit = 0, stride = 0;
  uint16_t vertices = 0;
  ASSERT_TRUE(d->GetDataStream(1, data, type, vertices, total, unit, stride));
  EXPECT_EQ(static_cast<uint8_t*>(data)[0], 12u);
  EXPECT_EQ(vertices, 2u);
  EXPECT_FALSE(d->GetDataStream(2, data, type, vertices, total, unit, stride));
  d->GetStream(0)->m_uiBlockIndex = 1;  // equal to the block count
  EXPECT_FALSE(d->GetDataStream(0, data, type, vertices, total, unit, stride));
  // A value unlike the flags of 2 that new streams are saved with. Stream 1 lies in block 0, so
  // removing that block resets its type to 0 but must leave these flags alone.
  d->GetStream(1)->m_ucFlags = 0x05;
  EXPECT_TRUE(d->RemoveDataBlock(0, true));
  EXPECT_FALSE(d->RemoveDataBlock(0, true));
  EXPECT_EQ(d->GetStream(1)->m_uiType, 0u);
  EXPECT_EQ(d->GetStream(1)->m_ucFlags, 0x05u);
  EXPECT_FALSE(d->GetDataStream(1, data, type, vertices, total, unit, stride));
}

TEST_F(AdditionalGeometryDataTest, ADefaultStreamDescribesItselfAsMutableAndNotKept) {
  NiPointer<AGD> d = new AGD;
  d->SetDataStreamCount(1);
  // Setting block 1 where no block exists grows the array to two entries; entry 0 stays empty and
  // yields the NULL line expected below.
  d->SetDataBlock(1, 4);
  NiViewerStringsArray lines;
  d->AddDescriptionStrings(&lines);
  std::vector<std::string> all;
  for (uint32_t i = 0; i < lines.GetSize(); ++i) all.emplace_back(lines.GetAt(i));
  auto has = [&](const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
  };
  EXPECT_TRUE(has("        m_uiType = AGD_NITYPE_INVALID"));
  EXPECT_TRUE(has("        Keep = false"));
  EXPECT_TRUE(has("        Consistency = MUTABLE"));
  EXPECT_TRUE(has("m_aDataBlocks.GetSize() = 2"));
  EXPECT_TRUE(has("        m_pucDataBlock = NULL"));
}

TEST_F(AdditionalGeometryDataTest, AGroupOverrunningItsBlockIsRefused) {
  NifBytes b;
  b.U16(10).U32(0).U32(1).U8(1);
  // A 16-byte block whose one group claims 4 bytes for each of 10 vertices.
  b.U32(16).U32(1).U32(0).U32(1).U32(4);
  // Forty zero bytes, as many as the group claims (4 * 10), so the load is refused by the check
  // against the block's 16 bytes and not because the data ran out.
  for (int v = 0; v < 10; ++v) b.U32(0);
  NifFileSpec spec;
  spec.classes = {"NiAdditionalGeometryData"};
  spec.objects = {{0, b.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> file = BuildNifFile(spec);
  NiStream s;
  EXPECT_FALSE(s.LoadFromBuffer(file.data(), uint32_t(file.size())));
  EXPECT_TRUE(LogMentions("overruns its 16-byte block"));
}

TEST_F(AdditionalGeometryDataTest, StreamsClaimingMoreThanTheirBlockSaveWhatReadsBack) {
  NiPointer<AGD> d = new AGD;
  d->SetVertexCount(10);
  d->SetDataStreamCount(3);
  SetStream(*d, 0, 4, 16, 16, 160, 0, 0);  // 160 bytes in a 64-byte block
  // The first claims 4 bytes but its group spans 40; the second's group
  // starts inside that span.
  SetStream(*d, 1, 1, 4, 4, 4, 1, 0);
  SetStream(*d, 2, 1, 4, 4, 40, 1, 8);
  d->SetDataBlock(0, 64);
  uint8_t* second = d->SetDataBlock(1, 80);
  // Values start at 1, so within this block a 0 read back means the byte was not saved.
  for (uint32_t j = 0; j < 80; ++j) second[j] = uint8_t(j + 1);
  const std::vector<uint8_t> first = SaveScene(d);
  NiObjectPtr loaded = LoadScene(first);
  ASSERT_NE(loaded, nullptr);
  // Saving may drop data here, so the check is that a second save repeats the first, not that the
  // loaded object equals d.
  EXPECT_EQ(SaveScene(loaded), first);
  const AGD::NiAGDDataBlock* kept = static_cast<AGD*>(loaded.Get())->GetBlock(1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->m_pucDataBlock[39], 40u);  // the first group's last byte
  EXPECT_EQ(kept->m_pucDataBlock[40], 0u);   // the overlapping group was left out
}

}  // namespace
