// The prop hold, attach, detach and spawn tracks against stand-in weapons,
// peds and pickups: made by name at their record sizes, and what each hands
// from the world to the hand and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acttree/controller/prop_hold_tracks.h"
#include "acttree/controller/weapon_fire_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/name_hash.h"
#include "services/ai_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/pickup_facts.h"
#include "services/weapon_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"
#include "world/entities/physical.h"

namespace {

// The fixture tests fill in four fake services, make a track by its registered name, write its
// parameters at byte offsets in its image where needed, and call Start with a shared context. The
// desired model and hit count in the ped fake are the hand-over point: pickup, detach and scatter
// write them, while attach and spawn read them. Weapon calls are logged as strings in one list, so
// a comparison checks what was called, how often and in what order. A separate parameterized suite
// checks record sizes and default values without these fakes.
struct StandInWeapons : WeaponService {
  CEntity* projectile = nullptr;
  // -1 is the empty hand. HoldProp and ResetHeldWeapon keep this current, so a test can read the
  // outcome here as well as in the call list.
  int32_t held = -1;
  int32_t hits = 0;
  ScatterPropFacts candidate;
  bool hasCandidate = false;
  std::vector<std::string> calls;
  PropSockets lastAt;
  ProjectileLaunch thrown;
  bool ProjectileSlotOf(CEntity* e, int32_t* index) override {
    // The null test comes first because `projectile` is null by default; without it a null entity
    // would match and be reported as slot 0.
    if (!e || e != projectile) return false;
    *index = 0;
    return true;
  }
  void RemoveProjectileEntity(CEntity*) override { calls.push_back("remove"); }
  bool HeldWeapon(CPed*, HeldWeaponFacts* out) override {
    if (held == -1) return false;
    out->model = held;
    return true;
  }
  // Logs model and hits together, so model 30 with 2 hits reads "hold 30/2", and keeps the sockets
  // apart in `lastAt`.
  bool HoldProp(CPed*, int32_t model, int32_t h, const PropSockets& at) override {
    calls.push_back("hold " + std::to_string(model) + "/" + std::to_string(h));
    lastAt = at;
    held = model;
    return true;
  }
  void ResetHeldWeapon(CPed*) override {
    calls.push_back("reset");
    held = -1;
  }
  void DropExtraProps(CPed*, HashID socket) override {
    calls.push_back("drop " + std::to_string(socket));
  }
  int32_t HeldWeaponHits(CPed*) override { return hits; }
  bool ScatterCandidate(CPed*, bool, HashID, ScatterPropFacts* out) override {
    if (hasCandidate) *out = candidate;
    return hasCandidate;
  }
  // Logs the throw but leaves `held` alone even when `reset` is true; a test sees the reset
  // request in the string "scatter held reset".
  void ScatterProp(CPed*, bool held_, HashID, bool reset, const ProjectileLaunch& p) override {
    calls.push_back(std::string("scatter ") + (held_ ? "held" : "hung") + (reset ? " reset" : ""));
    thrown = p;
  }
};

struct StandInPed : PedService {
  CPhysical body;
  CEntity* contact = nullptr;
  bool droppable = true;
  int32_t desired = -1, desiredHits = 0, request = -1;
  int restores = 0;
  // Returns the fake's own body, so the position given to it in SetUp is where the tracks find the
  // ped.
  CEntity* PedEntity(CPed*) override { return &body; }
  CEntity* ContactObject(CPed*) override { return contact; }
  bool DesiredProp(CPed*, int32_t* m, int32_t* h) override {
    *m = desired;
    *h = desiredHits;
    return true;
  }
  void SetDesiredProp(CPed*, int32_t m, int32_t h) override {
    desired = m;
    desiredHits = h;
  }
  bool PropDroppable(CPed*) override { return droppable; }
  void SetWeaponRequest(CPed*, int32_t m) override { request = m; }
  // Reading uses the request up: it becomes 0, which a test can tell apart from -1, the value that
  // asks for no weapon.
  int32_t TakeWeaponRequest(CPed*) override {
    const int32_t m = request;
    request = 0;
    return m;
  }
  void RestoreTreeRoot(CPed*) override { ++restores; }
};

struct StandInPickups : GameplayService {
  CEntity* object = nullptr;
  int32_t collected = -1;
  int32_t dropModel = -1, dropHits = -1;
  CVector dropAt;
  // The one known object is pickup 7, model 30 with 4 hits; the expected values in the pickup
  // cases come from here. Other entities, null included, leave the outputs untouched.
  bool PickupOfObject(const CEntity* e, int32_t* handle, int32_t* model, int32_t* hits) override {
    if (!e || e != object) return false;
    *handle = 7;
    *model = 30;
    *hits = 4;
    return true;
  }
  void CollectPickup(int32_t handle, CPed*) override { collected = handle; }
  int32_t DropPropPickup(int32_t model, const CVector& at, const PickupSettings*,
                         int32_t hits) override {
    dropModel = model;
    dropAt = at;
    dropHits = hits;
    return 1;
  }
};

struct StandInObjectives : AIService {
  bool has = false;
  int32_t pickup = -1;
  int removed = 0;
  // `id` is written only when there is an objective, so a caller must look at the result before
  // using it.
  bool PickupObjective(CPed*, int32_t* id) override {
    if (has) *id = pickup;
    return has;
  }
  void RemoveCurrentObjective(CPed*) override { ++removed; }
};

class PropHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ball_.SetType(kEntityTypeObject);
    ped_.body.SetPosition(CVector(1.0f, 2.0f, 3.0f));
    // The fakes take CPed* as a mere token and do not look behind it, so the address of an int
    // serves as a non-null ped. Code that read through this pointer would be reading an int.
    context_.Ped = reinterpret_cast<CPed*>(&pedTag_);
  }
  template <class T>
  std::unique_ptr<T> Made(const char* name) {
    auto t = MadeTrack<T>(name);
    EXPECT_NE(t, nullptr) << name;
    return t;
  }

  int pedTag_ = 0;
  CPhysical ball_;
  ActionContext context_;
  StandInWeapons weapons_;
  StandInPed ped_;
  StandInPickups pickups_;
  StandInObjectives ai_;
  // The guards are declared after the fakes they point to. Members are destroyed in reverse order,
  // so each guard goes while its fake still exists; moving them above the fakes would break that.
  ScopedService<WeaponService> weaponsGuard_{&weapons_};
  ScopedService<PedService> pedGuard_{&ped_};
  ScopedService<GameplayService> pickupsGuard_{&pickups_};
  ScopedService<AIService> aiGuard_{&ai_};
};

}  // namespace

class PropHoldRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(PropHoldRecords, MadeByNameAtTheirSizeWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// Each row gives a kind's name and record size, then byte offset and default pairs, floats first
// and integers second. PropScatterAttachment, for instance, is 64 bytes with -1.0 at offset 40 and
// integer 0 at offset 24.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PropHoldRecords,
    ::testing::Values(
        TrackRecordCase{"PropPickup", 28, {}, {}},
        TrackRecordCase{"PropAttach", 40, {}, {{32, 0x10000}}},
        TrackRecordCase{"PropAttachEx", 44, {}, {{36, 0}}},
        TrackRecordCase{"PropSetSocket", 40, {}, {}},
        TrackRecordCase{"PropDetach", 36, {}, {{28, 1}}},
        TrackRecordCase{"PropDetachEx", 32, {}, {}},
        TrackRecordCase{"PropRemoveAttachment", 32, {}, {}},
        TrackRecordCase{"PropAttachToProp", 48, {}, {}},
        TrackRecordCase{"PropScatterAttachment", 64, {{32, 0.0f}, {40, -1.0f}}, {{24, 0}}},
        TrackRecordCase{"PropSetDesired", 36, {{12, -1.0f}}, {}},
        TrackRecordCase{"PropGetDesired", 28, {{12, -1.0f}}, {}},
        TrackRecordCase{"PropSetInTransition", 32, {{12, -1.0f}}, {}},
        TrackRecordCase{
            "PropSpawn", 36, {{12, -1.0f}}, {{24, static_cast<int32_t>(ComputeNameHash("NONE"))}}}),
    TrackRecordName);

TEST_F(PropHoldTest, PickupTakesATouchingProjectileWithoutHits) {
  weapons_.projectile = &ball_;
  ball_.modelIndex = 12;
  ped_.contact = &ball_;
  // Starts at 9 so that the 0 expected below must have been written by the track.
  ped_.desiredHits = 9;
  EXPECT_TRUE(Made<Track>("PropPickup")->Start(&context_));
  EXPECT_EQ(ped_.desired, 12);
  EXPECT_EQ(ped_.desiredHits, 0);
  EXPECT_EQ(weapons_.calls, std::vector<std::string>{"remove"});
}

// The ped's pickup objective must name this pickup; none at all lets any be taken.
TEST_F(PropHoldTest, PickupTakesAPickupOnlyWhenTheObjectiveNamesIt) {
  struct Case {
    bool objective;
    int32_t names;
    int32_t model, hits, collected, removed;
  };
  // The pickup's handle is 7. With no objective it is taken and no objective is removed; an
  // objective naming 7 takes it and is removed once; one naming 8 refuses it, so nothing is
  // collected. That last row also expects the desired model to go from the 30 left by the row
  // before to -1.
  const Case cases[] = {{false, -1, 30, 4, 7, 0}, {true, 7, 30, 4, 7, 1}, {true, 8, -1, 0, -1, 0}};
  for (const Case& c : cases) {
    ai_.has = c.objective;
    ai_.pickup = c.names;
    ai_.removed = 0;
    pickups_.object = &ball_;
    pickups_.collected = -1;
    ped_.contact = &ball_;
    Made<Track>("PropPickup")->Start(&context_);
    EXPECT_EQ(ped_.desired, c.model) << c.names;
    EXPECT_EQ(ped_.desiredHits, c.hits) << c.names;
    EXPECT_EQ(pickups_.collected, c.collected) << c.names;
    EXPECT_EQ(ai_.removed, c.removed) << c.names;
  }
}

TEST_F(PropHoldTest, PickupWithNothingTouchingWantsNoProp) {
  // Begins with a real model so that -1 shows the track cleared it, not that it was never set.
  ped_.desired = 5;
  Made<Track>("PropPickup")->Start(&context_);
  EXPECT_EQ(ped_.desired, -1);
}

TEST_F(PropHoldTest, AttachPutsTheDesiredPropInTheHandAtTheTracksSockets) {
  // Both -1 and 0 stand for no prop, so neither may reach HoldProp.
  for (int32_t none : {-1, 0}) {
    ped_.desired = none;
    Made<Track>("PropAttach")->Start(&context_);
  }
  EXPECT_TRUE(weapons_.calls.empty());
  ped_.desired = 30;
  ped_.desiredHits = 2;
  auto t = Made<Track>("PropAttach");
  // Offset 24 holds the holder's socket and 28 the prop's; the different values 111 and 222 would
  // expose a swap.
  t->Image().Set<HashID>(24, 111);
  t->Image().Set<HashID>(28, 222);
  EXPECT_TRUE(t->Start(&context_));
  EXPECT_FALSE(t->Update(0.1f));
  // One entry after both Start and Update shows that the prop is put in the hand once, by Start,
  // and not again on update.
  EXPECT_EQ(weapons_.calls, std::vector<std::string>{"hold 30/2"});
  EXPECT_EQ(weapons_.lastAt.holderSocket, 111u);
  EXPECT_EQ(weapons_.lastAt.propSocket, 222u);
  EXPECT_FALSE(weapons_.lastAt.fromButes);
}

TEST_F(PropHoldTest, DetachLetsGoOnlyWhenThePedMayDropProps) {
  weapons_.held = 30;
  ped_.droppable = false;
  // Set once, before the first detach. The refused detach restores no tree root, and the one that
  // lets go restores it exactly once.
  context_.RootOverridden = 1;
  Made<Track>("PropDetach")->Start(&context_);
  EXPECT_EQ(ped_.desired, -1);
  EXPECT_EQ(weapons_.held, 30);
  EXPECT_EQ(ped_.restores, 0);
  ped_.droppable = true;
  // A leftover count of 3 must not travel with the model handed over; the detach replaces it with
  // 0.
  ped_.desiredHits = 3;
  Made<Track>("PropDetach")->Start(&context_);
  EXPECT_EQ(ped_.desired, 30);
  EXPECT_EQ(ped_.desiredHits, 0);
  EXPECT_EQ(weapons_.held, -1);
  EXPECT_EQ(ped_.restores, 1);
}

// A take counts only when a model was handed on, a let-go only when a prop was held and the
// ped may drop it.
TEST_F(PropHoldTest, TakesAndLetGoesAreCounted) {
  // The counts are shared by the whole program, so other tests may have raised them; the exact
  // values below need a start from zero.
  ResetPropHoldCounts();
  Made<Track>("PropPickup")->Start(&context_);
  EXPECT_EQ(GetPropHoldCounts().pickedUp, 0u) << "nothing touching";
  weapons_.projectile = &ball_;
  ball_.modelIndex = 12;
  ped_.contact = &ball_;
  Made<Track>("PropPickup")->Start(&context_);
  EXPECT_EQ(GetPropHoldCounts().pickedUp, 1u);
  ped_.droppable = true;
  // The pickup above changed only the desired model and left `held` at -1, so this detach finds an
  // empty hand although a prop was just taken.
  Made<Track>("PropDetach")->Start(&context_);
  EXPECT_EQ(GetPropHoldCounts().released, 0u) << "nothing held";
  weapons_.held = 30;
  ped_.droppable = false;
  Made<Track>("PropDetach")->Start(&context_);
  EXPECT_EQ(GetPropHoldCounts().released, 0u) << "a ped that keeps its props";
  ped_.droppable = true;
  Made<Track>("PropDetach")->Start(&context_);
  EXPECT_EQ(GetPropHoldCounts().released, 1u);
  ResetPropHoldCounts();
  EXPECT_EQ(GetPropHoldCounts().pickedUp, 0u);
}

TEST_F(PropHoldTest, DetachExDropsNothingForAPedThatKeepsItsProps) {
  ped_.droppable = false;
  Made<Track>("PropDetachEx")->Start(&context_);
  ped_.droppable = true;
  auto t = Made<Track>("PropDetachEx");
  t->Image().Set<HashID>(24, 5);
  t->Start(&context_);
  // Comparing the whole list also proves that the first detach, made while the ped kept its props,
  // logged nothing.
  EXPECT_EQ(weapons_.calls, std::vector<std::string>{"drop 5"});
}

// The default scale -1 turns a prop just fired (charge -100) into a full throw
// and a charging one into none.
TEST_F(PropHoldTest, ScatterChargeIsThePropsChargeTimesTheScaleClamped) {
  weapons_.hasCandidate = true;
  weapons_.candidate.model = 30;
  // With the scale of -1, -100 gives 100 and is cut to 1, 0.6 gives -0.6 and is raised to 0, and
  // -0.25 gives 0.25, which is in range and passes unchanged.
  const std::pair<float, float> cases[] = {{-100.0f, 1.0f}, {0.6f, 0.0f}, {-0.25f, 0.25f}};
  for (const auto& [charge, expected] : cases) {
    weapons_.candidate.charge = charge;
    auto t = Made<Track>("PropScatterAttachment");
    t->Image().Set<uint8_t>(24, 1);
    EXPECT_TRUE(t->Start(&context_));
    // The clamped charge is kept in the track's own record at offset 48 and must agree with the
    // one handed to ScatterProp.
    EXPECT_FLOAT_EQ(t->Image().Get<float>(48), expected) << charge;
    EXPECT_FLOAT_EQ(weapons_.thrown.charge, expected) << charge;
  }
}

TEST_F(PropHoldTest, ScatterOfTheHeldPropHandsItsModelOverWhenDroppable) {
  weapons_.hasCandidate = true;
  weapons_.candidate.model = 30;
  weapons_.candidate.hasLaunch = true;
  weapons_.candidate.launch = CVector(1.0f, 2.0f, 4.0f);
  for (bool droppable : {true, false}) {
    ped_.droppable = droppable;
    weapons_.calls.clear();
    auto t = Made<Track>("PropScatterAttachment");
    t->Image().Set<uint8_t>(24, 1);
    t->Start(&context_);
    // A ped that may not drop props still scatters, but without the reset and with no model handed
    // over. The second pass starts with the 30 left by the first, so its -1 is a real write.
    EXPECT_EQ(ped_.desired, droppable ? 30 : -1);
    EXPECT_EQ(weapons_.calls,
              std::vector<std::string>{droppable ? "scatter held reset" : "scatter held"});
    // The launch point comes from the candidate, whose z is 4, and not from the ped, whose z is 3.
    EXPECT_FLOAT_EQ(weapons_.thrown.position.z, 4.0f);
  }
}

TEST_F(PropHoldTest, ScatterWithNothingAtTheSocketThrowsNothing) {
  Made<Track>("PropScatterAttachment")->Start(&context_);
  EXPECT_TRUE(weapons_.calls.empty());
}

TEST_F(PropHoldTest, SetDesiredNoWeaponAsksForNoWeaponAndGetDesiredMovesTheRequest) {
  auto set = Made<Track>("PropSetDesired");
  // This name asks for no weapon, so the request must change from 9 to -1 instead of holding a
  // model.
  set->Image().Set<HashID>(24, ComputeNameHash("NoWeapon"));
  ped_.request = 9;
  set->Start(&context_);
  EXPECT_EQ(ped_.request, -1);
  ped_.request = 14;
  ped_.desiredHits = 2;
  Made<Track>("PropGetDesired")->Start(&context_);
  EXPECT_EQ(ped_.desired, 14);
  // The request was moved, not copied: TakeWeaponRequest leaves 0 behind once 14 has become the
  // desired model.
  EXPECT_EQ(ped_.request, 0);
}

TEST_F(PropHoldTest, SpawnKeepsTheWeaponsHitsNotTheDesiredPropsAboveThePed) {
  ped_.desired = -1;
  Made<Track>("PropSpawn")->Start(&context_);
  EXPECT_EQ(pickups_.dropModel, -1);
  ped_.desired = 30;
  ped_.desiredHits = 1;
  weapons_.hits = 6;
  Made<Track>("PropSpawn")->Start(&context_);
  EXPECT_EQ(pickups_.dropModel, 30);
  // The two counts differ on purpose: 6 is what HeldWeaponHits reports, and 1 belongs to the
  // desired prop.
  EXPECT_EQ(pickups_.dropHits, 6);
  // The ped stands at z 3, so the pickup is dropped 0.5 above it.
  EXPECT_FLOAT_EQ(pickups_.dropAt.z, 3.5f);
}
