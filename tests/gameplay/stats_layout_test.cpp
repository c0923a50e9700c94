// The statistics screen's layout and the formatting of its lines, and the
// distance and bike-time statistics the player's frame adds to.
#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/core/name_hash.h"
#include "app/game_state.h"
#include "gameplay/stats.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/entities/physical.h"
#include "tests/support/scoped_service.h"
#include "world/models/model_info.h"

namespace {

// Records what the text system was handed.
class TextHud : public HudService {
 public:
  // Each parameter is kept as one letter for its type followed by its text, so a single list shows
  // kind, value and order together. std::to_string gives floats six decimals, which is why 25
  // percent is expected as "f25.000000".
  std::vector<std::string> pushed;
  std::string key;
  void PushTextParamInt(int32_t v) override { pushed.push_back("i" + std::to_string(v)); }
  void PushTextParamFloat(float v) override { pushed.push_back("f" + std::to_string(v)); }
  void PushTextParamKey(const char* k) override { pushed.push_back(std::string("k") + k); }
  // Copies the key itself into the buffer instead of looking up a text. A test can then check both
  // which key was chosen and that the caller's own buffer was filled, cut to its size if need be.
  bool FormatText(const char* k, char* buffer, int32_t size) override {
    key = k;
    std::snprintf(buffer, static_cast<size_t>(size), "%s", k);
    return true;
  }
};

class FakeCamera : public CameraService {
 public:
  int32_t fade = 0;
  int32_t FadeState() override { return fade; }
};
class FakeWorld : public WorldService {
 public:
  bool transition = false;
  bool IsAreaTransitionRunning() override { return transition; }
};
class FakePeds : public PedService {
 public:
  // Completing an objective twice leaves two entries, so a repeated completion shows up when the
  // whole list is compared.
  std::vector<int32_t> completed;
  bool IsMiniObjectiveComplete(int32_t o) override {
    for (int32_t c : completed)
      if (c == o) return true;
    return false;
  }
  void CompleteMiniObjective(int32_t o) override { completed.push_back(o); }
};

class StatsLayoutTest : public ::testing::Test {
 protected:
  // The guards are optionals so that the fakes are installed here, after the reset, and not while
  // the fixture is being constructed. CStats::Initialise comes last, when the services are in
  // place.
  void SetUp() override {
    ResetAllGameState();
    hudGuard.emplace(&hud);
    cameraGuard.emplace(&camera);
    worldGuard.emplace(&world);
    pedsGuard.emplace(&peds);
    CStats::Initialise();
  }
  // The guards are released while the fakes they point to still exist, and the global state is
  // reset only after that.
  void TearDown() override {
    hudGuard.reset();
    cameraGuard.reset();
    worldGuard.reset();
    pedsGuard.reset();
    ResetAllGameState();
  }
  // Members are destroyed in reverse order, so the fakes must stay declared above the guards that
  // hold their addresses.
  TextHud hud;
  FakeCamera camera;
  FakeWorld world;
  FakePeds peds;
  std::optional<ScopedService<HudService>> hudGuard;
  std::optional<ScopedService<CameraService>> cameraGuard;
  std::optional<ScopedService<WorldService>> worldGuard;
  std::optional<ScopedService<PedService>> pedsGuard;
};

TEST_F(StatsLayoutTest, ScriptsBuildTheLayoutInOrder) {
  CStats::AddLayoutGroup("STATS_GENERAL");
  CStats::AddLayoutHeading("STATS_TIME");
  CStats::AddLayoutStat("STAT_LABEL_2", 2);
  ASSERT_EQ(CStats::GetNumLayoutItems(), 3);
  EXPECT_TRUE(CStats::IsLayoutGroup(0));
  EXPECT_TRUE(CStats::IsLayoutHeading(1));
  EXPECT_TRUE(CStats::IsLayoutStat(2));
  // Index 3 is one past the last entry and has to answer false.
  EXPECT_FALSE(CStats::IsLayoutStat(3));
  // Entries that are not statistics carry -1, because 0 is a real statistic number.
  EXPECT_EQ(CStats::GetLayoutEntry(0)->stat, -1);
  EXPECT_EQ(CStats::GetLayoutEntry(2)->stat, 2);
  // The layout keeps the hash of the label, not the text, so the entry can only be compared with a
  // hash of the same name.
  EXPECT_EQ(CStats::GetLayoutEntry(2)->textKey, ComputeNameHash("STAT_LABEL_2"));
  char text[32];
  EXPECT_FALSE(CStats::FormatLayoutEntry(0, text, sizeof text)) << "a group has no value";
  CStats::ClearLayout();
  EXPECT_EQ(CStats::GetNumLayoutItems(), 0);
}

TEST_F(StatsLayoutTest, TheLayoutRefusesPastItsCapacityAndUnknownNumbers) {
  // 381 is the highest statistic number, so 382 and -1 are the nearest numbers outside either end.
  // A refused entry must not take up a place.
  CStats::AddLayoutStat("BAD", 382);
  CStats::AddLayoutStat("BAD", -1);
  EXPECT_EQ(CStats::GetNumLayoutItems(), 0);
  // The remainder keeps each number valid, so the last five additions can be refused for lack of
  // room alone.
  for (int i = 0; i < kStatLayoutCapacity + 5; ++i) CStats::AddLayoutStat("S", i % kStatCount);
  EXPECT_EQ(CStats::GetNumLayoutItems(), kStatLayoutCapacity);
}

// The prepare member is a plain function pointer, so its lambdas can capture nothing and must set
// the statistics through CStats.
struct FormatCase {
  const char* name;
  int32_t stat;
  void (*prepare)();
  const char* key;
  std::vector<std::string> pushed;
};

TEST_F(StatsLayoutTest, EachDisplayKindPushesItsArgumentsAndKey) {
  // Distances are shown in thousands, so 1500 becomes 1.5. Times are stored in milliseconds:
  // 3661000 is 3600 + 60 + 1 seconds, one hour, one minute and one second. 90061000 adds 86400
  // seconds, a full day, which switches to the key with a fourth parameter. A ratio pushes its
  // value first and its maximum second.
  const FormatCase cases[] = {
      {"int", 40, [] { CStats::SetStatInt(40, 7); }, "STAT_INT", {"i7"}},
      {"ratio", 1, [] { CStats::SetStatInt(1, 3); }, "STAT_RATIO", {"i3", "i40"}},
      {"ratio without maximum", 280, [] {}, "STAT_RATIO", {"i0", "i11"}},
      {"pct",
       263,
       [] {
         // Statistic 15 is the whole and 16 the part, so 1 of 4 gives 25 percent.
         CStats::SetStatInt(15, 4);
         CStats::SetStatInt(16, 1);
       },
       "STAT_PCT",
       {"f25.000000"}},
      {"distance", 5, [] { CStats::SetStatFloat(5, 1500.0f); }, "STAT_DISTANCE", {"f1.500000"}},
      {"money", 0, [] { CStats::SetStatInt(0, 250); }, "STAT_MONEY", {"i250"}},
      {"time", 2, [] { CStats::SetStatInt(2, 3661000); }, "STAT_TIME", {"i1", "i1", "i1"}},
      {"time with days",
       2,
       [] { CStats::SetStatInt(2, 90061000); },
       "STAT_TIME_D",
       {"i1", "i1", "i1", "i1"}},
      {"string", 300, [] { CStats::SetStatInt(143, 2); }, "STAT_STRING", {"kFAC_JOCKS"}},
      {"string without winner", 300, [] {}, "STAT_STRING", {"kNONE"}},
  };
  for (const FormatCase& c : cases) {
    // Starting afresh empties the layout as well as the values, so entry 0 is the one this case
    // adds.
    CStats::Initialise();
    c.prepare();
    CStats::AddLayoutStat("LABEL", c.stat);
    // The fake outlives CStats::Initialise, so the parameters of the previous case have to be
    // dropped by hand.
    hud.pushed.clear();
    char text[32] = {};
    ASSERT_TRUE(CStats::FormatLayoutEntry(0, text, sizeof text)) << c.name;
    EXPECT_EQ(hud.key, c.key) << c.name;
    EXPECT_STREQ(text, c.key) << c.name;
    EXPECT_EQ(hud.pushed, c.pushed) << c.name;
  }
}

TEST_F(StatsLayoutTest, TravelGoesToTheStatisticOfHowThePlayerMoved) {
  struct Case {
    const char* name;
    StatTravelStep step;
    int32_t stat;
  };
  // For a bike the type picks the statistic, 8 giving 9 and 0 giving 7. Without the bike flag,
  // type 6 gives 10 and type 7 gives 8.
  const auto vehicle = [](bool bike, int32_t type) {
    StatTravelStep s;
    s.inVehicle = true;
    s.hasVehicle = true;
    s.bikeClass = bike;
    s.vehicleType = type;
    s.moved = 2.0f;
    return s;
  };
  const auto foot = [](bool swim, bool board) {
    StatTravelStep s;
    s.swimming = swim;
    s.skateboard = board;
    s.moved = 2.0f;
    return s;
  };
  const Case cases[] = {{"moped", vehicle(true, 8), 9},      {"bike", vehicle(true, 0), 7},
                        {"mower", vehicle(false, 6), 10},    {"go-kart", vehicle(false, 7), 8},
                        {"swimming", foot(true, false), 11}, {"skateboard", foot(false, true), 6},
                        {"walking", foot(false, false), 5}};
  for (const Case& c : cases) {
    CStats::Initialise();
    // Travel is dropped while tracking is off, so it has to be on before the step is handed over.
    CStats::SetTracking(true);
    CStats::UpdateTravel(c.step);
    // All seven distance statistics are compared, so a step that is also added to a second one
    // fails the case.
    for (int32_t n = 5; n <= 11; ++n)
      EXPECT_EQ(CStats::GetStatFloat(n), n == c.stat ? 2.0f : 0.0f) << c.name << " stat " << n;
  }
  CStats::Initialise();
  CStats::SetTracking(true);
  CStats::UpdateTravel(vehicle(false, 0));  // a car adds nothing
  StatTravelStep none = vehicle(true, 8);
  // A step marked as in a vehicle but with no vehicle must be dropped. It must not fall through to
  // walking either, which is why statistic 5 is checked along with the others.
  none.hasVehicle = false;
  CStats::UpdateTravel(none);
  for (int32_t n = 5; n <= 11; ++n) EXPECT_EQ(CStats::GetStatFloat(n), 0.0f) << n;
}

TEST_F(StatsLayoutTest, NoTravelCountsWhileUntrackedFadedOrInTransition) {
  StatTravelStep walk;
  walk.moved = 3.0f;
  // Tracking is still off here, and that alone refuses this step.
  CStats::UpdateTravel(walk);
  CStats::SetTracking(true);
  camera.fade = 1;
  CStats::UpdateTravel(walk);
  // Fade state 2 does not hold travel back, as the last update of this test shows, so here only
  // the area transition does.
  camera.fade = 2;
  world.transition = true;
  CStats::UpdateTravel(walk);
  EXPECT_EQ(CStats::GetStatFloat(5), 0.0f);
  world.transition = false;
  CStats::UpdateTravel(walk);
  EXPECT_EQ(CStats::GetStatFloat(5), 3.0f);
}

TEST_F(StatsLayoutTest, AHundredKilometresOnFootCompletesItsObjectiveOnce) {
  CStats::SetTracking(true);
  StatTravelStep walk;
  // One step stays below the threshold at 60000, the second passes it at 120000, and the third
  // finds the objective already complete and must not complete it again.
  walk.moved = 60000.0f;
  CStats::UpdateTravel(walk);
  EXPECT_TRUE(peds.completed.empty());
  CStats::UpdateTravel(walk);
  CStats::UpdateTravel(walk);
  EXPECT_EQ(peds.completed, (std::vector<int32_t>{10}));
}

TEST_F(StatsLayoutTest, BikeTimeGoesToTheBikesOwnStatistic) {
  // The vehicle range is static and shared with other tests, so it is saved here and put back at
  // the end.
  const ModelIndexRange saved = CModelInfo::ms_vehicleRange;
  CModelInfo::ms_vehicleRange = {100, 140};
  CFrameTimer::m_gameTimeMs = 1000;
  CStats::SetTracking(true);
  // This sets 1000 as the time that elapsed time is counted from, so bike time added at 1250 is
  // worth 250 ms.
  CStats::UpdateTimers();
  CFrameTimer::m_gameTimeMs = 1250;
  // The model's place in the range picks the statistic: 103 - 100 = 3, and 242 + 3 = 245. Model
  // 112 would be place 12, one past the last, which is 253.
  CStats::AddBikeTime(103);
  CStats::AddBikeTime(99);   // before the list
  CStats::AddBikeTime(112);  // past the twelve
  EXPECT_EQ(CStats::GetStatInt(245), 250);
  // The sum over all twelve bikes shows that the two refused models added nothing to a
  // neighbouring statistic.
  int32_t total = 0;
  for (int32_t n = 242; n <= 253; ++n) total += CStats::GetStatInt(n);
  EXPECT_EQ(total, 250);
  CStats::SetTracking(false);
  CStats::AddBikeTime(103);
  EXPECT_EQ(CStats::GetStatInt(245), 250);
  CModelInfo::ms_vehicleRange = saved;
  CFrameTimer::m_gameTimeMs = 0;
}

}  // namespace

namespace {
// The player's frame as the peds and vehicles tell it: what it rides and how far each moved.
struct TravellingPeds : PedService {
  CPhysical body;
  CPhysical bike;
  bool riding = false, inWater = false, onBoard = false;
  // The body's address serves as an opaque handle. PedEntity gives back the body itself, so the
  // handle is not read as a CPed here and must not be.
  CPed* PlayerPed() override { return reinterpret_cast<CPed*>(&body); }
  CEntity* PedEntity(CPed*) override { return &body; }
  CEntity* PedVehicle(const CPed*) override { return riding ? &bike : nullptr; }
  bool PlayerInVehicle() override { return riding; }
  // Height and type are filled in whether or not the player is in water, so the return value alone
  // tells swimming from walking.
  bool PedLiquid(CPed*, float* z, int32_t* type) override {
    *z = 0.0f;
    *type = 1;
    return inWater;
  }
  bool SkateFacts(CEntity*, SkateSoundFacts& out) override {
    out.boardActive = onBoard;
    return true;
  }
};
// Class 1 with type 8 makes the ride a moped, whose distance goes to statistic 9.
struct TravelVehicles : VehicleService {
  int32_t VehicleClass(const CEntity*) override { return 1; }
  int32_t VehicleType(const CEntity*) override { return 8; }
};

TEST(StatsTravelStepTest, ThePlayersFrameAddsWhatItOrItsRideMoved) {
  ResetAllGameState();
  TravellingPeds peds;
  TravelVehicles vehicles;
  ScopedService<PedService> pedsGuard{&peds};
  ScopedService<VehicleService> vehiclesGuard{&vehicles};
  peds.body.SetType(kEntityTypePed);
  peds.bike.SetType(kEntityTypeVehicle);
  // The two distances differ so that the result shows whose movement was counted: 1.5 for the
  // player, 4 for the ride.
  peds.body.distanceMoved = 1.5f;
  peds.bike.distanceMoved = 4.0f;
  const struct {
    const char* name;
    bool riding, water, board;
    int32_t stat;
    float moved;
  } rows[] = {{"walking", false, false, false, 5, 1.5f},
              {"swimming", false, true, false, 11, 1.5f},
              {"skating", false, false, true, 6, 1.5f},
              {"on the moped", true, false, false, 9, 4.0f}};
  for (const auto& r : rows) {
    CStats::Initialise();
    CStats::SetTracking(true);
    peds.riding = r.riding;
    peds.inWater = r.water;
    peds.onBoard = r.board;
    CStats::UpdatePlayerTravel();
    for (int32_t n = 5; n <= 11; ++n)
      EXPECT_EQ(CStats::GetStatFloat(n), n == r.stat ? r.moved : 0.0f) << r.name << " stat " << n;
  }
  ResetAllGameState();
}
}  // namespace
