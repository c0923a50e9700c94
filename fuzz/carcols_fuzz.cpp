// The vehicle colour reader over arbitrary text, with two vehicle models
// defined so car lines find records.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/game_state.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

// Never destroyed, so the exit handler can still remove the folder.
const std::string& FuzzRoot() {
  // Runs on the first call only. mkdtemp fills in the template in place and returns null on
  // failure; the path is copied to the heap because the template is a local array.
  static const std::string* root = [] {
    char tmpl[] = "/tmp/carcols_fuzz_XXXXXX";
    const char* made = mkdtemp(tmpl);
    auto* kept = new std::string(made ? made : "/tmp/carcols_fuzz_failed");
    // Registered only when the folder was really made, so the fallback path is not deleted.
    if (made) std::atexit([] { std::filesystem::remove_all(FuzzRoot()); });
    return kept;
  }();
  return *root;
}

}  // namespace

// Each input overwrites CARCOLS.DAT under the temporary data root, and the loader then reads it by
// its usual path. Both models are checked and asked for colours.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    plat::SetLogMuted(true);
    plat::SetDataRoot(FuzzRoot());
    // fopen does not create folders, so this must exist before the first write.
    std::filesystem::create_directories(FuzzRoot() + "/Config/Dat");
    ResetAllGameState();
    CModelInfo::Initialise();
    CModelInfo::AddVehicleModel(10, "kart", true);
    CModelInfo::AddVehicleModel(11, "bmx", false);
    return true;
  }();
  (void)once;
  if (FILE* f = std::fopen((FuzzRoot() + "/Config/Dat/CARCOLS.DAT").c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CVehicleModelInfo::LoadVehicleColours();
  for (int32_t index : {10, 11}) {
    CVehicleModelInfo* model = CModelInfo::GetVehicleModelInfo(index);
    if (!model) __builtin_trap();
    if (model->colourPairCount > CVehicleModelInfo::kMaxColourPairs) __builtin_trap();
    uint8_t p = 0, s = 0;
    for (int i = 0; i < 10; ++i) {
      model->ChooseVehicleColour(&p, &s);
      model->AvoidRepeatColours(&p, &s);
    }
    // Empties the pair list so that this input's colours do not count towards the next input's
    // limit.
    model->colourPairCount = 0;
  }
  plat::ClearLog();
  return 0;
}
