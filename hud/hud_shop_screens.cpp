/*
 * Hosts one shop screen and brackets its use: clothing is initialised before the screen opens, and
 * on close the screen goes first, then the clothing update and shutdown. The host owns the screen
 * it is given and works with none set.
 */
#include "hud/hud_shop_screens.h"

#include "app/core/pad.h"
#include "gameplay/shops.h"
#include "peds/clothing_manager.h"
#include "services/ped_service.h"
#include "story/missions/mission_mgr.h"

HUDShopHost::~HUDShopHost() { delete impl_; }

void HUDShopHost::SetImpl(HUDShopScreen* screen) {
  // Handing over the screen already held must not delete it.
  if (screen == impl_) return;
  delete impl_;
  impl_ = screen;
}

void HUDShopHost::Render() {
  if (impl_) impl_->Render();
}

void HUDShopHost::OpenScreen() {
  StopAllPadVibration();
  CMissionMgr::SetBothSlotsFlag(true);
  svc::Peds().InitialiseClothing();
  if (impl_) impl_->Open();
  CShopManager::SetState(0);
}

void HUDShopHost::CloseScreen() {
  if (impl_) impl_->Close();
  UpdateClothing();
  ShutdownClothing();
  CMissionMgr::SetBothSlotsFlag(false);
}

void HUDClothing::Open() {
  SetClothingStoreOpen(true);
  OpenScreen();
}

void HUDClothing::Close() {
  SetClothingStoreOpen(false);
  CloseScreen();
}
