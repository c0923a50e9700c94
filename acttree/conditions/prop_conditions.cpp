/*
 * Evaluates action-tree conditions on animated props, pickups and projectiles: what state a prop
 * is in, how a ped stands to it, and which one the ped should target. State tests start from the
 * context's prop or the ped's target prop, gather facts through the services and compare them with
 * parameters in the condition's record. Several conditions also act: they change the target prop,
 * hand an entity to the AI as the evaluated one, request a model or show a prompt. Evaluating them
 * therefore has effects, and conditions that read the target prop depend on what ran earlier.
 */
#include <cmath>
#include <cstddef>
#include <strings.h>

#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "acttree/conditions/prop_condition_hooks.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/action_controller.h"
#include "acttree/controller/ped_hooks.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/prop_conditions.h"
#include "acttree/core/condition_list.h"
#include "acttree/core/tree_body.h"
#include "app/core/matrix.h"
#include "services/ai_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "services/ped_service.h"
#include "services/action_tree_service.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "world/entities/prop_anim.h"
#include "world/models/base_model_info.h"
#include "world/models/model_info.h"

namespace {
// An animated prop as the conditions see it.
struct PropFacts {
  float health = 0.0f;  // fraction
  float tagPercentage = 0.0f;
  CPed* user = nullptr;
  HashID modelKey = 0;
  bool modelLoaded = false;  // its animated instance has its model
  bool nonSolid = false;     // its model's non-solid flag
  // The spawner's id when a spawner other than the default made it, else
  // the id it was created with.
  HashID uniqueId = 0;
};

// Sizes of the fixed arrays the services fill. The loops over them stop at these sizes as well as
// at the reported count.
constexpr int32_t kNearbyMax = 16;
constexpr int32_t kAttachedMax = 5;
constexpr int32_t kPickupMax = 16;
constexpr int32_t kStateOnFire = 1;
constexpr int32_t kModelSearchLast = 12199;
constexpr float kModelSearchRadius = 10.0f;
constexpr int32_t kStreamLoaded = 1;
constexpr int32_t kStreamRequested = 2;
constexpr int32_t kPropModelRequestFlags = 16;
constexpr uint32_t kPickupSkipFlag = 0x04;

CPed* Player() { return svc::Peds().PlayerPed(); }
// The animated prop the context's ped uses, else the context's own prop.
CPropAnim* ContextProp(ActionContext* c) { return GetActionContextPropAnim(c); }
CPropAnim* PropOf(CEntity* e) {
  return e && e->IsPropAnim() ? static_cast<CPropAnim*>(e) : nullptr;
}
// False when the entity is not an animated prop.
bool Facts(CEntity* e, PropFacts* f) {
  // On false the facts keep their defaults, so callers test the result before they read a field.
  CPropAnim* prop = PropOf(e);
  if (!prop) return false;
  f->health = prop->GetHealth();
  // Scaled to a percentage, so a progress of 0.25 is compared as 25 and thresholds must be written
  // on that scale.
  f->tagPercentage = prop->tagProgress * 100.0f;
  f->user = svc::Peds().PedOf(prop->usage.user);
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(prop->modelIndex);
  f->modelKey = info ? info->nameKey : 0;
  f->modelLoaded = svc::World().PropModelLoaded(prop);
  f->nonSolid = svc::ActionTrees().PropAnimNonSolid(prop->modelIndex);
  f->uniqueId = svc::World().PropUniqueId(prop);
  return true;
}
// The socket output is written even when there is no target, and is 0 for a null ped.
CEntity* Targeted(CPed* p, HashID* socket = nullptr) {
  CEntity* e = p ? svc::Peds().TargetProp(p) : nullptr;
  if (socket) *socket = p ? svc::Peds().TargetPropSocket(p) : 0;
  return e;
}
void SetEvaluated(CPed* p, CEntity* e) { svc::AI().SetEvaluatedEntity(p, e); }
// Writes the position only on success. A key of 0 means no socket and fails like a null entity.
bool SocketAt(CEntity* e, HashID key, CVector* at) {
  CMatrix m;
  if (!e || !key || !svc::World().Socket(e, key, &m)) return false;
  *at = m.position;
  return true;
}
HashID FeetSyncKey(int32_t index) { return svc::Peds().FeetSyncSocketKey(index); }
bool IsFeetSyncKey(HashID key) {
  const int32_t n = svc::Peds().FeetSyncSocketCount();
  for (int32_t i = 0; i < n; ++i)
    if (FeetSyncKey(i) == key) return true;
  return false;
}
// Callers that scan do so before Select, and pass both the same range.
void Scan(CPed* p, float range, bool a, float height, bool b) {
  svc::Peds().ScanForProps(p, range, a, height, b);
}
bool Select(CPed* p, HashID spawner, float range, int32_t model, bool nonProps, bool a1, bool a2) {
  return svc::Peds().SelectProp(p, spawner, range, model, nonProps, a1, a2);
}
int32_t ModelInRange(HashID key) { return CModelInfo::FindModelInRange(key, 0, kModelSearchLast); }
bool ModelHasName(int32_t model, HashID key) {
  const CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
  return info && info->nameKey == key;
}
}  // namespace

#define ACT_DEFAULTS(cls) cls::cls()
// These two read at offsets taken from ConditionFloatCompareImage, so they may be used only in
// kinds stored with that image.
#define ACT_THRESHOLD Param<float>(offsetof(ConditionFloatCompareImage, threshold))
#define ACT_OP Param<int32_t>(offsetof(ConditionFloatCompareImage, compareOp))

// The default threshold of 1 is full health, as health is a fraction.
ACT_DEFAULTS(ConditionPropHealth) {
  SetParam<float>(offsetof(ConditionFloatCompareImage, threshold), 1.0f);
  SetParam<int32_t>(offsetof(ConditionFloatCompareImage, compareOp), 5);
}
bool ConditionPropHealth::Evaluate(ActionContext* c) {
  PropFacts f;
  return Facts(ContextProp(c), &f) && CompareFloatsByOperator(f.health, ACT_THRESHOLD, ACT_OP);
}

ACT_DEFAULTS(ConditionPropIsPlaying) {
  SetParam<uint8_t>(offsetof(ConditionIsPlayingImage, ancestors), 1);
}
bool ConditionPropIsPlaying::Evaluate(ActionContext* c) {
  CPropAnim* prop = ContextProp(c);
  if (!prop) return false;
  // Bound before the controller is read; a prop that has none even then fails.
  prop->BindActionContext();
  const ActionController* controller = prop->controller;
  return controller && controller->IsPlaying(
                           Param<uint32_t>(offsetof(ConditionIsPlayingImage, nodeKey)),
                           Param<uint8_t>(offsetof(ConditionIsPlayingImage, ancestors)) != 0, true);
}

ACT_DEFAULTS(ConditionPropFlags) {}
bool ConditionPropFlags::Evaluate(ActionContext* c) {
  CPropAnim* prop = ContextProp(c);
  const int32_t index = Param<int32_t>(offsetof(ConditionIntImage, value));
  // The index comes from the tree's data, so it is checked against the flag count before the array
  // is read.
  return prop && index >= 0 && index < kPropFlagCount && prop->propFlags[index] != 0;
}

ACT_DEFAULTS(ConditionPropTagPercentage) {}
bool ConditionPropTagPercentage::Evaluate(ActionContext* c) {
  PropFacts f;
  return Facts(ContextProp(c), &f) &&
         CompareFloatsByOperator(f.tagPercentage, ACT_THRESHOLD, ACT_OP);
}

ACT_DEFAULTS(ConditionPropModelLoaded) {}
bool ConditionPropModelLoaded::Evaluate(ActionContext* c) {
  // With the flag set, the question is about the context prop's own instance. Otherwise it is
  // about the model named by the key, and no prop is needed.
  if (Param<uint8_t>(offsetof(ConditionKeyByteImage, flag))) {
    PropFacts f;
    return Facts(ContextProp(c), &f) && f.modelLoaded;
  }
  const HashID key = Param<uint32_t>(offsetof(ConditionKeyByteImage, key));
  const int32_t i = svc::World().PropAnimModel(key);
  int32_t state = 0;
  if (i == -1 || !svc::World().ModelStreamState(i, &state)) return false;
  if (state == kStreamLoaded) return true;
  // Asked for while it reports not loaded.
  const bool onItsWay = state == kStreamRequested || svc::World().ModelLoading(i);
  // The request goes out only when none is pending, so evaluating this every frame does not repeat
  // it. The condition still fails now and passes on a later evaluation, once the model reports
  // loaded.
  if (!onItsWay) svc::World().RequestStreamingItem(i, kPropModelRequestFlags);
  return false;
}

ACT_DEFAULTS(ConditionTargetInteractiveProp) {
  using I = ConditionInteractivePropImage;
  SetParam<float>(offsetof(I, range), 2.0f);
  SetParam<float>(offsetof(I, height), 2.0f);
}
bool ConditionTargetInteractiveProp::Evaluate(ActionContext* c) {
  using I = ConditionInteractivePropImage;
  if (!c || !c->Ped) return false;
  const float range = Param<float>(offsetof(I, range));
  const bool a = Param<uint8_t>(offsetof(I, scanA)) != 0;
  // The player with scanA off and a range of 0 skips the scan and goes straight to Select. Every
  // other combination scans first.
  if (!(c->Ped == Player() && !a && range == 0.0f))
    Scan(c->Ped, range, a, Param<float>(offsetof(I, height)), Param<uint8_t>(offsetof(I, scanB)));
  const PedConditionFacts* facts = cond::FactsOf(c->Ped);
  // A ped with a grapple target is refused unless the record allows it. This comes after the scan,
  // so the scan has happened even when the condition fails.
  if (facts && facts->GrappleTarget && !Param<uint8_t>(offsetof(I, allowGrappling))) return false;
  return Select(c->Ped, Param<uint32_t>(offsetof(I, spawner)), range, -1, false,
                Param<uint8_t>(offsetof(I, accept1)), Param<uint8_t>(offsetof(I, accept2)));
}

ACT_DEFAULTS(ConditionPropDisplayUseText) {}
// Run for its effect: it passes whatever happens, and the text is shown for the player even when
// another ped evaluates it.
bool ConditionPropDisplayUseText::Evaluate(ActionContext*) {
  CPed* player = Player();
  if (player) svc::Peds().ShowPropUseText(player);
  return true;
}

ACT_DEFAULTS(ConditionPropPedIsUsingMe) {}
bool ConditionPropPedIsUsingMe::Evaluate(ActionContext* c) {
  PropFacts f;
  // The user must resolve to a ped; a prop used by anything else fails.
  return Facts(ContextProp(c), &f) && f.user;
}

ACT_DEFAULTS(ConditionPropUniqueID) {}
bool ConditionPropUniqueID::Evaluate(ActionContext* c) {
  PropFacts f;
  return Facts(ContextProp(c), &f) &&
         f.uniqueId == Param<uint32_t>(offsetof(ConditionKeyImage, key));
}

ACT_DEFAULTS(ConditionPedNearPropSocket) {
  SetParam<float>(offsetof(ConditionPropSocketImage, distance), 2.0f);
}
bool ConditionPedNearPropSocket::Evaluate(ActionContext* c) {
  using I = ConditionPropSocketImage;
  CPropAnim* prop = ContextProp(c);
  CVector at;
  if (!prop || !c->Ped || !cond::PositionOf(c->Ped, &at)) return false;
  // In this mode the distance parameter is not used. The condition passes when the first socket
  // named is at least as near to the ped as the others.
  if (Param<uint8_t>(offsetof(I, nearestOfThree))) {
    float d[3] = {};
    int32_t n = 0;
    for (uint32_t i = 0; i < 3; ++i) {
      const HashID key = Param<uint32_t>(static_cast<uint32_t>(offsetof(I, sockets)) + 4 * i);
      // Empty keys are skipped and the rest move up, so with keys {0, K1, K2} it is K1 that lands
      // in d[0] and must be nearest. A key that is set but not found on the prop fails the whole
      // test.
      if (!key) continue;
      CVector s;
      if (!SocketAt(prop, key, &s)) return false;
      // Squared distances are enough here, since they are only compared with each other.
      d[n++] = (s - at).MagnitudeSqr();
    }
    // One socket alone has nothing to be compared with, so it fails.
    if (n < 2) return false;
    for (int32_t i = 1; i < n; ++i)
      if (d[i] < d[0]) return false;  // ties pass
    return true;
  }
  HashID key = Param<uint32_t>(offsetof(I, socket));
  // Without a key of its own, the record names the socket by its feet-sync index.
  if (!key) key = FeetSyncKey(Param<int32_t>(offsetof(I, feetSyncIndex)));
  CVector s;
  if (!SocketAt(prop, key, &s)) return false;
  // For a socket 1.5 above the ped and 5 away along the ground, heightOnly measures 1.5 and passes
  // the default limit of 2. The full distance is about 5.2 and fails.
  const float d =
      Param<uint8_t>(offsetof(I, heightOnly)) ? std::fabs(s.z - at.z) : cond::Distance3D(s, at);
  return d <= Param<float>(offsetof(I, distance));
}

ACT_DEFAULTS(ConditionPropModelID) {}
bool ConditionPropModelID::Evaluate(ActionContext* c) {
  PropFacts f;
  return Facts(ContextProp(c), &f) &&
         f.modelKey == Param<uint32_t>(offsetof(ConditionKeyImage, key));
}

ACT_DEFAULTS(ConditionPropSpecialState) {}
bool ConditionPropSpecialState::Evaluate(ActionContext* c) {
  // Only the on-fire state is tested. Any other value passes at once, even without a context or a
  // target prop.
  if (Param<int32_t>(offsetof(ConditionIntImage, value)) != kStateOnFire) return true;
  CEntity* prop = c ? Targeted(c->Ped) : nullptr;
  return prop && svc::Effects().PropOnFire(prop);
}

ACT_DEFAULTS(ConditionPropTargetIsTwoHanded) {}
bool ConditionPropTargetIsTwoHanded::Evaluate(ActionContext* c) {
  CEntity* prop = c ? Targeted(c->Ped) : nullptr;
  ConditionObjectFacts f;
  return prop && cond::ObjectFacts(prop->modelIndex, &f) && f.twoHanded;
}

ACT_DEFAULTS(ConditionPropAttached) {}
bool ConditionPropAttached::Evaluate(ActionContext* c) {
  int32_t models[kAttachedMax];
  int32_t n = 0;
  if (!c || !c->Ped || !svc::Peds().AttachedPropModels(c->Ped, models, kAttachedMax, &n))
    return false;
  const TreeBody* body = Body();
  const char* name =
      body ? body->Text(Param<uint32_t>(offsetof(ConditionNameImage12, name))) : nullptr;
  // No name, an empty one or a missing tree body asks for nothing attached. "any", in any letter
  // case, asks for at least one prop, and other names are matched by model hash.
  if (!name || !*name) return n == 0;
  if (strcasecmp(name, "any") == 0) return n > 0;
  const HashID key = ComputeNameHash(name);
  // Entries of -1 carry no model and are passed over.
  for (int32_t i = 0; i < n && i < kAttachedMax; ++i)
    if (models[i] != -1 && ModelHasName(models[i], key)) return true;
  return false;
}

ACT_DEFAULTS(ConditionPropTargetHeight) {}
bool ConditionPropTargetHeight::Evaluate(ActionContext* c) {
  using I = ConditionPropHeightImage;
  CEntity* prop = c ? Targeted(c->Ped) : nullptr;
  CVector at;
  if (!prop || !cond::PositionOf(c->Ped, &at)) return false;
  // By default the height is that of the prop's origin over the ped's position: 3.0 against 1.2
  // gives 1.8, and a prop below gives a negative value. With modelHeight set, PropCollisionHeight
  // replaces it, and the condition fails if that gives no answer.
  float h = prop->GetPosition().z - at.z;
  if (Param<uint8_t>(offsetof(I, modelHeight)) && !svc::World().PropCollisionHeight(prop, &h))
    return false;
  return CompareFloatsByOperator(h, Param<float>(offsetof(I, value)),
                                 Param<int32_t>(offsetof(I, compareOp)));
}

ACT_DEFAULTS(ConditionTargetPropClearOfPeds) {
  SetParam<float>(offsetof(ConditionPropClearanceImage, clearance), 0.5f);
}
bool ConditionTargetPropClearOfPeds::Evaluate(ActionContext* c) {
  HashID targetedAt = 0;
  CEntity* prop = c ? Targeted(c->Ped, &targetedAt) : nullptr;
  if (!prop) return false;
  HashID key = Param<uint32_t>(offsetof(ConditionPropClearanceImage, socket));
  // Without a socket in the record, the one the ped targeted the prop at is used. If that is 0
  // too, SocketAt fails and so does the condition.
  if (!key) key = targetedAt;
  // Without the socket there is nothing to keep clear.
  CVector s;
  if (!SocketAt(prop, key, &s)) return false;
  CPed* near[kNearbyMax] = {};
  int32_t n = 0;
  svc::Peds().NearbyPeds(c->Ped, near, kNearbyMax, &n);
  const float clearance = Param<float>(offsetof(ConditionPropClearanceImage, clearance));
  // One ped too near is enough to fail. At the default clearance of 0.5 a ped at 0.4 blocks and
  // one at exactly 0.5 does not. Peds whose position cannot be read are ignored.
  for (int32_t i = 0; i < n && i < kNearbyMax; ++i) {
    CVector at;
    if (cond::PositionOf(near[i], &at) && cond::Distance3D(at, s) < clearance) return false;
  }
  return true;
}

ACT_DEFAULTS(ConditionTargetProxyProp) {
  SetParam<float>(offsetof(ConditionProxyPropImage, height), 2.0f);
}
bool ConditionTargetProxyProp::Evaluate(ActionContext* c) {
  using I = ConditionProxyPropImage;
  CVector at;
  if (!c || !cond::PositionOf(c->Ped, &at)) return false;
  const float range = Param<float>(offsetof(I, range));
  const bool heightTest = Param<uint8_t>(offsetof(I, heightTest)) != 0;
  const float height = Param<float>(offsetof(I, height));
  // With keep set, an existing target prop settles the result alone: if it is solid, too far or
  // too high, the condition fails and does not look for another. Only a ped without a target goes
  // on to the scan.
  if (Param<uint8_t>(offsetof(I, keep))) {
    if (CEntity* prop = Targeted(c->Ped)) {
      PropFacts f;
      if (!Facts(prop, &f) || !f.nonSolid) return false;
      const CVector d = prop->GetPosition() - at;
      // The height test has only an upper limit, so a prop far below the ped passes it as long as
      // it is within range.
      return d.Magnitude() < range && (!heightTest || d.z < height);
    }
  }
  Scan(c->Ped, range, heightTest, height, false);
  return Select(c->Ped, 0, range, -1, false, false, false);
}

ACT_DEFAULTS(ConditionTargetMyTargetsProp) {}
bool ConditionTargetMyTargetsProp::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  CPed* target = cond::PedOf(svc::Peds().TargetEntity(c->Ped));
  CEntity* prop = target ? Targeted(target) : nullptr;
  if (!prop) return false;
  // Set only when the prop differs. Setting the same prop again would replace the socket this ped
  // already targets with 0.
  if (prop != Targeted(c->Ped)) svc::Peds().SetTargetProp(c->Ped, prop, 0);
  return true;
}

ACT_DEFAULTS(ConditionTargetProp) {
  using I = ConditionTargetPropImage;
  SetParam<float>(offsetof(I, range), 1.0f);
  SetParam<uint8_t>(offsetof(I, pickupsFirst), 1);
  SetParam<float>(offsetof(I, projectileSpeed), 1000.0f);
  SetParam<float>(offsetof(I, scanHeight), 2.0f);
}
// Works through its sources in a fixed order: the target already held, then pickups and
// projectiles, then a model's named socket, and last the scan. The pickup and socket stages each
// return a result once entered, so a failure there does not fall through to the next.
bool ConditionTargetProp::Evaluate(ActionContext* c) {
  using I = ConditionTargetPropImage;
  CVector at;
  if (!c || !cond::PositionOf(c->Ped, &at)) return false;
  CPed* ped = c->Ped;
  const bool setEvaluated = Param<uint8_t>(offsetof(I, setEvaluated)) != 0;
  // Passes in every case; the entity is handed to the AI only when the record asks for it.
  auto finish = [&](CEntity* x) {
    if (setEvaluated) SetEvaluated(ped, x);
    return true;
  };
  const HashID modelKey = Param<uint32_t>(offsetof(I, model));
  const float range = Param<float>(offsetof(I, range));
  int32_t m = -1;
  // A held target is accepted without a range check. If the record names a model, the target must
  // have that model, or the search goes on below.
  if (Param<uint8_t>(offsetof(I, keep)))
    if (CEntity* p = Targeted(ped))
      if (!modelKey || ModelInRange(modelKey) == p->modelIndex) return finish(p);
  if (modelKey) {
    m = ModelInRange(modelKey);
    // A named model that is not found fails here. Otherwise m would stay -1, which Select is also
    // given when no model was asked for.
    if (m == -1) return false;
  }

  const int32_t permission = svc::Peds().PickupPermission(ped);
  // Once a ped with a pickup permission enters this branch, its result is final: the socket and
  // scan stages are not reached even when nothing is found.
  if (Param<uint8_t>(offsetof(I, pickupsFirst)) && permission != 0) {
    int32_t objectiveId = -1;
    const bool objective = svc::AI().PickupObjective(ped, &objectiveId);
    const CVector centre = at + CVector(0.0f, 0.0f, Param<float>(offsetof(I, searchHeight)));
    ConditionPickupFacts pickups[kPickupMax];
    const int32_t n = svc::Gameplay().FindPickups(centre, range, pickups, kPickupMax);
    const bool carry = Param<uint8_t>(offsetof(I, carryTest)) != 0;
    CEntity* found = nullptr;
    // The first pickup that qualifies wins, in the order the service lists them; distances are not
    // compared here.
    for (int32_t i = 0; i < n && i < kPickupMax && !found; ++i) {
      const ConditionPickupFacts& k = pickups[i];
      ConditionObjectFacts f;
      if ((k.flags & kPickupSkipFlag) || !cond::ObjectFacts(k.model, &f) || !f.canPickUp) continue;
      // A ped with a pickup objective may take only the pickup with that id; without an objective,
      // every id will do.
      const bool named = !objective || objectiveId == k.id;
      if (!carry) {
        if (named) found = k.entity;
        continue;
      }
      const int32_t w = CModelInfo::GetWeaponModelIndexByHash(k.modelKey);
      // With the carry test on, any one of these is enough: the ped has the weapon among its
      // stats, is the player, has this pickup as its objective, already targets it, or the pickup
      // maps to a weapon index other than 0 and -1. The objective's id must still match as well.
      const bool qualifies = svc::Peds().HasStatWeapon(ped, w) || ped == Player() ||
                             (objective && objectiveId == k.id) ||
                             (k.entity && k.entity == Targeted(ped)) || (w != 0 && w != -1);
      if (qualifies && named) found = k.entity;
    }
    // Projectiles are tried only when no pickup was found. The entity must be one that can be
    // picked up and must hold a projectile slot. It is refused when both state bytes are set, so
    // {1, 0} is accepted and {1, 1} is not.
    if (!found) {
      CEntity* h = svc::Weapons().NearestProjectileEntity(
          centre, range, Param<float>(offsetof(I, projectileSpeed)), -1, nullptr, true);
      int32_t slot = -1;
      ConditionProjectileSlot s;
      ConditionObjectFacts f;
      if (h && svc::Peds().MayPickUpProjectiles(ped) && cond::ObjectFacts(h->modelIndex, &f) &&
          f.canPickUp && svc::Weapons().ProjectileSlotOf(h, &slot) &&
          svc::Weapons().ProjectileSlot(slot, &s) && !(s.state[0] && s.state[1]))
        found = h;
    }
    // A pickup or projectile found is always what the node acts on.
    if (found) SetEvaluated(ped, found);
    return found != nullptr;
  }

  const HashID socket = Param<uint32_t>(offsetof(I, socket));
  // Only a socket outside the feet-sync set leads here, and it needs a model to look for.
  // Feet-sync sockets and an empty key go on to the scan.
  if (socket != 0 && !IsFeetSyncKey(socket)) {
    if (m == -1) return false;
    CEntity* e = svc::World().NearestOfModel(m, at, kModelSearchRadius);
    CVector s;
    // The range is measured to the socket, not to the prop's origin. With a range of 1, a prop
    // whose origin is 3 away passes this test if its socket is 0.8 away.
    if (!e || !SocketAt(e, socket, &s) || !(cond::Distance3D(at, s) < range)) return false;
    const bool walkable = svc::AI().WalkableNear(ped, s);
    const bool special = svc::World().IsReservedSpecialModel(m);
    // A socket with no walkable ground near it is accepted only for a reserved special model.
    if (!walkable && !special) return false;
    svc::Peds().SetTargetProp(ped, e, socket);
    return finish(e);
  }

  // The player is not scanned for here and goes straight to Select.
  if (ped != Player())
    Scan(ped, range, Param<uint8_t>(offsetof(I, scanA)), Param<float>(offsetof(I, scanHeight)),
         false);
  const bool r = Select(ped, Param<uint32_t>(offsetof(I, spawner)), range, m, true, false, false);
  CEntity* selected = nullptr;
  // The selected prop is fetched only to hand it to the AI. Failing to get it does not change the
  // result, which is Select's alone.
  if (r && setEvaluated && svc::Peds().SelectedProp(ped, &selected)) SetEvaluated(ped, selected);
  return r;
}
