/*
 * Carves one static block into a pool per element kind and serves fixed-size records from each
 * pool's free list. Reset lays the pools end to end and threads the lists, Take pops a record, and
 * Return finds the owning pool from the address alone, so a caller gives back a record without
 * naming its kind. While a record is free its first word holds the link to the next free one;
 * while it is taken that word belongs to the user. RecordAt and IndexOf convert between addresses
 * and positions without looking at whether the record is in use.
 */
#include "fx/effect_element_store.h"

#include <algorithm>
#include <cstddef>

#include "fx/effect_manager.h"
#include "fx/effect_lights.h"
#include "fx/effect_primitives.h"
#include "fx/interpolator.h"
#include "fx/motion_blur_trails.h"
#include "fx/movement_info.h"
#include "fx/particle_system.h"
#include "fx/render_info.h"

// The constructor runs Reset during static initialisation. That works although the tables stand
// further down, because they are constant-initialised before any constructor runs.
EffectElementStore g_effectElementStore;

const int32_t EffectElementStore::kCapacity[kFxElementKindCount] = {
    600, 250, 90, 1,  90, 250, 140, 190, 50, 100, 70, 90,
    200, 30,  30, 20, 10, 20,  20,  30,  10, 10,  55, 150};

namespace {
// Kinds whose records come with the lights, spawned effects, haze, blur,
// sounds and particle volumes keep a plain slot of this size until then.
constexpr size_t kPlainRecord = 64;

// The mask trick relies on the alignment being a power of two. With an alignment of 16, a size of
// 20 becomes (20 + 15) & ~15 = 32, so the next record in the pool starts aligned as well.
constexpr size_t RoundUp(size_t n) {
  return (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}

// Indexed by runtime element kind, so the rows must keep the order of FxElementKind.
constexpr size_t kRecordSize[kFxElementKindCount] = {
    RoundUp(sizeof(InterpolatorInstance)),
    RoundUp(sizeof(ParticleBatch)),
    RoundUp(sizeof(ParticleSystemInstance)),
    RoundUp(kPlainRecord),
    RoundUp(sizeof(AngleEmitterInstance)),
    RoundUp(sizeof(ColorAndSizeRenderInfo)),
    RoundUp(sizeof(Rectangle2dRenderInfo)),
    RoundUp(sizeof(RotationRenderInfo)),
    RoundUp(sizeof(AttractorMovementInfo)),
    RoundUp(sizeof(SingleValueMovementInfo)),
    RoundUp(sizeof(SingleValueMovementInfo)),
    RoundUp(sizeof(SingleValueMovementInfo)),
    RoundUp(sizeof(EffectHandle)),
    RoundUp(sizeof(UVRenderInfo)),
    RoundUp(kPlainRecord),
    RoundUp(sizeof(LightPrimitive)),
    RoundUp(sizeof(SourceEmitterInstance)),
    RoundUp(sizeof(ParticleVolume)),
    RoundUp(sizeof(SpawnEffectPrimitive)),
    RoundUp(sizeof(HeatHazePrimitive)),
    RoundUp(sizeof(MotionBlurPrimitive)),
    RoundUp(sizeof(SoundPrimitive)),
    RoundUp(sizeof(EffectInstance)),
    RoundUp(sizeof(DormantEffect)),
};

constexpr size_t BlockSize() {
  // Must equal kCapacity entry for entry: this copy sizes the block, while Reset carves it by
  // kCapacity.
  const int32_t capacity[kFxElementKindCount] = {600, 250, 90, 1,  90,  250, 140, 190,
                                                 50,  100, 70, 90, 200, 30,  30,  20,
                                                 10,  20,  20, 30, 10,  10,  55,  150};
  size_t total = 0;
  for (int k = 0; k < kFxElementKindCount; ++k) total += kRecordSize[k] * capacity[k];
  return total;
}

// The one static block every pool lives in.
alignas(std::max_align_t) unsigned char g_block[BlockSize()];
}  // namespace

void EffectElementStore::Reset() {
  unsigned char* at = g_block;
  for (int k = 0; k < kFxElementKindCount; ++k) {
    Pool& pool = pools_[k];
    pool.capacity = kCapacity[k];
    pool.recordSize = static_cast<uint32_t>(kRecordSize[k]);
    pool.base = at;
    pool.end = at + static_cast<size_t>(pool.capacity) * pool.recordSize;
    at = pool.end;
    std::fill(pool.base, pool.end, static_cast<unsigned char>(0));
    // Pushed in index order, so takes hand out the highest index first.
    pool.freeHead = nullptr;
    // With 250 records the last one pushed is index 249, which the first Take returns.
    for (int32_t i = 0; i < pool.capacity; ++i) {
      void* record = pool.base + static_cast<size_t>(i) * pool.recordSize;
      *static_cast<void**>(record) = pool.freeHead;
      pool.freeHead = record;
    }
    pool.freeCount = pool.capacity;
  }
}

void* EffectElementStore::Take(int kind) {
  if (kind < 0 || kind >= kFxElementKindCount) return nullptr;
  Pool& pool = pools_[kind];
  void* record = pool.freeHead;
  if (!record) return nullptr;
  // The link has to be read before the word is cleared. The rest of the record keeps its old
  // contents; TakeAs builds a new object over them.
  pool.freeHead = *static_cast<void**>(record);
  *static_cast<void**>(record) = nullptr;
  --pool.freeCount;
  return record;
}

uint8_t EffectElementStore::KindOf(const void* record) const {
  const auto* p = static_cast<const unsigned char*>(record);
  auto inside = [p](const Pool& pool) { return pool.base && p >= pool.base && p < pool.end; };
  // A shortcut for kind 5 only. The pools do not overlap, so the order of the tests cannot change
  // the answer.
  if (inside(pools_[5])) return 5;
  for (int k = 0; k < kFxElementKindCount; ++k)
    if (inside(pools_[k])) return static_cast<uint8_t>(k);
  return kFxNoKind;
}

void EffectElementStore::Return(void* record) {
  const uint8_t kind = KindOf(record);
  if (kind == kFxNoKind) return;
  Pool& pool = pools_[kind];
  *static_cast<void**>(record) = pool.freeHead;
  pool.freeHead = record;
  ++pool.freeCount;
}

void* EffectElementStore::RecordAt(int index, int kind) const {
  if (kind < 0 || kind >= kFxElementKindCount) return nullptr;
  const Pool& pool = pools_[kind];
  if (index < 0 || index >= pool.capacity || !pool.base) return nullptr;
  return pool.base + static_cast<size_t>(index) * pool.recordSize;
}

int EffectElementStore::IndexOf(const void* record, int kind) const {
  if (kind < 0 || kind >= kFxElementKindCount) return -1;
  const Pool& pool = pools_[kind];
  const auto* p = static_cast<const unsigned char*>(record);
  if (!pool.base || p < pool.base || p >= pool.end) return -1;
  // The division rounds down, so an address in the middle of a record gives that record's index.
  return static_cast<int>((p - pool.base) / pool.recordSize);
}
