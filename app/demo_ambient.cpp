#include "app/demo_ambient.h"

#include "ai/ai_provider.h"
#include "ai/population/population_manager.h"
#include "app/demo_phases.h"
#include "app/headless_run.h"
#include "world/region/area_transitions.h"

namespace {

// North of the loop, looking south over it: its southern half lies 40 to 55
// away, where the population may make peds in view.
const CVector kWatchSpot(-30.0f, 52.0f, 1.0f);
// Far enough north that the whole loop lies past the cull distance in view.
const CVector kAwaySpot(-30.0f, 82.0f, 1.0f);
// Where the earlier rows left the player.
const CVector kBackSpot(-13.5f, 26.7f, 1.0f);
constexpr float kFacingSouth = 3.1415927f;
// The first peds wander, fade out while the player stands away, and a second
// lot is on the loop for the row's last frame.
constexpr uint32_t kAwayFrame = 55;
constexpr uint32_t kReturnFrame = 100;

DemoAmbientSummary g_summary;

const DemoPhaseRow* AmbientRow() {
  size_t count = 0;
  const DemoPhaseRow* rows = GetDemoTimeline(&count);
  for (size_t i = 0; i < count; ++i)
    if (rows[i].input == StepDemoAmbient) return &rows[i];
  return nullptr;
}

}  // namespace

void StopDemoPedProduction() { CPopulationManager::SetPedProductionStopped(true); }

void StepDemoAmbient() {
  const DemoPhaseRow* row = AmbientRow();
  if (!row) return;
  const uint32_t f = HeadlessFramesRun() - row->firstFrame;
  if (f == 0) {
    CPopulationManager::SetPedProductionStopped(false);
    AreaTransitionManager::RequestTeleport(kWatchSpot, kFacingSouth, 0, false);
  }
  if (f == kAwayFrame) AreaTransitionManager::RequestTeleport(kAwaySpot, kFacingSouth, 0, false);
  if (f == kReturnFrame) AreaTransitionManager::RequestTeleport(kWatchSpot, kFacingSouth, 0, false);
}

void NoteDemoAmbient() {
  // Once the row's last frame is drawn, the player goes back where the earlier rows left it.
  if (const DemoPhaseRow* row = AmbientRow();
      row && HeadlessFramesRun() == row->firstFrame + row->frames - 1)
    AreaTransitionManager::RequestTeleport(kBackSpot, 0.0f, 0, false);
  if (!CPopulationManager::Exists()) return;
  g_summary.created = CPopulationManager::CreatedCount();
  g_summary.removed = CPopulationManager::RemovedCount();
  g_summary.live = CPopulationManager::CountAmbientPeds();
  g_summary.arrivals = WanderNodeArrivals();
}

DemoAmbientSummary DemoAmbientCounts() { return g_summary; }

void ResetDemoAmbientState() { g_summary = DemoAmbientSummary{}; }
