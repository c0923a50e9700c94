#include "tools/lib/demo_anims.h"

#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/core/name_hash.h"
#include "app/game.h"
#include "platform/disk_file.h"
#include "platform/log.h"
#include "tools/lib/anim_writers.h"
#include "tools/lib/demo_models.h"

namespace {

// The demo ped's skeleton, depth first: the "Dummy" root, the hips with both legs,
// the spine with both arms, the neck and the head. Each joint's place on its
// parent matches the body's scene file, so a pose at rest is its picture.
constexpr int kJoints = 9;
constexpr int kKeys = 5;
enum Joint { kRoot, kHips, kRightLeg, kLeftLeg, kSpine, kRightArm, kLeftArm, kNeck, kHead };
constexpr std::array<float, 3> kRest[kJoints] = {
    {0.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.9f},  {-0.1f, 0.0f, 0.0f},
    {0.1f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.45f}, {-0.25f, 0.0f, 0.3f},
    {0.25f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.35f}, {0.0f, 0.0f, 0.1f}};

float Phase(int key) {
  return std::sin(6.2831853f * static_cast<float>(key) / static_cast<float>(kKeys - 1));
}

// A nod of the head over a gentle sway of the spine, back where it began.
std::array<float, 4> Rotation(int joint, int key) {
  const float half = 0.5f * Phase(key) * (joint == kHead ? 0.4f : joint == kSpine ? 0.15f : 0.0f);
  return {std::cos(half), joint == kHead ? std::sin(half) : 0.0f, 0.0f,
          joint == kSpine ? std::sin(half) : 0.0f};
}

std::array<float, 3> Translation(int joint, int) { return kRest[joint]; }

// The walking cycles, one a direction of travel: the root strides kStride
// over the cycle at an even pace (the model's +y ahead, +x to its right),
// which the game takes out as root motion, while the legs swing against
// each other, furthest apart a quarter and three quarters through: about
// the hips' x axis walking ahead or back, about their y axis stepping aside.
constexpr float kStride = 40.0f;
constexpr float kWalkCycle = 1.0f;
struct Cycle {
  const char* name;
  float dx, dy;  // the stride's direction in the model
};
constexpr Cycle kCycles[] = {{"Walk", 0.0f, 1.0f},
                             {"SideStepRight", 1.0f, 0.0f},
                             {"WalkBack", 0.0f, -1.0f},
                             {"SideStepLeft", -1.0f, 0.0f}};

std::array<float, 4> StrideRotation(const Cycle& c, int joint, int key) {
  const float swing = joint == kRightLeg ? 1.0f : joint == kLeftLeg ? -1.0f : 0.0f;
  if (swing == 0.0f) return Rotation(joint, key);
  const float half = 0.5f * kDemoStrideSwing * swing * Phase(key);
  const bool aside = c.dx != 0.0f;
  return {std::cos(half), aside ? 0.0f : std::sin(half), aside ? std::sin(half) : 0.0f, 0.0f};
}

std::array<float, 3> StrideTranslation(const Cycle& c, int joint, int key) {
  std::array<float, 3> t = kRest[joint];
  if (joint != kHips) return t;
  const float along = kStride * static_cast<float>(key) / static_cast<float>(kKeys - 1);
  t[0] += c.dx * along;
  t[1] += c.dy * along;
  return t;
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
  h.joints = {kDemoPedSkeletonRoot,
              kDemoPedHips,
              "RightLeg",
              "LeftLeg",
              kDemoPedSpine,
              "Right",
              "LeftArm",
              "Neck",
              "Head"};
  HxdAnimationSpec idle;
  idle.duration = 1.6f;
  idle.defaultFade = 0.2f;
  idle.name = "Idle";
  idle.nameKey = ComputeNameHash("Idle");
  idle.dataSize = size;
  idle.rootLastKey = static_cast<uint16_t>(block.keys.size() - kJoints + 1);
  idle.moverLastKey = static_cast<uint16_t>(block.keys.size() - 1);
  h.animations.push_back(idle);
  std::vector<uint8_t> group = WriteKeyBlock(block);
  uint32_t groupSize = size;
  for (const Cycle& c : kCycles) {
    KeyBlockSpec stride;
    stride.format = 999;
    stride.keys = ChainedKeys(
        kJoints, kKeys, [&c](int j, int k) { return StrideRotation(c, j, k); },
        [&c](int j, int k) { return StrideTranslation(c, j, k); });
    HxdAnimationSpec walk;
    walk.duration = kWalkCycle;
    walk.name = c.name;
    walk.nameKey = ComputeNameHash(c.name);
    walk.flags = 0x4;  // root motion
    walk.dataSize = KeyBlockMemorySize(stride);
    walk.rootLastKey = static_cast<uint16_t>(stride.keys.size() - kJoints + 1);
    walk.moverLastKey = static_cast<uint16_t>(stride.keys.size() - 1);
    h.animations.push_back(walk);
    groupSize += walk.dataSize;
    group = Joined(std::move(group), WriteKeyBlock(stride));
  }
  h.groups.push_back({"DemoPed", groupSize, 0.0f});
  for (int j = 0; j < kJoints; ++j) h.rest.push_back(Translation(j, 0));
  h.totalGroupSize = groupSize;

  MxdSpec m;
  m.nameKey = ComputeNameHash(kDemoPedModel);
  m.hierarchyFile = "ANIM\\DEMOPED.HXD";
  m.hierarchyKey = h.nameKey;
  MxdSocketSpec hand;
  hand.position = {0.1f, 0.0f, 0.0f};
  hand.joint = kHead;
  hand.name = "Hat";
  m.sockets.push_back(hand);
  // Where a ped holds what it picks up: at the end of its right arm.
  MxdSocketSpec rightHand;
  rightHand.position = {0.0f, 0.0f, -0.45f};
  rightHand.joint = kRightArm;
  rightHand.name = "RightHand";
  m.sockets.push_back(rightHand);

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
      !Write(root + "/Anim/DemoPed.AGR", group) ||
      !Write(root + "/models/peds/DEMO_PED.MXD", WriteMxd(m))) {
    plat::Log("demo data: cannot write the demo animations under '%s'", root.c_str());
    return false;
  }
  // The ambient population's models share the demo ped's body and cycles.
  for (const char* name : {"demo_nerd", "demo_student"}) {
    std::string file = name;
    for (char& c : file) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    MxdSpec same = m;
    same.nameKey = ComputeNameHash(("MODELS\\PEDS\\" + file).c_str());
    if (Write(root + "/models/peds/" + file + ".MXD", WriteMxd(same))) continue;
    plat::Log("demo data: cannot write the demo animations under '%s'", root.c_str());
    return false;
  }
  return true;
}
