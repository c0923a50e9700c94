/*
 * Draws the player's held weapon inside an ammunition ring, lets the pad cycle a five-slot wheel
 * of usable weapons, and hands the choice to the player ped. BuildWeaponList fills the lists from
 * the model range. A next or previous press while the wheel is hidden makes BuildWheel mark what
 * is usable and lay out the slots; later presses shift them. Render runs a frame in order: fade,
 * input, held weapon, wheel. Fade and wheel times are absolute game milliseconds, compared through
 * Passed. Wheel slots hold indices into the weapon list, not models; as a model, -1 means empty
 * hands.
 */
#include "hud/hud_weapons.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "app/core/preferences.h"
#include "app/core/user_input.h"
#include "hud/hud_inventory.h"
#include "hud/hud_manager.h"
#include "hud/hud_state.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/draw_2d.h"
#include "render/objects/render_states.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/models/model_info.h"
#include "world/streaming/streaming.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kRadius = 130.0f;
constexpr float kCentreX = 45.0f;
// Used unscaled when drawing; on the vertical axis only the radius is scaled. At scale 1 the rest
// angle puts the held weapon at x = 0.707 * 130 + 45 = 136.9 and y = 438 - 91.9 = 346.1.
constexpr float kCentreY = 438.0f;
constexpr int32_t kRingSegments = 64;
constexpr float kRingInner = 29.0f;
constexpr float kRingOuter = 35.0f;
constexpr uint32_t kRingGrowMs = 250;
constexpr int kIconBackground = 129;
constexpr int kIconFist = 102;
constexpr int kIconScope = 105;
constexpr int32_t kNextSound = 22;
constexpr int32_t kPreviousSound = 23;
constexpr uint8_t kWeaponModelFlags = 1;
const CColourRGBA kRingBack{16, 16, 16, 128};
const CColourRGBA kAmmoEmpty{50, 50, 50, 128};
const CColourRGBA kAmmoFull{192, 192, 100, 128};
// In radians: about 2.5 degrees, so a tick spans about 5 whatever the clip size.
constexpr float kTickHalfAngle = 0.0436f;
// A clip this big or bigger draws no ticks: they would fill the ring.
constexpr int32_t kMostTicks = kRingSegments;
const CColourRGBA kFarColour{96, 96, 96, 96};
const CColourRGBA kNearColour{200, 200, 200, 255};
// The model-index table's default and always-usable weapons; the demo's
// model list names neither, so no model takes those rules.
constexpr int32_t kDefaultWeapon = -2;
constexpr int32_t kAlwaysUsableWeapon = -2;

// Clamps before the cast, because converting a float beyond the range of uint8_t is undefined.
uint8_t Alpha(float a) { return static_cast<uint8_t>(std::clamp(a, 0.0f, 255.0f)); }
CColourRGBA Faded(CColourRGBA c, float by) {
  c.a = Alpha(float(c.a) * by);
  return c;
}
float Sx() { return CPreferences::s_scale2D[kScale2DX]; }
float Sy() { return CPreferences::s_scale2D[kScale2DY]; }
// The signed difference keeps this right when the millisecond counter wraps: now = 5 and at =
// 0xFFFFFFFB differ by 10, so the time has passed. It holds while the two are less than 2^31 ms
// apart.
bool Passed(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }
}  // namespace

HUDWeapons::HUDWeapons() { HUDWeapons::Reset(); }

// Without a record the previous layout stays. Heights are stored already multiplied by the
// vertical scale, widths as read.
void HUDWeapons::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "weapons");
  if (!r) return;
  char h[9], v[9];
  hudrec::Name8(r, 34, h);
  hudrec::Name8(r, 42, v);
  SetAnchors(h, v);
  heldAt = ConvertPoint(hudrec::I16(r, 8), hudrec::I16(r, 10));
  heldSize[0] = hudrec::I16(r, 12);
  heldSize[1] = float(hudrec::I16(r, 14)) * Sy();
  wheelAt = ConvertPoint(hudrec::I16(r, 16), hudrec::I16(r, 18));
  wheelSize[0] = hudrec::I16(r, 20);
  wheelSize[1] = float(hudrec::I16(r, 22)) * Sy();
  further[0] = hudrec::I16(r, 24);
  further[1] = hudrec::I16(r, 26);
}

// Leaves the weapon and item lists, the usable marks and alwaysUsable as they are.
void HUDWeapons::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
  SetSelectedWeapon(-1);
  wheelAngle = kRestAngle;
  fade = fadeStart = 0.0f;
  fadeTarget = 1.0f;
  fadeSpeed = 0.0f;
  fadeEnd = holdEnd = 0;
  wheelShown = pendingApply = stepped = false;
  wheelUntil = applyAt = 0;
  toggleFrom = -1;
  toggleUntil = 0;
  windowNext = windowPrevious = false;
  allowDefault = true;
  hudLocked = false;
  // Comes after the fade fields are cleared, so it starts a fresh fade-in from 0 that lasts 333
  // ms.
  StartFade(0, CFrameTimer::m_gameTimeMs);
}

// Negative models stand for no real model, so the service is not asked about them.
int32_t HUDWeapons::HudList(int32_t model) {
  if (model < 0) return 0;
  return svc::ActionTrees().InventoryKind(model);
}

bool HUDWeapons::IsHudWeapon(int32_t model) {
  const int32_t list = HudList(model);
  return list == 1 || list == 2;
}

// A second call keeps what is listed and appends only models not seen before, so indices already
// held in the wheel stay valid.
void HUDWeapons::BuildWeaponList() {
  const auto add = [](int32_t* list, int32_t& count, int32_t model) {
    for (int32_t i = 0; i < count; ++i)
      if (list[i] == model) return false;
    if (count >= kListCapacity) return false;
    list[count++] = model;
    return true;
  };
  // Empty hands take index 0. IsUsable accepts them unconditionally, so after a build BuildWheel
  // finds at least one usable entry.
  add(weapons, weaponCount, -1);
  const ModelIndexRange range = CModelInfo::ms_weaponRange;
  if (range.first >= 0) {
    for (int32_t m = range.first; m <= range.last; ++m) {
      const int32_t list = HudList(m);
      if (list == 1) {
        // add succeeds only for a new entry, so a model already listed, or one that no longer fits
        // the 19 places, is not requested.
        if (add(weapons, weaponCount, m) && !CStreaming::HasModelLoaded(m))
          CStreaming::RequestModel(m, kWeaponModelFlags);
      } else if (list == 2) {
        add(items, itemCount, m);
      }
    }
  }
  built = true;
  fade = 1.0f;
}

int32_t HUDWeapons::PlayerHeld() const {
  const CPlayerPed* player = FindPlayerPed();
  return player ? player->heldWeapon : -1;
}

bool HUDWeapons::Carries(int32_t model) const {
  CPlayerPed* player = FindPlayerPed();
  return player && model >= 0 && svc::Weapons().AmmoCount(player, model) > 0;
}

// The order of the tests matters: a barred weapon is refused before the always-usable rule can
// admit it, and that rule comes before the test for carrying it.
bool HUDWeapons::IsUsable(int32_t model) const {
  if (model == -1) return true;
  if (svc::Peds().PlayerBarsWeapon(model)) return false;
  if (model == kDefaultWeapon && !allowDefault) return false;
  if (model == kAlwaysUsableWeapon && alwaysUsable) return true;
  if (!Carries(model)) return false;
  // Ammunition of another model with its own slot must be carried too.
  bool mayHaveSlot = false;
  int32_t ammo = -1;
  // A weapon that is its own ammunition has already passed the Carries test. Ammunition with no
  // HUD list of its own does not block the weapon.
  if (svc::ActionTrees().InventoryFacts(model, &mayHaveSlot, &ammo) && ammo >= 0 && ammo != model &&
      HudList(ammo) != 0 && !Carries(ammo))
    return false;
  return true;
}

// selectedIndex relies on the marks of the last BuildWheel. A carried weapon not marked usable
// then stays selected with an index of -1.
void HUDWeapons::SetSelectedWeapon(int32_t model) {
  selected = model;
  if (model != kAlwaysUsableWeapon && !Carries(model)) selected = -1;
  selectedIndex = -1;
  for (int32_t i = 0; i < weaponCount; ++i) {
    if (weapons[i] == selected && usable[i]) {
      selectedIndex = i;
      break;
    }
  }
}

// A weapon the player does not carry turns into empty hands instead of being refused.
void HUDWeapons::SetHeldWeapon(int32_t model) {
  CPlayerPed* player = FindPlayerPed();
  if (!player) return;
  if (model != -1 && model != kAlwaysUsableWeapon && !Carries(model)) model = -1;
  svc::Peds().SetDesiredWeapon(player, model);
}

void HUDWeapons::Unequip() {
  selected = -1;
  SetHeldWeapon(-1);
  SetSelectedWeapon(-1);
}

void HUDWeapons::ApplySelection() {
  if (selected != kAlwaysUsableWeapon && !Carries(selected)) selected = -1;
  if (selected != PlayerHeld()) SetHeldWeapon(selected);
}

// Either way the pending choice is used up; with apply false it is dropped and the ped keeps its
// weapon.
void HUDWeapons::ConfirmPending(bool apply) {
  if (!pendingApply) return;
  if (apply) {
    SetSelectedWeapon(selected);
    ApplySelection();
  }
  pendingApply = false;
}

// Fading in runs at 3 per second and fading out at 0.5, both from the present fade, so a reversal
// halfway does not jump. From 0.25 the way up takes 0.75 / 3 = 250 ms; from 1 the way down takes
// 2000 ms.
void HUDWeapons::StartFade(int direction, uint32_t now) {
  if (direction == 0) {
    // A fade-in still under way only has its hold extended. Restarting it on each call would keep
    // moving fadeEnd.
    if (fadeTarget == 1.0f && !Passed(now, fadeEnd)) {
      holdEnd = now + kHoldMs;
      return;
    }
    fadeStart = fade;
    fadeTarget = 1.0f;
    fadeSpeed = 3.0f;
    holdEnd = now + kHoldMs;
    fadeEnd = now + static_cast<uint32_t>(std::fabs(1.0f - fade) / 3.0f * 1000.0f);
    return;
  }
  // Already fading out or gone: UpdateFade asks again each frame once the hold is over, and must
  // not restart the fade.
  if (fadeTarget == 0.0f) return;
  fadeStart = fade;
  fadeTarget = 0.0f;
  fadeSpeed = 0.5f;
  fadeEnd = now + static_cast<uint32_t>(std::fabs(fade) * 2.0f * 1000.0f);
}

// The end of the hold is tested first, so the fade-out begins in the same frame.
void HUDWeapons::UpdateFade(uint32_t now) {
  if (fadeTarget != 0.0f && Passed(now, holdEnd)) StartFade(1, now);
  if (Passed(now, fadeEnd)) {
    fade = fadeTarget;
    return;
  }
  const float span = std::fabs(fadeTarget - fadeStart);
  const float length = fadeSpeed > 0.0f ? span / fadeSpeed * 1000.0f : 0.0f;
  if (length <= 0.0f) {
    fade = fadeTarget;
    return;
  }
  const float remaining = float(fadeEnd - now);
  // Interpolates by the time left rather than by adding steps, so the frame rate does not matter.
  // Fading out from 1 with 500 of 2000 ms left gives 1 * 500 / 2000 = 0.25.
  fade = std::clamp(fadeTarget - (fadeTarget - fadeStart) * remaining / length, 0.0f, 1.0f);
}

// Looks at each entry once, the starting one last, so a lone usable weapon yields itself.
int32_t HUDWeapons::NextUsable(int32_t from, int32_t direction) const {
  if (weaponCount <= 0) return -1;
  int32_t i = from;
  for (int32_t n = 0; n < weaponCount; ++n) {
    // Adding the count keeps the remainder from going negative: from 0 backwards in a list of 5 is
    // (0 - 1 + 5) % 5 = 4.
    i = (i + direction + weaponCount) % weaponCount;
    if (usable[i]) return i;
  }
  return from;
}

// Refreshes the usable marks, then centres the wheel on the held weapon, else on the last
// selection, else on the first usable entry.
void HUDWeapons::BuildWheel() {
  allowDefault = GetPadButtonValue(kNoDefaultInput, 0) <= 0.0f;
  usableCount = 0;
  for (int32_t i = 0; i < weaponCount; ++i) {
    usable[i] = IsUsable(weapons[i]) ? 1 : 0;
    usableCount += usable[i];
  }
  if (usableCount == 0) {
    selected = selectedIndex = -1;
    return;
  }
  const int32_t held = PlayerHeld();
  int32_t index = -1;
  for (int32_t i = 0; i < weaponCount && index < 0; ++i)
    if (weapons[i] == held && usable[i]) index = i;
  if (index < 0 && selectedIndex >= 0 && selectedIndex < weaponCount && usable[selectedIndex])
    index = selectedIndex;
  for (int32_t i = 0; i < weaponCount && index < 0; ++i)
    if (usable[i]) index = i;
  selectedIndex = index;
  selected = weapons[index];
  // Slot 2 is the middle. With few weapons the slots repeat: if only 0 and 3 are usable and 0 is
  // chosen, the wheel reads 0, 3, 0, 3, 0.
  for (int32_t& s : wheel) s = index;
  if (usableCount > 1) {
    wheel[1] = NextUsable(index, -1);
    wheel[0] = NextUsable(wheel[1], -1);
    wheel[3] = NextUsable(index, 1);
    wheel[4] = NextUsable(wheel[3], 1);
  }
  wheelAngle = kRestAngle;
}

// Runs in a set order: the toggle window, then a toggle or a step, then the pending choice, then
// the wheel's timeout.
void HUDWeapons::Step(bool next, bool previous, bool toggle, uint32_t now) {
  if (next || previous || toggle) {
    // A press outside a window opens a new one of 200 ms. Presses inside it add to the same flags,
    // so next at 0 ms and previous at 100 ms count as a toggle.
    if (Passed(now, toggleUntil)) {
      toggleFrom = PlayerHeld();
      toggleUntil = now + kToggleWindowMs;
      windowNext = windowPrevious = false;
    }
    windowNext = windowNext || next;
    windowPrevious = windowPrevious || previous;
  }
  // Next and previous within one window toggle, as the toggle input does.
  if (!Passed(now, toggleUntil) && (toggle || (windowNext && windowPrevious))) {
    // kDefaultWeapon is negative, so a toggle takes this branch and empties the hands.
    if (kDefaultWeapon < 0 || PlayerHeld() == kDefaultWeapon) {
      Unequip();
    } else if (!svc::Peds().PlayerInVehicle()) {
      selected = kDefaultWeapon;
      SetHeldWeapon(kDefaultWeapon);
    }
    StartFade(0, now);
    // Closes the window, since Passed is true for equal times, so the next press opens a new one.
    toggleUntil = now;
    windowNext = windowPrevious = false;
  } else if (next || previous) {
    // The marks and slots are rebuilt only for a hidden wheel; further steps work on the same set.
    if (!wheelShown) BuildWheel();
    if (usableCount > 1 && selectedIndex >= 0) {
      const int32_t direction = next ? 1 : -1;
      svc::Audio().PlayFrontEndSound(next ? kNextSound : kPreviousSound);
      selectedIndex = NextUsable(selectedIndex, direction);
      selected = weapons[selectedIndex];
      if (next) {
        for (int32_t k = 0; k + 1 < kWheelSlots; ++k) wheel[k] = wheel[k + 1];
        wheel[kWheelSlots - 1] = NextUsable(wheel[kWheelSlots - 2], 1);
      } else {
        for (int32_t k = kWheelSlots - 1; k > 0; --k) wheel[k] = wheel[k - 1];
        wheel[0] = NextUsable(wheel[1], -1);
      }
      // Shifting the slots moves each icon one step round, and this turns the wheel back by the
      // same amount. After next, the icon from slot 3 sits in slot 2 but is still drawn at rest +
      // step, and DrawWheel then eases it to rest.
      wheelAngle += next ? kStepAngle : -kStepAngle;
      wheelShown = stepped = pendingApply = true;
      wheelUntil = now + kWheelShownMs;
      // Due at once, so the block below hands the weapon over in this same call. The wheel stays
      // up for its 500 ms as display.
      applyAt = now;
      StartFade(0, now);
    }
  }
  if (pendingApply && Passed(now, applyAt)) {
    pendingApply = false;
    if (!wheelShown || stepped || PlayerHeld() == -1) {
      SetSelectedWeapon(selected);
      ApplySelection();
    } else {
      Unequip();
    }
  }
  if (wheelShown && Passed(now, wheelUntil)) wheelShown = stepped = false;
}

// Step also runs the wheel's timeout, so while input is barred neither presses nor the timeout are
// handled.
void HUDWeapons::HandleInput() {
  if (!UserInputManager::IsPlayerInputAllowed()) return;
  Step(IsPadButtonBeingPressed(kNextInput, 0), IsPadButtonBeingPressed(kPreviousInput, 0),
       IsPadButtonBeingPressed(kToggleInput, 0), CFrameTimer::m_gameTimeMs);
}

// Draws nothing unless the health meter is visible. These early returns come before the render
// states are saved, so they have nothing to restore.
void HUDWeapons::Render() {
  arcsDrawn = iconsDrawn = 0;
  const HUDComponent* health = HUDManager::GetComponent(kHudHealthMeter);
  if (!health || !health->IsVisible()) return;
  int32_t vehicleType = -1;
  if (CPlayerPed* player = FindPlayerPed();
      player && svc::Peds().RidingVehicleType(player, &vehicleType) &&
      (vehicleType == 6 || vehicleType == 7 || vehicleType == 10))
    return;
  int zTest = 0, zWrite = 0, blend = 0;
  RwGetRenderState(kRsZTest, &zTest);
  RwGetRenderState(kRsZWrite, &zWrite);
  RwGetRenderState(kRsVertexAlpha, &blend);
  RwSetRenderState(kRsZTest, 0);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsVertexAlpha, 1);
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  UpdateFade(now);
  // Stored before the input is read, so a choice made in this frame is recorded in the next one.
  CurrentHudState().weaponShown = selected;
  if (hudLocked) {
    DrawHeld(now);
  } else {
    const bool locking = svc::Peds().PlayerWeaponLocking();
    if (!locking) HandleInput();
    DrawHeld(now);
    if (wheelShown && !locking) {
      // Renewed each frame the wheel is drawn, so the display holds for 3 s after it closes.
      StartFade(0, now);
      DrawWheel(now);
    } else {
      wheelShown = false;
    }
  }
  RwSetRenderState(kRsZTest, zTest);
  RwSetRenderState(kRsZWrite, zWrite);
  RwSetRenderState(kRsVertexAlpha, blend);
}

void HUDWeapons::DrawHeld(uint32_t now) {
  const float sx = Sx(), sy = Sy();
  const float c[2] = {std::sin(kRestAngle) * kRadius * sx + kCentreX * sx,
                      std::cos(kRestAngle) * kRadius * sy + kCentreY};
  float outer = kRingOuter;
  // Passed is tested first because the subtraction is unsigned and would wrap after the end. In
  // the last 250 ms the outer radius runs from 31 to 35; with 125 ms left u is 0.5 and it is 32.
  if (wheelShown && !Passed(now, wheelUntil) && wheelUntil - now < kRingGrowMs) {
    const float u = 1.0f - float(wheelUntil - now) / float(kRingGrowMs);
    outer = 31.0f + 4.0f * u * u;
  }
  const float alpha = fade * HUDManager::s_weaponDisplayScale;
  DrawRingArc(c, kRingInner * sy, (outer + 2.0f) * sy, Faded(kRingBack, alpha), kRingSegments, 0.0f,
              2.0f * kPi);
  ++arcsDrawn;
  DrawAmmunition(c, alpha);
  // After a step the wheel's middle slot draws this icon instead. With fewer than two usable
  // weapons the ring stays without one.
  if (stepped || usableCount < 2) return;
  const int32_t model = selected;
  NiTexture* back = HUDManager::GetIcon(kIconBackground);
  NiTexture* icon = model == -1 ? HUDManager::GetIcon(kIconFist) : GetItemIcon(model);
  const float half = 32.0f;
  const CColourRGBA white = Faded(CColourRGBA{255, 255, 255, 255}, alpha);
  for (NiTexture* t : {back, icon}) {
    if (!t) continue;
    DrawTexturedBox(c[0] - half * sx, c[1] - half * sy, c[0] + half * sx, c[1] + half * sy, t,
                    white, CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
    ++iconsDrawn;
  }
}

// Shows the weapon the ped holds, not the selection. Empty hands and weapons without a clip size
// get no ammunition arcs.
void HUDWeapons::DrawAmmunition(const float* c, float alpha) {
  const int32_t model = PlayerHeld();
  if (model < 0) return;
  const int32_t clip = svc::Weapons().ClipSize(model);
  if (clip <= 0) return;
  CPlayerPed* player = FindPlayerPed();
  const float carried = player ? float(svc::Weapons().AmmoCount(player, model)) : 0.0f;
  const float fraction = std::clamp(carried / float(clip), 0.0f, 1.0f);
  const float inner = kRingInner * Sy(), outer = kRingOuter * Sy();
  // The full part runs from the top of the ring downwards.
  const float full = kPi - fraction * 2.0f * kPi;
  // With 3 rounds for a clip of 12 the fraction is 0.25 and full is pi / 2: the empty arc covers
  // three quarters and the full arc the last one. More rounds than a clip still fill the ring just
  // once.
  DrawRingArc(c, inner, outer, Faded(kAmmoEmpty, alpha), kRingSegments, -kPi, full);
  DrawRingArc(c, inner, outer, Faded(kAmmoFull, alpha), kRingSegments, full, kPi);
  arcsDrawn += 2;
  if (clip < 2 || clip >= kMostTicks) return;
  // Tick k sits where the full part would end with k rounds left; a clip of 12 gets 11 ticks, 30
  // degrees apart.
  for (int32_t k = 1; k < clip; ++k) {
    const float a = kPi - float(k) * 2.0f * kPi / float(clip);
    DrawRingArc(c, inner, outer, Faded(kRingBack, alpha), 1, a - kTickHalfAngle,
                a + kTickHalfAngle);
    ++arcsDrawn;
  }
}

void HUDWeapons::DrawWheel(uint32_t now) {
  const float sx = Sx(), sy = Sy();
  wheelAngle += (kRestAngle - wheelAngle) * std::pow(0.8f, CFrameTimer::m_timeStep);
  const float alpha = fade * HUDManager::s_weaponDisplayScale;
  float closing = 1.0f;
  if (!Passed(now, wheelUntil) && wheelUntil - now < kRingGrowMs) {
    const float u = 1.0f - float(wheelUntil - now) / float(kRingGrowMs);
    closing = 1.0f - u * u;
  }
  NiTexture* back = HUDManager::GetIcon(kIconBackground);
  for (int32_t k = 0; k < kWheelSlots; ++k) {
    const int32_t index = wheel[k];
    if (index < 0 || index >= weaponCount) continue;
    const float a = wheelAngle + float(k - 2) * kStepAngle;
    // 1 at the rest angle, falling to 0 two steps away. On a settled wheel the slots get 0, 0.5,
    // 1, 0.5, 0 and so half sizes of 9.6, 20.8, 32, 20.8 and 9.6 before scaling.
    const float near = 1.0f - std::min(1.0f, std::fabs(a - kRestAngle) / (2.0f * kStepAngle));
    const auto mix = [near](uint8_t f, uint8_t n) {
      return static_cast<uint8_t>(float(f) + near * (float(n) - float(f)));
    };
    CColourRGBA colour{mix(kFarColour.r, kNearColour.r), mix(kFarColour.g, kNearColour.g),
                       mix(kFarColour.b, kNearColour.b), mix(kFarColour.a, kNearColour.a)};
    // The middle slot is left out of the closing fade, since the held weapon's icon takes its
    // place when the wheel goes.
    colour = Faded(colour, alpha * (k == 2 ? 1.0f : closing));
    const float size = (0.3f + 0.7f * near) * 32.0f;
    const float x = std::sin(a) * kRadius * sx + kCentreX * sx;
    const float y = std::cos(a) * kRadius * sy + kCentreY;
    const int32_t model = weapons[index];
    NiTexture* icon = model == -1 ? HUDManager::GetIcon(kIconFist) : GetItemIcon(model);
    for (NiTexture* t : {back, icon}) {
      if (!t) continue;
      DrawTexturedBox(x - size * sx, y - size * sy, x + size * sx, y + size * sy, t, colour,
                      CUVPair{0.0f, 0.0f}, CUVPair{1.0f, 1.0f});
      ++iconsDrawn;
    }
  }
}

void BuildHudWeaponList() {
  if (HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons)) w->BuildWeaponList();
}

// Does nothing while the HUD has no selector, like the two functions beside it.
void RefreshHudWeaponList() {
  if (HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons)) {
    w->ForgetList();
    w->BuildWeaponList();
  }
}

void SetHudWeaponListRubberBandBall() {
  if (HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons)) w->SetAlwaysUsable();
}

// The darkened bars do not depend on the scope image and are drawn even when it is absent.
void HUDWeapons::DrawScope() {
  scopeQuarters = scopeBars = 0;
  const float sx = Sx(), sy = Sy();
  const float half[2] = {240.0f * sx, 240.0f * sy};
  const float left = 320.0f - half[0], right = 320.0f + half[0];
  const float top = 240.0f - half[1], bottom = 240.0f + half[1];
  if (NiTexture* scope = HUDManager::GetIcon(kIconScope)) {
    // Each quarter mirrors its neighbour: the image is the top-left quarter.
    const CColourRGBA white{255, 255, 255, 255};
    for (int32_t q = 0; q < 4; ++q) {
      const bool east = (q & 1) != 0, south = (q & 2) != 0;
      const float x0 = east ? 320.0f : left, x1 = east ? right : 320.0f;
      const float y0 = south ? 240.0f : top, y1 = south ? bottom : 240.0f;
      // Swapping the texture corners does the mirroring. For q = 3, the bottom right, u and v both
      // run from 1 to 0.
      DrawTexturedBox(x0, y0, x1, y1, scope, white,
                      CUVPair{east ? 1.0f : 0.0f, south ? 1.0f : 0.0f},
                      CUVPair{east ? 0.0f : 1.0f, south ? 0.0f : 1.0f});
      ++scopeQuarters;
    }
  }
  const CColourRGBA bar{0, 0, 0, 107};
  const float leftBar[4] = {0.0f, 480.0f, left, 0.0f};
  const float rightBar[4] = {right, 480.0f, 640.0f, 0.0f};
  for (const float* r : {leftBar, rightBar}) {
    // Skips a bar with no width. At scale 1 the square runs from 80 to 560 and both bars are 80
    // wide; from a horizontal scale of 4/3 it fills the 640.
    if (r[2] <= r[0]) continue;
    DrawColouredRect(r, bar);
    ++scopeBars;
  }
}

int32_t HudSelectedWeapon() {
  const HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons);
  return w ? w->selected : CurrentHudState().weaponShown;
}
