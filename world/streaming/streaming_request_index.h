#pragma once
// An index kept beside the request list: the listed items in disc order, so
// the next item to read is found without walking the list. The list itself,
// and its order, stay as they are; the index only mirrors them.
//
// Items whose choice has side effects (models, whose dependants are checked
// and requested, and items of no size, which are settled on sight) are kept
// in list order on a short list of their own, so they are still visited in
// the order the full walk would visit them.
#include <cstdint>

#include "world/streaming/streaming_info.h"

namespace streaming_detail {

class CRequestIndex {
 public:
  static constexpr int32_t kNone = -1;

  // Positions, sizes or the lists changed wholesale: rebuilt on next use.
  void Invalidate() { m_valid = false; }
  // The record entered or left the request list (called by the list moves).
  void OnListed(int32_t index);
  void OnUnlisted(int32_t index);

  // Rebuilds from the request list when needed.
  void Prepare();
  // Records with side effects, in list order: First, then Next.
  int32_t FirstSpecial() const { return m_specialHead; }
  int32_t NextSpecial(int32_t index) const { return m_specialNext[index]; }
  // The plain listed item with the lowest position >= `from`, the earliest
  // in list order among equal positions; kNone when there is none.
  int32_t FirstPlainFrom(uint32_t from) const;
  // Where a record stands in list order (smaller is nearer the head).
  uint32_t ListOrder(int32_t index) const { return m_order[index]; }

 private:
  enum : uint8_t { kOut = 0, kPlain = 1, kSpecial = 2 };
  void Rebuild();
  void Add(int32_t index, bool atHead);
  int32_t FirstSetFrom(int32_t rank) const;

  static constexpr int32_t kWords = (kStreamRecordCount + 63) / 64;
  static constexpr int32_t kSummaryWords = (kWords + 63) / 64;

  bool m_valid = false;
  uint32_t m_nextOrder = 0;                  // counts down: new items go to the head
  uint8_t m_where[kStreamRecordCount] = {};  // kOut, kPlain or kSpecial
  uint32_t m_order[kStreamRecordCount] = {};
  int32_t m_rank[kStreamRecordCount] = {};    // place in disc order
  int32_t m_byRank[kStreamRecordCount] = {};  // record at each place
  uint64_t m_plain[kWords] = {};              // by rank: listed plain items
  uint64_t m_summary[kSummaryWords] = {};     // bit w: m_plain[w] != 0
  int32_t m_specialHead = kNone;
  int32_t m_specialTail = kNone;
  int32_t m_specialNext[kStreamRecordCount] = {};
  int32_t m_specialPrev[kStreamRecordCount] = {};
  uint32_t m_positions[kStreamRecordCount] = {};  // Rebuild's copy of the records
};

}  // namespace streaming_detail
