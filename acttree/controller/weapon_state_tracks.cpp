/*
 * Runs the action-tree tracks that act on the weapon a ped holds or on the object it touches:
 * batting projectiles away, attaching effects, scaling, changing ammunition, charge and flags,
 * choosing targets and spraying. Start checks the context and ped, takes its settings from the
 * track's image by byte offset and passes the work to the weapon, ped, camera or minigame
 * services. Tracks that last over time keep what Start found, such as an effect slot or the ped,
 * and Update and End act on it, so Start has to run first. The impulse tracks share one path: find
 * the projectile in contact, work out a velocity, then apply it to the object.
 */
#include "acttree/controller/weapon_state_tracks.h"

#include <cmath>
#include <cstddef>

#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/controller/ped_action_tree.h"
#include "acttree/nodes/action_context.h"
#include "acttree/nodes/butes_tree.h"
#include "app/core/frame_timer.h"
#include "gameplay/fires.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "world/entities/entity.h"
#include "world/entities/physical.h"
#include "world/models/model_info.h"

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int32_t kImpulseStimulus = 14;
// This and kCatchable are byte offsets into a butes image, not settings: a float is read at 100
// and a byte at 36.
constexpr uint32_t kPlayerImpulseStimulusSpeed = 100;  // of the default player set
constexpr uint32_t kCatchable = 36;                    // byte of a model's object set

// A null context, a context without a ped and a ped without an entity all come back as null, so
// callers test one pointer.
CEntity* PedEntityOf(const ActionContext* c) {
  return c && c->Ped ? svc::Peds().PedEntity(c->Ped) : nullptr;
}

bool IsPlayerContext(const ActionContext* c) {
  CEntity* e = PedEntityOf(c);
  return e && svc::Peds().IsPlayerPed(e);
}

// Every impulse faster than the player's stimulus speed is heard.
void BroadcastFastImpulse(CEntity* object, const CVector& velocity, CEntity* target) {
  const Butes* player = GetDefaultButes(ButesType::PlayerButes);
  // Without a default player set the limit falls to 0, so anything that moves at all is broadcast.
  // The comparison below is strict: an impulse exactly at the limit stays silent.
  const float limit = player ? player->Image().Get<float>(kPlayerImpulseStimulusSpeed) : 0.0f;
  if (velocity.Magnitude() > limit) svc::AI().BroadcastStimulus(object, kImpulseStimulus, target);
}

// The attributes a batted object flies by: its model's projectile set.
bool ObjectProjectileButes(CEntity* object, ProjectileButes** out) {
  *out = nullptr;
  // True means the object's model has an attribute set; it does not promise that *out is non-null.
  // On false *out is null, and the callers then leave the object alone.
  if (object->modelIndex < 0 || !CModelInfo::GetModelInfo(object->modelIndex)) return false;
  ObjectButes* b = CModelInfo::GetObjectButes(object->modelIndex);
  if (!b) return false;
  b->Resolve();
  *out = b->GetProjectileButes();
  return true;
}
}  // namespace

void ApplyWeaponImpulse(CEntity* object, const CVector& velocity) {
  // The type test has to come before the cast, since static_cast to CPhysical checks nothing at
  // run time.
  if (!object || !(object->IsObject() || object->IsPed() || object->IsVehicle())) return;
  auto* p = static_cast<CPhysical*>(object);
  const CVector at = p->GetPosition();
  p->SetPositionXYZ(at.x, at.y, at.z);
  // The velocity replaces the object's speed instead of adding to it, and the old spin is cleared
  // before the turn impulse, so a batted object keeps nothing of its earlier motion.
  p->SetMoveSpeed(velocity);
  p->turnSpeed = CVector();
  // The spin-suppressing word of a physical object is never set here: every
  // batted object spins about its top.
  p->ApplyTurnImpulse(velocity, CVector(0.0f, 0.0f, p->GetBoundRadius()));
  // Both steps matter for an object that was at rest: it stops being static and joins the moving
  // list, so that the new speed is acted on.
  p->SetIsStatic(false);
  p->AddToMovingList();
}

// --- Impulses ---------------------------------------------------------------------------

WeaponImpulseTrack::WeaponImpulseTrack() : ContextTrack(sizeof(WeaponImpulseTrackImage)) {
  Image().Set<float>(offsetof(WeaponImpulseTrackImage, speed), 1.0f);
  // The angle is an elevation above the horizontal, in degrees; StartPlain converts it to radians.
  Image().Set<float>(offsetof(WeaponImpulseTrackImage, angle), 30.0f);
}

CEntity* WeaponImpulseTrack::ContactProjectile() const {
  CEntity* object =
      m_context && m_context->Ped ? svc::Peds().ContactObject(m_context->Ped) : nullptr;
  // Being in contact is not enough: the object must also occupy a projectile slot. The null
  // argument means the slot's number is not wanted here.
  return object && svc::Weapons().ProjectileSlotOf(object, nullptr) ? object : nullptr;
}

// StartPlain is a separate method so that derived tracks, which override Start, can still fall
// back to the plain impulse.
bool WeaponImpulseTrack::Start(ActionContext* context) { return StartPlain(context); }

bool WeaponImpulseTrack::StartPlain(ActionContext* context) {
  using Img = WeaponImpulseTrackImage;
  m_context = context;
  CEntity* object = ContactProjectile();
  CEntity* ped = PedEntityOf(context);
  if (!object || !ped) return true;
  CVector direction;
  ped->GetForward(direction);
  // Flattening and normalising the forward vector keeps the ped's own tilt out of the launch, so
  // the elevation comes from the angle alone and the speed is exact. Facing (0, 1, 0) with speed 1
  // and angle 30, the velocity is (0, 0.866, 0.5), whose length is 1.
  direction.z = 0.0f;
  direction.Normalise();
  const float e = Image().Get<float>(offsetof(Img, angle)) * kDegToRad;
  const CVector velocity =
      CVector(direction.x * std::cos(e), direction.y * std::cos(e), std::sin(e)) *
      Image().Get<float>(offsetof(Img, speed));
  ApplyWeaponImpulse(object, velocity);
  svc::Weapons().TakeProjectileOwnership(object, context->Ped);
  BroadcastFastImpulse(object, velocity, nullptr);
  return true;
}

WeaponTargetImpulseTrack::WeaponTargetImpulseTrack()
    : WeaponImpulseTrack(sizeof(WeaponTargetImpulseTrackImage)) {
  Image().Set<float>(offsetof(WeaponImpulseTrackImage, speed), 1.0f);
  Image().Set<float>(offsetof(WeaponImpulseTrackImage, angle), 30.0f);
}

bool WeaponTargetImpulseTrack::Start(ActionContext* context) {
  m_context = context;
  CEntity* target = context && context->Ped ? svc::Weapons().BestTarget(context->Ped) : nullptr;
  // With no target to aim at, the object goes off along the ped's facing as in the base track.
  if (!target) return StartPlain(context);
  CEntity* object = ContactProjectile();
  if (!object) return true;
  // When the best target is the batted object itself, the aim point would lie right above its own
  // position, so the plain impulse is used instead.
  if (target == object) return StartPlain(context);
  // Aims half the target's height above its position: at z 10 with height 1.8 the aim is at z
  // 10.9.
  const CVector aim = target->GetPosition() + CVector(0.0f, 0.0f, target->GetHeight() / 2.0f);
  ProjectileButes* butes = nullptr;
  if (!ObjectProjectileButes(object, &butes)) return true;
  // A batted object always counts as fully charged, and the null ped leaves out the player's
  // scaling of the spread.
  const CVector velocity = ComputeLaunchVelocity(object->GetPosition(), aim, 1.0f, butes, nullptr);
  svc::Weapons().TakeProjectileOwnership(object, context->Ped);
  ApplyWeaponImpulse(object, velocity);
  BroadcastFastImpulse(object, velocity, target);
  return true;
}

WeaponMinigameImpulseTrack::WeaponMinigameImpulseTrack()
    : WeaponImpulseTrack(sizeof(WeaponMinigameImpulseTrackImage)) {
  using Img = WeaponMinigameImpulseTrackImage;
  static constexpr float kCarried[5] = {-1.0f, 1.0f, 40.0f, 10.0f, 1.0f};
  // The five values are consecutive floats, 4 bytes apart, so index 2 puts 40 at 8 bytes past the
  // start of carried.
  for (uint32_t i = 0; i < 5; ++i) Image().Set<float>(offsetof(Img, carried) + 4 * i, kCarried[i]);
}

bool WeaponMinigameImpulseTrack::Start(ActionContext* context) {
  m_context = context;
  // Outside a minigame this track behaves just like the plain impulse.
  if (!svc::Minigames().MinigameRunning()) return StartPlain(context);
  CEntity* object = ContactProjectile();
  if (!object) return true;
  const float charge = 1.0f;
  Image().Set<float>(offsetof(WeaponMinigameImpulseTrackImage, charge), charge);
  CVector aim;
  // The minigame supplies the aim point in place of a target; if it has none, the object is left
  // untouched.
  if (!svc::Minigames().MinigameAimPoint(&aim, 0)) return true;
  ProjectileButes* butes = nullptr;
  if (!ObjectProjectileButes(object, &butes)) return true;
  // Unlike the other two impulse paths, this one neither takes ownership of the projectile nor
  // broadcasts a stimulus.
  ApplyWeaponImpulse(object,
                     ComputeLaunchVelocity(object->GetPosition(), aim, charge, butes, nullptr));
  return true;
}

// --- Effects and scale ------------------------------------------------------------------

WeaponFXTrack::WeaponFXTrack() : ContextTrack(sizeof(WeaponFXTrackImage)) {}

bool WeaponFXTrack::Start(ActionContext* context) {
  using Img = WeaponFXTrackImage;
  m_context = context;
  // The slot is reset before any early exit, so End cannot act on a slot left from an earlier run.
  Image().Set<int32_t>(offsetof(Img, slot), -1);
  const HashID socket = Image().Get<HashID>(offsetof(Img, socket));
  const char* effect = TextField(offsetof(Img, effect));
  if (socket == 0 || !effect || !*effect || !context || !context->Ped) return false;
  const bool player = IsPlayerContext(context);
  int32_t mode = -1;
  // The camera is asked for the player only, and mode is compared only after the call has
  // succeeded.
  const bool cameraMode = player && svc::Camera().CameraMode(&mode) && mode == 2;
  WeaponEffectRequest r;
  r.effect = effect;
  r.socket = socket;
  // The camera flag set in the image counts for the player alone; for other peds it is sent as
  // false.
  r.cameraFlag = player && Image().Get<uint8_t>(offsetof(Img, cameraFlag)) != 0;
  r.secondFlag = Image().Get<uint8_t>(offsetof(Img, secondFlag)) != 0;
  r.clearFirst = Image().Get<uint8_t>(offsetof(Img, clearFirst)) != 0;
  r.effectsCameraFlag = cameraMode;
  int32_t slot = -1;
  // The slot is kept only on success; otherwise it stays -1 and End has nothing to do.
  if (svc::Weapons().AddHeldWeaponEffect(context->Ped, r, &slot))
    Image().Set<int32_t>(offsetof(Img, slot), slot);
  return false;
}

bool WeaponFXTrack::End() {
  using Img = WeaponFXTrackImage;
  const int32_t slot = Image().Get<int32_t>(offsetof(Img, slot));
  if (slot == -1 || !m_context || !m_context->Ped) return false;
  // Killing takes precedence over fading when both flags are set. With neither set, the effect is
  // not ended here.
  if (Image().Get<uint8_t>(offsetof(Img, killOnEnd)))
    svc::Weapons().EndHeldWeaponEffect(m_context->Ped, slot, true);
  else if (Image().Get<uint8_t>(offsetof(Img, fadeOnEnd)))
    svc::Weapons().EndHeldWeaponEffect(m_context->Ped, slot, false);
  return false;
}

namespace {
CVector ScaleAt(const ObjectImage& image, uint32_t offset) {
  return CVector(image.Get<float>(offset), image.Get<float>(offset + 4),
                 image.Get<float>(offset + 8));
}
}  // namespace

WeaponScaleTrack::WeaponScaleTrack() : ContextTrack(sizeof(WeaponScaleTrackImage)) {
  // Fills six consecutive floats from startScale on, two vectors' worth, so the order of the
  // image's fields matters here.
  for (uint32_t i = 0; i < 6; ++i)
    Image().Set<float>(offsetof(WeaponScaleTrackImage, startScale) + 4 * i, 1.0f);
}

bool WeaponScaleTrack::Start(ActionContext* context) {
  using Img = WeaponScaleTrackImage;
  m_context = context;
  // m_ped doubles as the running marker: cleared first and set once a held weapon is found, it
  // makes Update and End do nothing when there was none.
  m_ped = nullptr;
  Image().Set<uint32_t>(offsetof(Img, weapon), 0);
  HeldWeaponFacts held;
  if (!context || !context->Ped || !svc::Weapons().HeldWeapon(context->Ped, &held)) return false;
  m_ped = context->Ped;
  Image().Set<uint32_t>(offsetof(Img, weapon), 1);
  const float duration = EndTime() - StartTime();
  const CVector from = ScaleAt(Image(), offsetof(Img, startScale));
  // The rate is the change per unit of track time, so the duration must be above zero. Going from
  // 1 to 2 over 0.5 gives a rate of 2, and a step of 0.1 then adds 0.2.
  const CVector rate = (ScaleAt(Image(), offsetof(Img, endScale)) - from) * (1.0f / duration);
  Image().Set<float>(offsetof(Img, rate), rate.x);
  Image().Set<float>(offsetof(Img, rate) + 4, rate.y);
  Image().Set<float>(offsetof(Img, rate) + 8, rate.z);
  svc::Weapons().SetHeldWeaponScale(m_ped, from);
  return false;
}

bool WeaponScaleTrack::Update(float dt) {
  using Img = WeaponScaleTrackImage;
  CVector scale;
  // Each step builds on the weapon's current scale rather than on elapsed time, so a change made
  // elsewhere in between carries on into later steps.
  if (!m_ped || !svc::Weapons().HeldWeaponScale(m_ped, &scale)) return false;
  const CVector from = ScaleAt(Image(), offsetof(Img, startScale));
  const CVector to = ScaleAt(Image(), offsetof(Img, endScale));
  scale = scale + ScaleAt(Image(), offsetof(Img, rate)) * dt;
  // The start bound first: a shrinking scale holds at its start until End.
  float* s[3] = {&scale.x, &scale.y, &scale.z};
  const float lo[3] = {from.x, from.y, from.z}, hi[3] = {to.x, to.y, to.z};
  // Each axis is bounded separately. Growing from 1 to 2, a step that reaches 2.15 is held at 2.
  for (int i = 0; i < 3; ++i) {
    if (*s[i] < lo[i])
      *s[i] = lo[i];
    else if (*s[i] > hi[i])
      *s[i] = hi[i];
  }
  svc::Weapons().SetHeldWeaponScale(m_ped, scale);
  return true;
}

bool WeaponScaleTrack::End() {
  // Writes the end scale outright, so the weapon finishes exactly there whatever the updates added
  // up to.
  if (m_ped)
    svc::Weapons().SetHeldWeaponScale(m_ped,
                                      ScaleAt(Image(), offsetof(WeaponScaleTrackImage, endScale)));
  return false;
}

// --- The weapon's state -----------------------------------------------------------------

SetWeaponInfoTrack::SetWeaponInfoTrack() : ContextTrack(sizeof(SetWeaponInfoTrackImage)) {
  using Img = SetWeaponInfoTrackImage;
  const struct {
    uint32_t offset;
    float value;
  } kDefaults[] = {{offsetof(Img, angle1), 160.0f},      {offsetof(Img, value1), 1.0f},
                   {offsetof(Img, angle2), 4.1f},        {offsetof(Img, value2), 1.0f},
                   {offsetof(Img, value3), 0.1f},        {offsetof(Img, range), 7.0f},
                   {offsetof(Img, angle3), 180.0f},      {offsetof(Img, value4), 1.0f},
                   {offsetof(Img, value5), 5.0f},        {offsetof(Img, value6), 2.0f},
                   {offsetof(Img, minAimDistance), 3.5f}};
  for (const auto& d : kDefaults) Image().Set<float>(d.offset, d.value);
}

bool SetWeaponInfoTrack::Start(ActionContext* context) {
  using Img = SetWeaponInfoTrackImage;
  m_context = context;
  if (!context || !context->Ped) return true;
  auto f = [this](uint32_t o) { return Image().Get<float>(o); };
  // Angles are stored as full widths in degrees and handed over as half widths in radians: 160
  // becomes 80 degrees, about 1.396.
  auto half = [&](uint32_t o) { return f(o) * kDegToRad / 2.0f; };
  TargetingParameters t;
  t.values[0] = half(offsetof(Img, angle1));
  t.values[1] = f(offsetof(Img, value1));
  t.values[2] = half(offsetof(Img, angle2));
  t.values[3] = f(offsetof(Img, value2));
  t.values[4] = f(offsetof(Img, value3));
  t.values[5] = f(offsetof(Img, range));
  t.values[6] = half(offsetof(Img, angle3));
  t.values[7] = f(offsetof(Img, value4));
  t.values[8] = f(offsetof(Img, value5));
  t.values[9] = f(offsetof(Img, value6));
  t.flag = Image().Get<uint8_t>(offsetof(Img, targetFlag));
  // Targeting belongs to the ped and is set even when no weapon is held; the steps after it need
  // one.
  svc::Weapons().SetTargetingParameters(context->Ped, t);
  HeldWeaponFacts held;
  if (!svc::Weapons().HeldWeapon(context->Ped, &held)) return true;
  const HashID ammo = Image().Get<HashID>(offsetof(Img, ammoName));
  // An ammunition name of 0 means that the weapon's own model serves as its ammunition.
  const int32_t ammoModel = ammo != 0 ? CModelInfo::GetWeaponModelIndexByHash(ammo) : held.model;
  // The range is used twice, as a targeting parameter above and as an aim distance here, so
  // changing it in the image moves both.
  svc::Weapons().SetHeldWeaponAim(context->Ped, f(offsetof(Img, range)),
                                  f(offsetof(Img, minAimDistance)), ammoModel);
  if (held.model != -1)
    svc::Weapons().SetInventorySlotFlag(context->Ped, held.model, -1,
                                        Image().Get<uint8_t>(offsetof(Img, slotFlag)));
  return true;
}

SetWeaponFlagsTrack::SetWeaponFlagsTrack() : ContextTrack(sizeof(SetWeaponFlagsTrackImage)) {
  Image().Set<uint8_t>(offsetof(SetWeaponFlagsTrackImage, value), 1);
}

bool SetWeaponFlagsTrack::Start(ActionContext* context) {
  using Img = SetWeaponFlagsTrackImage;
  m_context = context;
  HeldWeaponFacts held;
  // The model is tested as well as the call's result, because -1 in the facts means unarmed.
  if (!context || !context->Ped || !svc::Weapons().HeldWeapon(context->Ped, &held) ||
      held.model == -1)
    return true;
  const int32_t i = Image().Get<int32_t>(offsetof(Img, index));
  const uint8_t v = Image().Get<uint8_t>(offsetof(Img, value));
  // The flag is written to both the inventory slot and the held weapon, under the same index, so
  // that the two agree.
  svc::Weapons().SetInventorySlotFlag(context->Ped, held.model, i, v);
  svc::Weapons().SetHeldWeaponFlag(context->Ped, i, v);
  return true;
}

AmmoChangeTrack::AmmoChangeTrack() : ContextTrack(sizeof(WeaponWordTrackImage)) {
  // By default the track takes away one round.
  Image().Set<int32_t>(offsetof(WeaponWordTrackImage, word), -1);
}

bool AmmoChangeTrack::Start(ActionContext* context) {
  m_context = context;
  HeldWeaponFacts held;
  if (!context || !context->Ped || !svc::Weapons().HeldWeapon(context->Ped, &held) ||
      held.ammoModel < 0)
    return true;
  const int32_t n =
      svc::Weapons().AmmoCount(static_cast<const CPed*>(context->Ped), held.ammoModel);
  const int32_t change = Image().Get<int32_t>(offsetof(WeaponWordTrackImage, word));
  // The change is signed and the result is floored at 0: 3 rounds with a change of -5 leave 0, not
  // -2. No upper limit is applied here.
  const int32_t wanted = n + change;
  svc::Weapons().SetAmmo(context->Ped, held.ammoModel, wanted < 0 ? 0 : wanted, true);
  return true;
}

bool WeaponSetChargeTrack::Start(ActionContext* context) {
  m_context = context;
  // The word is read as a float here, while AmmoChangeTrack reads the same field as a signed
  // integer.
  if (context && context->Ped)
    svc::Weapons().SetHeldWeaponCharge(context->Ped,
                                       Image().Get<float>(offsetof(WeaponWordTrackImage, word)));
  return true;
}

bool PropStartLifeTrack::Start(ActionContext* context) {
  m_context = context;
  // Stamps the current game time in milliseconds; a start time of 0 stands for a life not yet
  // started.
  if (context && context->Ped)
    svc::Weapons().SetHeldWeaponLifeStart(context->Ped, CFrameTimer::m_gameTimeMs);
  return true;
}

bool WeaponSetNextDamageLevelTrack::Start(ActionContext* context) {
  m_context = context;
  if (!context || !context->Ped || !svc::Weapons().IsArmed(context->Ped)) return true;
  int32_t model = -1, hits = 0;
  // Model and hit count are filled in by the weapons, and the ped is asked to hold that prop only
  // when the damage did advance.
  if (svc::Weapons().AdvanceHeldWeaponDamage(context->Ped, &model, &hits))
    svc::Peds().SetDesiredProp(context->Ped, model, hits);
  return true;
}

bool WeaponSpawnDamageEffectTrack::Start(ActionContext* context) {
  m_context = context;
  if (context && context->Ped && svc::Weapons().IsArmed(context->Ped))
    svc::Weapons().SpawnHeldWeaponDamageEffect(context->Ped);
  return true;
}

bool WeaponRemoveCollisionProjectileTrack::Start(ActionContext* context) {
  m_context = context;
  const PedActionState* hit = context ? context->ActionState : nullptr;
  CEntity* ped = PedEntityOf(context);
  // Only hits of kind 2 or 3 lead to a removal; the hit record then supplies the weapon and
  // attacker for the search around the ped.
  if (!hit || !ped || (hit->hitKind != 2 && hit->hitKind != 3)) return true;
  if (CEntity* p = svc::Weapons().NearestProjectileEntity(ped->GetPosition(), 1.0f, 1.0f,
                                                          hit->hitWeapon, hit->Attacker, false))
    svc::Weapons().RemoveProjectileEntity(p);
  return true;
}

bool ProjectilePickupTrack::Start(ActionContext* context) {
  m_context = context;
  if (!context || !context->Ped) return false;
  CPed* ped = context->Ped;
  // Clears the wanted prop first, so the early exits below leave no older request standing.
  svc::Peds().SetDesiredProp(ped, -1, 0);
  CEntity* object = svc::Peds().ContactObject(ped);
  int32_t slot = -1;
  if (!object || !svc::Weapons().ProjectileSlotOf(object, &slot) || !svc::Peds().PickupEnabled(ped))
    return false;
  int32_t result = -1;
  const int32_t model = object->modelIndex;
  if (slot != -1 && model >= 0 && CModelInfo::GetModelInfo(model)) {
    const ObjectButes* b = CModelInfo::GetObjectButes(model);
    if (b && b->Image().Get<uint8_t>(kCatchable)) {
      // The owner has to be read before the entity is removed, since the lookup goes through the
      // object. The model index was copied beforehand for the same reason.
      svc::Peds().SetCaughtFrom(ped, svc::Weapons().ProjectileOwnerOf(object));
      svc::Weapons().RemoveProjectileEntity(object);
      result = model;
    }
  }
  // A projectile that is not catchable stays in the world and the request is -1 again, yet the
  // track still returns true; false is kept for having no ped or no eligible contact.
  svc::Peds().SetDesiredProp(ped, result, 0);
  return true;
}

// --- Targeting --------------------------------------------------------------------------

bool SelectBestDirTossTargetTrack::Start(ActionContext* context) {
  if (!context || !context->Ped) return true;
  svc::Weapons().SelectTossTarget(
      context->Ped, Image().Get<uint8_t>(offsetof(WeaponSpareByteTrackImage, value)) != 0);
  return true;
}

bool CPedTargetLockTrack::Start(ActionContext* context) {
  m_context = context;
  if (!context || !context->Ped) return false;
  if (Image().Get<uint8_t>(offsetof(WeaponByteTrackImage, value))) {
    CEntity* locked = nullptr;
    // If the system has no target, an existing lock is left as it is; only a zero byte in the
    // image unlocks.
    if (svc::Weapons().SystemTarget(context->Ped, &locked) && locked)
      svc::Weapons().LockOn(context->Ped, locked);
  } else {
    svc::Weapons().Unlock(context->Ped);
  }
  return false;
}

bool WeaponPlayerFireAutoTargetTrack::Start(ActionContext* context) {
  m_context = context;
  // For any ped but the player this does nothing, and the setting is left alone.
  if (IsPlayerContext(context))
    svc::Peds().SetAutoTargetFire(context->Ped,
                                  Image().Get<uint8_t>(offsetof(WeaponByteTrackImage, value)) != 0);
  return true;
}

// --- Sprays -----------------------------------------------------------------------------

ExtinguisherFireTrack::ExtinguisherFireTrack() : ContextTrack(sizeof(WeaponSprayTrackImage)) {
  Image().Set<float>(offsetof(WeaponSprayTrackImage, range), 5.0f);
  Image().Set<float>(offsetof(WeaponSprayTrackImage, strength), 20.0f);
}

bool ExtinguisherFireTrack::Start(ActionContext* context) {
  m_context = context;
  return true;
}

// Gives the point and direction of the spray, false only when there is no ped entity, in which
// case neither output has been set.
bool ExtinguisherFireTrack::Nozzle(CVector& at, CVector& direction) const {
  CEntity* ped = PedEntityOf(m_context);
  if (!ped) return false;
  if (svc::Weapons().HeldWeaponNozzle(m_context->Ped, &at, &direction)) return true;
  // Without a nozzle on the held weapon, the spray starts one unit up the ped's own vertical axis
  // and goes along its facing.
  at = TransformPoint(ped->GetMatrix(), CVector(0.0f, 0.0f, 1.0f));
  ped->GetForward(direction);
  return true;
}

bool ExtinguisherFireTrack::Update(float) {
  CVector at, direction;
  // Sprays once per update with the time step ignored, so the strength passed on is the same
  // however long the frame was.
  if (Nozzle(at, direction))
    CFireManager::Spray(at, direction, Image().Get<float>(offsetof(WeaponSprayTrackImage, range)),
                        Image().Get<float>(offsetof(WeaponSprayTrackImage, strength)));
  return true;
}

bool PoisonSprayFireTrack::Update(float) {
  CVector at, direction;
  Nozzle(at, direction);
  return true;
}
