// What the strongest impact since the last step does to a car: dents, doors, broken lamps and
// glass by the collision piece it struck, and lost health.
#include <algorithm>
#include <cmath>

#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_node_names.h"
#include "app/core/frame_timer.h"
#include "weapons/projectile_blasts.h"
#include "fx/effect_definition.h"
#include "fx/effect_manager.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "render/objects/rw_objects.h"
#include "peds/player_vehicle.h"
#include "services/audio_service.h"
#include "services/render_service.h"
#include "vehicles/automobile.h"
#include "world/models/model_indices.h"
#include "world/models/model_info.h"
#include "world/models/vehicle_model_info.h"

namespace {

// What each collision piece of a car stands for.
struct PieceRow {
  int32_t piece;
  int32_t component;  // the debris point's frame; 0 for a light point
  int32_t kind;       // component damage kind
  bool door;          // door visual, else panel visual
  int32_t index;      // door or panel number
  int32_t light;      // the corner's lamp, -1 none
};
constexpr PieceRow kPieces[] = {
    {1, kCarBonnet, 5, true, 0, -1},        {2, kCarBoot, 6, true, 1, -1},
    {3, kCarBumpFront, 16, false, 5, -1},   {4, kCarBumpRear, 17, false, 6, -1},
    {5, kCarDoorLF, 7, true, 2, -1},        {6, kCarDoorRF, 8, true, 3, -1},
    {7, kCarDoorLR, 9, true, 4, -1},        {8, kCarDoorRR, 10, true, 5, -1},
    {9, kCarWingLF, 11, false, 0, 0},       {10, kCarWingRF, 12, false, 1, 1},
    {11, kCarWingLR, 13, false, 2, 2},      {12, kCarWingRR, 14, false, 3, 3},
    {17, kCarWindscreen, 15, false, 4, -1},
};

const PieceRow* FindPiece(int32_t piece) {
  for (const PieceRow& r : kPieces)
    if (r.piece == piece) return &r;
  return nullptr;
}

constexpr int32_t kTypeFairgroundCar = 10;

// A mesh's open-part flag: a swinging door is drawn as open.
constexpr uint32_t kAtomicOpenPart = 0x800;

// Every mesh of the frame: the damaged form shown and the intact one hidden.
void ShowDamagedMeshes(RwTransformFrame* frame) {
  for (RwBaseObject* o : frame->objects)
    if (o && o->type == RwObjectType::Atomic) {
      auto* a = static_cast<RwMeshInstance*>(o);
      RwMeshInstance::SetVisible(a,
                                 (a->flags & (kAtomicIntact | kAtomicDamaged)) == kAtomicDamaged);
    }
}

// A one-shot effect of that name at a point; the effect plays out on its own.
void PlayEffectAt(const char* name, const CVector& at) {
  const EffectId id = g_effectDefinitionManager.FindDefinition(name);
  if (id == kNoEffect) return;
  EffectProxySetLocation proxy;
  g_effectManager.CreateEffect(&id, &proxy, 0);
  proxy.SetPosition(at);
}

// A uniform value in [low, high] from the C library's generator.
float Uniform(float low, float high) {
  return low + (high - low) * static_cast<float>(plat::CRand()) / 32767.0f;
}

}  // namespace

CVector CAutomobile::LightPoint(int32_t light) const {
  const auto* info = static_cast<const CVehicleModelInfo*>(CModelInfo::GetModelInfo(modelIndex));
  const bool model = info && info->kind == kModelInfoVehicle;
  const CVector local = model ? info->dummyPositions[light < 2 ? 0 : 1] : CVector();
  const CMatrix& m = GetMatrix();
  CVector p = TransformPoint(m, local);
  // The model gives the left lamps; the right ones mirror them.
  if (light == 1 || light == 3) p += m.right * std::fabs(2.0f * local.x);
  return p;
}

void CAutomobile::UpdateDoorDamageVisual(int32_t component, int32_t door) {
  if (!HasComponent(component)) return;
  const uint8_t b = damage.GetDoorState(door);
  const bool side = door >= kCarDoorFrontLeft;
  // A locked door is dented but stays shut.
  if (!IsDoorLockOpenState() && b > 1 && side) damage.SetDoorState(door, 1);
  if (door == kCarDoorBoot && b == 2 && handling && (handling->flags & 0x400))
    damage.SetDoorState(door, 3);
  if (side && damage.GetDoorState(door) == 3) {
    damage.SetDoorState(door, 2);
    return;
  }
  RwTransformFrame* frame = components[component];
  const uint8_t state = damage.GetDoorState(door);
  if (state == 1) {
    ShowDamagedMeshes(frame);
  } else if (state == 2) {
    for (RwBaseObject* o : frame->objects)
      if (o && o->type == RwObjectType::Atomic)
        static_cast<RwMeshInstance*>(o)->flags |= kAtomicOpenPart;
  }
}

void CAutomobile::UpdatePanelDamageVisual(int32_t component, int32_t panel) {
  if (HasComponent(component) && damage.GetPanelState(panel) == 1)
    ShowDamagedMeshes(components[component]);
}

void CAutomobile::SpawnCollisionDebris(const CVector& at, float strength) {
  if (!IsVisibleInCamera() || !(strength > 0.0f)) return;
  // Capped so a huge impact cannot flood the particles.
  const int32_t n = static_cast<int32_t>(std::fmin(strength, 100000.0f));
  RenderService& render = svc::Render();
  for (int32_t i = 0; i < (n / 4) % 32; ++i)
    render.AddParticle(0, at, CVector(Uniform(-0.1f, 0.1f), Uniform(-0.1f, 0.1f), 0.006f), 0.0f, 0,
                       0, 0);
  for (int32_t i = 0; i < std::min(n / 8, 64); ++i)
    render.AddParticle(2, at + CVector(Uniform(-1.2f, 1.2f), Uniform(-1.2f, 1.2f), 0.0f), CVector(),
                       0.5f, 0, 0, 0);
  const uint8_t* rgb = CVehicleModelInfo::ms_colourTable[primaryColour];
  const uint32_t colour =
      (uint32_t{rgb[0]} << 24) | (uint32_t{rgb[1]} << 16) | (uint32_t{rgb[2]} << 8) | 0xFFu;
  for (int32_t i = 0; i < std::min(n / 20, 64); ++i) {
    const CVector v(Uniform(-0.25f, 0.25f), Uniform(-0.25f, 0.25f), 0.1f + Uniform(0.0f, 0.15f));
    const int16_t spin = static_cast<int16_t>(plat::CRand() * 79 / 32767 - 40);
    const uint8_t frame = static_cast<uint8_t>(plat::CRand() * 3 / 32767);
    render.AddParticle(3, at, v, 0.02f + Uniform(0.0f, 0.06f), colour, spin, frame);
  }
}

bool CAutomobile::ApplyPieceDamage(int32_t piece, float strength, bool& bodyHit, bool& windowSmash,
                                   bool& lightSmash) {
  const PieceRow* row = FindPiece(piece);
  if (!row) return false;
  const uint8_t doorBefore = row->door ? damage.GetDoorState(row->index) : 0;
  const uint8_t panelBefore = row->door ? 0 : damage.GetPanelState(row->index);
  CVector point = row->light >= 0 ? LightPoint(row->light) : GetPosition();
  if (row->light < 0) GetComponentPosition(row->component, point);
  if (row->piece != 17) SpawnCollisionDebris(point, strength);
  const bool passed = damage.ApplyComponentDamage(row->kind, 4.0f * strength, 0.0f);
  if (passed) {
    if (row->door)
      UpdateDoorDamageVisual(row->component, row->index);
    else
      UpdatePanelDamageVisual(row->component, row->index);
    if (row->piece != 17) bodyHit = true;
    if (row->door && row->index != kCarDoorBonnet && damage.GetDoorState(row->index) != doorBefore)
      windowSmash = true;
  }
  if (row->light >= 0 && damage.GetLightState(row->light) == 0) {
    damage.SetLightState(row->light, 1);
    PlayEffectAt("CarLightSmash", point);
    lightSmash = true;
  }
  if (row->piece == 17 && passed && damage.GetPanelState(4) != panelBefore) {
    if (damage.GetPanelState(4) == 3) {
      PlayEffectAt("GlassShatter", point);
      windowSmash = true;
    } else {
      PlayEffectAt("BreakageSmall", point);
      lightSmash = true;
    }
  }
  // A bumper pushed in all the way takes the bonnet or boot behind it along.
  if (row->piece == 3 && damage.GetPanelState(5) == 3 && HasComponent(kCarBonnet))
    ApplyPieceDamage(1, strength, bodyHit, windowSmash, lightSmash);
  if (row->piece == 4 && damage.GetPanelState(6) == 3 && HasComponent(kCarBoot))
    ApplyPieceDamage(2, strength, bodyHit, windowSmash, lightSmash);
  return passed;
}

void CAutomobile::ProcessDamage() {
  const float s = lastImpactImpulse;
  CEntity* E = lastImpactEntity;
  const CVector n = lastImpactDirection;
  if (!(flags1 & kVehFlags1CanBeDamaged) || s <= 5.0f || GetStatus() == kStatusWrecked) return;
  if (GetStatus() != kStatusPlayer && onlyPlayerDamages) {
    const bool byPlayer =
        E && ((E->IsPed() && static_cast<const CPed*>(E)->IsPlayer()) || E == FindPlayerVehicle());
    if (!byPlayer) return;
  }
  if (immuneToKind5) return;
  const CMatrix& m = GetMatrix();
  // Landing on its wheels does no harm.
  if (E && E->IsBuilding() && DotProduct(n, m.up) > 0.6f) return;
  // Paint sprayed on it is no blow.
  if (E && E->IsPed() && MI_spraycan >= 0 && static_cast<const CPed*>(E)->heldWeapon == MI_spraycan)
    return;

  uint8_t lightsBefore[4];
  for (int32_t i = 0; i < 4; ++i) lightsBefore[i] = damage.GetLightState(i);
  bool bodyHit = false, windowSmash = false, lightSmash = false;
  if (m.up.z > 0.0f || moveSpeed.MagnitudeSqr() > 0.1f)
    ApplyPieceDamage(lastImpactPiece, s, bodyHit, windowSmash, lightSmash);

  const float d = (s - 5.0f) * (handling ? handling->collisionDamageFactor : 0.0f) * 0.6f;
  if (d > 0.0f) {
    const float h0 = health;
    CEntity* mine = FindPlayerVehicle();
    if (mine == this)
      health -= 0.5f * d;
    else if (E && E == mine)
      health -= d / 1.5f;
    else
      health -= 0.25f * d;
    svc::Audio().PlayVehicleCollisionSound(this, nullptr, d, false);
    // Collisions alone never wreck a car that was whole enough.
    if (health <= 0.0f && h0 >= 1.0f) health = 1.0f;
  }

  bool lampBroken = false;
  for (int32_t i = 0; i < 4; ++i)
    lampBroken = lampBroken || (lightsBefore[i] != 1 && damage.GetLightState(i) == 1);
  const CVector& at = m.position;
  if (lampBroken) svc::Audio().PlaySoundAt("HeadliteSmash", at);
  if (bodyHit) svc::Audio().PlaySoundAt("CarBodyHit", at);
  if (windowSmash) svc::Audio().PlaySoundAt("CarWindowSmash", at);
  if (lightSmash) svc::Audio().PlaySoundAt("HeadliteSmash", at);
}

void CAutomobile::BlowUpFairgroundCar() {
  if (GetVehicleType() != kTypeFairgroundCar || !(flags1 & kVehFlags1CanBeDamaged)) return;
  const uint32_t now = CFrameTimer::m_gameTimeMs;
  if (!(now > wreckTime + 5000u)) return;
  moveSpeed.z += 0.2f;
  turnSpeed.y += (plat::CRand() & 1) ? 0.05f : -0.05f;
  const CVector at = GetPosition() + CVector(0.0f, 0.0f, 2.0f);
  // Without the rocket's attributes the blast starts with none.
  CProjectileBlasts::AddBlast(MI_brocket, false, 18, nullptr, GetDriver(), at,
                              CVector(0.0f, 0.0f, 1.0f),
                              FindProjectileButes(gNodeName_ArcadeRaceRocket));
  svc::Audio().PlaySoundAt("Explosion", GetPosition());
  SetStatus(kStatusWrecked);
  wreckTime = now;
}

void CAutomobile::ResumeFairgroundCar() {
  if (GetVehicleType() != kTypeFairgroundCar) return;
  const CPed* driver = GetDriver();
  SetStatus(driver && driver->IsPlayer() ? kStatusPlayer : kStatusAISteered);
}
