#include "tools/lib/demo_cutscene.h"

#include <filesystem>

#include "tools/lib/cutscene_camera_writer.h"
#include "tools/lib/cutscene_file_writer.h"
#include "tools/lib/img_archive_writer.h"

namespace {
CutsceneVectorKey Point(float t, float x, float y, float z) {
  CutsceneVectorKey k;
  k.time = t;
  k.value = CVector(x, y, z);
  return k;
}
CutsceneFloatKey Value(float t, float v) {
  CutsceneFloatKey k;
  k.time = t;
  k.value = v;
  return k;
}
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

std::vector<uint8_t> BuildDemoCutsceneFile() {
  // The camera drifts past the yard's tower, looking at its foot.
  CutsceneCameraBlock camera;
  camera.fieldOfView = {Value(0.0f, 60.0f), Value(3.0f, 50.0f)};
  camera.roll = {Value(0.0f, 0.0f), Value(3.0f, 0.0f)};
  camera.position = {Point(0.0f, -8.0f, 20.0f, 4.0f), Point(3.0f, -4.0f, 22.0f, 3.0f)};
  camera.target = {Point(0.0f, 0.0f, 0.0f, 1.0f), Point(3.0f, 0.0f, 0.0f, 1.0f)};
  const std::string subtitles =
      BuildCutsceneSubtitles({{0, 40, kDemoCutsceneSubtitle1}, {45, 85, kDemoCutsceneSubtitle2}});
  return BuildCutsceneFile({"CS_PLAY", "f_CS_PLAY", "demo_ped"},
                           {{"SUB", kDemoCutsceneName, Bytes(subtitles)},
                            {"DAT", kDemoCutsceneName, Bytes(WriteCutsceneCameraBlock(camera))}});
}

bool BuildDemoCutscenes(const std::string& root) {
  ImgArchiveWriter archive;
  if (!archive.AddItem(std::string(kDemoCutsceneName) + ".CUT", BuildDemoCutsceneFile()))
    return false;
  std::error_code ec;
  std::filesystem::create_directories(root + "/CUTS", ec);
  return archive.WriteFiles(root + "/CUTS/CUTS.DIR", root + "/CUTS/CUTS.IMG");
}
