/*
 * Mirrors the request list in two structures: a bitmap over disc ranks for plain items and a
 * linked list for the rest. Rebuild sorts the records into ranks and replays the request list
 * through Add; after that OnListed and OnUnlisted keep both current. They do nothing while the
 * index is invalid, so Prepare has to run before any query. FirstPlainFrom turns a position into a
 * rank by binary search, then lets FirstSetFrom scan the bitmap.
 */
#include "world/streaming/streaming_request_index.h"

#include <algorithm>

#include "world/streaming/streaming_state.h"

namespace streaming_detail {

namespace {
bool HasSideEffects(int32_t index) {
  return GetStreamingKind(IdOfIndex(index)) == StreamingKind::Model || Rec(index).size == 0;
}
}  // namespace

void CRequestIndex::Add(int32_t index, bool atHead) {
  if (HasSideEffects(index)) {
    // Removal goes by this mark rather than testing the record again, so a size that changes while
    // the item is listed cannot send it to the wrong structure.
    m_where[index] = kSpecial;
    if (atHead) {
      m_specialPrev[index] = kNone;
      m_specialNext[index] = m_specialHead;
      if (m_specialHead != kNone) m_specialPrev[m_specialHead] = index;
      m_specialHead = index;
      if (m_specialTail == kNone) m_specialTail = index;
    } else {
      m_specialNext[index] = kNone;
      m_specialPrev[index] = m_specialTail;
      if (m_specialTail != kNone) m_specialNext[m_specialTail] = index;
      m_specialTail = index;
      if (m_specialHead == kNone) m_specialHead = index;
    }
    return;
  }
  m_where[index] = kPlain;
  const int32_t r = m_rank[index];
  // Rank 4170 sets bit 10 of word 65, and bit 1 of summary word 1 to show that word 65 is
  // occupied.
  m_plain[r >> 6] |= uint64_t{1} << (r & 63);
  m_summary[r >> 12] |= uint64_t{1} << ((r >> 6) & 63);
}

void CRequestIndex::OnListed(int32_t index) {
  if (!m_valid || index < 0 || index >= kStreamRecordCount) return;
  if (m_nextOrder == 0) {  // numbering ran out: renumber on next use
    m_valid = false;
    return;
  }
  m_order[index] = m_nextOrder--;
  Add(index, true);
}

void CRequestIndex::OnUnlisted(int32_t index) {
  if (!m_valid || index < 0 || index >= kStreamRecordCount) return;
  if (m_where[index] == kSpecial) {
    const int32_t prev = m_specialPrev[index], next = m_specialNext[index];
    if (prev != kNone)
      m_specialNext[prev] = next;
    else
      m_specialHead = next;
    if (next != kNone)
      m_specialPrev[next] = prev;
    else
      m_specialTail = prev;
  } else if (m_where[index] == kPlain) {
    const int32_t r = m_rank[index];
    m_plain[r >> 6] &= ~(uint64_t{1} << (r & 63));
    // The summary bit may go only with the word's last item. FirstSetFrom counts trailing zeros in
    // a flagged word without testing it, which is undefined for zero.
    if (!m_plain[r >> 6]) m_summary[r >> 12] &= ~(uint64_t{1} << ((r >> 6) & 63));
  }
  m_where[index] = kOut;
}

void CRequestIndex::Prepare() {
  if (!m_valid) Rebuild();
}

void CRequestIndex::Rebuild() {
  // Disc order, equal positions by index: a stable radix sort of the
  // positions, a byte at a time, from the records in index order. A byte
  // every position shares (the high ones, mostly) moves nothing.
  for (int32_t i = 0; i < kStreamRecordCount; ++i) {
    m_positions[i] = Rec(i).position;
    m_byRank[i] = i;
  }
  int32_t* from = m_byRank;
  int32_t* to = m_rank;  // scratch until the ranks are written below
  for (int shift = 0; shift < 32; shift += 8) {
    // Counts sit one place up so that the running sum leaves each digit's first slot in
    // start[digit]. Digits 2, 0, 2 give digit 0 slot 0 and digit 2 slots 1 and 2.
    int32_t start[257] = {};
    for (int32_t i = 0; i < kStreamRecordCount; ++i)
      ++start[((m_positions[i] >> shift) & 0xFF) + 1];
    if (std::find(start + 1, start + 257, kStreamRecordCount) != start + 257) continue;
    for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
    for (int32_t i = 0; i < kStreamRecordCount; ++i) {
      const int32_t record = from[i];
      to[start[(m_positions[record] >> shift) & 0xFF]++] = record;
    }
    std::swap(from, to);
  }
  // After an odd number of passes that moved records, the result lies in m_rank and must be copied
  // out before the ranks overwrite it.
  if (from != m_byRank) std::copy(from, from + kStreamRecordCount, m_byRank);
  for (int32_t r = 0; r < kStreamRecordCount; ++r) m_rank[m_byRank[r]] = r;
  std::fill(std::begin(m_where), std::end(m_where), uint8_t{kOut});
  std::fill(std::begin(m_plain), std::end(m_plain), uint64_t{0});
  std::fill(std::begin(m_summary), std::end(m_summary), uint64_t{0});
  m_specialHead = m_specialTail = kNone;
  // Numbered from the head up; later arrivals count down from below.
  constexpr uint32_t kFirst = 0x80000000u;
  uint32_t order = kFirst;
  for (uint16_t i = Rec(kRequestListHead).next; i != kRequestListTail && i != kStreamNoLink;
       i = Rec(i).next) {
    // Meeting a record already placed means the links loop, and going on would never end.
    if (i >= kStreamRecordCount || m_where[i] != kOut) break;  // a damaged list ends here
    m_order[i] = order++;
    Add(i, false);
  }
  m_nextOrder = kFirst - 1;
  m_valid = true;
}

int32_t CRequestIndex::FirstSetFrom(int32_t rank) const {
  if (rank >= kStreamRecordCount) return kNone;
  int32_t w = rank >> 6;
  // Masks off the ranks below the start: from rank 70, bits 0 to 5 of word 1 are dropped.
  uint64_t bits = m_plain[w] & (~uint64_t{0} << (rank & 63));
  if (bits) return (w << 6) + __builtin_ctzll(bits);
  for (int32_t v = w + 1; v < kWords;) {
    const int32_t s = v >> 6;
    const uint64_t sum = m_summary[s] & (~uint64_t{0} << (v & 63));
    if (sum) {
      const int32_t word = (s << 6) + __builtin_ctzll(sum);
      return (word << 6) + __builtin_ctzll(m_plain[word]);
    }
    // An empty summary word skips 64 words, or 4096 ranks, at once.
    v = (s + 1) << 6;
  }
  return kNone;
}

int32_t CRequestIndex::FirstPlainFrom(uint32_t from) const {
  // Searches the records' current positions, so these must still be in the order of the last
  // rebuild.
  const int32_t* at = std::lower_bound(m_byRank, m_byRank + kStreamRecordCount, from,
                                       [](int32_t i, uint32_t v) { return Rec(i).position < v; });
  int32_t r = FirstSetFrom(static_cast<int32_t>(at - m_byRank));
  if (r == kNone) return kNone;
  // Equal positions (items of different images) go by list order.
  const uint32_t position = Rec(m_byRank[r]).position;
  int32_t best = m_byRank[r];
  for (r = FirstSetFrom(r + 1); r != kNone && Rec(m_byRank[r]).position == position;
       r = FirstSetFrom(r + 1)) {
    if (m_order[m_byRank[r]] < m_order[best]) best = m_byRank[r];
  }
  return best;
}

}  // namespace streaming_detail
