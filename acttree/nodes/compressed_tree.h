#pragma once
// Compressed action-tree files (".cat"): a header that is read into
// temporary memory and consumed while the node objects are built, and a body
// that stays with the tree (condition images, track templates, texts).
//
// File layout, little-endian:
//   0  u32 total size        4  u32 header size H (the body starts at H)
//   8  u32 file offset of the string section (inside the body)
//  12  u32 offset of the condition-list table, from the header's start
//  16  u32 banks (root excluded)   20 u32 playables ('n' and 'l')
//  24  u32 file references          28 u32 leaves ('l')
//  32  u32 R, then R text-relocation groups {u32 string offset, u16 n, n x u32 slot}
//      u32 G, then G condition-list groups {u32 table entry offset, u16 n, n x u32 slot}
//      the node stream: the root's tag byte and its bank record
//      the condition-list table: entries {u8 c, c x u32 condition record}
//
// The format has no magic or checksum, so every count, offset and patch is
// checked against the bytes there are and against the kind's object size; a
// tree that fails any check is refused whole (null, logged).
#include <cstdint>
#include <memory>
#include <vector>

#include "acttree/nodes/action_node.h"

constexpr uint32_t kTreeHeaderFixedSize = 36;
// Child lists nest at most this deep.
constexpr int kMaxTreeDepth = 256;

struct TreeHeaderWords {
  uint32_t totalSize;
  uint32_t headerSize;
  uint32_t stringsOffset;
  uint32_t conditionTableOffset;
  uint32_t bankCount;
  uint32_t playableCount;
  uint32_t referenceCount;
  uint32_t leafCount;
  uint32_t relocationGroupCount;
};
static_assert(sizeof(TreeHeaderWords) == kTreeHeaderFixedSize);

class ActionNodeBankWithCompressedData : public ActionNodeBank {
 public:
  ActionNodeBankWithCompressedData(std::unique_ptr<uint8_t[]> body, uint32_t bodySize);
  ~ActionNodeBankWithCompressedData() override;

  const TreeBody& Body() const { return m_body; }
  // Nodes made for the file, the root included.
  uint32_t NodeCount() const;
  uint32_t ConditionListCount() const { return m_listCount; }
  ConditionList* SharedConditionList(uint32_t i) const {
    return i < m_listCount ? &m_lists[i] : nullptr;
  }
  uint32_t LiveConditionCount() const { return static_cast<uint32_t>(m_conditions.size()); }

 private:
  friend class CompressedTreeBuilder;

  std::unique_ptr<uint8_t[]> m_block;
  TreeBody m_body;
  std::unique_ptr<ConditionList[]> m_lists;
  uint32_t m_listCount = 0;
  std::unique_ptr<ActionNodeBank[]> m_banks;
  std::unique_ptr<ActionNodeFileReference[]> m_references;
  std::unique_ptr<ActionNodePlayableImplementation[]> m_playables;
  std::unique_ptr<ActionNodePlayableLeafImplementation[]> m_leaves;
  uint32_t m_bankCount = 0, m_referenceCount = 0, m_playableCount = 0, m_leafCount = 0;
  std::vector<std::unique_ptr<Condition>> m_conditions;
};

// Reads the fixed header words; false when fewer than 36 bytes are given.
bool ReadTreeHeaderWords(const uint8_t* header, uint32_t size, TreeHeaderWords* out);

// Builds a tree from its header bytes (exactly the header size) and its body
// (total - header size bytes, taken over).
ActionNodeBankWithCompressedData* BuildCompressedTree(const uint8_t* header, uint32_t headerSize,
                                                      std::unique_ptr<uint8_t[]> body,
                                                      uint32_t bodySize);
// A whole file in memory (a streamed item): the body is copied out of it.
ActionNodeBankWithCompressedData* BuildCompressedTreeFromBuffer(const void* buffer, uint32_t size);

// The type key of a template (from its base chain when its first entry does
// not carry one); false when the chain names none or leaves the body.
bool GetTrackTemplateTypeKey(const TrackTemplate& t, HashID* key);
// Base templates' patches first, then the template's own; records the
// template in the track. False (track untouched beyond what was patched)
// when a patch leaves the body or the track's image.
bool ApplyTrackTemplate(const TrackTemplate& t, Track* track);

// A template's type key, base chain and extent, read once for the track made
// from it (a track is made at every node played).
struct TrackTemplateRead {
  static constexpr uint32_t kMost = 16;
  HashID key = 0;
  uint32_t objectEnd = 0;
  uint32_t count = 0;  // the chain's length; past kMost only the first are kept
  uint32_t chain[kMost] = {};
};
// As GetTrackTemplateTypeKey, keeping what the template's application needs.
bool ReadTrackTemplate(const TrackTemplate& t, TrackTemplateRead* read);
// As ApplyTrackTemplate, for a template read by ReadTrackTemplate.
bool ApplyTrackTemplate(const TrackTemplate& t, const TrackTemplateRead& read, Track* track);

// Nodes made by every build since start-up.
uint64_t ActionNodesBuilt();
