#include "app/demo_sign.h"

#include "app/core/pad_buttons.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "gameplay/bulletin_board.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "peds/player_slot.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/models/model_indices.h"
#include "world/region/area_transitions.h"

namespace {
// The board's card and message, as the yard's script would post them.
constexpr const char* kCard = "DemoBoard";
constexpr const char* kMessage = "DEMO_BB_01";
// Five units south of the board, facing it; the walk stops two units short.
const CVector kStart(-38.0f, -17.0f, 1.0f);
constexpr float kStopY = -14.0f;
constexpr int64_t kWalkFrom = 10;
constexpr float kStroll = 0.01f;
// The player reads the board once it has stopped in front of it.
constexpr int64_t kReadFrame = 50;
// The exit button goes down two pad reads before the row's last frame, and up on that frame.
constexpr int64_t kExitPressBeforeEnd = 2;

struct State {
  CVector playerFrom;
  DemoSignFigures figures;
} g;

CEntity* FindBoard() {
  CPool* pool = CPools::GetPropAnimPool();
  if (!pool || MI_px2DSign < 0) return nullptr;
  for (int32_t i = 0; i < pool->GetSize(); ++i) {
    auto* prop = static_cast<CPropAnim*>(pool->GetAt(i));
    if (prop && prop->modelIndex == MI_px2DSign) return prop;
  }
  return nullptr;
}

HUDComponent* Signs() { return HUDManager::GetComponent(kHud2DSigns); }
}  // namespace

DemoSignFigures GetDemoSignFigures() { return g.figures; }

void StepDemoSign() {
  const int64_t f = DemoRowFrame(StepDemoSign);
  CPlayerPed* player = FindPlayerPed();
  if (f < 0 || !player) return;
  const DemoPhaseRow* row = DemoPhaseOf(StepDemoSign);
  const int64_t last = row ? static_cast<int64_t>(row->frames) - 1 : 0;
  if (f == 0) {
    g = State{};
    g.playerFrom = player->GetPosition();
    if (CBulletinBoard::MessageCount() == 0) {
      CBulletinBoard::SetupTexture(kCard);
      CBulletinBoard::AddMessage("None", kMessage);
    }
  }
  if (HUDComponent* signs = Signs(); signs && signs->IsVisible()) ++g.figures.framesShown;
  if (f < kWalkFrom) {
    ReleaseDemoWalkStick();
    const CVector off = player->GetPosition() - kStart;
    if (off.x * off.x + off.y * off.y > 1.0f && !AreaTransitionManager::IsTransitionInProgress())
      AreaTransitionManager::RequestTeleport(kStart, 0.0f, 0, false);
    return;
  }
  if (f < kReadFrame) {
    if (GetDemoWalkPosition().y < kStopY)
      HoldDemoWalkStick(CVector(0.0f, 1.0f, 0.0f), kStroll);
    else
      ReleaseDemoWalkStick();
    return;
  }
  ReleaseDemoWalkStick();
  if (f == kReadFrame) {
    CPlayerSlot::SetExamineTarget(FindBoard());
    if (HUDComponent* signs = Signs()) signs->SetVisible(true);
  }
  if (f == last - kExitPressBeforeEnd) PressDemoWalkButton(kPadB);
  if (f == last) {
    // The card closed on this frame's draw, after the picture: the player is put back
    // where the row found it, and looks at nothing.
    CPlayerSlot::SetExamineTarget(nullptr);
    player->Teleport(g.playerFrom.x, g.playerFrom.y, g.playerFrom.z);
  }
}
