/*
 * Checks small tracks that change one thing about a ped or its surroundings: counters, health, the
 * school day, the tether, the tandem pair, the ridden vehicle and the radar blip. A test writes a
 * track's parameters into its Image by field offset, calls Start, and calls Update or End where
 * the effect depends on them, then reads the ped or a fake service. Some tracks act in Start and
 * others wait for the first Update, so the calls a test makes are part of what it checks. The
 * vehicle and radar tests put in fake services that keep their state in plain members.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "acttree/controller/small_ai_tracks.h"
#include "acttree/controller/bike_riding_tracks.h"
#include "peds/ped_provider.h"
#include "services/hud_service.h"
#include "services/vehicle_service.h"
#include "world/entities/pools.h"
#include "world/entities/physical.h"
#include "story/schedule/school_period_schedule.h"
#include "tests/ai/errand_track_support.h"

namespace {

// The real peds answer these tracks.
class SmallAiTracksTest : public ErrandTracksTest {
 protected:
  ScopedProvider<PedService, PedProvider> peds_;
};

TEST_F(SmallAiTracksTest, CountersRiseAtTheStartAndFallAtTheEnd) {
  // Two tracks of each kind overlap on one ped, so the fields must be counts and not flags: they
  // go 2, 1, 0, and the first End must not undo the hold of the second track.
  NeverOffscreenTrack a, b;
  DisableMoveOutOfWayTrack c, d;
  a.Start(&context_);
  b.Start(&context_);
  c.Start(&context_);
  d.Start(&context_);
  EXPECT_TRUE(a.Update(0.03f));
  EXPECT_FALSE(c.Update(0.03f));  // ends at once; the count holds until its End
  EXPECT_EQ(ped_->neverOffscreenCount, 2);
  EXPECT_EQ(ped_->moveOutOfWayDisableCount, 2);
  a.End();
  c.End();
  EXPECT_EQ(ped_->neverOffscreenCount, 1);
  EXPECT_EQ(ped_->moveOutOfWayDisableCount, 1);
  b.End();
  d.End();
  EXPECT_EQ(ped_->neverOffscreenCount, 0);
  EXPECT_EQ(ped_->moveOutOfWayDisableCount, 0);
  // Without the restore byte the raise stays.
  NeverOffscreenTrack keep;
  keep.Image().Set<uint8_t>(offsetof(ByteParamTrackImage, value), 0);
  keep.Start(&context_);
  keep.End();
  EXPECT_EQ(ped_->neverOffscreenCount, 1);
}

// One row of the health test: the three mode bytes, the health before, the amount, and the health
// expected after. The ceiling is 100 in each row, so 90 + 30 = 120 is cut to 100, and 20 - 30 =
// -10 stops at 0.
struct HealthCase {
  const char* name;
  uint8_t set, add, reduce;
  float start, amount, after;
};

class SetHealth : public SmallAiTracksTest, public ::testing::WithParamInterface<HealthCase> {};

TEST_P(SetHealth, TheFirstByteSetDecides) {
  const HealthCase& c = GetParam();
  // This field is the maximum that the add mode is held to.
  ped_->healthRegenCap = 100.0f;
  ped_->facts.CurrentHealth = c.start;
  SetHealthTrack t;
  t.Image().Set<uint8_t>(offsetof(SetHealthTrackImage, set), c.set);
  t.Image().Set<uint8_t>(offsetof(SetHealthTrackImage, add), c.add);
  t.Image().Set<uint8_t>(offsetof(SetHealthTrackImage, reduce), c.reduce);
  t.Image().Set<float>(offsetof(SetHealthTrackImage, amount), c.amount);
  t.Start(&context_);
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_FLOAT_EQ(ped_->facts.CurrentHealth, c.after);
}

INSTANTIATE_TEST_SUITE_P(Small, SetHealth,
                         ::testing::Values(
                             // With set and add both set only the set counts.
                             HealthCase{"SetBeatsAdd", 1, 1, 0, 50.0f, 30.0f, 30.0f},
                             HealthCase{"AddUpToTheMaximum", 0, 1, 0, 90.0f, 30.0f, 100.0f},
                             HealthCase{"ReduceNotBelowNought", 0, 0, 1, 20.0f, 30.0f, 0.0f},
                             HealthCase{"NoneSetNothing", 0, 0, 0, 20.0f, 30.0f, 20.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmallAiTracksTest, ChangeDayKeepsToTheSchoolWeek) {
  // Pairs of the day asked for and the day expected. Days 3 and 4 are taken as they are, while 5
  // and -1 lie outside the week of 0 to 4 and give 0.
  for (const auto& [asked, set] : {std::pair{3, 3}, {5, 0}, {-1, 0}, {4, 4}}) {
    // Day 2 is not the expected result of any pair, so a track that wrote nothing would be
    // noticed.
    SetCurrentDay(2);
    ChangeDayTrack t;
    t.Image().Set<int32_t>(offsetof(ChangeDayTrackImage, day), asked);
    t.Start(&context_);
    EXPECT_EQ(GetCurrentDay(false), set) << asked;
  }
  // The day is global state, so it is put back to 0 for the tests that follow.
  SetCurrentDay(0);
}

TEST_F(SmallAiTracksTest, TetherToATargetPedAndClearIt) {
  TetherToTarget none;
  // The ped has no target yet, so Start has nothing to tie it to and the tether stays unset.
  none.Start(&context_);
  EXPECT_EQ(ped_->tether.primary.kind, TetherArea::kNone);
  CPed* friendPed = MakePed(CVector(4, 0, 1), 0);
  ped_->SetTargetWithKind(friendPed->AsEntity(), 0);
  TetherToTarget t;
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(TetherToTargetTrackImage, radius)), 15.0f);
  t.Start(&context_);
  EXPECT_EQ(ped_->tether.primary.kind, TetherArea::kEntity);
  EXPECT_EQ(ped_->tether.primary.GetAnchorEntity(), friendPed->AsEntity());
  EXPECT_FLOAT_EQ(ped_->tether.primary.radius, 15.0f);
  TetherClear clear;
  clear.Start(&context_);
  EXPECT_EQ(ped_->tether.primary.kind, TetherArea::kNone);
  ped_->SetTargetWithKind(nullptr, 0);
}

// The ped's helper stops assisting it and the ped lets go of the helper;
// another pair stays as it was, and a ped without a helper changes nothing.
TEST_F(SmallAiTracksTest, TandemHelperClearUndoesBothHalvesOfThePair) {
  AIService& ai = svc::AI();
  CPed* helper = MakePed(CVector(2, 0, 1), 0);
  CPed* otherHelper = MakePed(CVector(4, 0, 1), 0);
  CPed* other = MakePed(CVector(6, 0, 1), 0);
  // The helper comes first and the ped it assists second. TandemHelper looks the pair up from the
  // assisted ped, TandemPartner from the helper, so both directions have to be cleared.
  ai.SetTandem(helper, ped_);
  ai.SetTandem(otherHelper, other);
  ASSERT_EQ(ai.TandemHelper(ped_), helper);
  ASSERT_EQ(ai.TandemPartner(helper), ped_);
  TandemHelperClearTrack t;
  EXPECT_EQ(t.Image().Get<uint8_t>(kTrackKeepAliveOffset), 0);
  t.Start(&context_);
  EXPECT_EQ(ai.TandemHelper(ped_), nullptr);
  EXPECT_EQ(ai.TandemPartner(helper), nullptr);
  EXPECT_EQ(ai.TandemHelper(other), otherHelper);
  EXPECT_EQ(ai.TandemPartner(otherHelper), other);
  // By now the ped has no helper, so this second run must leave the other pair alone.
  TandemHelperClearTrack again;
  again.Start(&context_);
  EXPECT_EQ(ai.TandemPartner(otherHelper), other);
}

TEST_F(SmallAiTracksTest, OneCallTracks) {
  SetStationaryTrack stand;
  stand.Image().Set<uint8_t>(offsetof(ByteParamTrackImage, value), 1);
  stand.Start(&context_);
  EXPECT_EQ(ped_->stationary, 0);  // one shot at the first update
  EXPECT_FALSE(stand.Update(0.03f));
  EXPECT_EQ(ped_->stationary, 1);

  CPed* bike = MakePed(CVector(4, 0, 1), 0);
  ped_->lastVehicle.Set(bike->AsEntity());
  ClearLastVehicleUsedTrack forget;
  forget.Start(&context_);
  EXPECT_EQ(ped_->lastVehicle.Get(), nullptr);

  AIUpdateTrack alive;
  alive.Start(&context_);
  EXPECT_TRUE(alive.Update(0.03f));
  // A default context has no ped filled in, and the track that otherwise runs on then ends at its
  // first Update.
  ActionContext empty;
  AIUpdateTrack gone;
  gone.Start(&empty);
  EXPECT_FALSE(gone.Update(0.03f));
  PrintTrack print;
  print.Start(&context_);
  EXPECT_TRUE(print.Update(0.03f));
}

// A bare physical body marked as a vehicle, which gives the track a speed to read without building
// a real bike or car.
class Body : public CPhysical {
 public:
  Body() { SetType(kEntityTypeVehicle); }
};

// The ridden vehicle's pedals, as a bike or a car.
struct HaltVehicles : VehicleService {
  // The pedal pointers lead to this object's own floats, so what the track writes through them can
  // be read back from the members. The out record is reset first, leaving fields not set here at
  // their defaults.
  bool RiddenControls(CEntity*, RiddenVehicleControls& out) override {
    out = RiddenVehicleControls{};
    out.body = &body;
    out.vehicleClass = vehicleClass;
    out.gasPedal = &gas;
    out.brakePedal = &brake;
    out.desiredSpeed = &desired;
    return true;
  }
  Body body;
  int32_t vehicleClass = 1;
  // The gas and the desired speed start at 1 and the brake at 0, the opposite of what halting
  // should leave, so each write shows.
  float gas = 1.0f, brake = 0.0f, desired = 1.0f;
};

struct HaltCase {
  const char* name;
  int32_t vehicleClass;
};

class HaltVehicle : public ErrandTracksTest, public ::testing::WithParamInterface<HaltCase> {
 protected:
  HaltVehicles vehicles_;
  ScopedService<VehicleService> vehiclesGuard_{&vehicles_};
};

TEST_P(HaltVehicle, BrakesUntilStandingThenDropsTheExitOrder) {
  vehicles_.vehicleClass = GetParam().vehicleClass;
  HaltVehicleTrack none;
  none.Start(&context_);
  EXPECT_FALSE(none.Update(0.03f));  // on foot
  mover_.vehicle = &vehicles_.body;
  Queue().AddObjective(new ExitVehicleObjective(ped_));
  // The squared speed is 0.04 here and 0.0025 at the later step; the standing limit lies between
  // the two.
  vehicles_.body.moveSpeed = CVector(0.2f, 0, 0);
  HaltVehicleTrack t;
  t.Start(&context_);
  EXPECT_TRUE(t.Update(0.03f));
  EXPECT_EQ(vehicles_.brake, 1.0f);
  // Vehicle class 1 is slowed through its desired speed and class 0 through its gas pedal, so the
  // row decides which of the two must be zero.
  EXPECT_EQ(GetParam().vehicleClass ? vehicles_.desired : vehicles_.gas, 0.0f);
  // The exit order has to stay queued while the vehicle still rolls; it is dropped in the same
  // Update that finds it standing.
  EXPECT_EQ(Queue().count, 1u);
  vehicles_.body.moveSpeed = CVector(0.05f, 0, 0);  // squared below the limit
  EXPECT_FALSE(t.Update(0.03f));
  EXPECT_EQ(Queue().count, 0u);
  // The body belongs to this fixture and is destroyed before the base class's mover, so the mover
  // must not keep pointing at it.
  mover_.vehicle = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Small, HaltVehicle,
                         ::testing::Values(HaltCase{"Bike", 1}, HaltCase{"Car", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A radar of (kind, ped handle, icon, size) blips.
struct BlipRadar : HudService {
  struct Blip {
    int32_t kind, target, icon;
    float size;
  };
  void RemoveBlips(int32_t kind, int32_t target) override {
    std::erase_if(blips, [&](const Blip& b) { return b.kind == kind && b.target == target; });
  }
  // Kinds 2, 6 and 13 count as showing the ped. The plain blip is itself of kind 2, so a track has
  // to remove it before asking, or it would find its own old blip.
  bool HasPedBlip(int32_t target) override {
    for (const Blip& b : blips)
      if (b.target == target && (b.kind == 2 || b.kind == 6 || b.kind == 13)) return true;
    return false;
  }
  // The returned number is an index into the vector. It holds only until a removal shifts the
  // entries behind it, so the size must be set right after the add.
  int32_t AddPedBlip(int32_t target, int32_t icon) override {
    blips.push_back({2, target, icon, 0.0f});
    return static_cast<int32_t>(blips.size()) - 1;
  }
  void SetBlipSize(int32_t blip, float size) override { blips[blip].size = size; }
  std::vector<Blip> blips;
};

TEST_F(SmallAiTracksTest, AddBlipShowsThePedOnceUnlessAnotherBlipShowsIt) {
  BlipRadar radar;
  ScopedService<HudService> hudGuard{&radar};
  const int32_t handle = CPools::GetPedHandle(ped_);
  AddBlipTrack add;
  ClearBlipTrack clear;
  EXPECT_EQ(add.Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  add.Start(&context_);
  // The second Start removes the first blip, finds no other and adds a fresh one, so the count
  // stays at one.
  add.Start(&context_);
  ASSERT_EQ(radar.blips.size(), 1u) << "the old plain blip is replaced";
  EXPECT_EQ(radar.blips[0].target, handle);
  EXPECT_EQ(radar.blips[0].icon, 2);
  EXPECT_FLOAT_EQ(radar.blips[0].size, 5.0f);
  clear.Start(&context_);
  EXPECT_TRUE(radar.blips.empty());
  // A mission's blip (kind 6) already shows it: the plain one goes and none is added.
  radar.blips.push_back({6, handle, 9, 1.0f});
  radar.blips.push_back({2, handle, 2, 5.0f});
  add.Start(&context_);
  ASSERT_EQ(radar.blips.size(), 1u);
  EXPECT_EQ(radar.blips[0].kind, 6);
  clear.Start(&context_);
  EXPECT_EQ(radar.blips.size(), 1u) << "only the plain blips go";
  ActionContext none;
  // With no ped in the context there is no handle to work on: nothing is added and the mission's
  // blip stays.
  add.Start(&none);
  EXPECT_EQ(radar.blips.size(), 1u);
}

}  // namespace
