#include "tools/lib/demo_anims.h"

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/core/name_hash.h"
#include "app/game.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/anim_writers.h"

namespace {

constexpr int kJoints = 5;
constexpr int kKeys = 5;

// A nod of the head over a gentle sway of the spine, back where it began.
std::array<float, 4> Rotation(int joint, int key) {
  const float phase =
      std::sin(6.2831853f * static_cast<float>(key) / static_cast<float>(kKeys - 1));
  const float half = 0.5f * phase * (joint == 4 ? 0.4f : joint == 2 ? 0.15f : 0.0f);
  return {std::cos(half), joint == 4 ? std::sin(half) : 0.0f, 0.0f,
          joint == 2 ? std::sin(half) : 0.0f};
}

std::array<float, 3> Translation(int joint, int) { return {0.0f, 0.0f, joint == 0 ? 0.0f : 0.25f}; }

// The walking cycle: the root strides forward (the model's +y) at an even
// pace, kStride over the cycle, which the game takes out as root motion.
constexpr float kStride = 40.0f;
constexpr float kWalkCycle = 1.0f;
std::array<float, 3> WalkTranslation(int joint, int key) {
  const float y =
      joint == 1 ? kStride * static_cast<float>(key) / static_cast<float>(kKeys - 1) : 0.0f;
  return {0.0f, y, joint == 0 ? 0.0f : 0.25f};
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

bool BuildDemoAnimations(const std::string& root) {
  KeyBlockSpec block;
  block.format = 999;
  block.keys = ChainedKeys(kJoints, kKeys, Rotation, Translation);
  const uint32_t size = KeyBlockMemorySize(block);

  HxdSpec h;
  h.nameKey = ComputeNameHash("ANIM\\DEMOPED");
  h.weightSets.push_back({"All", 0.2f, {}});
  h.joints = {"Base", "Root", "Spine", "Neck", "Head"};
  HxdAnimationSpec idle;
  idle.duration = 1.6f;
  idle.defaultFade = 0.2f;
  idle.name = "Idle";
  idle.nameKey = ComputeNameHash("Idle");
  idle.dataSize = size;
  idle.rootLastKey = static_cast<uint16_t>(block.keys.size() - kJoints + 1);
  idle.moverLastKey = static_cast<uint16_t>(block.keys.size() - 1);
  h.animations.push_back(idle);
  KeyBlockSpec stride;
  stride.format = 999;
  stride.keys = ChainedKeys(kJoints, kKeys, Rotation, WalkTranslation);
  const uint32_t strideSize = KeyBlockMemorySize(stride);
  HxdAnimationSpec walk;
  walk.duration = kWalkCycle;
  walk.name = "Walk";
  walk.nameKey = ComputeNameHash("Walk");
  walk.flags = 0x4;  // root motion
  walk.dataSize = strideSize;
  walk.rootLastKey = static_cast<uint16_t>(stride.keys.size() - kJoints + 1);
  walk.moverLastKey = static_cast<uint16_t>(stride.keys.size() - 1);
  h.animations.push_back(walk);
  h.groups.push_back({"DemoPed", size + strideSize, 0.0f});
  for (int j = 0; j < kJoints; ++j) h.rest.push_back(Translation(j, 0));
  h.totalGroupSize = size + strideSize;

  MxdSpec m;
  m.nameKey = ComputeNameHash(kDemoPedModel);
  m.hierarchyFile = "DEMOPED.HXD";
  m.hierarchyKey = h.nameKey;
  MxdSocketSpec hand;
  hand.position = {0.1f, 0.0f, 0.0f};
  hand.joint = 4;
  hand.name = "Hat";
  m.sockets.push_back(hand);

  // The resident hierarchies the game registers at start-up: one joint each
  // and no animations yet, except the main ped's, whose three groups the
  // game keeps resident (one still pose each).
  KeyBlockSpec still;
  still.format = 999;
  still.keys = ChainedKeys(
      2, 2,
      [](int, int) {
        return std::array<float, 4>{1, 0, 0, 0};
      },
      [](int, int) {
        return std::array<float, 3>{0, 0, 0};
      });
  const uint32_t stillSize = KeyBlockMemorySize(still);
  for (const char* name : kStandardHierarchies) {
    HxdSpec resident;
    resident.nameKey = ComputeNameHash(name);
    resident.weightSets.push_back({"All", 0.0f, {}});
    resident.joints = {"Root"};
    resident.rest = {{0.0f, 0.0f, 0.0f}};
    if (std::string(name) == "ANIM\\MAINPED") {
      resident.joints = {"Base", "Root"};
      resident.rest.push_back({0.0f, 0.0f, 0.0f});
      for (const char* group : kResidentMainPedGroups) {
        HxdAnimationSpec a;
        a.name = std::string(group) + "_Still";
        a.nameKey = ComputeNameHash(a.name.c_str());
        a.dataSize = stillSize;
        a.groupIndex = static_cast<uint32_t>(resident.groups.size());
        a.rootLastKey = static_cast<uint16_t>(still.keys.size() - 1);
        a.moverLastKey = static_cast<uint16_t>(still.keys.size() - 1);
        resident.animations.push_back(a);
        resident.groups.push_back({group, stillSize, 0.0f});
        resident.totalGroupSize += stillSize;
        if (!Write(root + "/Anim/" + group + ".AGR", WriteKeyBlock(still))) return false;
      }
    }
    std::string file = std::string(name + 5) + ".HXD";
    if (!Write(root + "/Anim/" + file, WriteHxd(resident))) return false;
  }
  // The motion-control rig: a base and the joint constraints follow, held
  // still by its one animation.
  HxdSpec rig;
  rig.nameKey = ComputeNameHash("ANIM\\MOT_CTRL");
  rig.weightSets.push_back({"All", 0.0f, {}});
  rig.joints = {"Base", "Root"};
  rig.rest = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  HxdAnimationSpec hold;
  hold.name = "MotCtrl_Still";
  hold.nameKey = ComputeNameHash(hold.name.c_str());
  hold.dataSize = stillSize;
  hold.rootLastKey = static_cast<uint16_t>(still.keys.size() - 1);
  hold.moverLastKey = static_cast<uint16_t>(still.keys.size() - 1);
  rig.animations.push_back(hold);
  rig.groups.push_back({"MotCtrl", stillSize, 0.0f});
  rig.totalGroupSize = stillSize;
  MxdSpec control;
  control.nameKey = ComputeNameHash("MODELS\\MOT_CTRL");
  control.hierarchyFile = "ANIM\\MOT_CTRL.HXD";
  control.hierarchyKey = rig.nameKey;

  if (!Write(root + "/models/MOT_CTRL.MXD", WriteMxd(control)) ||
      !Write(root + "/Anim/MOT_CTRL.HXD", WriteHxd(rig)) ||
      !Write(root + "/Anim/MotCtrl.AGR", WriteKeyBlock(still)) ||
      !Write(root + "/Anim/DEMOPED.HXD", WriteHxd(h)) ||
      !Write(root + "/Anim/DemoPed.AGR", Joined(WriteKeyBlock(block), WriteKeyBlock(stride))) ||
      !Write(root + "/models/peds/DEMOPED.MXD", WriteMxd(m))) {
    plat::Log("demo data: cannot write the demo animations under '%s'", root.c_str());
    return false;
  }
  return true;
}
