#include "app/demo_board.h"

#include <cmath>

#include "acttree/controller/action_controller.h"
#include "acttree/controller/balance_rail_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/controller_settings.h"
#include "app/core/pad_buttons.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "app/demo_world.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "platform/log.h"

namespace {
constexpr const char* kTreeFile = "Act/PedLoco.act";
constexpr const char* kRideNode = "/Global/PedLoco/Player/Board/Ride";
constexpr const char* kStepOffNode = "/Global/PedLoco/Player/Board/StepOff";
constexpr const char* kGrindNode = "/Global/PedLoco/Player/Board/Grind";
constexpr const char* kWalkNode = "/Global/PedLoco/Player";

// The ride goes east down a slab across the yard south of the tower, where the yard's free roam
// ends.
const CVector kBoardStart(-28.0f, -14.0f, 1.0f);
constexpr float kEast = -1.5707964f;
constexpr float kSlabHalfX = 22.0f, kSlabHalfY = 6.0f;
const CVector kSlabCentre(-8.0f, -13.0f, 0.0f);
// Facing the yard's rail from just north of its second segment, in the rail's
// reach, so its approach test takes the player.
const CVector kRailStand(-11.5f, -18.6f, 1.0f);
constexpr float kSouth = 3.1415927f;

// The row's frames: on the board and a moment still, the push, a carve to the
// left, a kick turn leaning hard, a roll, the brake, the step off; then the
// player at the rail, the grind, and the walk off north, back into the yard.
constexpr int64_t kMountAt = 2;
constexpr int64_t kPushFrom = 10, kPushTo = 50;
constexpr int64_t kCarveFrom = 50, kCarveTo = 78;
constexpr int64_t kKickFrom = 80, kKickTo = 92;
constexpr int64_t kBrakeFrom = 100, kBrakeTo = 120;
constexpr int64_t kStepOffAt = 120;
constexpr int64_t kRailAt = 126, kGrindAt = 129;
constexpr float kCarve = -0.9f;
constexpr float kKickLean = -1.0f;
constexpr float kWalkOff = 0.01f;
// The player goes back to where it stood this far into the row.
constexpr int64_t kBackAt = 180;
// The step off the rail's end takes this long before the walk.
constexpr int32_t kLandFrames = 8;

struct State {
  CEntity* slab = nullptr;
  CVector from;  // where the player stood before the row
  float fromHeading = 0.0f;
  CVector civilianFrom[2];  // and the two civilians
  bool civilianKnown[2] = {false, false};
  CVector last;
  bool onBoard = false;
  bool grinding = false;
  bool walkingOff = false;
  int32_t offFrames = 0;
  int32_t railPointsAtStart = 0;
  float lastKickTimer = 0.0f;
  DemoBoardSummary summary;
} g;

uint16_t Mask(int button) {
  return static_cast<uint16_t>(CControllerSettings::s_padMasks[button] & 0xFFFF);
}

void Place(CPlayerPed* player, const CVector& at, float heading) {
  player->Teleport(at.x, at.y, at.z);
  player->SetHeading(heading);
  player->facts.Heading = heading;
  player->moveSpeed = CVector();
  player->turnSpeed = CVector();
}

const RailDriverTrack* RunningGrind(CPlayerPed* player) {
  const ActionController* c = player->actionTree.contexts[0].Controller;
  if (!c) return nullptr;
  for (int32_t i = 0;; ++i) {
    Track* t = c->GetActiveTrack(i);
    if (!t) return nullptr;
    if (auto* rail = dynamic_cast<const RailDriverTrack*>(t)) return rail;
  }
}

void Mount(CPlayerPed* player) {
  g.slab = MakeDemoGroundSlab("demo_board_ground", kSlabHalfX, kSlabHalfY);
  if (!g.slab) {
    plat::Log("demo: no ground for the board; the ride is skipped");
    return;
  }
  // A little above the ground there, so the board rolls on the slab's own surface.
  PlaceDemoGroundSlab(g.slab, kSlabCentre.x, kSlabCentre.y,
                      DemoGroundBelow(kSlabCentre + CVector(0.0f, 0.0f, 5.0f)) + 0.01f);
  Place(player, kBoardStart, kEast);
  if (!player->actionTree.PlayMainNode(kRideNode, kTreeFile)) {
    plat::Log("demo: the player's tree has no board; the ride is skipped");
    return;
  }
  g.onBoard = true;
  g.summary.rode = true;
  g.last = player->GetPosition();
}

// The stick and buttons of a frame on the board.
void Ride(CPlayerPed* player, int64_t f) {
  const CVector& now = player->GetPosition();
  const float dx = now.x - g.last.x, dy = now.y - g.last.y;
  g.summary.metres += std::sqrt(dx * dx + dy * dy);
  g.last = now;
  if (player->kickTimer > g.lastKickTimer + 0.5f) ++g.summary.kicks;
  g.lastKickTimer = player->kickTimer;
  float steer = 0.0f;
  uint16_t buttons = 0;
  if (f >= kPushFrom && f < kPushTo) buttons |= Mask(kPadA);
  if (f >= kCarveFrom && f < kCarveTo) steer = kCarve;
  if (f >= kKickFrom && f < kKickTo) {
    steer = kKickLean;
    buttons |= Mask(kPadX);
  }
  if (f >= kBrakeFrom && f < kBrakeTo) buttons |= Mask(kPadX);
  HoldDemoRawStick(steer, 0.0f);
  HoldDemoWalkButtons(buttons);
}

void StepOff(CPlayerPed* player) {
  HoldDemoWalkButtons(0);
  ReleaseDemoWalkStick();
  player->actionTree.PlayMainNode(kStepOffNode, kTreeFile);
  player->moveSpeed = CVector();
  player->turnSpeed = CVector();
  g.onBoard = false;
  RemoveDemoGroundSlab(g.slab);
}

void Grind(CPlayerPed* player) {
  const RailDriverTrack* rail = RunningGrind(player);
  if (rail) {
    g.summary.railPoints = RailPointsPassed() - g.railPointsAtStart;
    return;
  }
  // The ride is over: off the rail's end and walking on.
  g.grinding = false;
  g.walkingOff = true;
  g.summary.railEnded = true;
  g.summary.railPoints = RailPointsPassed() - g.railPointsAtStart;
  player->actionTree.PlayMainNode(kStepOffNode, kTreeFile);
}
}  // namespace

void StepDemoBoard() {
  const int64_t f = DemoRowFrame(StepDemoBoard);
  CPlayerPed* player = FindPlayerPed();
  if (f < 0 || !player) return;
  if (f == 0) {
    g = State{};
    g.from = player->GetPosition();
    g.fromHeading = player->facts.Heading;
    for (int32_t i = 0; i < 2; ++i)
      if (CPed* c = DemoCivilian(i)) {
        g.civilianFrom[i] = c->GetPosition();
        g.civilianKnown[i] = true;
      }
    ReleaseDemoWalkStick();
  }
  if (f >= kBackAt) {
    // Back where the row found it, in time for the camera to settle behind it again; held
    // there while the walk's last steps die away.
    if (f == kBackAt) {
      HoldDemoWalkButtons(0);
      if (g.onBoard) StepOff(player);
      player->actionTree.PlayMainNode(kWalkNode, kTreeFile);
      for (int32_t i = 0; i < 2; ++i)
        if (CPed* c = DemoCivilian(i); c && g.civilianKnown[i])
          c->Teleport(g.civilianFrom[i].x, g.civilianFrom[i].y, g.civilianFrom[i].z);
    }
    ReleaseDemoWalkStick();
    Place(player, g.from, g.fromHeading);
    return;
  }
  if (f == kMountAt) Mount(player);
  if (g.onBoard) {
    if (f >= kStepOffAt) {
      StepOff(player);
      return;
    }
    Ride(player, f);
    return;
  }
  if (f == kRailAt && g.summary.rode) {
    player->actionTree.PlayMainNode(kWalkNode, kTreeFile);
    Place(player, kRailStand, kSouth);
  }
  if (f == kGrindAt && g.summary.rode) {
    g.railPointsAtStart = RailPointsPassed();
    if (player->actionTree.PlayMainNode(kGrindNode, kTreeFile)) g.grinding = true;
    return;
  }
  if (g.grinding) {
    Grind(player);
    return;
  }
  if (g.walkingOff && ++g.offFrames == kLandFrames)
    player->actionTree.PlayMainNode(kWalkNode, kTreeFile);
  if (g.walkingOff && g.offFrames >= kLandFrames)
    HoldDemoWalkStick(CVector(0.0f, 1.0f, 0.0f), kWalkOff);
}

DemoBoardSummary DemoBoardCounts() { return g.summary; }

void ResetDemoBoardState() {
  if (g.onBoard || g.walkingOff) {
    HoldDemoWalkButtons(0);
    ReleaseDemoWalkStick();
  }
  RemoveDemoGroundSlab(g.slab);
  g = State{};
}
