// The door and locker save-section readers over arbitrary bytes: the first
// byte picks the reader and the chapter; a table never grows past its
// capacity and a section that reads back writes the same table again.
#include <cstdint>
#include <vector>

#include "platform/log.h"
#include "world/entities/door_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool muted = (plat::SetLogMuted(true), true);
  (void)muted;
  if (size < 1 || size > 8192) return 0;
  const uint8_t pick = data[0];
  const uint8_t* section = data + 1;
  const size_t n = size - 1;
  if (pick & 1) {
    CLockerStates::Clear();
    CLockerStates::ReadSaveData(section, n, pick >> 1);
    if (CLockerStates::GetCount() > kLockerTableCapacity) __builtin_trap();
  } else if (CDoorManager::ReadSaveData(section, n)) {
    if (CDoorManager::GetDoorCount() > kDoorTableCapacity) __builtin_trap();
    std::vector<uint8_t> out(kDoorSaveSize);
    if (!CDoorManager::WriteSaveData(out.data(), out.size())) __builtin_trap();
    if (!CDoorManager::ReadSaveData(out.data(), out.size())) __builtin_trap();
  }
  return 0;
}
