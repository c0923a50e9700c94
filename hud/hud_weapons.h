#pragma once
// The weapon selector (kind 20): the weapon the player holds inside a ring
// that tells its ammunition, and a five-slot wheel the player cycles through
// the usable weapons with. The choice is handed to the player ped as the
// weapon to hold once the wheel has settled. It also draws the scope overlay
// while the player looks through a scope or the camera.
#include <cstdint>

#include "hud/hud_component.h"

class HUDWeapons final : public HUDComponent {
 public:
  static constexpr uint32_t kRecordSize = 50;
  static constexpr int32_t kListCapacity = 19;
  static constexpr int32_t kWheelSlots = 5;
  static constexpr float kRestAngle = 2.356194f;   // 3 pi / 4
  static constexpr float kStepAngle = 0.4712389f;  // 3 pi / 20
  static constexpr uint32_t kToggleWindowMs = 200;
  static constexpr uint32_t kWheelShownMs = 500;
  static constexpr uint32_t kHoldMs = 3000;
  // The pad inputs: next, previous, the toggle and the one that bars the
  // default weapon while held as the wheel is built.
  static constexpr int kNextInput = 11;
  static constexpr int kPreviousInput = 13;
  static constexpr int kToggleInput = 24;
  static constexpr int kNoDefaultInput = 10;

  HUDWeapons();
  void LoadBinary(HtbArchive& archive) override;
  void Reset() override;
  void Render() override;

  // The weapons and items every weapon model's attributes list, once; the
  // empty hands (-1) first.
  void BuildWeaponList();
  void SetSelectedWeapon(int32_t model);
  void Unequip();
  // The selection (or none, when the player does not carry it) handed to
  // the player ped when it differs from what the ped holds.
  void ApplySelection();
  void ConfirmPending(bool apply);
  void SetHudLocked(bool on) { hudLocked = on; }
  void ForgetList() { built = false; }
  // The model's attributes list it on the HUD (1 weapons, 2 items).
  static bool IsHudWeapon(int32_t model);
  static int32_t HudList(int32_t model);
  void SetHeldWeapon(int32_t model);
  // 0 shows the display, 1 lets it fade out.
  void StartFade(int direction, uint32_t now);
  void UpdateFade(uint32_t now);
  bool IsUsable(int32_t model) const;
  void BuildWheel();
  // One frame's input at `now`: the three presses, already read.
  void Step(bool next, bool previous, bool toggle, uint32_t now);
  // The pads read and stepped, when player input is allowed.
  void HandleInput();
  void DrawHeld(uint32_t now);
  // The held weapon's clip round its ring, with a tick at each round.
  void DrawAmmunition(const float* centre, float alpha);
  void DrawWheel(uint32_t now);
  // In first person: the scope (mode 1), or the photo viewfinder while the
  // camera is raised.
  void DrawScopeOverlay();
  // The scope's image as four mirrored quarters of a centred square, the
  // screen beside it darkened.
  void DrawScope();
  // The rubber-band ball is always usable from now on.
  void SetAlwaysUsable() { alwaysUsable = true; }

  int32_t weapons[kListCapacity] = {};
  int32_t weaponCount = 0;
  int32_t items[kListCapacity] = {};
  int32_t itemCount = 0;
  uint8_t usable[kListCapacity] = {};
  int32_t usableCount = 0;
  int32_t selected = -1;
  int32_t selectedIndex = -1;
  int32_t wheel[kWheelSlots] = {};
  float wheelAngle = kRestAngle;
  float fade = 0.0f, fadeStart = 0.0f, fadeTarget = 1.0f, fadeSpeed = 0.0f;
  uint32_t fadeEnd = 0, holdEnd = 0;
  bool wheelShown = false, pendingApply = false, stepped = false;
  uint32_t wheelUntil = 0, applyAt = 0;
  int32_t toggleFrom = -1;
  uint32_t toggleUntil = 0;
  // The cycling inputs pressed since the toggle window opened.
  bool windowNext = false, windowPrevious = false;
  bool hudLocked = false;
  bool allowDefault = true;
  bool alwaysUsable = false;
  bool built = false;
  int32_t scopeMode = 0;
  float scopeValue = 1.0f;
  // The layout record's positions and sizes.
  HUDPoint heldAt{}, wheelAt{};
  float heldSize[2] = {}, wheelSize[2] = {};
  int16_t further[2] = {};
  // The held camera and its iris (1 open), which its tracks will set.
  bool cameraRaised = false;
  float iris = 1.0f;
  // What the last draw sent: ring arcs and icons; the scope's quarters and bars.
  int32_t arcsDrawn = 0, iconsDrawn = 0;
  int32_t scopeQuarters = 0, scopeBars = 0;

 private:
  int32_t NextUsable(int32_t from, int32_t direction) const;
  int32_t PlayerHeld() const;
  bool Carries(int32_t model) const;
};

// The selector's weapon and item lists built, once the models are known.
void BuildHudWeaponList();
// The weapon the selector has chosen (-1 none), for the run's summary; the
// one it last drew while there is no selector.
int32_t HudSelectedWeapon();
// The weapon list built again (the weapon inventory changed).
void RefreshHudWeaponList();
// The rubber-band ball joins the usable weapons.
void SetHudWeaponListRubberBandBall();
