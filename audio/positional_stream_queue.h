#pragma once
// The positional stream queue: up to three props' stream requests, each its
// place, volume, flag, stream key and kind. A full queue drops a request; a
// remove clears the first request of that key. Main thread only.
#include <cstdint>

#include "app/core/vector.h"

constexpr int kPositionalStreamSlots = 3;

struct PositionalStreamRequest {
  CVector position;
  float volume = 0.0f;
  uint32_t flag = 0;
  uint32_t key = 0;
  int32_t kind = 0;
  uint32_t used = 0;
};
static_assert(sizeof(PositionalStreamRequest) == 32);

class CPositionalStreamQueue {
 public:
  static CPositionalStreamQueue& Get();
  // False when all three slots are taken.
  bool Add(const CVector& at, float volume, uint32_t flag, uint32_t key, int32_t kind);
  // False when no request holds the key.
  bool Remove(uint32_t key);
  const PositionalStreamRequest& Slot(int32_t i) const { return m_slots[i]; }
  int32_t Count() const;
  void Reset();
  uint64_t Hash(uint64_t h) const;

 private:
  PositionalStreamRequest m_slots[kPositionalStreamSlots];
};
