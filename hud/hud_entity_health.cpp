/*
 * Marks peds in the world with a ring that shows their health. Render first searches the sectors
 * around the player for peds fighting the player, then turns to the player's own locked target,
 * and hands each to DrawEntityRing. That method makes the last checks, asks RingAnchor for the
 * place and BarColour for the colour, and draws four flat layers turned to the camera. Sizes,
 * colours and the segment count come from the record, and with no segments nothing is drawn.
 */
#include "hud/hud_entity_health.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/core/matrix.h"
#include "app/core/preferences.h"
#include "app/core/rect.h"
#include "camera/camera_manager.h"
#include "engine/core/ni_transform.h"
#include "hud/hud_health_meter.h"
#include "hud/hud_manager.h"
#include "hud/hud_weapons.h"
#include "peds/ped.h"
#include "peds/ped_services.h"
#include "peds/player_ped.h"
#include "render/im3d_scratch.h"
#include "render/objects/render_states.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"

namespace {
constexpr float kGrow = 5.0f;
constexpr int32_t kScopeViewfinder = 2;
// The vehicle class of bikes, whose riders wear their ring at the seat.
constexpr int32_t kBikeClass = 1;

// Copied byte by byte because the record pointer need not be aligned for a float.
float F32(const uint8_t* r, uint32_t at) {
  float f = 0.0f;
  std::memcpy(&f, r + at, 4);
  return f;
}

// The sum is made in 32 bits and capped before narrowing: 60 gives 120, while 200 gives 255
// instead of wrapping to 144.
uint8_t Doubled(uint8_t c) { return static_cast<uint8_t>(std::min(2 * int32_t(c), 255)); }

// The ped's own target while it fights: the one it has locked on.
bool FightsThePlayer(CPed* ped, const CEntity* player) {
  return ped->IsInCombat() && svc::Peds().LockedTarget(ped) == player;
}
}  // namespace

HUDEntityHealth::HUDEntityHealth() {
  HUDEntityHealth::Reset();
  // Reset does not touch this flag, so a value set later outlives any further Reset.
  ignoreTarget = false;
}

void HUDEntityHealth::LoadBinary(HtbArchive& archive) {
  const uint8_t* r = hudrec::Record(archive, kRecordSize, "entity health");
  if (!r) return;
  // Bytes 8 to 11 of the record are not read; the last field, at 28, ends the record at 30.
  firstRadius = F32(r, 0);
  secondRadius = F32(r, 4);
  rimWidth = F32(r, 12);
  height = F32(r, 16);
  fullColour = hudrec::Colour(r, 20);
  emptyColour = hudrec::Colour(r, 24);
  segments = hudrec::I16(r, 28);
}

void HUDEntityHealth::Reset() {
  HUDComponent::Reset();
  SetVisible(true);
}

CColourRGBA HUDEntityHealth::BarColour(float fraction, uint8_t alpha) const {
  CColourRGBA c = HUDHealthMeter::FillColour(fraction, fullColour, emptyColour);
  c.r = Doubled(c.r);
  c.g = Doubled(c.g);
  c.b = Doubled(c.b);
  // Any alpha but 255 is halved, so the bar is more transparent than the rim and track around it:
  // 128 becomes 64, and 64 becomes 32.
  c.a = alpha == 255 ? alpha : static_cast<uint8_t>(alpha / 2);
  return c;
}

void HUDEntityHealth::Render() {
  ringsDrawn = 0;
  if (!CPreferences::s_record.hudShown || TheCamera.letterboxMode != 0) return;
  if (const HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons);
      w && w->scopeMode == kScopeViewfinder)
    return;
  if (svc::Minigames().DodgeballRunning()) return;
  CPlayerPed* player = FindPlayerPed();
  if (!player) return;
  CRect rect;
  player->AsEntity()->GetBoundRect(rect);
  // The search area is the player's bounds widened by 5 on each side; peds whose sectors lie
  // outside it get no fighter's ring.
  rect.left -= kGrow;
  rect.bottom -= kGrow;
  rect.right += kGrow;
  rect.top += kGrow;
  SectorRange range;
  if (GetSectorRange(rect, range)) {
    // A ped can be listed in more than one sector. The new stamp lets StampEntity turn away one
    // already met in this search, so it is not drawn twice here.
    AdvanceQueryStamp();
    for (int32_t y = range.y0; y <= range.y1; ++y) {
      for (int32_t x = range.x0; x <= range.x1; ++x) {
        for (PtrNode* n = GetSector(x, y)->lists[kSectorListPeds]; n; n = GetNextPtrNode(n)) {
          CEntity* e = GetPtrNodeEntity(n);
          if (!e || !e->IsPed() || !StampEntity(e)) continue;
          CPed* ped = static_cast<CPed*>(e);
          if (ped->facts.Faction == kPedTypePlayer1 || ped->isDead) continue;
          if (FightsThePlayer(ped, player->AsEntity())) DrawEntityRing(e, 64);
        }
      }
    }
  }
  // The flag holds back only the target's ring; the fighters' rings are already drawn.
  if (ignoreTarget) return;
  // The target may also be one of the fighters above. It then gets both rings, this one at twice
  // the alpha.
  const CEntity* target = svc::Peds().LockedTarget(player);
  if (target && target->IsPed() && !static_cast<const CPed*>(target)->isDead)
    DrawEntityRing(target, 128);
}

CVector HUDEntityHealth::RingAnchor(const CEntity* entity) {
  const CVector at = entity->GetPosition();
  if (!entity->IsPed()) return at;
  const CPed* ped = static_cast<const CPed*>(entity);
  if (!ped->IsInVehicle()) return at;
  VehicleService& vehicles = svc::Vehicles();
  if (vehicles.VehicleClass(ped->vehicle) != kBikeClass) return at;
  CVector seat;
  // A negative seat index counts as seat 0, and when no seat offset is found the ring stays at the
  // ped's position.
  if (!vehicles.SeatOffsets(ped->vehicle, std::max(ped->seatIndex, 0), nullptr, &seat)) return at;
  // The seat is given in the bike's own space, so the bike's matrix takes it into the world.
  return TransformPoint(ped->vehicle->GetMatrix(), seat);
}

bool HUDEntityHealth::DrawEntityRing(const CEntity* entity, uint8_t alpha) {
  if (!entity || !entity->IsPed() || segments <= 0) return false;
  const CPed* ped = static_cast<const CPed*>(entity);
  if (ped->IsJumping()) return false;
  // A cap of zero or less gives a share of 0 and thus no ring, which avoids the division.
  const float fraction = ped->healthRegenCap > 0.0f ? ped->GetHealth() / ped->healthRegenCap : 0.0f;
  // Written as a negation so that a NaN share is refused as well.
  if (!(fraction > 0.0f)) return false;
  const CVector anchor = RingAnchor(entity);
  const CVector* eye = TheCamera.GetCameraPosition();
  const CVector d = eye ? anchor - *eye : CVector(1.0f, 0.0f, 0.0f);
  // a = d x up, flat; b the flat direction from the camera to the entity.
  float ax = d.y, ay = -d.x;
  const float al = std::sqrt(ax * ax + ay * ay);
  // With the camera straight above or below the anchor there is no flat direction to turn the ring
  // to, and dividing would fail.
  if (al <= 0.0f) return false;
  ax /= al;
  ay /= al;
  NiTransform t;
  t.m_Rotate.SetColumns(NiPoint3{-ay, ax, 0.0f}, NiPoint3{ax, ay, 0.0f},
                        NiPoint3{0.0f, 0.0f, 1.0f});
  t.m_Translate = NiPoint3{anchor.x, anchor.y, anchor.z + height + 0.03f};
  const CColourRGBA rim{50, 50, 50, alpha}, track{0, 0, 0, alpha};
  int kept[5] = {};
  const int states[5] = {kRsZWrite, kRsZTest, kRsSrcBlend, kRsDestBlend, kRsVertexAlpha};
  for (int i = 0; i < 5; ++i) RwGetRenderState(states[i], &kept[i]);
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsSrcBlend, 5);
  RwSetRenderState(kRsDestBlend, 6);
  RwSetRenderState(kRsVertexAlpha, 1);
  // Whole degrees, at most a full turn: a share of 0.5 sweeps 180, and 1.2 sweeps 360. A share
  // under 1/360 leaves the bar empty though the ring still shows.
  const float sweep = std::trunc(std::min(fraction, 1.0f) * 360.0f);
  // The rims lie outside firstRadius and inside secondRadius. Track and bar share the band between
  // the two, and since depth writing is off the bar has to be drawn after the track to lie over
  // it.
  DrawIm3DRingSector(&t, rim, firstRadius, firstRadius + rimWidth, 360.0f, segments, true);
  DrawIm3DRingSector(&t, track, secondRadius, firstRadius, 360.0f, segments, true);
  DrawIm3DRingSector(&t, BarColour(fraction, alpha), secondRadius, firstRadius, sweep, segments,
                     true);
  DrawIm3DRingSector(&t, rim, secondRadius - rimWidth, secondRadius, 360.0f, segments, true);
  RwSetRenderState(kRsZTest, 0);
  for (int i = 0; i < 5; ++i)
    if (states[i] != kRsZTest) RwSetRenderState(states[i], kept[i]);
  ++ringsDrawn;
  return true;
}
