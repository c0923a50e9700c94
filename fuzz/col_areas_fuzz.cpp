// The collision area table reader over arbitrary text, against a store of a
// few named slots and a small table of area names.
#include <cstdint>
#include <cstring>

#include "platform/log.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"
#include "world/queries/col_store.h"

namespace {

int32_t AreaCode(const char* name) {
  static const char* const kAreas[] = {"Main", "School", "Far"};
  for (int32_t i = 0; i < 3; ++i)
    if (std::strcmp(name, kAreas[i]) == 0) return i * 20;
  return -1;
}

struct Areas : WorldService {
  int32_t AreaCodeFromName(const char* name) override { return AreaCode(name); }
};

bool Setup() {
  plat::SetLogMuted(true);
  static Areas areas;
  static ScopedService<WorldService> guard{&areas};
  CColStore::Initialise();
  for (const char* n : {"yard", "shed", "gym", "far"}) CColStore::AddColSlot(n);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size > (1u << 20)) return 0;
  CColStore::ReadColAreas(data, static_cast<uint32_t>(size));
  for (int32_t s = 0; s < 5; ++s) {
    const CColSlot* slot = CColStore::GetSlot(s);
    if (!slot || (!slot->areaMask[0] && !slot->areaMask[1])) __builtin_trap();
  }
  return 0;
}
