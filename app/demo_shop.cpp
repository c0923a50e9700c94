/*
 * Plays a store visit as a timeline of exact frame numbers within the demo row. Frame 0 saves the
 * player's place and heading in g, which the last step needs for the teleport back. Between them
 * the screen is opened, an entry chosen, accepted and closed; a step whose frame is missed is not
 * retried.
 */
#include "app/demo_shop.h"

#include "app/core/name_hash.h"
#include "app/demo_phases.h"
#include "app/demo_walk.h"
#include "hud/hud_component.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "hud/hud_shop_impl.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "services/hud_service.h"
#include "world/region/area_transitions.h"

namespace {
constexpr int32_t kStoreArea = 33;
constexpr int32_t kShirtPrice = 300;
constexpr int64_t kOpenFrame = 30;
constexpr int64_t kChooseFrame = 40;
// Past the preview, which shows 1.2 s after the choice.
constexpr int64_t kBuyFrame = 110;
constexpr int64_t kCloseFrame = 140;
// The teleport back lands before the row ends.
constexpr int64_t kBackFrame = 170;

struct State {
  CVector playerFrom;
  float headingFrom = 0.0f;
  // Adds up across visits; only ResetDemoShopState zeroes it.
  int32_t purchases = 0;
} g;

HUDComponent* Store() { return HUDManager::GetComponent(kHudClothing); }
}  // namespace

void StepDemoShop() {
  const int64_t f = DemoRowFrame(StepDemoShop);
  CPlayerPed* player = FindPlayerPed();
  // Returns before the stick is released, so outside its row this leaves other rows' input alone.
  if (f < 0 || !player) return;
  ReleaseDemoWalkStick();
  if (f == 0) {
    g.playerFrom = player->GetPosition();
    g.headingFrom = player->facts.Heading;
    AreaTransitionManager::RequestTeleport(g.playerFrom, g.headingFrom, kStoreArea, false);
  }
  if (f == kOpenFrame) {
    if (HUDComponent* store = Store()) store->SetVisible(true);
    // As the store's script offers its stock once the screen is up, before its first frame.
    svc::Hud().AddClothingStoreItem(1, ComputeNameHash("DM_BlueShirt"), kShirtPrice);
  }
  HUDClothingImpl* screen = GetClothingScreen();
  if (f == kChooseFrame && screen && screen->IsOpen()) screen->NextEntry();
  if (f == kBuyFrame && screen && screen->IsOpen()) {
    // Counting the difference around Accept means a refused purchase adds 0, while going from 0 to
    // 1 taken adds 1.
    const int32_t before = screen->TakenCount();
    screen->Accept();
    g.purchases += screen->TakenCount() - before;
  }
  if (f == kCloseFrame)
    if (HUDComponent* store = Store()) store->SetVisible(false);
  if (f == kBackFrame)
    AreaTransitionManager::RequestTeleport(g.playerFrom, g.headingFrom, 0, false);
}

void ResetDemoShopState() { g = State{}; }
int32_t DemoShopPurchases() { return g.purchases; }
