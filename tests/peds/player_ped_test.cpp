/*
 * Checks the player ped's payment rules, item timer, stick reading, romance masks, and the beam,
 * rail and world-anchor state that the ped provider hands to other systems. The fixture builds
 * fresh pools, a fixed clock and one player, and registers fakes whose answers come from a few
 * globals that a test changes between calls. Most tests set fields on the player directly, call
 * one function and read the result. The provider tests also publish the player in the shared ped
 * services state, and take it out again before the fixture deletes it.
 */
#include "peds/player_ped.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "acttree/conditions/ground_condition_hooks.h"
#include "peds/ped_provider.h"
#include "peds/ped_services_state.h"
#include "peds/player_slot.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/script_service.h"
#include "services/weapon_service.h"
#include "tests/support/scoped_service.h"
#include "world/entities/pools.h"
#include "world/entities/prop_anim.h"
#include "world/entities/rail_prop.h"
#include "world/models/model_info.h"
#include "world/models/ped_model_info.h"

namespace {

// The fakes read these at call time, so a test can change an answer halfway. SetUp puts them back,
// since they outlive each test.
bool g_holdsRefill = false;
bool g_overridden = false;
float g_cameraHeading = 0.0f;

// Kind 3 is an item held 2 times, kind 4 a free item.
struct FakeItems : GameplayService {
  // Kind 4 has a slot, 80, but a held count of 0, so a payment of 99 can pass only if the count is
  // not what decides it.
  int32_t ItemSlotOfKind(int32_t kind) override { return kind == 3 ? 5 : kind == 4 ? 80 : -1; }
  int32_t HeldItemsOfKind(int32_t kind) override { return kind == 3 ? 2 : 0; }
};

// Weapon kinds name their own number + 300 as the model.
struct FakeWeapons : WeaponService {
  int32_t PaymentWeaponModel(int32_t kind) override { return kind + 300; }
  bool HoldsRefillItem(const CPed*) override { return g_holdsRefill; }
  // With the clock at 1000, a timer started now ends at 1000 + 4000 = 5000.
  uint32_t RefillDelayMs() override { return 4000u; }
};

struct FakeScripts : ScriptService {
  bool PadAxisOverridden(int32_t) override { return g_overridden; }
};

struct FakeCamera : CameraService {
  float FollowHeading() override { return g_cameraHeading; }
};

class PlayerPedTest : public ::testing::Test {
 protected:
  // The pools must exist before the player is made, and the slot is emptied first because creating
  // a player enters it there. The pad and the clock are process-wide, so their old values are kept
  // for TearDown.
  void SetUp() override {
    CPools::Initialise();
    savedPad_ = g_pads[ResolvePad(0)];
    savedNow_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 1000;
    g_holdsRefill = false;
    g_overridden = false;
    g_cameraHeading = 0.0f;
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    player = CPlayerPed::Create();
    ASSERT_NE(player, nullptr);
  }
  // The player goes while its pools still stand; shutting them down first would leave the delete
  // without its storage.
  void TearDown() override {
    delete player;
    CPlayerSlot::Get() = CPlayerSlot::Record{};
    g_pads[ResolvePad(0)] = savedPad_;
    CFrameTimer::m_gameTimeMs = savedNow_;
    CPools::ShutDown();
  }
  // A value of the primary pad as the player's stick reads it.
  static void Axis(int32_t axis, float value) {
    g_pads[ResolvePad(0)].current.values[axis] = value;
  }

  FakeItems items_;
  FakeWeapons weapons_;
  FakeScripts scripts_;
  FakeCamera camera_;
  // The guards are declared after the fakes they point to, so they are destroyed first and no
  // service is left pointing at a dead fake.
  ScopedService<GameplayService> itemsGuard_{&items_};
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  ScopedService<ScriptService> scriptsGuard_{&scripts_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ScopedService<AIService> noAI_;
  CPad savedPad_;
  uint32_t savedNow_ = 0;
  CPlayerPed* player = nullptr;
};

TEST_F(PlayerPedTest, CanPayForByKind) {
  struct Case {
    int32_t kind, amount, held, money;
    bool ok;
  };
  // Kinds 17 to 20 compare the held weapon with kind + 300: 317 pays for kind 17 and 320 does not.
  // Kinds 22 and 24 ignore the amount, which is 0 here, and need 100 and 1000 in money: 99 and 999
  // fail. Kind 18 is refused even with its own model held and 5000 in money.
  const Case cases[] = {
      {3, 2, -1, 0, true},     {3, 3, -1, 0, false},    // an item, by count
      {4, 99, -1, 0, true},                             // a free item
      {17, 0, 317, 0, true},   {17, 0, 320, 0, false},  // the weapon kind's model
      {19, 0, 320, 0, true},   {20, 0, 319, 0, false},  // 19 also takes 20's model
      {21, 0, -1, 0, false},                            // nothing held
      {22, 0, -1, 99, false},  {22, 0, -1, 100, true},  {23, 0, -1, 500, true},
      {24, 0, -1, 999, false}, {24, 0, -1, 1000, true}, {18, 0, 318, 5000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    player->heldWeapon = c.held;
    CPlayerSlot::Get().money = c.money;
    EXPECT_EQ(player->CanPayFor(c.kind, c.amount), c.ok);
  }
}

TEST_F(PlayerPedTest, ItemTimerRunsOnceUntilTheItemIsBack) {
  g_holdsRefill = true;
  player->StartItemTimer();
  EXPECT_EQ(player->itemRefillPending, 0);  // still holds one
  g_holdsRefill = false;
  player->StartItemTimer();
  EXPECT_EQ(player->itemRefillPending, 1);
  EXPECT_EQ(player->itemRefillTime, 5000u);
  CFrameTimer::m_gameTimeMs = 2000;
  // A restart here would move the end to 2000 + 4000 = 6000, and repeated calls would keep pushing
  // the item away.
  player->StartItemTimer();  // already pending: unchanged
  EXPECT_EQ(player->itemRefillTime, 5000u);
  struct Case {
    uint32_t now;
    float fraction;
  };
  // The fraction is the time left over the whole delay: at 3000 it is (5000 - 3000) / 4000 = 0.5.
  // Past the end it stays 0 and does not go negative.
  const Case cases[] = {{1000, 1.0f}, {3000, 0.5f}, {5000, 0.0f}, {9000, 0.0f}};
  for (const Case& c : cases) {
    CFrameTimer::m_gameTimeMs = c.now;
    EXPECT_FLOAT_EQ(player->GetItemTimerFraction(), c.fraction);
  }
}

TEST_F(PlayerPedTest, LeftStickAroundTheCamera) {
  CVector d;
  EXPECT_EQ(GetLeftStickDirection(d), 0.0f);
  // Axis 19 is forward and axis 18 sideways. The return value carries how far the stick is pushed,
  // while the vector keeps unit length, so half a push still gives a direction of (0, 1).
  Axis(19, 0.5f);  // straight ahead, half way
  EXPECT_FLOAT_EQ(GetLeftStickDirection(d), 0.5f);
  EXPECT_NEAR(d.x, 0.0f, 1e-6f);
  EXPECT_NEAR(d.y, 1.0f, 1e-6f);
  g_cameraHeading = 1.5707964f;  // the camera looks along -x
  Axis(18, 1.0f);
  // Both axes full give a length of about 1.41, which must come back as 1.
  Axis(19, 1.0f);
  EXPECT_FLOAT_EQ(GetLeftStickDirection(d), 1.0f);  // clamped
  // The stick is still pushed fully, so the 0 can come only from the script's override.
  g_overridden = true;
  EXPECT_EQ(GetLeftStickDirection(d), 0.0f);
}

TEST_F(PlayerPedTest, ChasedByAPedInCombatOnThePlayer) {
  CPed* bully = new CPed(-1, kPedCreatedAmbient);
  ASSERT_NE(bully, nullptr);
  // The fixture registers no AI service, and the check must cope with that by answering no.
  EXPECT_FALSE(IsAnyPedChasingPlayer());  // no combat owner: nobody
  struct Fighting : AIService {
    bool IsInCombat(CPed*) override { return true; }
  } fighting;
  // Replaces the fixture's empty AI service for the rest of this test. Every ped now counts as
  // fighting, which leaves the target as the deciding condition.
  ScopedService<AIService> fightingGuard{&fighting};
  EXPECT_FALSE(IsAnyPedChasingPlayer());  // not after the player
  bully->SetTarget(player);
  EXPECT_TRUE(IsAnyPedChasingPlayer());
  // The ped lives in the pools, so it has to go before TearDown shuts them down.
  delete bully;
}

// The romance candidates by model name: a registered one adores the player
// as it is made, and its bit alone answers the girlfriend question.
TEST_F(PlayerPedTest, RomanceCandidatesByModelName) {
  struct AttitudeAI : AIService {
    void SetOwnAttitude(CPed*, int32_t type, int32_t attitude) override {
      // Packs both arguments into one number, so type 13 with attitude 4 is recorded as 134.
      set.push_back(type * 10 + attitude);
    }
    std::vector<int32_t> set;
  } ai;
  ScopedService<AIService> aiGuard{&ai};
  CModelInfo::Initialise();
  ASSERT_TRUE(CModelInfo::AddPedModel(130, kRomanceCandidateModels[2], true));
  ASSERT_TRUE(CModelInfo::AddPedModel(131, kRomanceCandidateModels[13], true));
  ASSERT_TRUE(CModelInfo::AddPedModel(132, "N_Other", true));
  struct Case {
    int32_t model, mask;
  };
  // The mask is one bit at the name's place in the candidate table: place 2 gives 4, place 13
  // gives 8192. A name outside the table, a model of -1 and an unregistered index all give 0.
  const Case cases[] = {{130, 1 << 2}, {131, 1 << 13}, {132, 0}, {-1, 0}, {999, 0}};
  for (const Case& c : cases) EXPECT_EQ(player->GetRomanceMask(c.model), c.mask) << c.model;

  // The bit must be set before the peds are made, because the attitude is given during
  // construction. Only candidate 2 is registered, so the ped of model 131 must add nothing to the
  // record.
  CPlayerSlot::SetUnlockSet(kSweetheartUnlockSet, 1 << 2);
  auto* girl = new CPed(130, 1);
  auto* boy = new CPed(131, 1);
  EXPECT_TRUE(IsRegisteredSweetheart(girl));
  EXPECT_FALSE(IsRegisteredSweetheart(boy));
  EXPECT_EQ(ai.set, std::vector<int32_t>({13 * 10 + 4})) << "only the registered one adores";
  delete girl;
  delete boy;
  CModelInfo::ShutDown();
}

// The beam tracks and conditions read the player's own beam state; the safe
// place only while ped flag 141 has it on the beam, and of no other ped.
TEST_F(PlayerPedTest, TheBeamStateIsThePlayersOwn) {
  PedProvider peds;
  // The provider finds the player through this shared pointer. The fixture does not reset it, so
  // the test clears it at the end.
  PedServices().spawnedPlayer = player;
  player->beamSafePosition = CVector(1.0f, 2.0f, 3.0f);
  player->beamSafeHeading = 0.5f;
  player->beamRecorded = CVector(1.5f, 2.0f, 3.0f);
  CVector at;
  float heading = 0.0f;
  EXPECT_FALSE(peds.BeamSafePlace(player, &at, &heading)) << "not on a beam";
  ConditionBeamState s;
  // Off the beam the state can still be read and says so itself, while the safe place is refused
  // outright.
  ASSERT_TRUE(peds.BeamState(player, &s));
  EXPECT_FALSE(s.onBeam);

  player->SetPedFlag(kPedFlagOnBeam, 1);
  player->beamHold = 1;
  ASSERT_TRUE(peds.BeamSafePlace(player, &at, &heading));
  EXPECT_FLOAT_EQ(at.y, 2.0f);
  EXPECT_FLOAT_EQ(heading, 0.5f);
  ASSERT_TRUE(peds.BeamState(player, &s));
  EXPECT_TRUE(s.onBeam);
  EXPECT_TRUE(s.hold);
  EXPECT_FLOAT_EQ(s.safePosition.z, 3.0f);
  EXPECT_FLOAT_EQ(s.recorded.x, 1.5f);

  // The same flag on another ped must not expose the player's beam data.
  CPed* other = new CPed(-1, kPedCreatedAmbient);
  other->SetPedFlag(kPedFlagOnBeam, 1);
  EXPECT_FALSE(peds.BeamSafePlace(other, &at, &heading));
  EXPECT_FALSE(peds.BeamState(other, &s));
  EXPECT_FALSE(peds.BeamState(player, nullptr));
  delete other;
  PedServices().spawnedPlayer = nullptr;
}

// The rail props' tests see the player and keep their findings in its rail state; the world's
// reset before them clears it unless the player uses the rail prop itself.
TEST_F(PlayerPedTest, TheRailStateIsThePlayersAndTheResetKeepsARailInUse) {
  PedProvider peds;
  RailPlayer view;
  EXPECT_FALSE(peds.RailPlayerView(view)) << "no player yet";
  EXPECT_EQ(peds.RailStateOfPlayer(), nullptr);
  // With no player this call has nothing to reset and only has to return.
  peds.ResetPlayerRailState();
  PedServices().spawnedPlayer = player;
  player->SetPositionXYZ(1.0f, 2.0f, 3.0f);
  player->SetHeading(0.5f);
  // The heading is written to the entity and to the facts, so both agree whichever one the view
  // reads.
  player->facts.Heading = 0.5f;
  ASSERT_TRUE(peds.RailPlayerView(view));
  EXPECT_FLOAT_EQ(view.position.y, 2.0f);
  EXPECT_FLOAT_EQ(view.heading, 0.5f);
  // Heading 0 faces +y and grows towards -x, so 0.5 gives a forward x of about -0.479.
  EXPECT_NEAR(view.forward.x, -std::sin(0.5f), 1e-5f);
  EXPECT_FALSE(view.playingJump);
  ASSERT_EQ(peds.RailStateOfPlayer(), &player->railState);

  CPropAnim prop(-1, nullptr);
  struct Case {
    int32_t propModel;  // the prop the player uses; -1 none
    bool kept;
  };
  // Using a prop is not enough: model 0 is cleared just as no prop is. Only a prop in use with the
  // rail model keeps the state.
  for (const Case& c : {Case{-1, false}, Case{0, false}, Case{kRailPropModel, true}}) {
    SCOPED_TRACE(c.propModel);
    PlayerRailState& s = player->railState;
    s.approach = s.grab = s.railHold = true;
    s.railProp = &prop;
    prop.modelIndex = c.propModel;
    player->propInUse = c.propModel >= 0 ? &prop : nullptr;
    peds.ResetPlayerRailState();
    EXPECT_EQ(s.railProp != nullptr, c.kept);
    EXPECT_EQ(s.approach, c.kept);
    EXPECT_EQ(s.railHold, c.kept);
  }
  player->propInUse = nullptr;
  PedServices().spawnedPlayer = nullptr;
}

}  // namespace

// A ped has no world anchor until one is set; then the ledge grab's, the tracks' and the
// script's members all write, and both readers give, the same one.
TEST_F(PlayerPedTest, TheWorldAnchorIsUnsetUntilAnyWriterSetsIt) {
  using Setter = void (*)(PedProvider&, CPed*, const CMatrix&);
  // Each writer is tried alone on a new ped, and both readers must then return its matrix, which
  // shows that they share one anchor.
  const Setter setters[] = {
      [](PedProvider& p, CPed* ped, const CMatrix& m) { p.SetWorldAnchor(ped, m); },
      [](PedProvider& p, CPed* ped, const CMatrix& m) { p.SetPedWorldAnchor(ped, m); },
  };
  for (Setter set : setters) {
    PedProvider peds;
    CPed* ped = new CPed(-1, kPedCreatedAmbient);
    CMatrix m;
    EXPECT_FALSE(peds.WorldAnchor(ped, &m));
    EXPECT_FALSE(peds.PedWorldAnchor(ped, m));
    CMatrix anchor;
    anchor.SetIdentity();
    anchor.SetAxesRotationZ(0.5f);
    anchor.SetTranslation(CVector(4.0f, -2.0f, 1.5f));
    set(peds, ped, anchor);
    set(peds, nullptr, anchor);
    ASSERT_TRUE(peds.WorldAnchor(ped, &m));
    EXPECT_FLOAT_EQ(m.position.x, 4.0f);
    EXPECT_FLOAT_EQ(m.forward.x, anchor.forward.x);
    CMatrix n;
    ASSERT_TRUE(peds.PedWorldAnchor(ped, n));
    EXPECT_FLOAT_EQ(n.position.z, 1.5f);
    EXPECT_FLOAT_EQ(n.right.y, anchor.right.y);
    // A missing output or a null ped is answered with false, even though this ped has an anchor.
    EXPECT_FALSE(peds.WorldAnchor(ped, nullptr));
    EXPECT_FALSE(peds.PedWorldAnchor(nullptr, n));
    delete ped;
  }
}
