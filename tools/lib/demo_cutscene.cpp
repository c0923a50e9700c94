#include "tools/lib/demo_cutscene.h"

#include <filesystem>

#include "anim/am_manager.h"
#include "app/core/name_hash.h"
#include "tools/lib/anim_writers.h"
#include "tools/lib/cutscene_camera_writer.h"
#include "tools/lib/cutscene_file_writer.h"
#include "tools/lib/demo_models.h"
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

// A name keyed as the animation system keys it (kind 0 models, 2 hierarchies).
uint32_t AnimKey(const std::string& name, int kind) {
  char normal[64];
  return AM_Manager::MakeFileName(name.c_str(), normal, kind) == 0 ? ComputeNameHash(normal) : 0;
}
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
  // The player's double: a one-joint hierarchy named after the cutscene and
  // its model, its joint the ped skeleton's root, and the model bound to it
  // as the cutscene loads.
  const std::string hierarchyName = std::string(kDemoCutsceneName) + "_cs_play.hxd";
  HxdSpec hierarchy;
  hierarchy.nameKey = AnimKey(hierarchyName, 2);
  hierarchy.joints = {kDemoPedSkeletonRoot};
  hierarchy.rest = {{0.0f, 0.0f, 0.0f}};
  // Its animation package, named after the cutscene: the double standing still.
  const KeyBlockSpec still = DemoCutscenePackageKeys();
  HxdAnimationSpec stand;
  stand.name = std::string(kDemoCutsceneName) + "\\cs_play";
  stand.nameKey = ComputeNameHash(stand.name.c_str());
  stand.duration = 3.0f;
  stand.dataSize = KeyBlockMemorySize(still);
  stand.rootLastKey = stand.moverLastKey = static_cast<uint16_t>(still.keys.size() - 1);
  hierarchy.animations.push_back(stand);
  hierarchy.groups.push_back({kDemoCutsceneName, stand.dataSize, 0.0f});
  hierarchy.totalGroupSize = stand.dataSize;
  MxdSpec model;
  model.nameKey = AnimKey("cs_play", 0);
  return BuildCutsceneFile({"CS_PLAY", "f_CS_PLAY", "demo_ped"},
                           {{"SUB", kDemoCutsceneName, Bytes(subtitles)},
                            {"HXD", hierarchyName, WriteHxd(hierarchy)},
                            {"MXD", "cs_play.mxd", WriteMxd(model)},
                            {"DAT", kDemoCutsceneName, Bytes(WriteCutsceneCameraBlock(camera))}});
}

KeyBlockSpec DemoCutscenePackageKeys() {
  KeyBlockSpec still;
  still.keys = {AnimKeySpec{}, AnimKeySpec{}};
  still.keys[1].time = 1.0f;
  return still;
}

bool BuildDemoCutscenes(const std::string& root) {
  ImgArchiveWriter archive;
  if (!archive.AddItem(std::string(kDemoCutsceneName) + ".CUT", BuildDemoCutsceneFile()) ||
      !archive.AddItem(std::string(kDemoCutsceneName) + ".AGR",
                       WriteKeyBlock(DemoCutscenePackageKeys())))
    return false;
  std::error_code ec;
  std::filesystem::create_directories(root + "/CUTS", ec);
  return archive.WriteFiles(root + "/CUTS/CUTS.DIR", root + "/CUTS/CUTS.IMG");
}
