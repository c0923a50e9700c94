// A ped's held weapon entity: made on the first prop taken in hand, its
// model and hits, the hit count, letting go, a throw-off as a projectile of
// its own model, the entity freed with the ped, and its effects, flags and aim.
#include "weapons/held_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acttree/controller/data_only_tracks.h"
#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/controller/weapon_state_tracks.h"
#include "acttree/nodes/butes_tree.h"
#include "anim/am_model.h"
#include "peds/ped.h"
#include "render/objects/rw_objects.h"
#include "services/effect_service.h"
#include "services/ped_service.h"
#include "app/core/name_hash.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "weapons/projectile.h"
#include "weapons/projectile_slots.h"
#include "weapons/weapon.h"
#include "weapons/weapon_effects.h"
#include "weapons/weapon_provider.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_info.h"

namespace {

// Gives each test one ped and one loaded weapon model, kBall. The tests go through the
// WeaponService interface and then look at the weapon entity behind it, so both the answers and
// the stored state are checked.
class HeldPropTest : public WorldTest {
 protected:
  // Only kBall lies in the weapon range set below. kPedModel is outside it and doubles as a model
  // that is plainly not the weapon's own.
  static constexpr int32_t kPedModel = 20, kBall = 30;
  void SetUp() override {
    WorldTest::SetUp();
    CStreaming::ResetState();
    CStreaming::AddIdRange(0, 100);
    CModelInfo::ms_weaponRange = {kBall, kBall};
    AddSphereModel(kPedModel, 0.5f);
    AddSphereModel(kBall, 0.2f);
    butes_.Image().Set<int32_t>(object_butes::kWeaponModelIndex, -1);
    // The model info only borrows butes_, a member of this fixture, so TearDown has to clear the
    // pointer before the fixture is destroyed.
    CModelInfo::GetModelInfo(kBall)->objectButes = &butes_;
    // Marked as loaded by hand because HoldProp refuses a model that is not; nothing is really
    // streamed in.
    CStreaming::GetInfo(kBall)->loadState = STREAMSTATE_LOADED;
    CProjectileSlots::ResetState();
    ped = new CPed(kPedModel, 0);
    ASSERT_NE(ped, nullptr);
  }
  // The order matters: the ped's weapons are released while the ped still exists, then flying
  // projectiles, which may name it as owner, are removed, and only then does the model lose its
  // butes and its streaming state.
  void TearDown() override {
    svc::Weapons().ReleasePedWeapons(ped);
    delete ped;
    CProjectileSlots::RemoveAll();
    CProjectileSlots::ResetState();
    ReleaseHeldWeapons();
    CModelInfo::GetModelInfo(kBall)->objectButes = nullptr;
    CStreaming::ResetState();
    CModelInfo::ms_weaponRange = {};
    WorldTest::TearDown();
  }
  ObjectButes butes_;
  AM_Model desc_;
  // Puts a WeaponProvider behind svc::Weapons(). Being a member, it is still in place while
  // TearDown runs, which calls the service too.
  ScopedProvider<WeaponService, WeaponProvider> weapons_;
  CPed* ped = nullptr;
};

}  // namespace

TEST_F(HeldPropTest, HoldingMakesTheEntityWithTheModelAndItsHits) {
  WeaponService& w = svc::Weapons();
  // With false the look-up only finds an entity; with true it makes one when the ped has none.
  // Until something is held there is nothing to find.
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), nullptr);
  EXPECT_EQ(w.HeldWeaponAnimModel(ped), nullptr);
  EXPECT_TRUE(w.HoldProp(ped, kBall, 3, PropSockets{}));
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->modelIndex, kBall);
  EXPECT_EQ(ped->heldWeapon, kBall);
  // The hits start from the count given to HoldProp, here 3, and not from zero.
  EXPECT_EQ(w.HeldWeaponHits(ped), 3);
  w.CountHeldWeaponHit(ped);
  EXPECT_EQ(w.HeldWeaponHits(ped), 4);
  // Resetting empties the entity, model and hits, but does not free it, so a pointer to it stays
  // good until the ped's weapons are released.
  w.ResetHeldWeapon(ped);
  EXPECT_EQ(ped->heldWeapon, -1);
  EXPECT_EQ(held->modelIndex, -1);
  EXPECT_EQ(w.HeldWeaponHits(ped), 0);
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), held) << "the entity stays the ped's";
}

TEST_F(HeldPropTest, AHeldWeaponsSocketIsFoundByNameOnItsModel) {
  WeaponService& w = svc::Weapons();
  const HashID muzzle = ComputeNameHash("Muzzle"), sight = ComputeNameHash("Sight");
  EXPECT_EQ(w.HeldWeaponSocket(ped, muzzle), -1) << "nothing held";
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  // A weapon can be in hand with no animation model on its entity; the answer is then -1, the same
  // as for a socket that does not exist.
  EXPECT_EQ(w.HeldWeaponSocket(ped, muzzle), -1) << "a weapon without a model";
  AM_SocketOffSet sockets[2];
  // The muzzle is put second on purpose: the answer is the socket's index in this array, so 1
  // tells a real match from a default of 0.
  sockets[0].nameKey = sight;
  sockets[1].nameKey = muzzle;
  desc_.socketOffsets = sockets;
  desc_.socketOffsetCount = 2;
  HeldWeaponEntityOf(ped, false)->amModel.model = &desc_;
  EXPECT_EQ(w.HeldWeaponSocket(ped, muzzle), 1);
  EXPECT_EQ(w.HeldWeaponSocket(ped, sight), 0);
  EXPECT_EQ(w.HeldWeaponSocket(ped, ComputeNameHash("Grip")), -1) << "no such socket";
  EXPECT_EQ(w.HeldWeaponSocket(nullptr, muzzle), -1);
  // The sockets array is local to this test, while desc_ and the entity live on into TearDown, so
  // both must let go of it before the function returns.
  HeldWeaponEntityOf(ped, false)->amModel.model = nullptr;
  desc_.socketOffsets = nullptr;
  desc_.socketOffsetCount = 0;
}

// A weapon the ped's statistics put in its hand becomes its weapon entity's model, once loaded;
// the ped keeps its own record of what it holds.
TEST_F(HeldPropTest, AWeaponPutInHandIsTheWeaponEntitysModelOnceLoaded) {
  WeaponService& w = svc::Weapons();
  w.SetHeldWeapon(ped, kBall);
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->modelIndex, kBall);
  EXPECT_EQ(held->damageLevel, 0u);
  EXPECT_EQ(held->holderModel, ped->animModel);
  // SetHeldWeapon changes the entity only. The ped's own heldWeapon is written by HoldProp, so
  // here it keeps its -1.
  EXPECT_EQ(ped->heldWeapon, -1);
  // Asking again for a model that is no longer loaded must empty the entity; keeping the old model
  // would show a weapon whose data may be gone.
  CStreaming::GetInfo(kBall)->loadState = STREAMSTATE_NOTLOADED;
  w.SetHeldWeapon(ped, kBall);
  EXPECT_EQ(held->modelIndex, -1);
  // There is no expectation on a null ped: the call passes by simply returning.
  w.SetHeldWeapon(nullptr, kBall);
}

TEST_F(HeldPropTest, AnUnloadedModelLeavesTheHandEmpty) {
  CStreaming::GetInfo(kBall)->loadState = STREAMSTATE_NOTLOADED;
  EXPECT_FALSE(svc::Weapons().HoldProp(ped, kBall, 0, PropSockets{}));
  EXPECT_EQ(ped->heldWeapon, -1);
}

TEST_F(HeldPropTest, AThrowOffFliesAsTheHeldModelAndEmptiesTheHandWhenReset) {
  WeaponService& w = svc::Weapons();
  ScatterPropFacts facts;
  EXPECT_FALSE(w.ScatterCandidate(ped, true, 0, &facts));
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  // Lends the entity a model, standing in for the one a loaded weapon would bring.
  HeldWeaponEntityOf(ped, false)->amModel.model = &desc_;  // a model with sockets
  HeldWeaponEntityOf(ped, false)->charge = -100.0f;
  ASSERT_TRUE(w.ScatterCandidate(ped, true, 0, &facts));
  EXPECT_EQ(facts.model, kBall);
  EXPECT_FLOAT_EQ(facts.charge, -100.0f);
  // The second argument picks the source: true is the weapon in hand, false is something hung on
  // it, and this weapon carries nothing.
  EXPECT_FALSE(w.ScatterCandidate(ped, false, 0, &facts)) << "nothing hangs on it";
  ProjectileLaunch launch;
  launch.position = CVector(1.0f, 2.0f, 3.0f);
  launch.velocity = CVector(0.1f, 0.0f, 0.0f);
  // The launch names no model, so the kBall found in the slot below comes from the entity. The
  // last flag asks for the hand to be emptied, so the entity's model must be read before it is
  // cleared.
  w.ScatterProp(ped, true, 0, true, launch);
  EXPECT_EQ(ped->heldWeapon, -1);
  int32_t flying = 0;
  // Goes through the slots instead of looking at the first one, so that a prop thrown twice would
  // be counted as two.
  for (int32_t i = 0; i < 32; ++i)
    if (const CProjectileSlot* s = CProjectileSlots::GetInfo(i); s && s->active) {
      ++flying;
      EXPECT_EQ(s->model, kBall);
      EXPECT_EQ(s->owner, ped);
    }
  EXPECT_EQ(flying, 1);
}

TEST_F(HeldPropTest, TheEntityGoesWithThePed) {
  ASSERT_TRUE(svc::Weapons().HoldProp(ped, kBall, 0, PropSockets{}));
  ASSERT_NE(HeldWeaponEntityOf(ped, false), nullptr);
  svc::Weapons().ReleasePedWeapons(ped);
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), nullptr);
  // The entity counts as a user of its model while it has it. A count left above zero would keep
  // the model marked as in use after the ped is gone.
  EXPECT_EQ(CModelInfo::GetModelInfo(kBall)->refCount, 0);
}

TEST_F(HeldPropTest, TheFireTracksSettersReachTheHeldProp) {
  WeaponService& w = svc::Weapons();
  CVector scale;
  EXPECT_FALSE(w.HeldWeaponScale(ped, &scale)) << "nothing in hand";
  // With nothing in hand the charge has nowhere to go; the call must just return. It is made again
  // below, once there is a prop to take it.
  w.SetHeldWeaponCharge(ped, 0.5f);
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  w.SetHeldWeaponCharge(ped, 0.5f);
  w.SetHeldWeaponLifeStart(ped, 2500);
  w.SetHeldWeaponScale(ped, CVector(2.0f, 1.0f, 1.0f));
  HeldWeaponFacts facts;
  ASSERT_TRUE(w.HeldWeapon(ped, &facts));
  EXPECT_EQ(facts.model, kBall);
  EXPECT_FLOAT_EQ(facts.charge, 0.5f);
  EXPECT_EQ(facts.lifeStartTime, 2500u);
  EXPECT_EQ(facts.ammoModel, kBall) << "a prop is its own ammunition";
  ASSERT_TRUE(w.HeldWeaponScale(ped, &scale));
  EXPECT_FLOAT_EQ(scale.x, 2.0f);
  // A new prop taken in hand starts its life afresh.
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  // The same model taken again still counts as a new prop: the life start of 2500 goes back to 0.
  ASSERT_TRUE(w.HeldWeapon(ped, &facts));
  EXPECT_EQ(facts.lifeStartTime, 0u);
}

namespace {

// Effects that run once made until killed or faded; only "spark" is defined.
struct HeldEffects : EffectService {
  // An effect's handle is the address of its element here, so the storage must not move. A growing
  // vector could reallocate and leave the weapon with dead handles.
  int32_t made[8] = {};
  int32_t count = 0;
  std::vector<void*> killed, faded;
  int32_t firstPersonCalls = 0;
  // Gives 5 for "spark" and -1, no such effect, for everything else; the tests use both answers to
  // see a start succeed or be refused.
  int32_t EffectIdByName(const char* name) override {
    return std::string(name) == "spark" ? 5 : -1;
  }
  void* CreateSocketEffect(int32_t id) override {
    // When all eight places are used the answer is null, as from a service that can make no more.
    if (count >= 8) return nullptr;
    made[count] = id;
    return &made[count++];
  }
  bool AttachEffectToSocket(void*, AM_RenObj*, int32_t) override { return true; }
  // An effect never ends by itself here: it runs until it has been killed or faded. One still
  // fading already counts as not running, which is why killing it later must do nothing.
  bool EffectRunning(void* e) override {
    for (void* k : killed)
      if (k == e) return false;
    for (void* f : faded)
      if (f == e) return false;
    return e != nullptr;
  }
  void KillEffect(void* e) override { killed.push_back(e); }
  void SlowKillEffect(void* e, float) override { faded.push_back(e); }
  void SetEffectFirstPerson(void*, bool) override { ++firstPersonCalls; }
  // Keeps only the latest move, so a test that wants to see a new one clears moved first.
  void MoveEffect(void* e, const CVector& at) override {
    moved = e;
    movedTo = at;
  }
  void* moved = nullptr;
  CVector movedTo;
};

// Adds to the held prop what effects need: a model with the single socket "FxSocket", at index 0,
// and a service that records what is done to each effect.
class HeldEffectTest : public HeldPropTest {
 protected:
  void SetUp() override {
    HeldPropTest::SetUp();
    desc_.socketOffsets = new AM_SocketOffSet[1];
    desc_.socketOffsets[0].nameKey = ComputeNameHash("FxSocket");
    desc_.socketOffsetCount = 1;
    // The prop is taken in hand first because that makes the entity; only then is there one to
    // lend the model to.
    ASSERT_TRUE(svc::Weapons().HoldProp(ped, kBall, 0, PropSockets{}));
    HeldWeaponEntityOf(ped, false)->amModel.model = &desc_;
  }
  void TearDown() override {
    // Effects are stopped while the recording service is still registered, and the model is taken
    // off before the base class releases the entity, since desc_ belongs to the fixture.
    if (CWeapon* w = HeldWeaponEntityOf(ped, false)) {
      w->StopAllEffects();
      w->amModel.model = nullptr;
    }
    HeldPropTest::TearDown();
  }
  static WeaponEffectRequest Request(const char* effect, const char* socket) {
    WeaponEffectRequest r;
    r.effect = effect;
    // A null socket becomes key 0, a request that names no socket; such a request must start
    // nothing.
    r.socket = socket ? ComputeNameHash(socket) : 0;
    return r;
  }
  HeldEffects effects_;
  // Declared after effects_ so that it is destroyed first: the service is unregistered before the
  // object behind it goes.
  ScopedService<EffectService> effectsGuard_{&effects_};
};

}  // namespace

TEST_F(HeldEffectTest, AnEffectStartsOnlyAtANamedSocketWithADefinedEffect) {
  struct Case {
    const char* effect;
    const char* socket;
    bool starts;
  };
  const Case cases[] = {{"spark", "FxSocket", true},
                        {"spark", "Elsewhere", false},
                        {"spark", nullptr, false},
                        {"smoke", "FxSocket", false},
                        {"", "FxSocket", false}};
  for (const Case& c : cases) {
    // Starts at 7, a value none of the cases should give, so a call that forgets to write the slot
    // fails both for a start (0) and for a refusal (-1).
    int32_t slot = 7;
    EXPECT_EQ(svc::Weapons().AddHeldWeaponEffect(ped, Request(c.effect, c.socket), &slot), c.starts)
        << c.effect << " at " << (c.socket ? c.socket : "none");
    EXPECT_EQ(slot, c.starts ? 0 : -1);
  }
  // The same effect again reuses its slot; nothing in hand starts nothing.
  int32_t slot = -1;
  EXPECT_TRUE(svc::Weapons().AddHeldWeaponEffect(ped, Request("spark", "FxSocket"), &slot));
  EXPECT_EQ(slot, 0);
  // This ped never takes anything in hand, so it has no entity and can be deleted without
  // releasing its weapons.
  CPed* other = new CPed(kPedModel, 0);
  EXPECT_FALSE(svc::Weapons().AddHeldWeaponEffect(other, Request("spark", "FxSocket"), &slot));
  delete other;
}

TEST_F(HeldEffectTest, ClearingFirstKillsTheRunningEffectsAndTheEndKillsOrFades) {
  WeaponService& w = svc::Weapons();
  int32_t slot = -1;
  ASSERT_TRUE(w.AddHeldWeaponEffect(ped, Request("spark", "FxSocket"), &slot));
  // The handle is read now because the next request kills this effect and may put the new one in
  // the same slot.
  void* first = HeldWeaponEntityOf(ped, false)->effectSlots[0].effect;
  WeaponEffectRequest again = Request("spark", "FxSocket");
  again.clearFirst = true;
  ASSERT_TRUE(w.AddHeldWeaponEffect(ped, again, &slot));
  ASSERT_EQ(effects_.killed.size(), 1u);
  EXPECT_EQ(effects_.killed[0], first);
  void* second = HeldWeaponEntityOf(ped, false)->effectSlots[slot].effect;
  // The last argument chooses how it ends: false fades the effect out, true kills it at once.
  w.EndHeldWeaponEffect(ped, slot, false);
  ASSERT_EQ(effects_.faded.size(), 1u);
  EXPECT_EQ(effects_.faded[0], second);
  // A faded slot no longer runs: killing it after does nothing.
  w.EndHeldWeaponEffect(ped, slot, true);
  EXPECT_EQ(effects_.killed.size(), 1u);
  ASSERT_TRUE(w.AddHeldWeaponEffect(ped, Request("spark", "FxSocket"), &slot));
  w.EndHeldWeaponEffect(ped, slot, true);
  // Two kills in all: one from clearFirst and one from this end. The attempt on the faded slot
  // added none.
  EXPECT_EQ(effects_.killed.size(), 2u);
  w.EndHeldWeaponEffect(ped, 3, true);  // no such slot
  EXPECT_EQ(effects_.killed.size(), 2u);
}

TEST_F(HeldEffectTest, TheFireEffectGoingKillsOnlyTheFirstRunningOne) {
  WeaponService& w = svc::Weapons();
  int32_t slot = -1;
  ASSERT_TRUE(w.AddHeldWeaponEffect(ped, Request("spark", "FxSocket"), &slot));
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  // Started directly in slot 1 by number, since a second request for "spark" at the same socket
  // would only reuse slot 0. Now two effects run side by side.
  ASSERT_TRUE(held->StartEffectInSlot(1, 6, 0, false, false));
  void* first = held->effectSlots[0].effect;
  w.KillFireEffect(ped);
  ASSERT_EQ(effects_.killed.size(), 1u);
  EXPECT_EQ(effects_.killed[0], first);
  EXPECT_TRUE(held->effectSlots[1].Running());
}

TEST_F(HeldPropTest, TheWeaponInfoAndFlagTracksReachTheHeldWeaponUntilItsModelChanges) {
  WeaponService& w = svc::Weapons();
  w.SetHeldWeaponFlag(ped, 2, 1);  // nothing in hand
  EXPECT_FALSE(w.HeldWeaponFlag(ped, 2));
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  w.SetHeldWeaponAim(ped, 12.0f, 3.0f, kPedModel);
  // There are eight flags, 0 to 7. The indices 8 and -1 lie just outside and must be ignored, both
  // when set and when read.
  for (int32_t i : {0, 2, 7, 8, -1}) w.SetHeldWeaponFlag(ped, i, 1);
  for (int32_t i : {0, 2, 7}) EXPECT_TRUE(w.HeldWeaponFlag(ped, i)) << i;
  // Flag 1 lies between two that were set, so it shows that setting one flag leaves its neighbours
  // alone.
  for (int32_t i : {1, 8, -1}) EXPECT_FALSE(w.HeldWeaponFlag(ped, i)) << i;
  HeldWeaponFacts facts;
  ASSERT_TRUE(w.HeldWeapon(ped, &facts));
  EXPECT_FLOAT_EQ(facts.maxAimDistance, 12.0f);
  EXPECT_FLOAT_EQ(facts.minAimDistance, 3.0f);
  EXPECT_EQ(facts.ammoModel, kPedModel);
  EXPECT_EQ(facts.flag0, 1);
  // Taking up the same model again is enough to clear the flags and aim distances and to turn the
  // ammunition from kPedModel back to the weapon's own model.
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  EXPECT_FALSE(w.HeldWeaponFlag(ped, 2));
  ASSERT_TRUE(w.HeldWeapon(ped, &facts));
  EXPECT_FLOAT_EQ(facts.maxAimDistance, 0.0f);
  EXPECT_EQ(facts.ammoModel, kBall);
  EXPECT_EQ(facts.flag0, 0);
}

// The model has only "FxSocket", so each of these look-ups fails; they must say so by returning
// false and not hand out a position that was never worked out.
TEST_F(HeldEffectTest, ASocketTheWeaponLacksGivesNoLaunchPointMuzzleOrNozzle) {
  WeaponService& w = svc::Weapons();
  CVector at, direction;
  EXPECT_FALSE(w.LaunchSocket(ped, false, &at));
  EXPECT_FALSE(w.Muzzle(ped, at));
  EXPECT_FALSE(w.WeaponNozzle(ped, &at));
  EXPECT_FALSE(w.HeldWeaponNozzle(ped, &at, &direction));
  // A thrown weapon launches from the holder's socket only once the holder is posed.
  HeldWeaponEntityOf(ped, false)->holderSocket = 0;
  EXPECT_FALSE(w.LaunchSocket(ped, true, &at));
}

namespace {
// A player service whose answer the test sets by hand; null means there is no player.
struct OnePlayer : PedService {
  CEntity* player = nullptr;
  CEntity* PlayerPedEntity() override { return player; }
};
}  // namespace

TEST_F(HeldPropTest, OnlyAWeaponInThePlayersHandBreaksWeaponOnlyObjects) {
  OnePlayer peds;
  ScopedService<PedService> guard{&peds};
  EXPECT_FALSE(svc::Weapons().PlayerWeaponCanBreak()) << "no player";
  peds.player = ped;
  // A player alone is not enough: the ped has no weapon entity yet, which must read as bare hands
  // and not be followed as a pointer.
  EXPECT_FALSE(svc::Weapons().PlayerWeaponCanBreak()) << "bare hands";
  ASSERT_TRUE(svc::Weapons().HoldProp(ped, kBall, 0, PropSockets{}));
  EXPECT_TRUE(svc::Weapons().PlayerWeaponCanBreak());
}

TEST_F(HeldPropTest, ADamageLevelTakesTheParentModelOrOnlyClearsTheHits) {
  constexpr int32_t kBroken = kBall + 1;
  AddSphereModel(kBroken, 0.2f);
  ObjectButes broken;
  broken.Image().Set<int32_t>(object_butes::kWeaponModelIndex, -1);
  CModelInfo::GetModelInfo(kBroken)->objectButes = &broken;
  CStreaming::GetInfo(kBroken)->loadState = STREAMSTATE_LOADED;
  // The range has to cover both models, or the broken one would not count as a weapon to change
  // to.
  CModelInfo::ms_weaponRange = {kBall, kBroken};
  // Damage levels are chained by name: the parent key in one model's butes is the name key of the
  // next model. The broken model is given no parent, so the chain ends there.
  butes_.Image().Set<uint32_t>(WeaponButes::kParentKey, CModelInfo::GetModelInfo(kBroken)->nameKey);
  WeaponService& w = svc::Weapons();
  int32_t model = -1, hits = -1;
  EXPECT_FALSE(w.AdvanceHeldWeaponDamage(ped, &model, &hits)) << "nothing in hand";
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  // Two hits are counted first, so the 0 checked after the change shows that the new level starts
  // with a clean count.
  w.CountHeldWeaponHit(ped);
  w.CountHeldWeaponHit(ped);
  ASSERT_TRUE(w.AdvanceHeldWeaponDamage(ped, &model, &hits));
  EXPECT_EQ(model, kBroken);
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(ped->heldWeapon, kBroken);
  w.CountHeldWeaponHit(ped);
  // With no further level the answer is false and the model stays, yet the hit counted just before
  // is still cleared.
  EXPECT_FALSE(w.AdvanceHeldWeaponDamage(ped, &model, &hits)) << "the last level";
  EXPECT_EQ(w.HeldWeaponHits(ped), 0);
  EXPECT_EQ(ped->heldWeapon, kBroken);
  // The weapon lets go of the broken model while that model's butes still exist. They are local to
  // this test, so the model info's pointer to them is cleared as well.
  w.ResetHeldWeapon(ped);
  butes_.Image().Set<uint32_t>(WeaponButes::kParentKey, 0);
  CModelInfo::GetModelInfo(kBroken)->objectButes = nullptr;
}

TEST_F(HeldEffectTest, OneAmmunitionEntityHangsOnEachShownSlot) {
  struct Case {
    int32_t count, first;
    bool noAmmo;
    const char* shown;  // one letter a slot: x holds an entity
  };
  // A count of 5 is cut to the 3 slots, a first slot of 1 leaves slot 0 empty, and no ammunition
  // model shows nothing. Only the low byte of the count is used: 258 is 256 + 2, so two are shown.
  const Case cases[] = {{5, 0, false, "xxx"},
                        {1, 0, false, "x--"},
                        {1, 1, false, "-x-"},
                        {2, 0, true, "---"},
                        {258, 0, false, "xx-"}};
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  // All cases run on the same weapon, so each one must also take away what the one before it left:
  // after "xxx" the next has to come out as "x--".
  for (const Case& c : cases) {
    held->ammoModel = c.noAmmo ? -1 : kBall;
    AmmoAttachmentRequest r;
    r.slots = 3;
    r.prefix = "Ammo";
    r.firstSlot = c.first;
    r.count = c.count;
    svc::Weapons().ShowAmmoAttachments(ped, r);
    std::string got;
    for (int32_t i = 0; i < 3; ++i) {
      // The child list may be shorter than the slots asked for, so an index past its end reads as
      // an empty slot.
      CWeapon* child = i < held->childCount ? held->children[i] : nullptr;
      got += child ? 'x' : '-';
      if (child) EXPECT_EQ(child->modelIndex, kBall);
    }
    EXPECT_EQ(got, c.shown) << c.count << " from " << c.first;
  }
}

TEST_F(HeldEffectTest, TheHandOverEffectTravelsWithTheProjectileAndFadesWithIt) {
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  ASSERT_EQ(held->StartEffect(6, 0, false, false), 0);
  // The last argument marks the effect for hand-over; the one in slot 0 is not marked and has to
  // stay on the weapon.
  ASSERT_TRUE(held->StartEffectInSlot(1, 5, 0, false, true));
  // The handle is kept because the slot is emptied on firing; it is how the effect is recognised
  // on the projectile afterwards.
  void* travelling = held->effectSlots[1].effect;
  ProjectileLaunch launch;
  launch.model = kBall;
  launch.position = CVector(1.0f, 2.0f, 3.0f);
  launch.velocity = CVector(0.0f, 0.1f, 0.0f);
  launch.carryFireEffect = true;
  ASSERT_TRUE(svc::Weapons().FireProjectile(ped, launch));
  EXPECT_EQ(held->effectSlots[1].effect, nullptr) << "taken off the weapon";
  EXPECT_TRUE(held->effectSlots[0].Running()) << "an effect not for hand-over stays";
  EXPECT_EQ(effects_.moved, travelling);
  EXPECT_FLOAT_EQ(effects_.movedTo.z, 3.0f) << "placed at the launch point";
  int32_t slot = -1;
  CEntity* flying = nullptr;
  // Finds the projectile by the effect it carries, not by a fixed slot number, and keeps the
  // number for the removal below.
  for (int32_t i = 0; i < CProjectileSlots::kSlotCount && !flying; ++i)
    if (CProjectileSlots::GetInfo(i)->effect == travelling)
      flying = CProjectileSlots::GetProjectile(slot = i);
  ASSERT_NE(flying, nullptr);
  flying->SetPositionXYZ(5.0f, 5.0f, 5.0f);
  // Clears the record of the move made at launch, so what is found after Update can only come from
  // Update.
  effects_.moved = nullptr;
  CProjectileSlots::Update();
  EXPECT_EQ(effects_.moved, travelling) << "it follows the projectile";
  EXPECT_NEAR(effects_.movedTo.x, 5.0f, 1e-4f);
  // The effect fades out when the projectile is removed and is not cut off, and the slot drops its
  // handle so that the next projectile there does not inherit it.
  CProjectileSlots::RemoveProjectile(slot, false);
  ASSERT_EQ(effects_.faded.size(), 1u);
  EXPECT_EQ(effects_.faded[0], travelling);
  EXPECT_EQ(CProjectileSlots::GetInfo(slot)->effect, nullptr);
  // Without the hand-over asked for, nothing leaves the weapon.
  ASSERT_TRUE(held->StartEffectInSlot(2, 7, 0, false, true));
  // Both marks are needed: the effect in slot 2 is meant for hand-over, but this launch does not
  // ask for one.
  launch.carryFireEffect = false;
  ASSERT_TRUE(svc::Weapons().FireProjectile(ped, launch));
  EXPECT_TRUE(held->effectSlots[2].Running());
}

TEST_F(HeldPropTest, TheFirstPersonViewIsKeptOnlyForAWeaponWithASceneFrame) {
  WeaponService& w = svc::Weapons();
  // The view record is global and not kept per ped, so it is first set to its default, in which
  // socket -2 means none.
  SetFirstPersonWeaponViewRecord(FirstPersonWeaponView{});
  ASSERT_TRUE(w.HoldProp(ped, kBall, 0, PropSockets{}));
  CWeapon* held = HeldWeaponEntityOf(ped, false);
  w.SetFirstPersonWeaponView(ped, 3, CVector(1.0f, 2.0f, 3.0f), 4.0f);
  EXPECT_EQ(GetFirstPersonWeaponView().socket, -2) << "no scene frame, nothing set";
  RwClumpModel* clump = RwClumpModel::Create();
  held->rwObject = clump;
  w.SetFirstPersonWeaponView(ped, 3, CVector(1.0f, 2.0f, 3.0f), 4.0f);
  EXPECT_EQ(GetFirstPersonWeaponView().socket, 3);
  EXPECT_EQ(GetFirstPersonWeaponView().distance, 4.0f);
  // Clearing the view writes the socket only: the 9s passed along are dropped, and the offset and
  // distance from the call before remain.
  w.SetFirstPersonWeaponView(ped, -2, CVector(9.0f, 9.0f, 9.0f), 9.0f);
  EXPECT_EQ(GetFirstPersonWeaponView().socket, -2);
  EXPECT_EQ(GetFirstPersonWeaponView().offset.y, 2.0f) << "no socket keeps the placement";
  EXPECT_EQ(GetFirstPersonWeaponView().distance, 4.0f);
  // The entity gives up the clump before it is destroyed; otherwise TearDown would release an
  // entity pointing at freed memory.
  held->rwObject = nullptr;
  RwClumpModel::Destroy(clump);
}

// The look-up stops after the last entry ever given an owner: entries freed
// by a ped going, given again, and all let go must still answer as a full
// scan would.
TEST_F(HeldPropTest, EntitiesAreFoundAfterTheirEntriesAreFreedAndGivenAgain) {
  CPed* others[3] = {new CPed(kPedModel, 0), new CPed(kPedModel, 0), new CPed(kPedModel, 0)};
  CWeapon* mine = HeldWeaponEntityOf(ped, true);
  CWeapon* theirs[3];
  // Entries are given in this order, so others[2] holds the last one, the edge where a look-up
  // that stops one too early would miss it.
  for (int i = 0; i < 3; ++i) theirs[i] = HeldWeaponEntityOf(others[i], true);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(HeldWeaponEntityOf(others[2], false), theirs[2]) << "the last entry given";
  // Deleted without ReleasePedWeapons: the ped's going alone has to free its entry.
  delete others[1];  // its entry's owner is cleared by the ped going
  others[1] = new CPed(kPedModel, 0);
  // The new ped may well be allocated at the old one's address, so an owner pointer left behind
  // would make it find a weapon it never took.
  EXPECT_EQ(HeldWeaponEntityOf(others[1], false), nullptr) << "a new ped has none";
  theirs[1] = HeldWeaponEntityOf(others[1], true);
  ASSERT_NE(theirs[1], nullptr);
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), mine);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(HeldWeaponEntityOf(others[i], false), theirs[i]);
  // Frees the last entry ever given while earlier ones stay in use, then asks for it again: the
  // end of the search must still take in the entry that is handed out.
  ReleaseHeldWeaponOf(others[2]);
  EXPECT_EQ(HeldWeaponEntityOf(others[2], false), nullptr);
  CWeapon* again = HeldWeaponEntityOf(others[2], true);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(HeldWeaponEntityOf(others[2], false), again);
  ReleaseHeldWeapons();
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), nullptr);
  for (CPed* o : others) EXPECT_EQ(HeldWeaponEntityOf(o, false), nullptr);
  // Given again after every entry was let go: each is found, and only its own.
  CWeapon* first = HeldWeaponEntityOf(others[0], true);
  // Now others[0] asks before ped, the reverse of the first round, so an answer that relied on the
  // old places would give one ped the other's weapon.
  CWeapon* second = HeldWeaponEntityOf(ped, true);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(HeldWeaponEntityOf(others[0], false), first);
  EXPECT_EQ(HeldWeaponEntityOf(ped, false), second);
  EXPECT_EQ(HeldWeaponEntityOf(others[1], false), nullptr);
  // Only the three extra peds are cleaned up here; the fixture's own ped and its weapon are left
  // to TearDown.
  for (CPed* o : others) {
    svc::Weapons().ReleasePedWeapons(o);
    delete o;
  }
}
