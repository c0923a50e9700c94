#pragma once
// The barber's (kind 18) and the clothing store's (kind 14) HUD side: each
// opens, draws and closes its shop screen, which the clothing code makes and
// hands over while its catalogue is loaded.
#include "hud/hud_component.h"
#include "hud/hud_text.h"

class HUDShopHost : public HUDComponent {
 public:
  ~HUDShopHost() override;
  void Render() override;
  HUDShopScreen* GetImpl() const { return impl_; }
  // Deletes the screen held before.
  void SetImpl(HUDShopScreen* screen);

 protected:
  // Pads still, both mission slots flagged, the catalogue made, the screen
  // open, the shops' state word 0.
  void OpenScreen();
  // The screen closed, a pending player model built, the catalogue freed,
  // the mission slots' flag cleared.
  void CloseScreen();

 private:
  HUDShopScreen* impl_ = nullptr;
};

class HUDBarber final : public HUDShopHost {
 public:
  void Open() override { OpenScreen(); }
  void Close() override { CloseScreen(); }
};

class HUDClothing final : public HUDShopHost {
 public:
  void Open() override;
  void Close() override;
};
