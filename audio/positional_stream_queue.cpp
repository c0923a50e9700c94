/*
 * Holds a few pending stream requests in fixed slots, which Add fills, Remove clears by key and
 * Hash folds into a running state hash.
 */
#include "audio/positional_stream_queue.h"

#include <cstring>

CPositionalStreamQueue& CPositionalStreamQueue::Get() {
  static CPositionalStreamQueue queue;
  return queue;
}

// Takes the first free slot and does not look for the key, so two requests may share one; each
// Remove then clears one of them, in slot order. The final 1 marks the slot used.
bool CPositionalStreamQueue::Add(const CVector& at, float volume, uint32_t flag, uint32_t key,
                                 int32_t kind) {
  for (PositionalStreamRequest& r : m_slots) {
    if (r.used) continue;
    r = PositionalStreamRequest{at, volume, flag, key, kind, 1};
    return true;
  }
  return false;
}

bool CPositionalStreamQueue::Remove(uint32_t key) {
  for (PositionalStreamRequest& r : m_slots) {
    if (!r.used || r.key != key) continue;
    r = PositionalStreamRequest{};
    return true;
  }
  return false;
}

int32_t CPositionalStreamQueue::Count() const {
  int32_t n = 0;
  for (const PositionalStreamRequest& r : m_slots) n += r.used ? 1 : 0;
  return n;
}

void CPositionalStreamQueue::Reset() {
  for (PositionalStreamRequest& r : m_slots) r = PositionalStreamRequest{};
}

// Free slots are skipped, so the result depends on the requests and their order, not on which
// slots hold them.
uint64_t CPositionalStreamQueue::Hash(uint64_t h) const {
  const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  for (const PositionalStreamRequest& r : m_slots) {
    if (!r.used) continue;
    uint32_t bits[4];
    // Copies the raw bits, so the smallest change in a float alters the hash.
    std::memcpy(&bits[0], &r.position.x, 4);
    std::memcpy(&bits[1], &r.position.y, 4);
    std::memcpy(&bits[2], &r.position.z, 4);
    std::memcpy(&bits[3], &r.volume, 4);
    for (uint32_t b : bits) mix(b);
    mix(r.flag);
    mix(r.key);
    mix(static_cast<uint32_t>(r.kind));
  }
  return h;
}
