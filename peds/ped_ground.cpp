// The ped's slope slide, its fall start and its water check.
#include <algorithm>
#include <cmath>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/locomotion_cycle_tracks.h"
#include "acttree/nodes/action_node.h"
#include "app/core/const_name_hash.h"
#include "app/core/memory_heap.h"
#include "peds/ped.h"
#include "peds/ped_collision.h"
#include "services/audio_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/world.h"
#include "world/region/liquids.h"

namespace {
constexpr float kSteepGroundZ = 0.70710678f;        // cos 45 degrees
constexpr float kPlayerSlopeGroundZ = 0.93969262f;  // cos 20 degrees, once on a slope
constexpr float kSlideTimeMax = 3.0f;
constexpr float kProbeHeightTolerance = 0.25f;
constexpr uint32_t kSlopeProbeFlags = 9;
constexpr int32_t kWaterCheckInterval = 16;
// A swimming ped asks for its banks every frame: their paths are hashed once.
const ActionNodePath kSwimmingAIBank("/Global/AI/InLiquid/IsSwimming");
const ActionNodePath kSwimmingBank("/Global/Actions/Swimming/Base");
const HashID kJumpKey = ComputeNameHash("Jump");
const HashID kJumpActionsKey = ComputeNameHash("JumpActions");
constexpr const char* kSplashSound = "Jump_Splash";
const ActionNodePath kFallingBank("/Global/Player/JumpActions/Jump/FallingOpps/FallingOppsBase");
// The attribute set gives no place for these: a fall starts once the ped has
// dropped a metre below its last ground with more than a metre still below.
constexpr float kMinFallHeight = 1.0f;
constexpr float kMinFallDrop = 1.0f;
constexpr float kFallProbeDepth = 100.0f;
constexpr uint32_t kFallProbeFlags = 11;
}  // namespace

uint8_t CPed::splashLatch = 0;

bool CPed::ProbeSlopeAhead(const CVector& p, const CVector& h) const {
  const CVector points[3] = {p + h, p + CVector(-h.y, h.x, 0.0f), p + CVector(h.y, -h.x, 0.0f)};
  bool flatFound = false;
  for (const CVector& point : points) {
    CColContact contact;
    CEntity* hit = nullptr;
    const CVector end(point.x, point.y, p.z + h.z - 1.0f);
    if (!CWorld::FindFirstLineHit(p + CVector(0.0f, 0.0f, 1.0f), end, contact, hit,
                                  kSlopeProbeFlags, false, 0))
      return true;
    if (std::fabs(contact.point.z - p.z) >= kProbeHeightTolerance) return true;
    if (contact.normal.z > kSteepGroundZ) flatFound = true;
  }
  return !flatFound;
}

void CPed::UpdateSlopeSlide(float dt) {
  if (GetPedFlag(kPedFlagBoardPhysics)) {
    slideTime = 0.0f;
    return;
  }
  const bool player = IsPlayerType();
  const float limit = player && slopeContact ? kPlayerSlopeGroundZ : kSteepGroundZ;
  const bool steep = motion.groundEntity && lastGroundNormal.z < limit && !inWater;
  if (steep) {
    if (!slopeContact && !sliding) {
      slideTime = 0.0f;
    } else if (slopeContact && player && GetPlayerWallState().wallFrames == 0 &&
               actionTree.footsteps.desiredSpeed >= 0.1f) {
      slideTime = 0.0f;
    } else {
      CVector forward;
      GetForward(forward);
      slideTime = ProbeSlopeAhead(GetPosition(), 0.5f * forward)
                      ? std::min(slideTime + dt, kSlideTimeMax)
                      : 0.0f;
    }
  } else {
    slideTime = std::max(slideTime - (slideTime / kSlideTimeMax + 1.0f) * dt, 0.0f);
  }
  if (slideTime <= 0.0f) return;
  // A slide track made on the spot, as the trees would play it, for one step;
  // from the trees' own memory, so its image is a reused block, not a new one.
  ScopedMemoryTag tag(MemoryTagName::kActionTree);
  LocomotionSlideTrack slide;
  ActionContext* context = &actionTree.contexts[0];
  if (slide.Start(context)) slide.Update(dt);
  slide.End();
  // The track lengthens a standing ped's slide; the timer still stops at 3 s.
  slideTime = std::min(slideTime, kSlideTimeMax);
}

void CPed::CheckFallStart() {
  if (moveSpeed.z >= 0.0f || isDead || IsNodeKeyPlaying(0, ConstNameHash("WallClimb"))) return;
  const CVector& p = GetPosition();
  if (groundHeight - p.z <= kMinFallHeight) return;
  CColContact contact;
  CEntity* hit = nullptr;
  if (!CWorld::FindFirstLineHit(p, p - CVector(0.0f, 0.0f, kFallProbeDepth), contact, hit,
                                kFallProbeFlags, false, 0))
    return;
  if (p.z - contact.point.z <= kMinFallDrop) return;
  PlayBankChoice(kFallingBank, 0, false);
}

void CPed::UpdateWater() {
  if (svc::World().CurrentArea() != 0) {
    inWater = 0;
    return;
  }
  if (IsPlayerType() || IsFrameSliceDue(kWaterCheckInterval)) {
    float surface = 0.0f;
    int32_t type = 0;
    inWater = CLiquidManager::GetLiquidAt(&surface, &type, GetPosition()) ? 1 : 0;
    if (inWater) {
      waterLevel = surface;
      waterType = type;
    }
  }
  if (!inWater) return;
  if (!IsPlayerType()) PlayBankChoice(kSwimmingAIBank, 1, true);
  PlayBankChoice(kSwimmingBank, 0, false);
  // Nobody dies of the water itself.
  if (facts.CurrentHealth <= 0.0f) facts.CurrentHealth = 1.0f;
  if (IsNodeKeyPlaying(0, kJumpKey) || IsNodeKeyPlaying(0, kJumpActionsKey)) {
    if (!splashLatch) {
      svc::Audio().PlaySoundAt(kSplashSound, GetPosition());
      splashLatch = 1;
    }
  } else {
    splashLatch = 0;
  }
  slideTime = 0.0f;
}

void CPed::PlayBankChoice(const ActionNodePath& bank, int32_t controller, bool dropTether) {
  ActionNode* root = bank.Find(nullptr);
  ActionNode* node = root ? root->SelectPlayable(&actionTree.contexts[controller]) : nullptr;
  if (!node) return;
  if (dropTether) tether.Clear();
  actionTree.controllers[controller].PlayNode(node);
}
