/*
 * Keeps the blips in a fixed table of slots and hands out handles that pack a slot number with
 * that slot's generation. Creation finds a free slot, fills in the target or position and lets
 * Take set the shared fields; taking a slot steps its generation, so handles from its earlier use
 * stop matching. The methods given a handle resolve it through SlotOf and change no blip when it
 * does not match. Blinks and the highlight are end times on the game clock, while the legend and
 * the mission's category mask live in the current HUD state.
 */
#include <algorithm>
#include <cstring>

#include "app/core/frame_timer.h"
#include "gameplay/collectibles.h"
#include "hud/hud_manager.h"
#include "hud/hud_radar.h"
#include "hud/hud_state.h"
#include "peds/ped.h"
#include "render/world_markers.h"
#include "services/script_service.h"
#include "world/entities/pools.h"

namespace {
TypeIdSlot g_radarTypeId;

// The highest generation handed out; the next is 1. It fits in 16 bits, so a handle uses bits 0 to
// 27 and can never equal -1.
constexpr int32_t kGenerationLimit = 0xFFFE;

uint32_t Now() { return CFrameTimer::m_gameTimeMs; }

// The entity a blip of this kind follows, or null when it has gone.
const CPlaceable* BlipEntity(int32_t kind, int32_t target) {
  // A target is a handle into the pool its kind selects, so the same number under another kind
  // names a different entity.
  PoolId pool;
  switch (kind) {
    case 1:
    case 12:
      pool = PoolId::Vehicle;
      break;
    case 2:
    case 6:
    case 13:
      pool = PoolId::Ped;
      break;
    case 3:
      pool = PoolId::Object;
      break;
    case 7:
      pool = PoolId::PropAnim;
      break;
    // Point blips and pickups (kind 11) end here, as they follow no pool entity.
    default:
      return nullptr;
  }
  CPool* p = CPools::GetPool(pool);
  if (!p) return nullptr;
  return static_cast<const CEntity*>(p->GetAtHandle(target));
}
}  // namespace

const CPlaceable* HUDRadar::BlipEntityOf(const RadarBlip& b) const {
  return BlipEntity(b.kind, b.target);
}

TypeId HUDRadar::GetRadarTypeId() { return g_radarTypeId.Get(); }

bool HUDRadar::IsA(TypeId type) const {
  return type == GetRadarTypeId() || HUDComponent::IsA(type);
}

HUDRadar::HUDRadar() {
  // Clearing by bytes needs RadarBlip to stay plain data. The icon and tag are then set to -1,
  // because 0 is a valid icon.
  std::memset(blips, 0, sizeof blips);
  for (RadarBlip& b : blips) {
    b.generation = 1;
    b.icon = -1;
    b.tag = -1;
  }
}

int32_t HUDRadar::SlotOf(BlipHandle handle) const {
  if (handle == kNoBlip) return -1;
  // The low 12 bits are the slot and the rest the generation: slot 5 at generation 3 gives 12293.
  // Once the slot is taken again its handle is 16389, and 12293 is refused.
  const int32_t slot = handle & 0xFFF;
  // Slot bits past the table name no slot: a forged handle, refused.
  if (slot >= kRadarBlipCount) return -1;
  // Generations stay below 1 << 16, so a handle with any of bits 28-31 set
  // never matches.
  if ((slot | blips[slot].generation << 12) != handle) return -1;
  return slot;
}

int32_t HUDRadar::CountBlipsInUse() const {
  int32_t n = 0;
  for (const RadarBlip& b : blips)
    if (b.flags & kBlipInUse) ++n;
  return n;
}

namespace {
int32_t FreeSlot(const RadarBlip* blips) {
  // Taking the lowest free slot keeps the blips at the front of the table, and so keeps
  // blipSlotsTaken small.
  for (int32_t i = 0; i < kRadarBlipCount; ++i)
    if (!(blips[i].flags & kBlipInUse)) return i;
  return -1;
}

// What every creation shares: blink, generation, the common fields.
BlipHandle Take(RadarBlip& b, int32_t slot, int32_t kind, int32_t display, int32_t icon,
                bool shortRanged, uint8_t extraFlags) {
  b.kind = kind;
  b.display = display;
  b.icon = icon;
  b.tag = -1;
  b.size = 1;
  b.markerSize = 0.5f;
  // Written whole instead of merged, so no flag of the slot's previous blip survives. The target
  // and position are the caller's to set.
  b.flags = static_cast<uint8_t>(kBlipInUse | (shortRanged ? kBlipShortRanged : 0) | extraFlags);
  b.blinkUntil = Now() + HUDRadar::kBlinkMs;
  // Stepped before the handle is built, so a slot fresh from the constructor hands out generation
  // 2 first.
  b.generation = b.generation >= kGenerationLimit ? 1 : b.generation + 1;
  return slot | b.generation << 12;
}
}  // namespace

BlipHandle HUDRadar::AddBlipForCoord(int32_t kind, const CVector& position, uint32_t,
                                     int32_t display, int32_t icon, bool shortRanged) {
  // Only an exact zero on all three axes is refused; a point on the ground at the origin needs a
  // non-zero height to get a blip.
  if (position.x == 0.0f && position.y == 0.0f && position.z == 0.0f) return kNoBlip;
  const int32_t slot = FreeSlot(blips);
  if (slot < 0) return kNoBlip;
  // The mark has to cover every slot taken, or the frame's walks would stop short of the new blip:
  // taking slot 7 raises it to at least 8. Removing blips does not lower it.
  blipSlotsTaken = std::max(blipSlotsTaken, slot + 1);
  RadarBlip& b = blips[slot];
  b.target = 0;
  b.x = position.x;
  b.y = position.y;
  b.z = position.z;
  return Take(b, slot, kind, display, icon, shortRanged, kBlipCanSee);
}

BlipHandle HUDRadar::AddBlipForEntity(int32_t kind, int32_t target, uint32_t, int32_t display,
                                      int32_t icon, bool shortRanged) {
  if (IsPedOnlyIcon(icon) && !IsPedBlipKind(kind)) return kNoBlip;
  const int32_t slot = FreeSlot(blips);
  if (slot < 0) return kNoBlip;
  blipSlotsTaken = std::max(blipSlotsTaken, slot + 1);
  RadarBlip& b = blips[slot];
  b.target = target;
  return Take(b, slot, kind, display, icon, shortRanged, 0);
}

BlipHandle HUDRadar::AddBlipForCollectible(int32_t pickupHandle, int32_t objectId, uint32_t colour,
                                           int32_t display, int32_t icon, bool shortRanged) {
  // The position is looked up by object id, while the blip's target is the pickup handle; the two
  // numbers are not interchangeable.
  const CVector at = CCollectiblesMgr::GetPosition(
      CCollectiblesMgr::FindByObjectId(static_cast<uint32_t>(objectId)));
  const BlipHandle handle = AddBlipForEntity(11, pickupHandle, colour, display, icon, shortRanged);
  // Needed before the masking below: -1 & 0xFFF would give slot 4095.
  if (handle == kNoBlip) return kNoBlip;
  RadarBlip& b = blips[handle & 0xFFF];
  b.x = at.x;
  b.y = at.y;
  b.collectible = objectId;
  return handle;
}

namespace {
void Free(RadarBlip& b) {
  b.flags &= static_cast<uint8_t>(~(kBlipInUse | kBlipConeAlwaysOn | kBlipCanSee));
  // RemoveBlipsForEntity and GetBlipPosition test the kind and not the in-use flag, so a freed
  // slot has to go back to kind 0.
  b.kind = 0;
  b.display = 0;
  b.icon = -1;
  b.tag = -1;
}
}  // namespace

// The result is 0 whether or not a blip was removed, so it tells the caller nothing.
int32_t HUDRadar::RemoveBlip(BlipHandle handle) {
  const int32_t slot = SlotOf(handle);
  if (slot < 0) return 0;
  Free(blips[slot]);
  svc::Script().BlipRemoved(handle);
  return 0;
}

void HUDRadar::RemoveBlipsForEntity(int32_t kind, int32_t target) {
  // Walks on after a match, since several blips may follow the same entity.
  for (int32_t slot = 0; slot < kRadarBlipCount; ++slot) {
    RadarBlip& b = blips[slot];
    if (b.kind != kind || b.target != target) continue;
    // The ped's pointers go with its blip (its vehicle's too when it rides one).
    if ((b.display == 2 || b.display == 4 || b.display == 5) && IsPedBlipKind(kind))
      if (const auto* ped = static_cast<const CPed*>(BlipEntity(kind, target))) {
        CWorldMarkers::ForgetEntity(ped);
        if (ped->IsInVehicle()) CWorldMarkers::ForgetEntity(ped->vehicle);
      }
    const BlipHandle handle = HandleOf(slot);
    // Freed only after the display test above, because Free sets the display to 0.
    Free(b);
    svc::Script().BlipRemoved(handle);
  }
}

// Generations start over, so handle values repeat after a reset: the first blip in slot 0 gets
// 8192 again. Handles from before the reset must be dropped by their holders, and the script
// service is not told here as it is by RemoveBlip.
void HUDRadar::ResetBlips() {
  for (RadarBlip& b : blips) {
    b.generation = 1;
    b.flags &=
        static_cast<uint8_t>(~(kBlipInUse | kBlipShortRanged | kBlipConeAlwaysOn | kBlipCanSee));
    b.kind = 0;
    b.display = 0;
    b.icon = -1;
    b.blinkUntil = 0;
    b.tag = -1;
  }
}

void HUDRadar::SetBlipTag(BlipHandle handle, int16_t tag) {
  if (int32_t s = SlotOf(handle); s >= 0) blips[s].tag = tag;
}

namespace {
void SetFlag(RadarBlip& b, uint8_t flag, bool on) {
  b.flags = static_cast<uint8_t>(on ? (b.flags | flag) : (b.flags & ~flag));
}
}  // namespace

void HUDRadar::SetBlipVisionConeAlwaysOn(BlipHandle handle, bool on) {
  if (int32_t s = SlotOf(handle); s >= 0) SetFlag(blips[s], kBlipConeAlwaysOn, on);
}
void HUDRadar::SetBlipVisionConeCanSee(BlipHandle handle, bool on) {
  if (int32_t s = SlotOf(handle); s >= 0) SetFlag(blips[s], kBlipCanSee, on);
}
void HUDRadar::SetBlipShortRanged(BlipHandle handle, bool on) {
  if (int32_t s = SlotOf(handle); s >= 0) SetFlag(blips[s], kBlipShortRanged, on);
}
void HUDRadar::SetBlipMarkerSize(BlipHandle handle, float size) {
  if (int32_t s = SlotOf(handle); s >= 0) blips[s].markerSize = size;
}
void HUDRadar::SetBlipSize(BlipHandle handle, uint8_t size) {
  if (int32_t s = SlotOf(handle); s >= 0) blips[s].size = size;
}
void HUDRadar::SetBlipIcon(BlipHandle handle, int32_t icon) {
  if (int32_t s = SlotOf(handle); s >= 0) blips[s].icon = icon;
}
// The height stays as it was. For a blip that follows an entity this does not move what
// GetBlipPosition reports, which comes from the entity.
void HUDRadar::SetBlipPosition(BlipHandle handle, float x, float y) {
  if (int32_t s = SlotOf(handle); s >= 0) {
    blips[s].x = x;
    blips[s].y = y;
  }
}
void HUDRadar::FlashBlip(BlipHandle handle) {
  // The end time is replaced, not extended: flashes at 1000 and 2000 ms stop together at 4500.
  if (int32_t s = SlotOf(handle); s >= 0) blips[s].blinkUntil = Now() + kBlinkMs;
}

// The lowest slot wins when a tag is used twice. As -1 marks an untagged blip, asking for -1 finds
// the first blip in use without a tag.
BlipHandle HUDRadar::FindBlipByTag(int32_t tag) const {
  for (int32_t slot = 0; slot < kRadarBlipCount; ++slot) {
    const RadarBlip& b = blips[slot];
    // The first slot's handle can be 0, so "none" is kNoBlip, never a slot's handle.
    if ((b.flags & kBlipInUse) && b.tag == tag) return HandleOf(slot);
  }
  return kNoBlip;
}

bool HUDRadar::HasPedBlip(int32_t pedHandle) const {
  for (const RadarBlip& b : blips)
    if (b.target == pedHandle && IsPedBlipKind(b.kind)) return true;
  return false;
}

bool HUDRadar::GetBlipPosition(BlipHandle handle, CVector& out) const {
  const int32_t slot = SlotOf(handle);
  if (slot < 0) return false;
  const RadarBlip& b = blips[slot];
  // Kind 0 is a freed slot. Of the kinds let through, 4, 5, 8 and 9 reach the default case and use
  // the stored coordinates.
  if (b.kind < 1 || b.kind > 13 || b.kind == 10) return false;
  switch (b.kind) {
    case 1:
    case 12:
    case 2:
    case 6:
    case 13:
    case 3:
    case 7:
      // An entity that has gone leaves `out` as it was.
      if (const CPlaceable* e = BlipEntity(b.kind, b.target)) out = e->GetPosition();
      // True even when the entity has gone, so a caller that needs a defined position must fill
      // `out` beforehand.
      return true;
    case 11:
      // Pickups keep no handles yet: every pickup handle reads as stale.
      return false;
    default:
      out = CVector(b.x, b.y, b.z);
      return true;
  }
}

void HUDRadar::FlashBlipsWithIcon(int32_t icon) {
  // No in-use test is needed: Free leaves the icon at -1, and a blink time set on a free slot is
  // overwritten when Take reuses it.
  for (RadarBlip& b : blips)
    if (b.icon == icon) b.blinkUntil = Now() + kBlinkMs;
}

void HUDRadar::FlashAllObjectiveBlips() {
  for (RadarBlip& b : blips) {
    if (!(b.flags & kBlipInUse)) continue;
    // The icon alone decides what counts as an objective; the blip's kind and target are not
    // looked at.
    switch (b.icon) {
      case 0:
      case 1:
      case 17:
      case 26:
      case 29:
      case 30:
      case 34:
        b.blinkUntil = Now() + kBlinkMs;
        break;
      default:
        break;
    }
  }
}

void HUDRadar::HighlightBlip(BlipHandle handle) {
  const int32_t slot = SlotOf(handle);
  // Stored before the check, so a handle that names no slot ends the current highlight. Otherwise
  // a highlight started at 10000 ms runs to 22500, with the blink stopping at 12500.
  highlightedSlot = slot;
  if (slot < 0) return;
  highlightEnd = Now() + kHighlightMs;
  blips[slot].blinkUntil = Now() + kBlinkMs;
}

void HUDRadar::ClearHighlight(BlipHandle handle) {
  // Ends whichever highlight is active, even one on another blip; the handle only selects whose
  // blink stops.
  highlightedSlot = -1;
  highlightEnd = 0;
  if (int32_t s = SlotOf(handle); s >= 0) blips[s].blinkUntil = 0;
}

void HUDRadar::SetIconHidden(int32_t icon, bool hidden) {
  if (icon >= 0 && icon < kRadarIconCount) hiddenIcons[icon] = hidden;
}

void HUDRadar::SetLegendCategory(int32_t category, bool on) {
  if (category < 0 || category >= kRadarLegendCount) return;
  // Sets both fields, so switching a category on also ticks its box, and switching it off stops
  // ToggleLegendEntry from changing it.
  RadarLegend()[category].available = on ? 1 : 0;
  RadarLegend()[category].shown = on ? 1 : 0;
}

void HUDRadar::ClearCategoryMask() { CurrentHudState().radarCategoryMask = 0; }

void HUDRadar::ShowCategory(int32_t category) {
  if (category < 0 || category >= kRadarLegendCount) return;
  // One bit per category, so category 3 adds 8. The mask has 16 bits, and a category numbered 16
  // or higher would be lost in the cast.
  CurrentHudState().radarCategoryMask =
      uint16_t(CurrentHudState().radarCategoryMask | (1u << category));
}

bool HUDRadar::CategoryShown(int32_t category) {
  if (category < 0 || category >= kRadarLegendCount) return false;
  return RadarLegend()[category].shown || (CurrentHudState().radarCategoryMask >> category & 1u);
}

void HUDRadar::ToggleLegendEntry(int32_t category) {
  if (category < 0 || category >= kRadarLegendCount) return;
  RadarLegendCategory& c = RadarLegend()[category];
  // The mission's mask is not touched, so unticking a category the mission has switched on still
  // leaves it shown.
  if (c.available) c.shown = c.shown ? 0 : 1;
}

// Both tables belong to the current HUD state and not to a radar object, which is how the static
// methods can reach them.
RadarLegendCategory* RadarLegend() { return CurrentHudState().radarLegend; }
RadarAreaBox* RadarAreaBoxes() { return CurrentHudState().radarAreas; }
