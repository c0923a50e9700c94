/*
 * Tests a ped's desired, held and last weapons, their ammunition and the attributes of their
 * models. Most conditions take a fresh weapon state through State, look up the model's facts where
 * they need them, and compare the result with parameters stored in the condition's image. Model
 * indices share special values: a desired weapon of 0 means no wish and -1 means unarmed, while a
 * held or last weapon of -1 means none. Some conditions also act, by setting the desired weapon or
 * requesting weapon models, so evaluating them has effects beyond the answer.
 */
#include <cstddef>
#include <strings.h>

#include "acttree/controller/condition_geometry.h"
#include "acttree/conditions/weapon_condition_hooks.h"
#include "acttree/nodes/action_context.h"
#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/weapon_conditions.h"
#include "acttree/core/condition_list.h"
#include "acttree/core/tree_body.h"
#include "services/action_tree_service.h"
#include "services/animation_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "services/world_service.h"

namespace {
constexpr int32_t kPlayerFaction = 13;
// Must differ from -1, which WeaponIndex gives for an empty name; that result can then be cached
// like any other instead of being looked up again.
constexpr int32_t kNotLookedUp = -1000;
constexpr int32_t kPriorityStreaming = 12;

// Ignores case, and a null name matches nothing.
bool Named(const char* name, const char* what) { return name && strcasecmp(name, what) == 0; }
bool Empty(const char* name) { return !name || !*name; }
int32_t WeaponIndex(const char* name) {
  if (Empty(name)) return -1;
  return svc::World().WeaponModelIndex(name);
}
// True only with a context and a ped, so callers may use c->Ped without a further check once this
// has passed.
bool State(ActionContext* c, ConditionWeaponState* s) {
  return c && c->Ped && svc::Peds().WeaponState(c->Ped, s);
}
void SetDesired(CPed* p, int32_t model) { svc::Peds().SetDesiredWeapon(p, model); }
int32_t Ammo(CPed* p, int32_t model) { return svc::Weapons().AmmoCount(p, model); }
bool Loaded(int32_t model, int32_t flags) {
  return svc::Weapons().RequestWeaponModels(model, flags);
}
// The last weapon when asked for and there is one, else the held one; -1
// when the ped holds nothing.
int32_t Chosen(const ConditionWeaponState& s, bool useLast) {
  return useLast && s.last != -1 ? s.last : s.held;
}
}  // namespace

namespace cond {
// The record is reset before the lookup, so values from an earlier model do not linger in it.
bool ObjectFacts(int32_t model, ConditionObjectFacts* out) {
  *out = ConditionObjectFacts{};
  return svc::ActionTrees().ObjectFacts(model, out);
}
int32_t AmmoFor(CPed* ped, int32_t model) {
  ConditionObjectFacts f;
  // Turns away both 0 and -1, the values for no weapon and unarmed, with a count of zero.
  if (!ped || model <= 0 || !ObjectFacts(model, &f)) return 0;
  // The named ammunition weapon decides alone: if its count is 0 the result is 0, even with the
  // weapon in hand.
  if (f.ammoWeapon != -1) return Ammo(ped, f.ammoWeapon);
  const int32_t n = Ammo(ped, model);
  ConditionWeaponState s;
  // A held weapon that has no count of its own still counts as one. The same weapon with a count
  // of 0 and not in hand gives 0.
  if (n == 0 && svc::Peds().WeaponState(ped, &s) && s.held == model) return 1;
  return n;
}
}  // namespace cond

#define ACT_DEFAULTS(cls) cls::cls()
// Builds a condition on the held weapon. `unarmed` is the answer with empty hands and `noSet` the
// answer when the model's facts cannot be had. `test` is pasted in as an expression and refers to
// the local f, so that variable must keep its name.
#define ACT_HELD_TEST(cls, unarmed, noSet, test)      \
  ACT_DEFAULTS(cls) {}                                \
  bool cls::Evaluate(ActionContext* c) {              \
    ConditionWeaponState s;                           \
    if (!State(c, &s)) return false;                  \
    if (s.held == -1) return unarmed;                 \
    ConditionObjectFacts f;                           \
    if (!cond::ObjectFacts(s.held, &f)) return noSet; \
    return test;                                      \
  }

// The desired or last weapon against a named one, with the expectation.
bool MatchesNamed(int32_t have, const char* name, bool expect, int32_t* cache) {
  // No weapon counts as a mismatch, so it passes only when a mismatch is expected.
  if (have == 0) return !expect;
  if (*cache == kNotLookedUp) *cache = WeaponIndex(name);
  // An empty name or "any" accepts every value but 0, including the -1 of an unarmed wish.
  // Otherwise the indices must agree: if the name resolves to 300, having 300 returns expect and
  // having 301 returns its opposite.
  if (!Empty(name) && !Named(name, "any") && have != *cache) return !expect;
  return expect;
}

ACT_DEFAULTS(ConditionHasRangedWeapon) {}
bool ConditionHasRangedWeapon::Evaluate(ActionContext* c) {
  return c && c->Ped && svc::Weapons().HasRangedWeapon(c->Ped);
}

// The cache has to start at the marker; any other value would be taken for an index already looked
// up.
#define ACT_WEAPON_NAME_DEFAULTS(cls)                                           \
  ACT_DEFAULTS(cls) {                                                           \
    SetParam<uint8_t>(offsetof(ConditionWeaponNameImage, expect), 1);           \
    SetParam<int32_t>(offsetof(ConditionWeaponNameImage, cache), kNotLookedUp); \
  }
// `field` names the member of the weapon state to compare. The cache is copied out of the image,
// filled by MatchesNamed if needed and written back, so the name is resolved once for this
// condition and not on each evaluation.
#define ACT_WEAPON_NAME_EVALUATE(cls, field)                                                     \
  bool cls::Evaluate(ActionContext* c) {                                                         \
    ConditionWeaponState s;                                                                      \
    if (!State(c, &s)) return false;                                                             \
    const TreeBody* body = Body();                                                               \
    const char* name =                                                                           \
        body ? body->Text(Param<uint32_t>(offsetof(ConditionWeaponNameImage, name))) : nullptr;  \
    int32_t cache = Param<int32_t>(offsetof(ConditionWeaponNameImage, cache));                   \
    const bool r = MatchesNamed(                                                                 \
        s.field, name, Param<uint8_t>(offsetof(ConditionWeaponNameImage, expect)) != 0, &cache); \
    SetParam<int32_t>(offsetof(ConditionWeaponNameImage, cache), cache);                         \
    return r;                                                                                    \
  }
ACT_WEAPON_NAME_DEFAULTS(ConditionWeaponDesired)
ACT_WEAPON_NAME_EVALUATE(ConditionWeaponDesired, desired)
ACT_WEAPON_NAME_DEFAULTS(ConditionLastWeapon)
ACT_WEAPON_NAME_EVALUATE(ConditionLastWeapon, last)

ACT_DEFAULTS(ConditionWeaponDesiredSocket) {}
bool ConditionWeaponDesiredSocket::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  ConditionObjectFacts f;
  if (!State(c, &s) || s.desired == 0 || !cond::ObjectFacts(s.desired, &f)) return false;
  const HashID a = Param<uint32_t>(offsetof(ConditionTwoKeysImage, first));
  const HashID b = Param<uint32_t>(offsetof(ConditionTwoKeysImage, second));
  // A key of 0 is left out of the comparison. With both keys given both sockets must match in
  // order, with one only its own socket is tested, and with none the answer is false.
  if (a && b) return a == f.sockets[0] && b == f.sockets[1];
  if (a) return a == f.sockets[0];
  if (b) return b == f.sockets[1];
  return false;
}

ACT_DEFAULTS(ConditionWeaponDesiredIsEquiped) {}
bool ConditionWeaponDesiredIsEquiped::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  if (!State(c, &s)) return false;
  // With no wish there is nothing left to equip, so the condition holds.
  if (s.desired == 0) return true;
  // Empty hands and the wish to be unarmed are both -1, so this one comparison also covers putting
  // a weapon away.
  if (s.held != s.desired) return false;
  if (s.desired == -1) SetDesired(c->Ped, 0);  // unarmed reached
  return true;
}

ACT_DEFAULTS(ConditionWeaponDesiredIsFocusWeapon) {
  SetParam<uint8_t>(offsetof(ConditionByteImage, value), 1);
}
// Only the player's faction can pass. Having no focus weapon counts as agreement.
bool ConditionWeaponDesiredIsFocusWeapon::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  int32_t f = -1;
  if (!State(c, &s) || cond::FactionOf(c->Ped) != kPlayerFaction || !svc::Hud().FocusWeapon(&f))
    return false;
  if (f == -1) return true;
  if (s.desired == f) return true;
  // Corrects the wish but still answers false; a later evaluation passes if the focus has not
  // moved on by then.
  if (Param<uint8_t>(offsetof(ConditionByteImage, value))) SetDesired(c->Ped, f);
  return false;
}

ACT_DEFAULTS(ConditionWeaponModelRequest) {}
// Evaluating this makes the request, and the service's reply to it is the answer.
bool ConditionWeaponModelRequest::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  if (!State(c, &s)) return false;
  const TreeBody* body = Body();
  const char* name =
      body ? body->Text(Param<uint32_t>(offsetof(ConditionWeaponRequestImage, name))) : nullptr;
  // Without a name the ped's desired weapon is requested.
  const int32_t i = Empty(name) ? s.desired : WeaponIndex(name);
  const int32_t mode = Param<int32_t>(offsetof(ConditionWeaponRequestImage, mode));
  return Loaded(i, mode == 1 ? kPriorityStreaming : 0);
}

ACT_DEFAULTS(ConditionWeaponNeedInit) {}
bool ConditionWeaponNeedInit::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  // An exact comparison works because -1 is a stored marker that a float holds exactly, not a
  // computed value.
  return State(c, &s) && s.initMarker == -1.0f;
}

// The two constants are the answers for empty hands and for a model without facts. An unarmed ped
// therefore passes the bike test, and a held model without facts counts as throwable.
ACT_HELD_TEST(ConditionWeaponIsInventory, false, false, f.inventoryValue != 0)
ACT_HELD_TEST(ConditionWeaponIsThrowable, false, true, f.throwable)
ACT_HELD_TEST(ConditionWeaponCanBeUsedOnBike, true, false, f.usableOnBike)
ACT_HELD_TEST(ConditionIsWeaponFiredWhenDropped, false, false, f.firedWhenDropped)

ACT_DEFAULTS(ConditionWeaponFlags) {}
bool ConditionWeaponFlags::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  if (!State(c, &s) || s.held == -1) return false;
  // The flag's index is the second integer of the image; the first is not read here.
  const int32_t index = Param<int32_t>(offsetof(ConditionTwoIntsImage, second));
  bool flag = false;
  // When the inventory knows the weapon its flag is final, even if false. The held object is asked
  // only when that lookup fails.
  if (svc::Weapons().InventoryFlag(c->Ped, s.held, index, &flag)) return flag;
  return svc::Weapons().HeldWeaponFlag(c->Ped, index);
}

ACT_DEFAULTS(ConditionWeaponCount) {
  SetParam<int32_t>(offsetof(ConditionWeaponCountImage, compareOp), 3);
}
bool ConditionWeaponCount::Evaluate(ActionContext* c) {
  if (!c || !c->Ped) return false;
  using I = ConditionWeaponCountImage;
  const TreeBody* body = Body();
  const char* name = body ? body->Text(Param<uint32_t>(offsetof(I, name))) : nullptr;
  const int32_t i = WeaponIndex(name);
  // A name that gives no index counts as zero ammunition and does not fail, so a comparison with
  // zero can still pass.
  const float n = i != -1 ? static_cast<float>(Ammo(c->Ped, i)) : 0.0f;
  bool r = CompareFloatsByOperator(n, Param<float>(offsetof(I, value)),
                                   Param<int32_t>(offsetof(I, compareOp)));
  // An index of -1 is let through and sets the wish to unarmed, while 0 would cancel the wish and
  // is skipped. This happens before the tests below, so the wish can change even when the
  // condition ends up false.
  if (r && Param<uint8_t>(offsetof(I, setDesired)) && i != 0) SetDesired(c->Ped, i);
  ConditionObjectFacts f;
  // This replaces the earlier result and is not combined with it: a failed count comparison still
  // becomes true when the ammunition weapon has 5 rounds.
  if (Param<uint8_t>(offsetof(I, testAmmoWeapon)) && i != -1 && cond::ObjectFacts(i, &f) &&
      f.ammoWeapon != -1)
    r = Ammo(c->Ped, f.ammoWeapon) > 0;
  // The models are requested whatever the result so far, and the condition cannot hold until the
  // service reports success.
  if (i != -1 && !Loaded(i, 0)) return false;
  return r;
}

ACT_DEFAULTS(ConditionWeaponEquiped) {
  SetParam<uint8_t>(offsetof(ConditionWeaponEquipedImage, nameRequired), 1);
}
bool ConditionWeaponEquiped::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  if (!State(c, &s)) return false;
  const TreeBody* body = Body();
  const char* name =
      body ? body->Text(Param<uint32_t>(offsetof(ConditionWeaponEquipedImage, name))) : nullptr;
  const int32_t m = Chosen(s, Param<uint8_t>(offsetof(ConditionWeaponEquipedImage, useLast)) != 0);
  // With no weapon, a missing name or "unarmed" passes, but "any" does not.
  if (m == -1) return !name || Named(name, "unarmed");
  // A weapon is there but no name was given: this passes only if the name is not required.
  if (!name) return !Param<uint8_t>(offsetof(ConditionWeaponEquipedImage, nameRequired));
  if (Named(name, "any")) return true;
  return svc::World().ModelHasName(m, ComputeNameHash(name));
}

ACT_DEFAULTS(ConditionWeaponEquipedType) {
  SetParam<int32_t>(offsetof(ConditionIntByteImage, value), 2);
}
bool ConditionWeaponEquipedType::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  ConditionObjectFacts f;
  if (!State(c, &s)) return false;
  const int32_t w = Chosen(s, Param<uint8_t>(offsetof(ConditionIntByteImage, flag)) != 0);
  if (w == -1 || !cond::ObjectFacts(w, &f)) return false;
  // Type 1 asks for both attributes, so a model that passes it also passes types 0 and 2.
  switch (Param<int32_t>(offsetof(ConditionIntByteImage, value))) {
    case 0:
      return f.throwable;
    case 1:
      return f.throwable && f.handHeld;
    case 2:
      return f.handHeld;
    default:
      return false;
  }
}

ACT_DEFAULTS(ConditionWeaponEquipedSocket) {}
bool ConditionWeaponEquipedSocket::Evaluate(ActionContext* c) {
  using I = ConditionWeaponSocketImage;
  ConditionWeaponState s;
  // The last weapon's socket is never the one in hand.
  if (!State(c, &s) || Param<uint8_t>(offsetof(I, useLast))) return false;
  // Empty hands stand as model 0 here, which matters only when the socket is taken from the
  // model's attributes.
  const int32_t w = s.held != -1 ? s.held : 0;
  HashID key = Param<uint32_t>(offsetof(I, socket));
  if (Param<uint8_t>(offsetof(I, useAttribute))) {
    ConditionObjectFacts f;
    if (!cond::ObjectFacts(w, &f)) return false;
    key = f.sockets[0];
  }
  int32_t index = -1;
  // The lookup must succeed before the indices are compared; otherwise the -1 set above would
  // equal the -1 of a weapon state that has no socket.
  return svc::Animation().FindSocket(c->Ped, key, &index) && index == s.socketIndex;
}

ACT_DEFAULTS(ConditionWeaponDamaged) {}
bool ConditionWeaponDamaged::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  ConditionObjectFacts f;
  if (!State(c, &s) || s.held == -1 || !cond::ObjectFacts(s.held, &f)) return false;
  // A threshold below 1 means the weapon does not count as damaged; without that check, 0 hits
  // would reach a threshold of 0. With a threshold of 3, two hits give false and the third gives
  // true.
  return f.damageThreshold >= 1 && s.hitCount >= f.damageThreshold;
}

ACT_DEFAULTS(ConditionWeaponAmmo) {
  SetParam<int32_t>(offsetof(ConditionWeaponAmmoImage, compareOp), 3);
}
bool ConditionWeaponAmmo::Evaluate(ActionContext* c) {
  using I = ConditionWeaponAmmoImage;
  ConditionWeaponState s;
  if (!State(c, &s)) return false;
  int32_t a = 0;
  // The focus weapon's ammunition is available to the player's faction only; for other peds the
  // condition fails without comparing.
  if (Param<uint8_t>(offsetof(I, focusWeapon))) {
    int32_t f = -1;
    if (cond::FactionOf(c->Ped) != kPlayerFaction || !svc::Hud().FocusWeapon(&f)) return false;
    a = cond::AmmoFor(c->Ped, f);
  } else if (s.held != -1) {
    // AmmoFor follows the ammunition weapon and counts a weapon in hand as at least one, unlike
    // the plain count in ConditionWeaponCount. Empty hands leave the count at 0, which is still
    // compared.
    a = cond::AmmoFor(c->Ped, s.held);
  }
  return CompareFloatsByOperator(static_cast<float>(a), Param<float>(offsetof(I, value)),
                                 Param<int32_t>(offsetof(I, compareOp)));
}

ACT_DEFAULTS(ConditionPropLifeTime) {
  // Milliseconds, so the default limit is five seconds.
  SetParam<float>(offsetof(ConditionFloatCompareImage, threshold), 5000.0f);
  SetParam<int32_t>(offsetof(ConditionFloatCompareImage, compareOp), 3);
}
bool ConditionPropLifeTime::Evaluate(ActionContext* c) {
  ConditionWeaponState s;
  if (!State(c, &s)) return false;
  // Unsigned subtraction stays right when the 32-bit clock wraps: created at 0xFFFFFF00 and read
  // at 0x100, the age is 512 ms.
  const uint32_t age = cond::NowMs() - s.createdMs;
  return CompareFloatsByOperator(static_cast<float>(age),
                                 Param<float>(offsetof(ConditionFloatCompareImage, threshold)),
                                 Param<int32_t>(offsetof(ConditionFloatCompareImage, compareOp)));
}
