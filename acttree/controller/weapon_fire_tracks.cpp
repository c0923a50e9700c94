/*
 * Fires projectiles from a ped's held weapon or from a socket on a prop, and holds the tracks that
 * adjust the next shot. Those tracks write into one shared set of modifiers, so they have to start
 * before the fire track that reads it; the held-weapon fire puts the set back afterwards, also
 * when it cannot shoot. A shot is done entirely in Start: the projectile's attributes are found,
 * then the launch point, then the velocity, and the ammunition is settled last. The prop's fire
 * does not use the modifiers.
 */
#include "acttree/controller/weapon_fire_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_manager.h"
#include "anim/am_model.h"
#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/core/pad.h"
#include "platform/crand.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/entities/prop_anim.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr float kPi = 3.14159265358979f;

// Attribute offsets of a projectile set that the fire reads.
namespace fire_butes {
// Byte offsets into the attribute image. Power and speed are ranges blended by the charge, while
// the vertical speed pairs and the descent are limits, each switched off by -1.
constexpr uint32_t kPowerMin = 76, kPowerMax = 80;
constexpr uint32_t kSpeedMin = 96, kSpeedMax = 100;
constexpr uint32_t kLaunchVzMin = 104, kLaunchVzMax = 108;
constexpr uint32_t kArriveVzMin = 112, kArriveVzMax = 116;
constexpr uint32_t kDescentMin = 120;
constexpr uint32_t kGravityScale = 128;
constexpr uint32_t kLeadScale = 132;
constexpr uint32_t kUnseenScatter = 284;
constexpr uint32_t kSpread = 288;
constexpr uint32_t kFullChargeBodyAim = 324;
}  // namespace fire_butes

float ButeF(const ProjectileButes* b, uint32_t offset) { return b->Image().Get<float>(offset); }

float ChargeRange(const ProjectileButes* b, uint32_t lo, uint32_t hi, float charge) {
  return ButeF(b, lo) + charge * (ButeF(b, hi) - ButeF(b, lo));
}

float LaunchSpeed(const ProjectileButes* b, float charge) {
  return b ? ChargeRange(b, fire_butes::kSpeedMin, fire_butes::kSpeedMax, charge) : 0.4f;
}

// 2 x rand / 32767 - 1.
float Signed() { return 2.0f * static_cast<float>(plat::CRand()) / 32767.0f - 1.0f; }

bool LimitSet(float v) { return v != -1.0f; }

WeaponFireModifiers g_modifiers;

bool IsModelNamed(int32_t model, const char* name) {
  return model >= 0 && model == CModelInfo::GetModelIndexByName(name);
}

CVector MoveSpeedOf(CEntity* e) {
  const bool physical = e && (e->IsVehicle() || e->IsPed() || e->IsObject());
  return physical ? static_cast<CPhysical*>(e)->moveSpeed : CVector();
}
}  // namespace

ProjectileButes* FindProjectileButes(HashID name) {
  static const HashID weapons = ComputeNameHash("Weapons");
  static const HashID projectiles = ComputeNameHash("Projectiles");
  static const HashID type = ComputeNameHash("ProjectileButes");
  Butes* b = FindButes(HashIDPath{weapons, projectiles, name}, type);
  return static_cast<ProjectileButes*>(b);
}

WeaponFireModifiers& TheWeaponFireModifiers() { return g_modifiers; }

// The three frisbee speeds are left alone, since they are read only while the frisbee flag is set
// and the track that sets the flag writes all three.
void ResetWeaponFireModifiers() {
  WeaponFireModifiers& m = g_modifiers;
  m.ammoOverride = -1;
  m.frisbee = 0;
  m.frisbeeAngles = CVector();
  m.aimOffset = CVector();
  m.launchOffset = CVector();
  m.rotation = CVector();
}

// Solves aim = launch + v t + g t t / 2 for v, with t first guessed as straight distance over
// launch speed. For an aim 10 units ahead, a speed of 0.5 and a gravity scale of 1, t is 20,
// gravity takes 0.008 x 400 / 2 = 1.6, and v becomes 0.5 forward and 0.08 up.
CVector ComputeLaunchVelocity(const CVector& launch, const CVector& aim, float charge,
                              const ProjectileButes* b, CPed* ped) {
  using namespace fire_butes;
  const float g = -0.008f * (b ? ButeF(b, kGravityScale) : 1.0f);
  float s = LaunchSpeed(b, charge);
  if (s < 0.01f) s = 0.01f;
  const CVector d = aim - launch;
  float t = d.Magnitude() / s;
  // An aim at the launch point gives zero time, which the division below could not take. The
  // negated test also catches a value that is not a number.
  if (!(t > 0.01f)) t = 0.01f;
  CVector v;
  // A longer flight time makes a higher and slower arc, so each refused try raises t: 20 becomes
  // 22.26. The twentieth result is taken even if a limit still refuses it.
  for (int k = 0; k < 20; ++k) {
    v = (d - CVector(0.0f, 0.0f, g * t * t / 2.0f)) * (1.0f / t);
    if (!b || k == 19) break;
    const CVector w = v + CVector(0.0f, 0.0f, g * t);
    const float descent = std::atan(-w.z / w.Magnitude2D()) / kDegToRad;
    const float lvMin = ButeF(b, kLaunchVzMin), lvMax = ButeF(b, kLaunchVzMax);
    const float avMin = ButeF(b, kArriveVzMin), avMax = ButeF(b, kArriveVzMax);
    const float dMin = ButeF(b, kDescentMin);
    const bool refused = (LimitSet(lvMin) && v.z < lvMin) || (LimitSet(lvMax) && v.z > lvMax) ||
                         (LimitSet(avMin) && w.z < avMin) || (LimitSet(avMax) && w.z > avMax) ||
                         (LimitSet(dMin) && descent < dMin);
    if (!refused) break;
    t = (t + 1.0f) * 1.06f;
  }
  if (b && ButeF(b, kSpread) != 0.0f) {
    // A player's spread shrinks with the lock: 0.1 at a progress of 0.75 leaves 0.025 on each
    // axis. Other peds keep all of it.
    float e = ButeF(b, kSpread);
    if (ped && svc::Peds().IsPlayerPed(svc::Peds().PedEntity(ped)))
      e *= 1.0f - svc::Weapons().LockProgress(ped);
    v.z += e * Signed();
    v.y += e * Signed();
    v.x += e * Signed();
  }
  return v;
}

// --- WeaponFireTrack ----------------------------------------------------------------

WeaponFireTrack::WeaponFireTrack() : ContextTrack(sizeof(WeaponFireTrackImage)) {
  SetFireDefaults();
}

WeaponFireTrack::WeaponFireTrack(uint32_t size) : ContextTrack(size) { SetFireDefaults(); }

// Both constructors come here, as a derived track brings a larger image that has to start with the
// same fields. For fixedPower and chargeScale -1 means not set.
void WeaponFireTrack::SetFireDefaults() {
  using Img = WeaponFireTrackImage;
  Image().Set<float>(offsetof(Img, carried), 1.0f);
  Image().Set<float>(offsetof(Img, fixedPower), -1.0f);
  Image().Set<uint8_t>(offsetof(Img, restoreTree), 1);
  Image().Set<uint8_t>(offsetof(Img, clearWhenEmpty), 1);
  Image().Set<float>(offsetof(Img, chargeScale), -1.0f);
}

int32_t WeaponFireTrack::PedStatistic(int32_t index) const {
  int32_t v = 100;
  if (m_ped && !svc::Peds().PedStat(m_ped, index, v)) v = 100;
  return v;
}

bool WeaponFireTrack::IsPlayer() const {
  return m_pedEntity && svc::Peds().IsPlayerPed(m_pedEntity);
}

int32_t WeaponFireTrack::AmmunitionModel() const {
  return g_modifiers.ammoOverride != -1 ? g_modifiers.ammoOverride : m_weapon.ammoModel;
}

float WeaponFireTrack::PowerFromCharge() const {
  return m_butes ? ChargeRange(m_butes, fire_butes::kPowerMin, fire_butes::kPowerMax, m_charge)
                 : 0.0f;
}

bool WeaponFireTrack::FullChargeAim() const {
  return m_butes && m_butes->Image().Get<uint8_t>(fire_butes::kFullChargeBodyAim) != 0 &&
         m_charge > 0.99f;
}

// m_weapon is a copy of the facts taken before the shot, which later steps rely on after Fire has
// changed the held weapon. Every path returns false: the work is over when Start returns.
bool WeaponFireTrack::Start(ActionContext* context) {
  using Img = WeaponFireTrackImage;
  m_context = context;
  m_ped = context ? context->Ped : nullptr;
  m_weapon = HeldWeaponFacts{};
  if (!m_ped || !svc::Weapons().HeldWeapon(m_ped, &m_weapon) || m_weapon.model == -1) {
    ResetWeaponFireModifiers();
    return false;
  }
  m_pedEntity = svc::Peds().PedEntity(m_ped);
  if (!m_pedEntity) {
    ResetWeaponFireModifiers();
    return false;
  }
  float charge = m_weapon.charge;
  const float scale = Image().Get<float>(offsetof(Img, chargeScale));
  // A scale of 2 turns 0.4 into 0.8 and 0.7 into a full 1; zero or below leaves the charge
  // unscaled. The clamp also turns the -100 written after a shot into 0.
  if (scale > 0.0f) charge *= scale;
  m_charge = charge < 0.0f ? 0.0f : charge > 1.0f ? 1.0f : charge;
  Image().Set<float>(offsetof(Img, charge), m_charge);

  Fire();
  if (IsPlayer()) RecordFireStats();
  svc::Weapons().SetHeldWeaponLifeStart(m_ped, 0);
  PedFireFacts ped;
  svc::Peds().FireFacts(m_ped, &ped);
  const int32_t ammo = AmmunitionModel();
  if (!ped.unlimitedAmmo) svc::Weapons().RemoveAmmo(m_ped, ammo, 1);
  // Ammunition equal to the weapon's own model means that the weapon itself is thrown. When the
  // last one is gone the hand has to be emptied, which waits until Fire has looked up the launch
  // point.
  if (Image().Get<uint8_t>(offsetof(Img, clearWhenEmpty)) && ammo == m_weapon.model &&
      svc::Weapons().AmmoCount(static_cast<const CPed*>(m_ped), ammo) == 0) {
    if (Image().Get<uint8_t>(offsetof(Img, restoreTree))) svc::Peds().RestoreTreeRoot(m_ped);
    svc::Weapons().ResetHeldWeapon(m_ped);
    // The last of a thrown prop has left the hand.
    CountPropReleased();
  }
  return false;
}

void WeaponFireTrack::Fire() {
  using Img = WeaponFireTrackImage;
  if (g_modifiers.ammoOverride == -1 && m_weapon.ammoModel == -1) {
    ResetWeaponFireModifiers();
    return;
  }
  // Has to come first: power, aim and velocity all read m_butes.
  ResolveProjectileButes();
  float power = PowerFromCharge();
  const float fixedPower = Image().Get<float>(offsetof(Img, fixedPower));
  // A fixed power replaces the range: 40 at charge 0.5 gives 20, which a statistic of 150 then
  // raises to 30.
  if (fixedPower != -1.0f) power = m_charge * fixedPower;
  power *= static_cast<float>(PedStatistic(31)) / 100.0f;

  CVector launch, aim;
  GetLaunchPosition(launch);
  ComputeAimPoint(aim, launch);
  CVector velocity = ComputeLaunchVelocity(launch, aim, m_charge, m_butes, m_ped);
  const WeaponFireModifiers& m = g_modifiers;
  // The frisbee keeps just the direction to the aim and builds its velocity from the three stored
  // speeds. Crossing forward (0, 1, 0) with up gives (1, 0, 0), so r points right.
  if (m.frisbee) {
    CVector d = aim - launch;
    d.Normalise();
    CVector r = CrossProduct(d, CVector(0.0f, 0.0f, 1.0f));
    r.Normalise();
    velocity = r * m.frisbeeRight + d * m.frisbeeForward + CVector(0.0f, 0.0f, m.frisbeeUp);
  }
  // A spraycan launches nothing and has its effect stopped instead; the charge and the modifiers
  // are reset either way.
  if (IsModelNamed(m_weapon.model, "spraycan")) {
    svc::Weapons().KillFireEffect(m_ped);
  } else {
    ProjectileLaunch p = HeldLaunch(launch, velocity, power);
    CEntity* target = nullptr;
    if (!svc::Weapons().SystemTarget(m_ped, &target) || !target)
      target = svc::Weapons().TargetCandidate(m_ped);
    p.target = target;
    svc::Weapons().FireProjectile(m_ped, p);
  }
  svc::Weapons().SetHeldWeaponCharge(m_ped, -100.0f);
  ResetWeaponFireModifiers();
}

// Must run before the modifiers are reset, as the model, the frisbee angles and the rotation come
// from them.
ProjectileLaunch WeaponFireTrack::HeldLaunch(const CVector& launch, const CVector& velocity,
                                             float power) const {
  PedFireFacts ped;
  svc::Peds().FireFacts(m_ped, &ped);
  ProjectileLaunch p;
  p.model = AmmunitionModel();
  p.position = launch;
  p.velocity = velocity;
  p.butes = m_butes;
  p.power = power;
  p.charge = m_charge;
  p.carryFireEffect = true;
  p.heldMs = m_weapon.lifeStartTime != 0
                 ? static_cast<int32_t>(CFrameTimer::m_gameTimeMs - m_weapon.lifeStartTime)
                 : 0;
  p.lifetimeMs = static_cast<int32_t>(ped.projectileLifetime * 1000.0f);
  p.frisbeeAngles = g_modifiers.frisbeeAngles;
  p.rotation = g_modifiers.rotation;
  p.flag = m_weapon.flag0 != 0;
  return p;
}

void WeaponFireTrack::ResolveProjectileButes() {
  using Img = WeaponFireTrackImage;
  m_butes = nullptr;
  const HashID name = Image().Get<HashID>(offsetof(Img, projectileButes));
  // A name on the track is final: if it is not found m_butes stays null and the ammunition's own
  // attributes are not tried.
  if (name != 0) {
    m_butes = FindProjectileButes(name);
    return;
  }
  const int32_t ammo = AmmunitionModel();
  if (ammo < 0 || !CModelInfo::GetModelInfo(ammo)) return;
  ObjectButes* object = CModelInfo::GetObjectButes(ammo);
  if (!object) return;
  object->Resolve();
  m_butes = object->GetProjectileButes();
}

void WeaponFireTrack::GetLaunchPosition(CVector& out) {
  const bool thrown = AmmunitionModel() == m_weapon.model;
  CVector point;
  bool found = false;
  // For a thrown weapon a holder socket of -1 skips the lookup. When no socket is found the shot
  // starts one unit up in the ped's own space.
  if (thrown) {
    found = m_weapon.holderSocket != -1 && svc::Weapons().LaunchSocket(m_ped, true, &point);
  } else {
    found = svc::Weapons().LaunchSocket(m_ped, false, &point);
  }
  const CMatrix& matrix = m_pedEntity->GetMatrix();
  if (!found) point = TransformPoint(matrix, CVector(0.0f, 0.0f, 1.0f));
  // The first term is the ped's position plus the offset turned with the ped, so taking the
  // position off again leaves the launch point moved by the turned offset.
  out = TransformPoint(matrix, g_modifiers.launchOffset) + (point - m_pedEntity->GetPosition());
}

void WeaponFireTrack::ComputeAimPoint(CVector& out, const CVector& launch) {
  using Img = WeaponFireTrackImage;
  PedFireFacts ped;
  svc::Peds().FireFacts(m_ped, &ped);
  const bool player = IsPlayer();
  int32_t cameraMode = -1;
  const bool cameraAim =
      player && svc::Camera().CameraMode(&cameraMode) && (cameraMode == 2 || cameraMode == 13);
  // Unless the track asks for the prop target, a ped other than the player looks for a target on
  // every shot. The player gets one only under the conditions below and otherwise shoots without.
  CEntity* target = nullptr;
  int32_t socket = -1;
  if (Image().Get<uint8_t>(offsetof(Img, usePropTarget))) {
    target = ped.propTarget;
    socket = ped.propTargetSocket;
  } else if (!player || ped.autoTargetFire || GetPadButtonValue(10, 0) != 0.0f ||
             svc::Weapons().TargetingMode(m_ped) == 2 || cameraAim) {
    target = svc::Peds().TakeForcedTarget(m_ped);
    if (!target && !svc::Weapons().SystemTarget(m_ped, &target)) target = nullptr;
    if (!target) target = svc::Weapons().BestTarget(m_ped);
  }
  // An override is taken as it stands, with no scatter, offset or lead.
  if (svc::Peds().TakeAimOverride(m_ped, &out)) return;

  CVector forward;
  m_pedEntity->GetForward(forward);
  if (!target) {
    // Without a target the charge sets the distance: limits of 5 and 25 at charge 0.5 give 15.
    float distance =
        m_weapon.minAimDistance + m_charge * (m_weapon.maxAimDistance - m_weapon.minAimDistance);
    if (distance < 0.01f) distance = 0.01f;
    CVector camPos, camDir;
    if (cameraAim && svc::Camera().CameraPosition(camPos) &&
        svc::Camera().CameraDirection(camDir)) {
      const CVector candidate = camPos + camDir * distance;
      CColContact contact;
      CEntity* hit = nullptr;
      CEntity* ignored = CWorld::ms_ignoredEntity;
      // The line starts at the camera and could meet the shooter, so the shooter is ignored for
      // this test. The setting is global and has to go back to what it was.
      CWorld::ms_ignoredEntity = m_pedEntity;
      const bool found = CWorld::FindFirstLineHit(camPos, candidate, contact, hit, 0x10F, false, 0);
      CWorld::ms_ignoredEntity = ignored;
      out = found ? contact.point : candidate;
    } else {
      out = launch + forward * distance;
      if (distance > 0.9f) out.z = m_pedEntity->GetPosition().z;
      if (player) {
        if (CEntity* vehicle = svc::Peds().CurrentVehicle(m_ped))
          out = out + MoveSpeedOf(vehicle) * 20.0f;
      }
    }
    ApplyAimAdjustments(launch, out, nullptr);
    return;
  }
  const bool fullCharge = FullChargeAim();
  CVector scatter;
  if (target->IsPed()) {
    CPed* targetPed = svc::Peds().PedOf(target);
    CEntity* vehicle = targetPed ? svc::Peds().CurrentVehicle(targetPed) : nullptr;
    if (vehicle && CModelInfo::IsBikeModel(vehicle->modelIndex)) {
      if (!svc::Weapons().TargetAimPointOf(m_ped, target, fullCharge, &out))
        out = target->GetPosition();
      ScatterAimPoint(scatter, out);
      out = out + scatter;
    } else if (IsModelNamed(AmmunitionModel(), "dodgeball")) {
      out = target->GetPosition() + CVector(0.0f, 0.0f, fullCharge ? 1.3f : 0.8f);
    } else {
      if (!svc::Weapons().TargetAimPointOf(m_ped, target, fullCharge, &out))
        out = target->GetPosition();
      const CVector& offset = g_modifiers.aimOffset;
      // The offset is laid out from the shooter: x to the right and y along its facing, in units,
      // while z is a share of the target's height, so 0.5 on a target of 1.8 raises the aim by
      // 0.9.
      const CVector right(forward.y, -forward.x, 0.0f);
      const float height = target->GetHeight();
      out = out + CVector(0.0f, 0.0f, height * offset.z) + forward * offset.y + right * offset.x;
      ScatterAimPoint(scatter, out);
      out = out + scatter;
    }
    ApplyAimAdjustments(launch, out, target);
    return;
  }
  if (target->IsAutomobile()) {
    out = target->GetPosition();
    return;
  }
  CMatrix at;
  if (socket != -1 && target->GetSocketPosition(static_cast<HashID>(socket), at, false)) {
    out = at.position;
  } else {
    out = target->GetPosition();
  }
  ScatterAimPoint(scatter, out);
  out = out + scatter;
}

void WeaponFireTrack::ScatterAimPoint(CVector& out, const CVector& aim) {
  const float h = Distance2D(m_pedEntity->GetPosition(), aim);
  // Scatter grows with the root of the distance and falls with statistic 10: at 25 units and 50 it
  // is 5 / 20 x 50 / 50 = 0.25, and at 100 there is none.
  float s = std::sqrt(h) / 20.0f * static_cast<float>(100 - PedStatistic(10)) / 50.0f;
  if (!m_pedEntity->IsVisibleInCamera()) {
    if (const Butes* d = GetDefaultButes(ButesType::ProjectileButes))
      s *= d->Image().Get<float>(fire_butes::kUnseenScatter);
  }
  if (IsPlayer()) s *= 1.0f - svc::Weapons().LockProgress(m_ped);
  // Drawn one by one into variables because the order in which constructor arguments are evaluated
  // is not fixed, and the use of the random sequence would then depend on the build.
  const float r3 = Signed();
  const float r2 = Signed();
  const float r1 = Signed();
  out = CVector(s * r1, s * r2, s * r3);
}

void WeaponFireTrack::ApplyAimAdjustments(const CVector& launch, CVector& aim, CEntity* target) {
  using Img = WeaponFireTrackImage;
  const float side = Image().Get<float>(offsetof(Img, aimSide));
  const float along = Image().Get<float>(offsetof(Img, aimAlong));
  const float up = Image().Get<float>(offsetof(Img, aimUp));
  // Side and along are shares of the level distance and up is in units: at distance 10, a side of
  // 0.1 moves the aim 1 to the right and an along of 0.2 moves it 2 further.
  if (side != 0.0f || along != 0.0f || up != 0.0f) {
    CVector d = aim - launch;
    d.z = 0.0f;
    const float h = d.Magnitude();
    CVector r = CrossProduct(d, CVector(0.0f, 0.0f, 1.0f));
    r.Normalise();
    aim = aim + r * (h * side) + d * along + CVector(0.0f, 0.0f, up);
  }
  const float ahead = Image().Get<float>(offsetof(Img, aimAhead));
  if (ahead != 0.0f && target) {
    CVector f;
    target->GetForward(f);
    aim = aim + f * ahead;
  }
  if (target) LeadTarget(launch, aim, target);
}

void WeaponFireTrack::LeadTarget(const CVector& launch, CVector& aim, CEntity* target) {
  CVector d = aim - launch;
  d.z = 0.0f;
  const float distance = d.Magnitude();
  if (distance <= 0.0f) return;
  const CVector unit = d * (1.0f / distance);
  const float s = LaunchSpeed(m_butes, m_charge);
  CVector v;
  if (target->IsPed()) {
    CPed* targetPed = svc::Peds().PedOf(target);
    CEntity* vehicle = targetPed ? svc::Peds().CurrentVehicle(targetPed) : nullptr;
    if (vehicle) {
      v = MoveSpeedOf(vehicle);
    } else if (targetPed && svc::Peds().FrameMove(targetPed, &v)) {
      // The frame's movement divided by the time step gives a speed in the same measure as the
      // launch speed. A step of zero counts as standing still.
      const float step = CFrameTimer::m_timeStep;
      v = step > 0.0f ? v * (1.0f / step) : CVector();
    }
  } else if (target->IsVehicle()) {
    v = MoveSpeedOf(target);
  }
  // Speed at which the shot gains on the target. At distance 10 with a launch speed of 0.5 and a
  // target running off at 0.1, it is 0.4, the flight takes 25 and the lead is 2.5 along the
  // target's movement, before the scale.
  const float closing = s - v.Dot(unit);
  // A target running away at the launch speed or faster cannot be led.
  if (closing <= 0.0f) return;
  CVector lead = v * (distance / closing);
  if (m_butes) lead = lead * ButeF(m_butes, fire_butes::kLeadScale);
  aim = aim + lead;
}

void WeaponFireTrack::RecordFireStats() {
  static const struct {
    const char* model;
    int32_t stat;
  } kStats[] = {{"wftball", 44},   {"WFtBomb", 44},      {"WBalloon", 70},  {"W_Itch", 72},
                {"stinkbomb", 74}, {"kickme", 76},       {"bagmrbls", 77},  {"w_fountain", 82},
                {"cherryb", 110},  {"potato", 113},      {"eggproj", 116},  {"brocket", 119},
                {"marble", 121},   {"supermarble", 123}, {"snowball", 125}, {"apple", 127},
                {"Banana", 127},   {"newsroll", 167}};
  const int32_t ammo = AmmunitionModel();
  for (const auto& row : kStats) {
    if (!IsModelNamed(ammo, row.model)) continue;
    int32_t stat = row.stat;
    if (stat == 121 && IsModelNamed(m_weapon.model, "bbgun")) stat = 237;
    svc::Gameplay().IncrementStat(stat, 1.0f);
    break;
  }
  svc::Gameplay().IncrementStat(107, 1.0f);
}

// --- WeaponFireSpecificOrientationTrack --------------------------------------------------

WeaponFireSpecificOrientationTrack::WeaponFireSpecificOrientationTrack()
    : WeaponFireTrack(sizeof(WeaponFireSpecificOrientationTrackImage)) {
  using Img = WeaponFireSpecificOrientationTrackImage;
  Image().Set<float>(offsetof(Img, yawOffset), 180.0f);
  Image().Set<float>(offsetof(Img, pitch), 30.0f);
  Image().Set<float>(offsetof(Img, speed), 0.2f);
}

void WeaponFireSpecificOrientationTrack::Fire() {
  using Img = WeaponFireSpecificOrientationTrackImage;
  CVector launch;
  GetLaunchPosition(launch);
  CVector forward;
  m_pedEntity->GetForward(forward);
  // Heading 0 is along +y and grows towards -x, which the sine and cosine below undo: forward (0,
  // 1) with 180 degrees added gives a direction of (0, -1).
  float heading =
      std::atan2(-forward.x, forward.y) + Image().Get<float>(offsetof(Img, yawOffset)) * kDegToRad;
  while (heading > kPi) heading -= 2.0f * kPi;
  while (heading < -kPi) heading += 2.0f * kPi;
  CVector direction(-std::sin(heading), std::cos(heading), 0.0f);
  float pitch = Image().Get<float>(offsetof(Img, pitch));
  pitch = pitch < -90.0f ? -90.0f : pitch > 90.0f ? 90.0f : pitch;
  // Adding the tangent to a level vector of length 1 gives the wanted slope: 30 degrees adds
  // 0.577, and after normalising z is 0.5, the sine of 30.
  direction.z += std::tan(pitch * kDegToRad);
  direction.Normalise();
  ResolveProjectileButes();
  const float power = PowerFromCharge() * static_cast<float>(PedStatistic(31)) / 100.0f;
  svc::Weapons().FireProjectile(
      m_ped, HeldLaunch(launch, direction * Image().Get<float>(offsetof(Img, speed)), power));
  ResetWeaponFireModifiers();
}

// --- Modifiers --------------------------------------------------------------------------

bool WeaponFireAmmoTrack::Start(ActionContext*) {
  const HashID name = Image().Get<HashID>(offsetof(WeaponFireAmmoTrackImage, ammoName));
  // A track without a name takes an earlier override away again.
  g_modifiers.ammoOverride = name != 0 ? CModelInfo::GetWeaponModelIndexByHash(name) : -1;
  return true;
}

WeaponFireFrisbeeTrack::WeaponFireFrisbeeTrack()
    : ContextTrack(sizeof(WeaponFireFrisbeeTrackImage)) {
  using Img = WeaponFireFrisbeeTrackImage;
  Image().Set<float>(offsetof(Img, forward), 15.0f);
  Image().Set<float>(offsetof(Img, right), -2.0f);
  Image().Set<float>(offsetof(Img, up), -1.0f);
  Image().Set<float>(offsetof(Img, firstAngle), 0.1f);
  Image().Set<float>(offsetof(Img, secondAngle), 0.2f);
}

bool WeaponFireFrisbeeTrack::Start(ActionContext* context) {
  using Img = WeaponFireFrisbeeTrackImage;
  m_context = context;
  WeaponFireModifiers& m = g_modifiers;
  // From here the next shot's computed velocity is replaced by these three speeds. The angles are
  // given in degrees and stored in radians.
  m.frisbee = 1;
  m.frisbeeForward = Image().Get<float>(offsetof(Img, forward));
  m.frisbeeRight = Image().Get<float>(offsetof(Img, right));
  m.frisbeeUp = Image().Get<float>(offsetof(Img, up));
  m.frisbeeAngles = CVector(Image().Get<float>(offsetof(Img, firstAngle)) * kDegToRad,
                            Image().Get<float>(offsetof(Img, secondAngle)) * kDegToRad, 0.0f);
  return true;
}

namespace {
CVector VectorParam(const ObjectImage& image) {
  using Img = WeaponFireVectorTrackImage;
  return CVector(image.Get<float>(offsetof(Img, x)), image.Get<float>(offsetof(Img, y)),
                 image.Get<float>(offsetof(Img, z)));
}
}  // namespace

bool WeaponFireOffsetTrack::Start(ActionContext* context) {
  m_context = context;
  // Used for a target ped that is not on a bike and not aimed at with a dodgeball; other shots
  // ignore it.
  g_modifiers.aimOffset = VectorParam(Image());
  return true;
}

bool WeaponFireRotationTrack::Start(ActionContext* context) {
  m_context = context;
  g_modifiers.rotation = VectorParam(Image()) * kDegToRad;
  return true;
}

bool WeaponFireStartOffsetTrack::Start(ActionContext* context) {
  m_context = context;
  g_modifiers.launchOffset = VectorParam(Image());
  return true;
}

// --- PropWeaponFireTrack ----------------------------------------------------------------

PropWeaponFireTrack::PropWeaponFireTrack() : ContextTrack(sizeof(PropWeaponFireTrackImage)) {
  using Img = PropWeaponFireTrackImage;
  Image().Set<float>(offsetof(Img, unused24), -1.0f);
  Image().Set<float>(offsetof(Img, unused28), -1.0f);
}

bool PropWeaponFireTrack::Start(ActionContext* context) {
  using Img = PropWeaponFireTrackImage;
  m_context = context;
  const HashID name = Image().Get<HashID>(offsetof(Img, projectileButes));
  // A missing piece, from the attributes to the ammunition model, ends the track before anything
  // is fired.
  if (name == 0) return false;
  ProjectileButes* butes = FindProjectileButes(name);
  if (!butes) return false;
  // No held weapon supplies a charge here, so it is drawn between 0 and 1. It sets the power, but
  // the speed below is the full one whatever the draw.
  const float charge = static_cast<float>(plat::CRand()) / 32767.0f;
  float power = ChargeRange(butes, fire_butes::kPowerMin, fire_butes::kPowerMax, charge);
  CPropAnim* prop = GetActionContextPropAnim(context);
  AM_RenObj* model = prop ? prop->animModel : nullptr;
  if (!model || !model->model) return false;
  int32_t index = -1;
  AM_Socket* socket =
      FindModelSocket(model->model, Image().Get<HashID>(offsetof(Img, socket)), &index);
  if (!socket) return false;
  CVector position, axis;
  if (AM_Manager::GetSocketPosition(model, index, &position, socket) != 0) return false;
  if (AM_Manager::GetSocketAxis(model, index, &axis, socket) != 0) return false;
  int32_t ammo = -1;
  const HashID ammoKey = Image().Get<HashID>(offsetof(Img, ammoModel));
  if (ammoKey == 0) return false;
  ammo = CModelInfo::FindModelInRange(ammoKey, 0, kNumModelInfos - 1);
  if (ammo < 0) return false;
  CPed* ped = context->Ped;
  int32_t strength = 100;
  if (ped && !svc::Peds().PedStat(ped, 31, strength)) strength = 100;
  power *= static_cast<float>(strength) / 100.0f;
  ProjectileLaunch p;
  p.model = ammo;
  p.position = position;
  p.velocity = axis * ButeF(butes, fire_butes::kSpeedMax);
  p.butes = butes;
  p.power = power;
  p.charge = charge;
  p.startTrail = true;
  svc::Weapons().FireProjectile(ped, p);
  if (ped && svc::Peds().IsPlayerPed(svc::Peds().PedEntity(ped)) && IsModelNamed(ammo, "potato"))
    svc::Gameplay().IncrementStat(107, 1.0f);
  return false;
}
