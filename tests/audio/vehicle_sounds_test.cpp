/*
 * Tests the sounds of bikes, cars, karts, mowers, scooters and arcade cars. The first half checks
 * plain functions that turn speed, distance, surface and throttle into volumes, pitches and cue
 * names, mostly by tables of cases. The second half puts entities in a small pool, lets the bike
 * and car sound managers walk it each frame, and looks at the records they attach: which loops
 * run, at what volume, and whether a record is let go in time. Test banks hold the cue names these
 * tests need, all made from short sine tones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "audio/audio_manager.h"
#include "audio/bank_manager.h"
#include "audio/bike_sounds.h"
#include "audio/car_sounds.h"
#include "audio/vehicle_banks.h"
#include "audio/volume_rules.h"
#include "platform/clock_control.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "tests/audio/banks/sound_bank_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/audio_config_writer.h"
#include "world/entities/entity.h"

namespace {

// A bare entity with nothing but a type and, where a test sets it, a position. Its lighting does
// nothing.
class Thing : public CEntity {
 public:
  explicit Thing(uint8_t type) { SetType(type); }
  void SetupLighting() override {}
};

VehicleSoundFacts Moving(float forward, float moved) {
  VehicleSoundFacts f;
  f.forwardSpeed = forward;
  f.movedDistance = moved;
  return f;
}

TEST(BikeSpeedFactorTest, RisesInTwoSlopesAndWaterQuadruplesIt) {
  struct Case {
    float forward, moved;
    uint8_t water;
    float factor;
  };
  // With a = |forward| / 0.37, the factor is 1.5 a up to a = 0.5 and 0.75 + (a - 0.5) / 2 above
  // it. For 0.2775, a is 0.75 and the factor 0.75 + 0.125 = 0.875.
  const Case cases[] = {
      {0.37f, 0.02f, 0, 0.0f},         // moved too little
      {0.0925f, 0.1f, 0, 0.375f},      // a = 0.25
      {0.185f, 0.1f, 0, 0.75f},        // a = 0.5 from either side
      {-0.185f, 0.1f, 0, 0.75f},       // backwards the same
      {0.2775f, 0.1f, 0, 0.875f},      // a = 0.75
      {0.37f, 0.1f, 0, 1.0f},          // a = 1
      {1.0f, 0.1f, 0, 1.0f},           // at most 1
      {0.037f, 0.1f, 1, 0.6f},         // 0.15 x 4
      {std::nanf(""), 0.1f, 0, 0.0f},  // no number
      {0.2f, std::nanf(""), 0, 0.0f},
  };
  // A speed or distance that is no number must give 0, because a NaN factor would spread into the
  // volume made from it.
  for (const Case& c : cases) {
    VehicleSoundFacts f = Moving(c.forward, c.moved);
    f.inWater = c.water;
    EXPECT_NEAR(BikeSpeedFactor(f), c.factor, 1e-4f) << c.forward << " " << c.moved;
  }
}

TEST(BikeSkidVolumeTest, QuietSkidsAreMadeLouder) {
  // Below 50 the volume is multiplied by 12, so 49 gives 588. From 50 to 600 it is 600, and above
  // that it stays as it came.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0},     {40, 480},  {49, 588},  {50, 600},
                                               {100, 600}, {599, 600}, {600, 600}, {700, 700}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ShapeBikeSkidVolume(in), out) << in;
}

TEST(BikeDistanceVolumeTest, ByWholeUnitsAndNothingBeyondTheTable) {
  // The distance is cut to whole units before the lookup: 5.9 reads the place for 5. The negative,
  // the huge and the NaN distance must give 0 before they are used as a place in the table.
  const std::pair<float, int32_t> cases[] = {{0.0f, 1024}, {5.9f, 1018}, {26.0f, 512},
                                             {49.5f, 1},   {50.0f, 0},   {51.0f, 0},
                                             {-1.0f, 0},   {1e30f, 0},   {std::nanf(""), 0}};
  for (const auto& [d, v] : cases) EXPECT_EQ(BikeDistanceVolumeAt(d), v) << d;
}

// Answers one question for the surface sounds, whether it is winter outdoors.
struct Winter : GameplayService {
  bool winter = false;
  bool IsWinterOutdoors() override { return winter; }
};

TEST(BikeSurfaceSoundTest, TheFirstWheelsSurfacePicksTheCue) {
  Winter gameplay;
  ScopedService<GameplayService> guard{&gameplay};
  struct Case {
    uint8_t surface;
    bool winter;
    uint8_t water;
    const char* cue;
  };
  // Winter changes grass to snow and road to ice but leaves gravel alone. A surface without a cue
  // of its own, such as 200, sounds like road, and water goes before the surface.
  const Case cases[] = {
      {2, false, 0, "BIKE_GRAVEL"},      {5, true, 0, "BIKE_GRAVEL"},
      {3, false, 0, "BIKE_GRASS"},       {3, true, 0, "BIKE_SNOW"},
      {8, false, 0, "BIKE_CEMSTAIR"},    {56, false, 0, "BIKE_METAL"},
      {27, false, 0, "BIKE_SAND"},       {43, false, 0, "BIKE_WOOD"},
      {59, false, 0, "BIKE_TRAINTRACK"}, {1, false, 0, "BIKE_ROAD"},
      {1, true, 0, "BIKE_ICE"},          {200, false, 0, "BIKE_ROAD"},
      {3, false, 1, "BIKE_WATER"},
  };
  for (const Case& c : cases) {
    gameplay.winter = c.winter;
    BikeSound b;
    VehicleSoundFacts f;
    f.surfaces[0] = c.surface;
    f.surfaces[1] = 8;  // the second wheel never counts
    f.inWater = c.water;
    EXPECT_STREQ(b.ChooseSurfaceSound(f), c.cue) << int(c.surface) << " " << c.winter;
    // In water the record keeps 30 instead of the wheel's surface, so leaving the water counts as
    // a change of surface.
    EXPECT_EQ(b.lastSurface, c.water ? 30 : c.surface);
    EXPECT_EQ(b.inWater, c.water == 1);
  }
}

TEST(BikePedalStateTest, TheStateAndItsCue) {
  struct Case {
    int32_t old, state;
    float speed;
    bool changed;
    int32_t result;
    const char* cue;
  };
  // An old state of -1 is a bike that was just attached. A state that did not change gives no cue,
  // so a cue is started on the change and not again each frame.
  const Case cases[] = {
      {-1, 0, 0.0f, true, 1, nullptr},      // standing still is braking, silent
      {1, 0, 0.0f, false, 1, nullptr},      // and stays so
      {-1, 0, 0.1f, true, 0, "CoastSlow"},  // rolling
      {0, 1, 0.1f, true, 1, "Brake"},
      {-1, 1, 0.1f, false, 1, nullptr},  // braking straight after attaching
      {0, 2, 0.1f, true, 2, "CoastFast"},
      {0, 3, 0.1f, true, 3, "CrankReg"},
      {3, 4, 0.1f, true, 4, "CrankFast"},
      {4, 6, 0.1f, true, 6, "CrankReg"},
      {6, 7, 0.1f, true, 7, "CoastFast"},
      {7, 9, 0.1f, true, 9, nullptr},
      {3, 3, 0.1f, false, 3, nullptr},
  };
  for (const Case& c : cases) {
    BikeSound b;
    b.pedalState = c.old;
    VehicleSoundFacts f = Moving(c.speed, 0.1f);
    f.pedalState = c.state;
    const BikePedalChange r = b.UpdatePedalState(f, false);
    EXPECT_EQ(r.changed, c.changed) << c.old << " " << c.state;
    EXPECT_EQ(b.pedalState, c.result) << c.old << " " << c.state;
    // A change may still be silent, as from 7 to 9, so the missing cue is checked apart from the
    // change itself. The cue of an unchanged state is not looked at.
    if (r.changed) {
      if (c.cue)
        EXPECT_STREQ(r.cue, c.cue);
      else
        EXPECT_EQ(r.cue, nullptr);
    }
  }
}

TEST(CarEngineTest, IdleAtStandstillCruiseFromAFifthOfAUnit) {
  VolumeTable::Init();
  // The expected volumes are taken from the volume table at the same distance, 5 units, so the
  // cases hold only the shares of idle and cruise.
  const float a2 = static_cast<float>(VolumeTable::GetVolume(5.0f, 2));
  const float a3 = static_cast<float>(VolumeTable::GetVolume(5.0f, 3));
  struct Case {
    float speed;
    bool police;
    float idle, cruise;
  };
  // The two loops share 1.1 times the volume: at 0.1, half of the way to 0.2, each gets 0.55. A
  // police vehicle reaches full cruise at 0.1 already, and a speed that is no number counts as
  // standing still.
  const Case cases[] = {
      {0.0f, false, 1.1f, 0.0f},          {0.1f, false, 0.55f, 0.55f}, {0.2f, false, 0.0f, 1.1f},
      {0.5f, false, 0.0f, 1.1f},          {0.1f, true, 0.0f, 1.1f},    {0.05f, true, 0.55f, 0.55f},
      {std::nanf(""), false, 1.1f, 0.0f},
  };
  for (const Case& c : cases) {
    const CarEngineTargets t = CarEngineTargetsAt(5.0f, c.speed, c.police);
    EXPECT_NEAR(t.idle, a2 * c.idle, 0.01f) << c.speed;
    EXPECT_NEAR(t.cruise, a2 * c.cruise, 0.01f) << c.speed;
    EXPECT_EQ(t.third, a3);
  }
  // A step moves by at most the given amount and stops at the target: 490 goes to 500, not to 540.
  EXPECT_EQ(StepToward(0, 500, 50), 50);
  EXPECT_EQ(StepToward(500, 0, 32), 468);
  EXPECT_EQ(StepToward(490, 500, 50), 500);
}

TEST(CarEngineTest, TheVariantCountsOneToFourForAllCars) {
  // The counter is shared by all cars and outlives a test, so it is reset here and again at the
  // end to give the next test a fresh count.
  ResetCarSoundState();
  const int32_t expected[] = {1, 2, 3, 4, 1, 2};
  for (int32_t v : expected) EXPECT_EQ(NextCarVariant(), v);
  char idle[32];
  char cruise[32];
  CarEngineCueNames(false, 'D', 3, idle, cruise, sizeof idle);
  EXPECT_STREQ(idle, "Engine_Idle_D3");
  EXPECT_STREQ(cruise, "Engine_Crz_D3");
  // Police cues take a two-digit number and no letter, so the 'D' does not appear in them.
  CarEngineCueNames(true, 'D', 2, idle, cruise, sizeof idle);
  EXPECT_STREQ(idle, "PoCycle_Idle_02");
  EXPECT_STREQ(cruise, "PoCycle_Crz_02");
  ResetCarSoundState();
}

TEST(KartEngineTest, TheIdleFadesBetweenATenthAndEightTenthsOfTopSpeed) {
  struct Case {
    float s;
    int32_t idle, idlePitch, engine, enginePitch;
  };
  // The idle volume falls in a straight line from 1024 at 0.1 to 0 at 0.8, which gives 512 at
  // 0.45. The other values follow the speed s directly: idle pitch 650 - 1000 s, engine volume
  // 1024 s, engine pitch 1200 s - 400. Above top speed the values stay as at 1.
  const Case others[] = {
      {0.0f, 1024, 650, 0, -400}, {0.09f, 1024, 560, 92, -292},        {0.45f, 512, 200, 460, 140},
      {0.8f, 0, -150, 819, 560},  {0.9f, 0, -250, 921, 680},           {1.0f, 0, -350, 1024, 800},
      {2.0f, 0, -350, 1024, 800}, {std::nanf(""), 1024, 650, 0, -400},
  };
  for (const Case& c : others) {
    const KartEngine k = KartEngineAt(c.s, 0.0f, false, 0);
    EXPECT_NEAR(k.idleVolume, c.idle, 1) << c.s;
    EXPECT_NEAR(k.idlePitch, c.idlePitch, 1) << c.s;
    EXPECT_NEAR(k.engineVolume, c.engine, 1) << c.s;
    EXPECT_NEAR(k.enginePitch, c.enginePitch, 1) << c.s;
  }
  // The player's kart: 600 at a fifth of top speed, the throttle adds 200 and doubles the pitch.
  EXPECT_EQ(KartEngineAt(0.2f, 0.0f, true, 0).engineVolume, 600);
  // Below a fifth of top speed the volume grows with the speed, so half of that speed gives half
  // of 600.
  EXPECT_EQ(KartEngineAt(0.1f, 0.0f, true, 0).engineVolume, 300);
  EXPECT_EQ(KartEngineAt(0.2f, 1.0f, true, 0).engineVolume, 800);
  // The throttle's extra may not push the volume past 1024.
  EXPECT_EQ(KartEngineAt(1.0f, 1.0f, true, 0).engineVolume, 1024);
  EXPECT_EQ(KartEngineAt(0.5f, 0.5f, true, 0).enginePitch, 2 * 200 + 100);
  // The last argument is added to the pitch: 1200 x 0.5 - 400 is 200, and 100 more makes 300.
  EXPECT_EQ(KartEngineAt(0.5f, 0.0f, false, 100).enginePitch, 300);
}

// ---- the managers over a vehicle pool ----

struct Rider : PedService {
  CEntity* player = nullptr;
  CEntity* playerVehicle = nullptr;
  CEntity* PlayerPedEntity() override { return player; }
  bool PlayerInVehicle() override { return playerVehicle != nullptr; }
  CEntity* PedVehicle(const CPed*) override { return playerVehicle; }
};

// A vehicle pool whose slots are the places in a vector, so erasing an entry moves the later
// vehicles down a slot.
struct Pool : VehicleService {
  struct Entry {
    CEntity* vehicle;
    VehicleSoundFacts facts;
  };
  std::vector<Entry> entries;
  int32_t VehicleSlotCount() override { return static_cast<int32_t>(entries.size()); }
  // The slot is not checked, so callers must stay below VehicleSlotCount.
  CEntity* VehicleInSlot(int32_t slot) override { return entries[size_t(slot)].vehicle; }
  bool SoundFacts(CEntity* v, VehicleSoundFacts& out) override {
    for (const Entry& e : entries)
      if (e.vehicle == v) {
        out = e.facts;
        return true;
      }
    // A vehicle outside the pool is refused and the facts are left untouched; some tests rely on
    // this for a vehicle the service does not know.
    return false;
  }
  // Gives the stored facts for a test to change. An unknown vehicle yields the first entry, so the
  // pool must not be empty, and the reference is lost when Add makes the vector grow.
  VehicleSoundFacts& Facts(CEntity* v) {
    for (Entry& e : entries)
      if (e.vehicle == v) return e.facts;
    return entries.front().facts;
  }
};

TEST(ScooterEngineTest, LoopTargetsBySpeedTurnAndThrottle) {
  struct Case {
    float S, T, throttle;
    bool player;
    ScooterEngine want;
  };
  const float nan = std::nanf("");
  // The idle volume is 819 (1 - S) at low and middle speeds, so S = 0.05 gives 778, and it is gone
  // at 0.9. The idle pitch is 1000 S - 500. The turn pitch is 500 S + 200 |T|: for S = 0.5 and T =
  // -0.5 that is 250 + 100 = 350, so left and right sound the same.
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, false, {819, -500, 0, -400, 0, 0}},
      {0.0f, 0.0f, 0.0f, true, {900, -500, 0, -400, 0, 0}},  // idles at least at 900
      {0.05f, 0.0f, 1.0f, false, {778, -450, 350, -368, 0, 25}},
      {0.5f, -0.5f, 1.0f, false, {409, 0, 844, -66, 862, 350}},
      {0.5f, 0.0f, 0.0f, true, {900, 0, 801, -66, 700, 250}},  // x 0.95 off the throttle
      {0.25f, 0.0f, 0.01f, true, {900, -250, 483, -243, 700, 125}},
      {0.9f, 0.0f, 1.0f, false, {0, 400, 988, 266, 700, 450}},
      {1.0f, 1.0f, 1.0f, true, {0, 500, 1024, 350, 1024, 700}},
      {nan, nan, nan, true, {900, -500, 0, -400, 0, 0}},
  };
  for (const Case& c : cases) {
    const ScooterEngine k = ScooterEngineAt(c.S, c.T, c.throttle, c.player);
    const std::string at = std::to_string(c.S) + " " + std::to_string(c.T);
    EXPECT_NEAR(k.idleVolume, c.want.idleVolume, 1) << at;
    EXPECT_NEAR(k.idlePitch, c.want.idlePitch, 1) << at;
    EXPECT_NEAR(k.engineVolume, c.want.engineVolume, 1) << at;
    EXPECT_NEAR(k.enginePitch, c.want.enginePitch, 1) << at;
    EXPECT_NEAR(k.turnVolume, c.want.turnVolume, 1) << at;
    EXPECT_NEAR(k.turnPitch, c.want.turnPitch, 1) << at;
  }
}

TEST(ArcadeEngineTest, IdleFadesToSeventyPercentAndTheCruisePitchIsContinuous) {
  struct Case {
    float r, throttle;
    float idle, cruise;
    int32_t idlePitch, cruisePitch;
  };
  // Idle is 1 - r / 0.7 and cruise is r / 0.35, at most 1: at 0.2 they are 0.714 and 0.571. The
  // cruise pitch climbs by 2200 per unit up to 0.5 and by 800 after it, and both parts give 400
  // where they meet. At 0.2 the throttle adds nothing, while at 1 it raises 800 to 950.
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 0.0f, -600, -700},
      {0.35f, 0.0f, 0.5f, 1.0f, 0, 70},
      {0.499f, 0.0f, 0.287f, 1.0f, 255, 397},  // just below the step
      {0.5f, 0.0f, 0.286f, 1.0f, 257, 400},
      {0.7f, 0.0f, 0.0f, 1.0f, 600, 560},
      {1.0f, 1.0f, 0.0f, 1.0f, 600, 950},  // the throttle lifts the cruise
      {0.2f, 0.5f, 0.714f, 0.571f, -257, -260},
      {0.2f, -1.0f, 0.714f, 0.571f, -257, -260},  // reversing throttle: no lift
      {std::nanf(""), std::nanf(""), 1.0f, 0.0f, -600, -700},
  };
  for (const Case& c : cases) {
    const ArcadeEngine k = ArcadeEngineAt(c.r, c.throttle);
    EXPECT_NEAR(k.idleVolume, c.idle, 1e-3f) << c.r;
    EXPECT_NEAR(k.cruiseVolume, c.cruise, 1e-3f) << c.r;
    EXPECT_NEAR(k.idlePitch, c.idlePitch, 1) << c.r;
    EXPECT_NEAR(k.cruisePitch, c.cruisePitch, 1) << c.r;
  }
}

TEST(ScooterImpactCueTest, CrashAboveHalfStrengthElseTheHit) {
  struct Case {
    float strength;
    bool water, ped;
    const char* cue;
  };
  // The strength must be above 0.5 for a crash; 0.5 itself is still a hit. Water matters only for
  // the strong impact and a ped only for the weak one.
  const Case cases[] = {
      {0.8f, false, false, "ScooterCrash"}, {0.8f, false, true, "ScooterCrash"},
      {0.9f, true, false, "Dive_Splash"},   {0.5f, false, false, "ScooterHit"},
      {0.3f, false, true, "ScooterPedHit"}, {0.3f, true, false, "ScooterHit"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(ScooterImpactCue(c.strength, c.water, c.ped), c.cue) << c.strength;
}

// The bank files from the table; the loaded flags reach the bank manager's
// records, as the audio provider's answer wires them.
struct RegistryFlagsAudio : TableBankAudio {
  bool SoundBankInfo(int32_t index, SoundBankInfoRef& out) override {
    if (!TestInfo(index, &out)) return false;
    // The flags are handed out as a pointer into the bank manager's own record, so a bank that is
    // marked as loaded there is seen as loaded here. This needs the same index for a bank in the
    // test table and in the bank list.
    if (BankRecord* r = BankManager().Bank(index)) out.flags = &r->flags;
    return true;
  }
};

// Builds the sound banks, the bank list and the services that the vehicle managers ask. Vehicles
// are added per test, and each frame lets the managers look at the pool again.
class VehicleSoundsTest : public SoundBankTest {
 protected:
  RegistryFlagsAudio flagsAudio_;
  ScopedService<AudioService> flagsAudioGuard_{&flagsAudio_};
  Rider peds_;
  Pool pool_;
  Winter gameplay_;
  ScopedService<PedService> pedsGuard_{&peds_};
  ScopedService<VehicleService> poolGuard_{&pool_};
  ScopedService<GameplayService> gameplayGuard_{&gameplay_};
  ScopedService<CameraService> camera_;
  ScopedService<WorldService> world_;
  ScopedService<HudService> hud_;
  ScopedService<StoryService> story_;
  // Owns the vehicles that the pool and the sound records point at. They must outlive the records'
  // use of them, so a test that deletes one takes it out of the pool too.
  std::vector<std::unique_ptr<Thing>> things_;
  Thing player_{kEntityTypePed};

  void SetUp() override {
    SoundBankTest::SetUp();
    ResetAudioManagerState();
    CFrameTimer::m_gameTimeMs = 1000;
    CFrameTimer::m_timeStep = 1.0f;
    const Bytes waves = WriteWaveBank("W", {{SineTone(300, 0.5, 22050, 0.5), 22050}});
    // The 255 makes the sounds of this bank loop, unlike the 0 in the two banks further down, so
    // loops started by a test keep running until they are stopped.
    const Bytes sounds = WriteEngineSoundBank("W", {{"Tone1", 0, 255}});
    std::vector<SeaSound> cues;
    for (const char* name :
         {"BIKE_ROAD",       "BIKE_GRAVEL",    "CoastSlow",     "CrankReg",    "Engage",
          "SKID_CEMENT_NEW", "Engine_Idle_D1", "Engine_Crz_D1", "Bike_Leap",   "EngineIdle",
          "EngineAccel",     "ScootIdle",      "ScootEngine",   "MunchLoop",   "ArcEngine_Idle",
          "ArcEngine_Crz",   "AcclButton",     "RevrsButton",   "PassbyeZoom", "CurbBump",
          "MetalBangs"})
      cues.push_back({name, "Tone", 1.0f, {grain::Wave(1)}});
    // The bank with the shared cues is loaded at once. The mower's and the scooter's banks are
    // only registered, so their tests can see the vehicle wait for its bank.
    ASSERT_NE(Sys().LoadBank(AddBank("V", WriteSeaFile(cues, sounds, waves)), false), nullptr);
    QMXact_DoWork(static_cast<int32_t>(CFrameTimer::m_gameTimeMs));
    // The mower's and the scooter's own banks, second and third in the
    // registry as in the bank list; their sounds play once.
    const auto own = [](const std::string& name, std::vector<const char*> names) {
      std::vector<SeaSound> own;
      for (const char* n : names) own.push_back({n, "Tone", 1.0f, {grain::Wave(1)}});
      return WriteSeaFile(own, WriteEngineSoundBank("W_" + name, {{"Tone1", 0, 0}}),
                          WriteWaveBank("W_" + name, {{SineTone(200, 0.1, 22050, 0.5), 22050}}));
    };
    AddBank("LWNMWR", own("LWNMWR", {"EngineStart", "EngineDecel", "EngineStop"}));
    AddBank("SCOOTER", own("SCOOTER", {"ScootOff", "ScooterHit", "ScooterCrash", "TireBrakeSkid"}));
    // The order of this list must be the order of the AddBank calls, since the index is what ties
    // a record to its bank. The file has to be there before the bank manager is set up below.
    Put("Audio/CONFIG/bankinfo.txt", WriteBankInfo({{"V.bnk", "MANUAL", ""},
                                                    {"MINIGAME\\LwnMwr.bnk", "MANUAL", ""},
                                                    {"Vehicles\\Scooter.bnk", "MANUAL", ""}}));
    cSNDAudioManager::InitialiseBankManager();
    cSNDAudioManager::Initialise();
    peds_.player = &player_;
  }
  void TearDown() override {
    // The managers' state is cleared while the vehicles still exist; after the vectors are emptied
    // the records would point at deleted entities.
    ResetAudioManagerState();
    things_.clear();
    CFrameTimer::m_gameTimeMs = 0;
    SoundBankTest::TearDown();
  }
  // Adds a vehicle on the x axis with facts that suit most tests. The forward speed is set but the
  // 2D speed is 0, so a bike rolls while a car stands and idles. A null driver means a parked
  // vehicle.
  CEntity* Add(float x, int32_t type, bool bike, CEntity* driver) {
    things_.push_back(std::make_unique<Thing>(kEntityTypeVehicle));
    Thing* t = things_.back().get();
    t->SetPositionXYZ(x, 0.0f, 0.0f);
    VehicleSoundFacts f;
    f.type = type;
    f.bike = bike;
    f.driver = driver;
    f.driverPresent = driver != nullptr;
    f.wheelsOnGround = 2;
    f.forwardSpeed = 0.2f;
    f.speed2D = 0.0f;
    f.movedDistance = 0.2f;
    f.surfaces[0] = 1;
    pool_.entries.push_back({t, f});
    return t;
  }
  void Frame() {
    CFrameTimer::m_gameTimeMs += 20;
    plat::clock::AdvanceMs(20);
    // The bank layer goes first, so a bank that finishes loading is already there when the vehicle
    // sounds update in the same frame.
    Sys().Update();  // the bank layer's loads go on
    cSNDAudioManager::Update();
  }
};

// A ridden bike near the listener gets a record and rolls; a riderless one
// and one beyond the cut-off do not; one that rides away is let go.
TEST_F(VehicleSoundsTest, RiddenBikesNearTheListenerRoll) {
  CEntity* ridden = Add(5.0f, 13, true, &player_);
  Thing other{kEntityTypePed};
  // This bike has a rider, so the distance alone keeps it out. The next one is close, so it is
  // left out for the missing rider.
  CEntity* far = Add(60.0f, 13, true, &other);
  Add(3.0f, 13, true, nullptr);
  Frame();
  Frame();
  BikeSoundManager& m = BikeSoundManager::Get();
  EXPECT_EQ(m.Attached(), 1);
  ASSERT_NE(m.FindBike(ridden), nullptr);
  EXPECT_EQ(m.FindBike(far), nullptr);
  const SFXItem* rolling = m.FindBike(ridden)->rolling.Get();
  ASSERT_NE(rolling, nullptr);
  EXPECT_EQ(rolling->GetSoundId(), cSNDAudioManager::GetSoundId("BIKE_ROAD"));
  // The rolling loop must be exchanged for the gravel cue within a single frame of the new
  // surface.
  pool_.Facts(ridden).surfaces[0] = 4;
  Frame();
  ASSERT_NE(m.FindBike(ridden)->rolling.Get(), nullptr);
  EXPECT_EQ(m.FindBike(ridden)->rolling.Get()->GetSoundId(),
            cSNDAudioManager::GetSoundId("BIKE_GRAVEL"));
  ridden->SetPositionXYZ(80.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_EQ(m.FindBike(ridden), nullptr);
  EXPECT_EQ(m.Attached(), 0);
}

// Seven records: an eighth bike gets none; a deleted bike's record is freed.
TEST_F(VehicleSoundsTest, SevenBikesAtMostAndADeletedOneIsReleased) {
  std::vector<CEntity*> bikes;
  // The bikes stand 1 to 8 units away, all near enough, so the limit on records is what leaves one
  // out.
  for (int i = 0; i < kBikeSoundRecords + 1; ++i) bikes.push_back(Add(1.0f + i, 9, true, &player_));
  Frame();
  EXPECT_EQ(BikeSoundManager::Get().Attached(), kBikeSoundRecords);
  // The walk runs from the last slot: the first bike is the one left out.
  EXPECT_EQ(BikeSoundManager::Get().FindBike(bikes.front()), nullptr);
  // Both the pool entry and the entity go, so the record that pointed at this bike must be
  // released without touching it. Its old pointer in the bikes list is not used again.
  pool_.entries.erase(pool_.entries.begin() + 3);
  things_.erase(things_.begin() + 3);
  // The second frame gives the first bike time to take a record that was freed in the frame
  // before.
  Frame();
  Frame();
  EXPECT_EQ(BikeSoundManager::Get().Attached(), kBikeSoundRecords);
  EXPECT_NE(BikeSoundManager::Get().FindBike(bikes.front()), nullptr) << "takes the freed record";
}

// The bike code's skid: a loop on the bike's record, none on the surfaces
// that never skid, none for a bike without a record.
TEST_F(VehicleSoundsTest, ASkidLoopsOnTheBikesRecord) {
  CEntity* bike = Add(4.0f, 13, true, &player_);
  CEntity* loose = Add(4.0f, 13, true, nullptr);
  Frame();
  BikeSound* b = BikeSoundManager::Get().FindBike(bike);
  ASSERT_NE(b, nullptr);
  // Surface 28 is one that makes no skid, so the record stays without a loop even though the bike
  // has one.
  PlayBikeSkid(bike, 28);
  EXPECT_EQ(b->skid.Get(), nullptr);
  PlayBikeSkid(bike, 1);
  ASSERT_NE(b->skid.Get(), nullptr);
  EXPECT_EQ(b->skid.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("SKID_CEMENT_NEW"));
  PlayBikeSkid(loose, 1);
  PlayBikeSkid(nullptr, 1);
  // An entity that is no vehicle must be turned away too, just as the bike without a record and
  // the null pointer before it.
  Thing box{kEntityTypeObject};
  PlayBikeSkid(&box, 1);
  EXPECT_EQ(BikeSoundManager::Get().Attached(), 1);
}

// A driven car idles at standstill and cruises when moving; a parked one
// gets no record, and a car driven away is let go.
TEST_F(VehicleSoundsTest, ADrivenCarIdlesThenCruises) {
  // A fresh count gives this car variant 1, the only car engine variant the test bank has cues
  // for.
  ResetCarSoundState();
  Thing driver{kEntityTypePed};
  CEntity* car = Add(6.0f, 1, false, &driver);
  CEntity* parked = Add(4.0f, 1, false, nullptr);
  Frame();
  CarSoundManager& m = CarSoundManager::Get();
  EXPECT_EQ(m.Attached(), 1);
  EXPECT_EQ(m.FindVehicle(parked), nullptr);
  VehicleSound* r = m.FindVehicle(car);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->idleId, cSNDAudioManager::GetSoundId("Engine_Idle_D1"));
  ASSERT_NE(r->idle.Get(), nullptr);
  EXPECT_EQ(r->engine.Get(), nullptr);
  pool_.Facts(car).speed2D = 0.5f;
  // Volumes move a step per frame, so it takes several frames until the idle has died and the
  // cruise has come up.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(r->volumes[0], 0);
  EXPECT_GT(r->volumes[1], 0);
  ASSERT_NE(r->engine.Get(), nullptr);
  EXPECT_EQ(r->engine.Get()->GetSoundId(), r->cruiseId);
  car->SetPositionXYZ(100.0f, 0.0f, 0.0f);
  Frame();
  EXPECT_EQ(m.FindVehicle(car), nullptr);
  EXPECT_EQ(m.Attached(), 0);
}

// A vehicle the service does not know, or a deleted one, leaves no record
// pointing at it.
TEST_F(VehicleSoundsTest, ADeletedCarsRecordIsReleased) {
  Thing driver{kEntityTypePed};
  Add(6.0f, 1, false, &driver);
  Frame();
  ASSERT_EQ(CarSoundManager::Get().Attached(), 1);
  pool_.entries.clear();
  things_.clear();
  Frame();
  EXPECT_EQ(CarSoundManager::Get().Attached(), 0);
  // A slot of -1 marks a free record.
  for (int i = 0; i < kCarSoundRecords; ++i) EXPECT_EQ(CarSoundManager::Get().Record(i).slot, -1);
}

// An impact reaches only a kart with a record; a suspension bump, a car or
// an unknown vehicle, and an impulse that is no number, play nothing.
TEST_F(VehicleSoundsTest, ImpactsAreHeardOnlyThroughAKartsRecord) {
  Thing driver{kEntityTypePed};
  CEntity* car = Add(6.0f, 1, false, &driver);
  Frame();
  // The count of started effects only grows, so an equal count afterwards means that none of the
  // calls played anything.
  const uint32_t before = cSNDAudioManager::EffectsStarted();
  VehicleCollisionSound(car, nullptr, 500.0f, false);
  VehicleCollisionSound(car, nullptr, std::nanf(""), false);
  VehicleCollisionSound(nullptr, nullptr, 500.0f, false);
  VehicleCollisionSound(car, nullptr, 500.0f, true);
  // This vehicle is not in the pool, so the service has no facts for it.
  Thing loose{kEntityTypeVehicle};
  VehicleCollisionSound(&loose, nullptr, 500.0f, false);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before);
}

// A driven mower waits for its bank, starts, idles, accelerates on the
// pedal and winds down off it; left alone it stops once.
TEST_F(VehicleSoundsTest, AMowerStartsIdlesAcceleratesAndStops) {
  BankManager().ChangeArea();  // into area 0: the bank manager's update runs from here
  Thing driver{kEntityTypePed};
  CEntity* mower = Add(3.0f, 6, false, &driver);
  pool_.Facts(mower).forwardSpeed = 0.0f;
  Frame();
  VehicleSound* r = CarSoundManager::Get().FindVehicle(mower);
  ASSERT_NE(r, nullptr);
  ASSERT_GE(r->bank, 0) << "the mower's bank is known";
  // The start sound can come only once the mower's bank has been loaded, which takes some frames.
  for (int i = 0; i < 20 && !r->stopStart.Get(); ++i) Frame();
  ASSERT_NE(r->stopStart.Get(), nullptr);
  EXPECT_EQ(r->stopStart.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("EngineStart"));
  // The start sound lasts 100 ms, and the idle loop must wait until it is over.
  for (int i = 0; i < 60 && !r->idle.Get(); ++i) Frame();
  ASSERT_NE(r->idle.Get(), nullptr) << "idles once started";
  EXPECT_EQ(r->idle.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("EngineIdle"));
  // Pressing the pedal swaps the idle for the accelerating loop in one frame, so the two are not
  // heard together. Letting go stops that loop and plays the wind-down first, and the idle comes
  // back after it.
  pool_.Facts(mower).throttle = 0.5f;
  Frame();
  ASSERT_NE(r->engine.Get(), nullptr);
  EXPECT_EQ(r->engine.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("EngineAccel"));
  EXPECT_EQ(r->idle.Get(), nullptr);
  pool_.Facts(mower).throttle = 0.0f;
  Frame();
  EXPECT_EQ(r->engine.Get(), nullptr);
  ASSERT_NE(r->stopStart.Get(), nullptr);
  EXPECT_EQ(r->stopStart.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("EngineDecel"));
  for (int i = 0; i < 60 && !r->idle.Get(); ++i) Frame();
  ASSERT_NE(r->idle.Get(), nullptr);
  // The driver gets off: the engine stops once.
  pool_.Facts(mower).driver = nullptr;
  // The record is updated directly, without the frame's walk over the pool, so the test sees the
  // record's own answer to the missing driver.
  r->Update();
  EXPECT_EQ(r->idle.Get(), nullptr);
  ASSERT_NE(r->stopStart.Get(), nullptr);
  EXPECT_EQ(r->stopStart.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("EngineStop"));
  // The item itself is kept and compared: a second stop sound would be another item, even with the
  // same sound id.
  const SFXItem* stop = r->stopStart.Get();
  r->Update();
  EXPECT_EQ(r->stopStart.Get(), stop) << "only once";
}

// A scooter someone else rides waits for its bank, is heard switching on,
// then runs its idle and engine loops, the engine stepping toward its
// target; a hard impact is heard; left alone it is heard going off and its
// loops die.
TEST_F(VehicleSoundsTest, ARiddenScooterSwitchesOnRunsAndGoesOff) {
  BankManager().ChangeArea();
  Thing driver{kEntityTypePed};
  CEntity* scooter = Add(3.0f, 8, false, &driver);
  pool_.Facts(scooter).forwardSpeed = 0.2f;  // x 8 for another's rider: full speed
  Frame();
  VehicleSound* r = CarSoundManager::Get().FindVehicle(scooter);
  ASSERT_NE(r, nullptr);
  ASSERT_GE(r->bank, 0) << "the scooter's bank is known";
  // Idle and engine loops do not exist until the scooter's bank is in.
  for (int i = 0; i < 20 && !r->idle.Get(); ++i) Frame();
  ASSERT_NE(r->idle.Get(), nullptr);
  EXPECT_EQ(r->idle.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("ScootIdle"));
  ASSERT_NE(r->engine.Get(), nullptr);
  EXPECT_EQ(r->engine.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("ScootEngine"));
  // Switching on and going off share one cue, ScootOff, and one place in the record.
  ASSERT_NE(r->burnOut.Get(), nullptr) << "switched on";
  EXPECT_EQ(r->burnOut.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("ScootOff"));
  int32_t last = r->volumes[1];
  // At most 80 per frame, the engine needs 13 steps to climb from 0 to 1024, so 16 frames are
  // enough to reach the target.
  for (int i = 0; i < 16; ++i) {
    Frame();
    EXPECT_LE(r->volumes[1] - last, 80) << "the engine never jumps";
    last = r->volumes[1];
  }
  EXPECT_EQ(r->volumes[1], 1024);
  EXPECT_FLOAT_EQ(r->scooterSpeed, 1.0f);
  const uint32_t before = cSNDAudioManager::EffectsStarted();
  VehicleCollisionSound(scooter, nullptr, 90.0f, false);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), before + 1);
  // The switching-on sound is stopped and cleared first. Otherwise the check below could find it
  // and take it for the sound of going off.
  if (SFXItem* off = r->burnOut.Get()) off->Stop();
  r->burnOut.Clear();
  pool_.Facts(scooter).driver = nullptr;
  pool_.Facts(scooter).driverPresent = false;
  r->Update();
  ASSERT_NE(r->burnOut.Get(), nullptr) << "heard going off";
  EXPECT_EQ(r->burnOut.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("ScootOff"));
  // The two loops need not end with the update itself; they have 100 ms to die.
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(r->idle.Get(), nullptr);
  EXPECT_EQ(r->engine.Get(), nullptr);
}

// A minigame whose state a test sets freely. Kind 11 is the one the mower counts as lawn mowing.
struct Mowing : MinigameService {
  bool active = true;
  int32_t kind = 11;
  float cut = 0.0f;
  bool MinigameActive() override { return active; }
  int32_t CurrentMinigameKind() override { return kind; }
  float MowerCutAmount() override { return cut; }
};

// The blades munch only in a running lawn-mowing game, cutting more than a
// fifth and moving.
TEST_F(VehicleSoundsTest, TheMowerMunchesOnlyWhileItCutsAndMoves) {
  Mowing game;
  ScopedService<MinigameService> guard{&game};
  BankManager().ChangeArea();
  CEntity* mower = Add(3.0f, 6, false, &player_);
  struct Case {
    bool active;
    int32_t kind;
    float cut, speed;
    bool munch;
  };
  // The cut must be above 0.2, so 0.2 itself is silent. A speed of 0.01 is enough and 0.007 is
  // not, and going backwards counts as moving. A cut that is no number must not count as cutting.
  const Case cases[] = {
      {true, 11, 0.5f, 0.01f, true},   {true, 11, 0.2f, 0.01f, false},
      {true, 11, 0.5f, 0.007f, false}, {true, 8, 0.5f, 0.01f, false},
      {false, 11, 0.5f, 0.01f, false}, {true, 11, std::nanf(""), 0.01f, false},
      {true, 11, 0.5f, -0.01f, true},
  };
  // The mower's bank loads during these frames, and its record is attached.
  for (int i = 0; i < 10; ++i) Frame();
  VehicleSound* r = CarSoundManager::Get().FindVehicle(mower);
  ASSERT_NE(r, nullptr);
  const int32_t munch = cSNDAudioManager::GetSoundId("MunchLoop");
  // The item counts only if it is the munch loop and has not been released, because the same place
  // in the record can hold other sounds.
  const auto munching = [&]() -> const SFXItem* {
    const SFXItem* item = r->special.Get();
    return item && !item->IsReleased() && item->GetSoundId() == munch ? item : nullptr;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.active << " " << c.kind << " " << c.cut << " " << c.speed);
    // Each case starts from a munching mower.
    game.active = true;
    game.kind = 11;
    game.cut = 0.5f;
    pool_.Facts(mower).speed2D = 0.01f;
    Frame();
    Frame();
    ASSERT_NE(munching(), nullptr);
    // The volume before the change is the measure: a loop that goes on must keep exactly this
    // volume, and one that dies must already be below it two frames later.
    const int32_t full = munching()->GetVolume();
    game.active = c.active;
    game.kind = c.kind;
    game.cut = c.cut;
    pool_.Facts(mower).speed2D = c.speed;
    Frame();
    Frame();
    // Stopped cutting, it dies away over 400 ms rather than at once.
    ASSERT_NE(munching(), nullptr);
    if (c.munch)
      EXPECT_EQ(munching()->GetVolume(), full);
    else
      EXPECT_LT(munching()->GetVolume(), full);
    for (int i = 0; i < 20; ++i) Frame();  // 440 ms after the change
    EXPECT_EQ(munching() != nullptr, c.munch);
  }
}

// The player's arcade car idles without position, its button loops follow
// the throttle, and it falls silent reversing; nothing sounds while the
// player is on foot.
TEST_F(VehicleSoundsTest, ThePlayersArcadeCarIdlesPressesAndFallsSilentReversing) {
  CEntity* car = Add(2.0f, 10, false, &player_);
  // With a top speed of 1 the forward speed is also the share of top speed that the engine works
  // with.
  pool_.Facts(car).maxSpeed = 1.0f;
  pool_.Facts(car).forwardSpeed = 0.0f;
  Frame();
  VehicleSound* r = CarSoundManager::Get().FindVehicle(car);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->idle.Get(), nullptr) << "the player is on foot";
  peds_.playerVehicle = car;
  // The volume moves by 64 a frame, so the idle needs 16 frames to reach 1024.
  for (int i = 0; i < 20; ++i) Frame();
  ASSERT_NE(r->idle.Get(), nullptr);
  EXPECT_EQ(r->idle.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("ArcEngine_Idle"));
  EXPECT_EQ(r->volumes[0], 1024);
  EXPECT_EQ(r->volumes[1], 0);
  EXPECT_EQ(r->special.Get(), nullptr) << "no button without throttle";
  // One place in the record holds the button loop, so the reverse button must replace the
  // accelerator's within a frame of the throttle changing sign.
  const std::pair<float, const char*> buttons[] = {{1.0f, "AcclButton"}, {-1.0f, "RevrsButton"}};
  for (const auto& [throttle, cue] : buttons) {
    pool_.Facts(car).throttle = throttle;
    Frame();
    ASSERT_NE(r->special.Get(), nullptr) << cue;
    EXPECT_EQ(r->special.Get()->GetSoundId(), cSNDAudioManager::GetSoundId(cue));
  }
  pool_.Facts(car).forwardSpeed = -0.1f;
  pool_.Facts(car).brake = 1.0f;
  // The fall is checked as a single step of 64 and then as a whole. From 1024 it takes 16 frames,
  // and 21 are run in all.
  const int32_t before = r->volumes[0];
  Frame();
  EXPECT_EQ(r->volumes[0], before - 64) << "steps down";
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(r->volumes[0], 0);
  EXPECT_EQ(r->volumes[1], 0);
}

// Another arcade car zooms once it crosses past the player's close and fast.
TEST_F(VehicleSoundsTest, AnArcadeCarPassingThePlayerZooms) {
  CEntity* mine = Add(0.0f, 10, false, &player_);
  Thing driver{kEntityTypePed};
  // The other car starts 3 units to one side with its velocity pointing toward the player's car,
  // so it comes closer but has not passed yet.
  CEntity* other = Add(-3.0f, 10, false, &driver);
  for (CEntity* c : {mine, other}) pool_.Facts(c).maxSpeed = 1.0f;
  pool_.Facts(other).velocity[0] = 0.5f;
  peds_.playerVehicle = mine;
  Frame();
  VehicleSound* r = CarSoundManager::Get().FindVehicle(other);
  ASSERT_NE(r, nullptr);
  Frame();
  EXPECT_EQ(r->special.Get(), nullptr) << "not passed yet";
  // Moving it to the other side between two frames is the crossing that the record has to notice
  // from the change of side.
  other->SetPositionXYZ(3.0f, 0.0f, 0.0f);
  Frame();
  ASSERT_NE(r->special.Get(), nullptr);
  EXPECT_EQ(r->special.Get()->GetSoundId(), cSNDAudioManager::GetSoundId("PassbyeZoom"));
  // Slow, it passes back without a zoom.
  r->special.Get()->Stop();
  // The finished zoom is removed, so anything found in its place afterwards would be a new one.
  r->special.Clear();
  pool_.Facts(other).velocity[0] = 0.02f;
  other->SetPositionXYZ(-3.0f, 0.0f, 0.0f);
  Frame();
  Frame();
  EXPECT_EQ(r->special.Get(), nullptr);
}

// The player's arcade car bangs on every vehicle it hits and bumps a kerb at
// most every half second; another's impacts are not heard.
TEST_F(VehicleSoundsTest, ArcadeImpactsBangOnVehiclesAndBumpKerbsEveryHalfSecond) {
  CEntity* mine = Add(0.0f, 10, false, &player_);
  Thing driver{kEntityTypePed};
  CEntity* other = Add(4.0f, 10, false, &driver);
  peds_.playerVehicle = mine;
  Frame();
  ASSERT_NE(CarSoundManager::Get().FindVehicle(mine), nullptr);
  ASSERT_NE(CarSoundManager::Get().FindVehicle(other), nullptr);
  // Counting from here leaves out whatever the first frame started, so each figure below is the
  // number of impacts heard.
  const uint32_t start = cSNDAudioManager::EffectsStarted();
  VehicleCollisionSound(mine, nullptr, 50.0f, false);  // a kerb
  VehicleCollisionSound(mine, nullptr, 50.0f, false);  // too soon
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), start + 1);
  VehicleCollisionSound(mine, other, 50.0f, false);
  // The second hit on the vehicle follows without any time between, and it still counts: the half
  // second applies to kerbs only.
  VehicleCollisionSound(mine, other, 50.0f, false);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), start + 3);
  VehicleCollisionSound(other, mine, 50.0f, false);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), start + 3);
  // Only the game time moves and no frame is run, so no other effect can start. Exactly 500 ms is
  // already long enough for the next kerb.
  CFrameTimer::m_gameTimeMs += 500;
  VehicleCollisionSound(mine, nullptr, 50.0f, false);
  EXPECT_EQ(cSNDAudioManager::EffectsStarted(), start + 4);
}

// The player's scooter screeches once each time its brake goes on with a
// wheel on the ground.
TEST_F(VehicleSoundsTest, ThePlayersScooterScreechesOnceAsTheBrakeGoesOn) {
  BankManager().ChangeArea();
  CEntity* scooter = Add(3.0f, 8, false, &player_);
  // The reference stays valid because no vehicle is added after this.
  VehicleSoundFacts& f = pool_.Facts(scooter);
  f.forwardSpeed = 0.1f;
  // The bank loads and the switching-on sound is started in these frames, so that it is not
  // counted in the first step below.
  for (int i = 0; i < 30; ++i) Frame();
  ASSERT_NE(CarSoundManager::Get().FindVehicle(scooter), nullptr);
  struct Step {
    float brake;
    uint8_t wheels;
    uint32_t screeches;  // the effects started by the step
  };
  // The first step is the brake going on and the second the same brake still held, which stays
  // silent. Braking with both wheels in the air gives no screech, and after a release one wheel on
  // the ground is enough.
  const Step steps[] = {{1.0f, 2, 1}, {1.0f, 2, 0}, {0.0f, 2, 0},
                        {1.0f, 0, 0}, {0.0f, 0, 0}, {1.0f, 1, 1}};
  for (const Step& s : steps) {
    f.brake = s.brake;
    f.wheelsOnGround = s.wheels;
    const uint32_t before = cSNDAudioManager::EffectsStarted();
    Frame();
    // The loops are running by now, so the difference over one frame is the screech alone.
    EXPECT_EQ(cSNDAudioManager::EffectsStarted() - before, s.screeches)
        << s.brake << " " << int(s.wheels);
  }
}

// A car near the listener asks for the car banks by name; read again in another order, the
// list's new places are asked for, not the ones the names had before.
TEST_F(VehicleSoundsTest, ACarNearAsksForTheCarBanksWhereTheListNowHasThem) {
  Thing driver{kEntityTypePed};
  Add(6.0f, 1, false, &driver);
  cSNDBankManager& banks = BankManager();
  // The reference count of a bank is how the test sees that the bank has been asked for.
  const auto refs = [&](int32_t bank) { return int(banks.Bank(bank)->references); };
  Put("Audio/CONFIG/bankinfo.txt", WriteBankInfo({{"V.bnk", "MANUAL", ""},
                                                  {"Engine.bnk", "MANUAL", ""},
                                                  {"VEHICLES\\CarDamge.bnk", "MANUAL", ""}}));
  // The list is read again here, because SetUp has already set up the bank manager with the list
  // of the other tests.
  banks.InitBankArray();
  EXPECT_TRUE(VehicleBanks::Update().carsNear);
  EXPECT_EQ(refs(1), 1);
  EXPECT_EQ(refs(2), 1);
  // The banks are let go before the new list is read, so the counts from the old places do not
  // carry over into the new ones.
  banks.UnloadAllBanks();
  // The damage bank moves from place 2 to 1 and the engine bank from 1 to 3. If the old places
  // were still used, bank 2 would be asked for and bank 3 would not.
  Put("Audio/CONFIG/bankinfo.txt", WriteBankInfo({{"V.bnk", "MANUAL", ""},
                                                  {"VEHICLES\\CarDamge.bnk", "MANUAL", ""},
                                                  {"Nothing.bnk", "MANUAL", ""},
                                                  {"Engine.bnk", "MANUAL", ""}}));
  banks.InitBankArray();
  ASSERT_EQ(banks.FindBankByFileName("Engine.bnk"), 3);
  VehicleBanks::Update();
  EXPECT_EQ(refs(1), 1) << "the damage bank";
  EXPECT_EQ(refs(2), 0) << "asked for by no name";
  EXPECT_EQ(refs(3), 1) << "the engine bank";
}

}  // namespace
