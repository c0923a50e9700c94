/*
 * Turns surface entries into text blocks through TextArchiveWriter and stores a fixed set of them
 * under a data root, passing from entries to text to file.
 */
#include "tools/lib/step_effects_writer.h"

#include "platform/disk_file.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "tools/lib/text_archive_writer.h"

namespace tools {

std::string WriteStepEffects(const std::vector<StepEffectEntry>& entries) {
  TextArchiveWriter w;
  for (const StepEffectEntry& e : entries) {
    // Entries become blocks in list order, and a surface listed twice gets two blocks.
    w.BeginBlock("SurfaceStepEffect");
    w.String("SurfaceName", e.surface);
    w.String("StepEffectName", e.step);
    w.String("SnowFootprintEffectName", e.snowFootprint);
    w.String("LeavingFootprintEffectName", e.leavingFootprint);
    w.Float("SlowSpeedMultiply", e.slowSpeedMultiply);
    w.EndBlock();
  }
  return w.Text();
}

std::vector<StepEffectEntry> DemoStepEffects() {
  return {{"DIRT", "LandingDust", "", "", 0.4f},
          {"GRASS", "LandingDust", "", "", 0.3f},
          {"DEFAULT", "LandingDust", "", "", 0.5f}};
}

bool WriteDemoStepEffects(const std::string& root) {
  const std::string text = WriteStepEffects(DemoStepEffects());
  const std::string folder = root + "/Config/Dat";
  // The folder comes first because the file is written inside it; a failure here surfaces only
  // through the result of the write below.
  plat::EnsureFolder(folder);
  const std::string path = folder + "/ColStpEf.dat";
  if (!plat::WriteFileAtomic(path, text.data(), text.size())) {
    plat::Log("demo data: '%s' could not be written", path.c_str());
    return false;
  }
  return true;
}

}  // namespace tools
