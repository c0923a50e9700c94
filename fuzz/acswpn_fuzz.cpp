// The weapon accessory table's reader over arbitrary text: the blocks, their
// keys, the hundred-entry limit and the shared name table's room.
#include <cstddef>
#include <cstdint>

#include "app/core/text_archive.h"
#include "platform/log.h"
#include "weapons/weapon_accessory_table.h"
#include "world/entities/accessories.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    return true;
  }();
  (void)once;
  TextFileArchive archive(data, static_cast<uint32_t>(size));
  WeaponAccessoryManager::LoadFromArchive(archive);
  for (int32_t i = 0; i < WeaponAccessoryManager::Count(); ++i) {
    const WeaponAccessoryPedPair* p = WeaponAccessoryManager::Get(i);
    if (!p) __builtin_trap();
    for (uint16_t name : {p->pedName, p->propName, p->socketOnPed, p->socketOnProp})
      if (!AccessorySocketNames::GetName(name)) __builtin_trap();
  }
  WeaponAccessoryManager::Clear();
  AccessorySocketNames::Clear();
  return 0;
}
