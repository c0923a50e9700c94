#include "app/demo_ped_cycles.h"

#include <cmath>

#include "acttree/nodes/action_context.h"
#include "anim/am_motion_track.h"
#include "app/demo_phases.h"
#include "app/headless_run.h"
#include "app/demo_walk.h"
#include "frontend/front_end.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"

namespace {
constexpr const char* kCyclesNode = "/Global/PedLoco/Player/Cycles";
constexpr const char* kWalkNode = "/Global/PedLoco/Player";
constexpr const char* kTreeFile = "Act/PedLoco.act";
// A third of the phase each way, at a stroll of about three metres a leg:
// the walking tree's pace is brisk.
constexpr uint32_t kLegFrames = 30;
constexpr float kStroll = 0.01f;
constexpr float kPastQuarter = 0.1f;

struct State {
  CVector facing;
  uint32_t seen = 0;
} g;

const DemoPhaseRow* CyclesRow() {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].input == StepDemoPedCycles) return &rows[i];
  return nullptr;
}

}  // namespace

void StepDemoPedCycles() {
  const DemoPhaseRow* row = CyclesRow();
  CPlayerPed* player = FindPlayerPed();
  if (!row || !player) return;
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  if (f == 0) {
    player->GetForward(g.facing);
    g.facing.z = 0.0f;
    g.facing.Normalise();
    player->actionTree.PlayMainNode(kCyclesNode, kTreeFile);
  }
  if (f + 1 >= row->frames) {
    ReleaseDemoWalkStick();
    player->actionTree.PlayMainNode(kWalkNode, kTreeFile);
    return;
  }
  // Each leg a little clockwise of its quarter, so its own cycle leads the
  // blend: ahead, to the right, then back.
  const float angle = static_cast<float>(f / kLegFrames) * 1.5707964f + kPastQuarter;
  const CVector right(g.facing.y, -g.facing.x, 0.0f);
  HoldDemoWalkStick(std::cos(angle) * g.facing + std::sin(angle) * right, kStroll);
  if (auto* m = static_cast<AM_MotionTrack*>(player->actionTree.contexts[0].MotionTrack))
    if (const AM_MotionRecord* now = m->Current()) {
      const float quarter = 1.5707964f;
      const int32_t entry = static_cast<int32_t>(std::lround(now->angle / quarter)) & 3;
      g.seen |= 1u << entry;
    }
}

uint32_t DemoPedCyclesSeen() { return g.seen; }
void ResetDemoPedCyclesState() { g = State{}; }
