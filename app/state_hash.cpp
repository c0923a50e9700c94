/*
 * Reduces the program's state to one 64-bit number. The running hash passes through each step in
 * turn, so both the values and their order decide the result. Moving, adding or dropping a step
 * therefore changes the number, and hashes made before and after such a change cannot be compared.
 */
#include "app/state_hash.h"


#include "app/core/frame_timer.h"
#include "platform/call_record.h"
#include "platform/crand.h"
#include "world/entities/world.h"
#include "world/streaming/streaming.h"

namespace {
constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

void Mix(uint64_t& h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= kFnvPrime;
  }
}

template <typename T>
void MixValue(uint64_t& h, T value) {
  // Little-endian byte order whatever the host.
  uint8_t bytes[sizeof(T)];
  // A negative value is sign-extended here, but just the low sizeof(T) bytes go into the hash: -1
  // as int32_t mixes four 0xFF bytes.
  uint64_t v = static_cast<uint64_t>(value);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
  Mix(h, bytes, sizeof bytes);
}
}  // namespace

uint64_t ComputeGameStateHash() {
  uint64_t h = kFnvOffset;
  MixValue<uint32_t>(h, CFrameTimer::m_frameCounter);
  MixValue<uint32_t>(h, CFrameTimer::m_gameTimeMs);
  MixValue<int32_t>(h, CFrameTimer::m_realTimeMs);
  MixValue<int32_t>(h, CFrameTimer::m_playHours);
  MixValue<int32_t>(h, CFrameTimer::m_playMinutes);
  MixValue<int32_t>(h, CFrameTimer::m_playSeconds);
  MixValue<int32_t>(h, CFrameTimer::m_playMilliseconds);
  MixValue<uint64_t>(h, plat::RecordedCallCount());
  MixValue<uint64_t>(h, plat::RecordedCallsHash());
  h = CStreaming::HashState(h);
  h = CWorld::HashState(h);
  // The shared random stream, read without advancing it.
  MixValue<uint32_t>(h, plat::CRandState());
  return h;
}
