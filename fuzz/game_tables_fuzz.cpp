// The game's small text tables over arbitrary text: the collectibles list,
// the ped types and the ped statistics sets. The first byte picks the reader;
// what was read is then walked through the look-ups.
#include <cstdint>

#include "gameplay/collectibles.h"
#include "peds/ped_stats.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (plat::SetLogMuted(true), true);
  (void)ready;
  if (size < 1 || size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const uint32_t length = static_cast<uint32_t>(size - 1);
  switch (data[0] % 3) {
    case 0: {
      CCollectiblesMgr::ReadList(text, length);
      const int32_t total = CCollectiblesMgr::Total();
      if (total < 0 || total > kCollectibleCapacity) __builtin_trap();
      for (int32_t i = 0; i < total; ++i) {
        CCollectiblesMgr::SetCollected(i, true);
        (void)CCollectiblesMgr::GetPosition(i);
      }
      uint8_t section[kCollectiblesSectionSize];
      CCollectiblesMgr::WriteSaveData(section);
      if (!CCollectiblesMgr::ReadSaveData(section)) __builtin_trap();
      ResetCollectiblesState();
      break;
    }
    case 1:
      ParsePedTypes(text, length);
      for (int32_t t = -1; t <= 15; ++t) (void)GetPedTypeRecord(t);
      ReleasePedTypes();
      break;
    default:
      PedStatsTable::LoadText(text, length);
      PedStatsTable::ReparseText(text, length);
      for (int32_t i = 0; i < PedStatsTable::Count(); ++i)
        if (!PedStatsTable::Get(i)) __builtin_trap();
      PedStatsTable::Shutdown();
      break;
  }
  return 0;
}
