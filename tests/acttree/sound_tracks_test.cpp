// The sound tracks against a stand-in audio service: their records, the
// volume and place of a played sound, the parametric trigger, the loops'
// targets, the streams and the switches.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "acttree/controller/sound_tracks.h"
#include "acttree/core/sound_track_images.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/audio_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/acttree/track_texts.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "world/entities/building.h"
#include "world/entities/entity.h"
#include "world/entities/prop_anim.h"

namespace {

using Calls = std::vector<std::string>;

// Writes each call down as one line of text, so a test can compare a whole list at once and a
// wrong order, an extra call or a changed argument shows in the failure message.
struct Audio : AudioService {
  Calls calls;
  // One answer for all ids: a test turns it on to make whatever sound it plays count as a movement
  // sound.
  bool movement = false;
  void Note(const std::string& s) { calls.push_back(s); }
  // The id of a name is its length, so a test can tell them apart.
  int32_t SoundId(const char* name) override {
    return static_cast<int32_t>(std::string(name).size());
  }
  // Only the height of the place is written, with the six decimals of std::to_string, so z 3.5
  // reads "at 3.500000". A null place reads "2d".
  void PlayTrackSound(int32_t id, const CVector* at, int32_t rolloff, int32_t volume,
                      bool flag) override {
    Note("sfx " + std::to_string(id) + (at ? " at " + std::to_string(at->z) : " 2d") + " r" +
         std::to_string(rolloff) + " v" + std::to_string(volume) + " f" + std::to_string(flag));
  }
  bool IsPedMovementSound(int32_t) override { return movement; }
  void PlayPedSound(CEntity*, int32_t id, int32_t rolloff) override {
    Note("ped " + std::to_string(id) + " r" + std::to_string(rolloff));
  }
  // Tells a prop-anim from other entities by asking the entity itself, so it must not be null. The
  // owner is noted by its presence alone; LoopAudio further down keeps the pointers for tests that
  // need to know which entity it was.
  void StartEntityLoop(CEntity* on, int32_t id, int32_t rolloff, CEntity* owner) override {
    Note(std::string("loop ") + (on->IsPropAnim() ? "prop" : "entity") + " " + std::to_string(id) +
         " r" + std::to_string(rolloff) + (owner ? " owned" : ""));
  }
  void StartPointLoop(const CVector* at, int32_t id, int32_t rolloff, CEntity* owner) override {
    Note(std::string("loop ") + (at ? "point" : "none") + " " + std::to_string(id) + " r" +
         std::to_string(rolloff) + (owner ? " owned" : ""));
  }
  // The entity is named first, so a call that passed both an entity and a prop would read as
  // "entity". With neither, the stop goes by the sound id alone and reads "none".
  void StopEntityLoop(CEntity* entity, CEntity* prop, int32_t id) override {
    Note(std::string("stop ") +
         (entity ? "entity"
          : prop ? "prop"
                 : "none") +
         " " + std::to_string(id));
  }
  // The float and the bool are left out of the note, here and in PreloadStream, so no test on this
  // list holds the tracks to them.
  void PlayStream(int32_t number, const char* name, float, bool) override {
    Note("stream " + std::string(name) + " " + std::to_string(number));
  }
  void StopStream() override { Note("stop stream"); }
  void RemovePositionalStream(const char* name) override { Note("unqueue " + std::string(name)); }
  void PreloadStream(int32_t number, const char* name, float, bool) override {
    Note("preload " + std::string(name) + " " + std::to_string(number));
  }
  void SetAmbienceOff(bool off) override { Note("ambience off " + std::to_string(off)); }
  void CrowdReaction(int32_t kind) override { Note("crowd " + std::to_string(kind)); }
  void SetFadeWithCamera(int32_t category, bool on) override {
    Note("fade " + std::to_string(category) + " " + std::to_string(on));
  }
};

// The cutscene channel is the story's: its call joins the audio's list.
struct Story : StoryService {
  int32_t line = -1;
  // Null until SetUp points it at the audio's list. PlayCutsceneStream uses it without a check, so
  // a Story outside this fixture needs it set first.
  Calls* calls = nullptr;
  int32_t DialogLineState() override { return line; }
  void PlayCutsceneStream(const char* name, float) override {
    calls->push_back("cutscene " + std::string(name));
  }
};

class SoundTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game clock is a global that the dialogue test moves by hand. It is kept here and put
    // back in TearDown so that later tests see the time they would have had.
    saved_ = CFrameTimer::m_gameTimeMs;
    story_.calls = &audio_.calls;
  }
  void TearDown() override { CFrameTimer::m_gameTimeMs = saved_; }
  Audio audio_;
  Story story_;
  ScopedService<AudioService> audioGuard_{&audio_};
  ScopedService<StoryService> storyGuard_{&story_};
  uint32_t saved_ = 0;
};

class SoundTrackRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(SoundTrackRecords, AreMadeAtTheirSizesWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// Each row gives the track's name, its record size in bytes, the float defaults as offset and
// value, then the integer defaults the same way. Integers are listed as whole words, so several
// small fields may share one: 0x100 at offset 36 is a word whose second-lowest byte is 1. A field
// added or moved in a record needs its row changed too.
INSTANTIATE_TEST_SUITE_P(
    Sound, SoundTrackRecords,
    ::testing::Values(
        TrackRecordCase{"SoundFX", 44, {{24, 1.0f}}, {{32, 1}, {36, 0x100}}},
        TrackRecordCase{"SoundFXRecycle", 56, {{24, 1.0f}, {44, 0.0f}}, {{32, 1}, {48, 0}}},
        TrackRecordCase{"DialogSoundFX", 56, {{24, 1.0f}, {44, 0.0f}}, {{32, 1}}},
        TrackRecordCase{
            "SoundFXParametric", 60, {{24, 1.0f}, {44, 0.0f}, {48, 1.0f}}, {{32, 0}, {36, 0}}},
        TrackRecordCase{"SoundFX2D", 40, {}, {{24, 0}}},
        TrackRecordCase{"SoundLoop", 48, {{24, 1.0f}}, {{28, 0}, {32, 1}, {36, 0x10000}}},
        TrackRecordCase{"CleanupDeadSoundLoops", 28, {}, {}},
        TrackRecordCase{"EmitterEnable", 36, {}, {{28, 0}}},
        TrackRecordCase{"SoundTimedBankLoad", 36, {}, {{28, 0}}},
        TrackRecordCase{"SoundStream", 48, {{28, 0.0f}}, {{24, 0}, {36, 6}}},
        TrackRecordCase{"SoundPreloadStream", 48, {{24, 0.0f}}, {{40, 1}}},
        TrackRecordCase{"SoundPlayPreloadStream", 32, {}, {{24, 0}}},
        TrackRecordCase{"SoundStreamFadeout", 32, {}, {{24, 0}}},
        TrackRecordCase{"SoundAmbienceOn", 28, {}, {}},
        TrackRecordCase{"SoundAmbienceOff", 28, {}, {}},
        TrackRecordCase{"SoundCrowdCheer", 28, {}, {}},
        TrackRecordCase{"SoundCrowdBoo", 28, {}, {}},
        TrackRecordCase{"SoundCrowdAddExcitement", 28, {}, {}},
        TrackRecordCase{"SoundCrowdAddRelax", 28, {}, {}},
        TrackRecordCase{"SoundFadeWithCamera", 32, {}, {{24, 1}}},
        TrackRecordCase{"MusicAllowPlayDuringCutscenes", 32, {}, {{24, 0}}}),
    TrackRecordName);

// The volume is scaled to 127, cut to a whole number and held to 0..127: 0.5 gives 63.5 and so
// v63, 1.5 stays at v127 and -1 becomes v0. The building stands at z 3 and the sound is placed
// half a unit above it, at 3.5. A null context plays the sound without a place.
TEST_F(SoundTracks, ASoundPlaysAtItsVolumeByteAboveTheEntityOrWithoutAPlace) {
  const Texts texts{"Hit"};
  CBuilding building;
  building.SetPositionXYZ(1, 2, 3);
  ActionContext onBuilding;
  onBuilding.Object = &building;
  const struct {
    float volume;
    ActionContext* context;
    const char* call;
  } cases[] = {
      {1.5f, nullptr, "sfx 3 2d r1 v127 f1"},
      {0.5f, nullptr, "sfx 3 2d r1 v63 f1"},
      {-1.0f, nullptr, "sfx 3 2d r1 v0 f1"},
      {1.0f, &onBuilding, "sfx 3 at 3.500000 r1 v127 f1"},
  };
  for (const auto& c : cases) {
    audio_.calls.clear();
    SoundTrack t;
    texts.Bind(t, offsetof(SoundTrackImage, name), 0);
    // Settings are written into the track's image by field offset, and this has to happen before
    // Start, which is where the sound is played.
    t.Image().Set<float>(offsetof(SoundTrackImage, volume), c.volume);
    EXPECT_TRUE(t.Start(c.context));
    // A plain sound is over once started, so its first Update already reports the end. The call
    // list is compared after it, which also shows that Update plays nothing more.
    EXPECT_FALSE(t.Update(0.1f));
    EXPECT_EQ(audio_.calls, Calls{c.call}) << c.volume;
  }
}

// The track's flag and the service's answer are both on for the two starts, so the context alone
// decides. With an entity the sound goes to PlayPedSound, which takes no volume; with a null
// context it falls back to the ordinary call without a place.
TEST_F(SoundTracks, AMovementSoundGoesThroughThePedPathOnlyWithAnEntity) {
  const Texts texts{"Step"};
  audio_.movement = true;
  CBuilding building;
  ActionContext context;
  context.Object = &building;
  SoundTrack t;
  texts.Bind(t, offsetof(SoundTrackImage, name), 0);
  t.Image().Set<uint8_t>(offsetof(SoundTrackImage, pedMovement), 1);
  t.Start(&context);
  t.Start(nullptr);
  EXPECT_EQ(audio_.calls, (Calls{"ped 4 r1", "sfx 4 2d r1 v127 f1"}));
}

TEST_F(SoundTracks, ANamelessSoundPlaysNothing) {
  SoundTrack a;
  SoundTrack2D b;
  a.Start(nullptr);
  b.Start(nullptr);
  EXPECT_TRUE(audio_.calls.empty());
}

// The trigger of 1.0 at a scale of 2.0 puts the point at 0.5. The first play comes at 0.6. The
// rise to 0.7 two steps after 0.9 comes just 0.3 s after that play and is dropped; the last rise
// comes at 0.6 s and plays.
TEST_F(SoundTracks, AParametricSoundPlaysOnceAsTheValueRisesThroughItsPoint) {
  using Img = SoundParametricTrackImage;
  const Texts texts{"Swish"};
  float value = 0.0f;
  ActionContext context;
  // The context holds a pointer to the value, so writing the local in the loop is what the track
  // sees on its next Update. The local has to outlive those updates.
  context.Parametric = &value;
  SoundParametricTrack t;
  texts.Bind(t, offsetof(Img, sound.name), 0);
  t.Image().Set<float>(offsetof(Img, trigger), 1.0f);
  t.Image().Set<float>(offsetof(Img, scale), 2.0f);
  t.Start(&context);
  // The point is 0.5: rising through it plays, staying above it does not, and
  // a second rise plays again only half a second after the first.
  const struct {
    // plays is the running total, since the list is not cleared between steps; a step that repeats
    // the number before it expects silence.
    float value, dt;
    size_t plays;
  } steps[] = {{0.2f, 0.1f, 0}, {0.6f, 0.1f, 1}, {0.9f, 0.1f, 1}, {0.1f, 0.1f, 1},
               {0.7f, 0.1f, 1}, {0.1f, 0.1f, 1}, {0.7f, 0.2f, 2}};
  for (const auto& s : steps) {
    value = s.value;
    // Unlike a plain sound, this track keeps running after it has played, since the value may rise
    // through the point again.
    EXPECT_TRUE(t.Update(s.dt));
    EXPECT_EQ(audio_.calls.size(), s.plays) << s.value;
  }
  // Rolloff 0 and flag 0 are this record's own defaults, left as they are by the test, where the
  // plain sound plays with r1 and f1.
  EXPECT_EQ(audio_.calls.back(), "sfx 5 2d r0 v127 f0");
}

// The delay counts from the moment the line is seen ready, not from Start: at 3000 two seconds
// have passed, far more than the 0.5 s delay, and still nothing plays. Once the state turns 1 at
// 3000, the sound is due at 3000 + 500 = 3500.
TEST_F(SoundTracks, ADialogueSoundWaitsForTheLineThenItsDelay) {
  using Img = DialogSoundFXTrackImage;
  const Texts texts{"Gasp"};
  DialogSoundFXTrack t;
  texts.Bind(t, offsetof(Img, sound.name), 0);
  t.Image().Set<float>(offsetof(Img, delay), 0.5f);
  // The wait is measured on the game clock. The steps passed to Update add up to just 0.3 s from
  // the ready line to the play, less than the delay, so they cannot be what ends it.
  CFrameTimer::m_gameTimeMs = 1000;
  story_.line = 0;
  t.Start(nullptr);
  EXPECT_TRUE(t.Update(0.1f));
  CFrameTimer::m_gameTimeMs = 3000;
  EXPECT_TRUE(t.Update(0.1f));  // still not speaking
  story_.line = 1;
  EXPECT_TRUE(t.Update(0.1f));  // ready: plays at 3500
  // One millisecond early, to hold the edge: 3499 must stay silent and 3500 itself must play, with
  // that same Update ending the track.
  CFrameTimer::m_gameTimeMs = 3499;
  EXPECT_TRUE(t.Update(0.1f));
  EXPECT_TRUE(audio_.calls.empty());
  CFrameTimer::m_gameTimeMs = 3500;
  EXPECT_FALSE(t.Update(0.1f));
  EXPECT_EQ(audio_.calls, Calls{"sfx 4 2d r1 v127 f1"});
}

// Action 0 starts a loop, 1 stops it and 2 does nothing. The entity switch needs an entity and the
// prop switch needs a prop or an entity's place, so both stay silent on a null context. With
// neither switch set a stop still goes out, even without a context, because it needs nothing but
// the sound id.
TEST_F(SoundTracks, ALoopStartsAndStopsOnWhatItsFlagsName) {
  using Img = SoundLoopTrackImage;
  const Texts texts{"Hum"};
  CBuilding building;
  ActionContext context;
  context.Object = &building;
  const struct {
    int32_t action;
    uint8_t onProp, onEntity, owned;
    ActionContext* context;
    Calls calls;
  } cases[] = {
      {0, 0, 1, 1, &context, {"loop entity 3 r1 owned"}},
      {1, 0, 1, 1, &context, {"stop entity 3"}},
      {0, 0, 1, 0, nullptr, {}},
      // On the prop without one: at the entity's place, unowned when asked.
      {0, 1, 0, 0, &context, {"loop point 3 r1"}},
      {1, 1, 0, 0, &context, {"stop none 3"}},
      {0, 1, 0, 1, nullptr, {}},
      // Neither: unplaced, rolloff 2.
      {0, 0, 0, 1, &context, {"loop none 3 r2 owned"}},
      {1, 0, 0, 1, nullptr, {"stop none 3"}},
      {2, 0, 0, 1, &context, {}},
  };
  for (const auto& c : cases) {
    audio_.calls.clear();
    SoundLoopTrack t;
    texts.Bind(t, offsetof(Img, name), 0);
    t.Image().Set<int32_t>(offsetof(Img, action), c.action);
    t.Image().Set<uint8_t>(offsetof(Img, onProp), c.onProp);
    t.Image().Set<uint8_t>(offsetof(Img, onEntity), c.onEntity);
    t.Image().Set<uint8_t>(offsetof(Img, owned), c.owned);
    // Start reports success even in the rows that ask nothing of the audio: a missing target is
    // not a failure of the track.
    EXPECT_TRUE(t.Start(c.context));
    EXPECT_FALSE(t.Update(0.1f));
    EXPECT_EQ(audio_.calls, c.calls) << c.action << int(c.onProp) << int(c.onEntity);
  }
}

// Action 0 plays and 1 stops, but stream number 2 belongs to the positional queue: playing it
// takes the name off that queue instead of starting a stream. An action outside those two, such as
// 3, asks nothing.
TEST_F(SoundTracks, StreamsPlayStopPreloadOrGoToThePositionalQueue) {
  const Texts texts{"Theme"};
  const struct {
    int32_t action, number;
    Calls calls;
  } streams[] = {
      {0, 6, {"stream Theme 6"}}, {1, 6, {"stop stream"}}, {0, 2, {"unqueue Theme"}}, {3, 6, {}}};
  for (const auto& c : streams) {
    audio_.calls.clear();
    SoundStreamTrack t;
    texts.Bind(t, offsetof(SoundStreamTrackImage, name), 0);
    t.Image().Set<int32_t>(offsetof(SoundStreamTrackImage, action), c.action);
    t.Image().Set<int32_t>(offsetof(SoundStreamTrackImage, number), c.number);
    t.Start(nullptr);
    EXPECT_EQ(audio_.calls, c.calls) << c.action << " " << c.number;
  }
  // The cutscene flag sends the name to the story service, whose note lands in the same list.
  // Without the flag, number 2 is not preloaded at all.
  const struct {
    uint8_t cutscene;
    int32_t number;
    Calls calls;
  } preloads[] = {{0, 1, {"preload Theme 1"}}, {1, 1, {"cutscene Theme"}}, {0, 2, {}}};
  for (const auto& c : preloads) {
    audio_.calls.clear();
    SoundPreloadStreamTrack t;
    texts.Bind(t, offsetof(SoundPreloadStreamTrackImage, name), 0);
    t.Image().Set<uint8_t>(offsetof(SoundPreloadStreamTrackImage, cutscene), c.cutscene);
    t.Image().Set<int32_t>(offsetof(SoundPreloadStreamTrackImage, number), c.number);
    t.Start(nullptr);
    EXPECT_EQ(audio_.calls, c.calls) << int(c.cutscene) << " " << c.number;
  }
}

// The tracks are temporaries that die at the end of their statement, so the call has to come from
// Start itself, and with a null context. The ambience call takes "off", which is why turning it on
// notes a 0. Comparing one list also shows that no track makes a second call.
TEST_F(SoundTracks, TheSwitchesAskTheirOneCall) {
  SoundAmbienceOnTrack().Start(nullptr);
  SoundAmbienceOffTrack().Start(nullptr);
  CrowdCheerTrack().Start(nullptr);
  CrowdBooTrack().Start(nullptr);
  CrowdExciteTrack().Start(nullptr);
  CrowdRelaxTrack().Start(nullptr);
  EXPECT_EQ(audio_.calls, (Calls{"ambience off 0", "ambience off 1", "crowd 0", "crowd 1",
                                 "crowd 2", "crowd 3"}));
}

// Without an entity Start itself returns false, where the sound and loop tracks above return true
// and just stay silent. The same track then starts properly with one, so the refused start leaves
// nothing behind. The list also holds the order, from category 4 down to 1.
TEST_F(SoundTracks, TheCameraFadeNeedsAnEntityAndSetsItsCategories) {
  using Img = SoundFadeWithCameraTrackImage;
  SoundFadeWithCameraTrack t;
  t.Image().Set<uint8_t>(offsetof(Img, categories), 1);
  t.Image().Set<uint8_t>(offsetof(Img, first), 1);
  EXPECT_FALSE(t.Start(nullptr));
  EXPECT_TRUE(audio_.calls.empty());
  CBuilding building;
  ActionContext context;
  context.Object = &building;
  EXPECT_TRUE(t.Start(&context));
  EXPECT_EQ(audio_.calls, (Calls{"fade 4 1", "fade 3 1", "fade 2 1", "fade 1 1"}));
}

}  // namespace

namespace {

// A bare entity whose type the test picks, used below as the ped. Its lighting set-up does
// nothing.
class Thing : public CEntity {
 public:
  explicit Thing(uint8_t type) { SetType(type); }
  void SetupLighting() override {}
};

// One shape for the four kinds of call, so that a test can compare pointers and not just words.
// Fields a call has no use for keep their defaults, for instance the curve of a stop is 0.
struct Call {
  std::string what;
  CEntity* on = nullptr;
  CEntity* prop = nullptr;
  // Whether a place was passed, not where it was: false on a "point" call means the loop was
  // started unplaced.
  bool atPoint = false;
  int32_t sound = 0;
  int32_t curve = 0;
  CEntity* owner = nullptr;
};

struct LoopAudio : AudioService {
  std::vector<Call> calls;
  // What HasOwnedLoops answers from, whichever entity it is asked about.
  int32_t owned = 0;
  // "Hum" is the one known sound; other names give -1, which the tracks must take as no sound.
  int32_t SoundId(const char* name) override { return std::strcmp(name, "Hum") == 0 ? 77 : -1; }
  void StartEntityLoop(CEntity* on, int32_t sound, int32_t curve, CEntity* owner) override {
    calls.push_back({"start", on, nullptr, false, sound, curve, owner});
  }
  void StartPointLoop(const CVector* at, int32_t sound, int32_t curve, CEntity* owner) override {
    calls.push_back({"point", nullptr, nullptr, at != nullptr, sound, curve, owner});
  }
  void StopEntityLoop(CEntity* entity, CEntity* prop, int32_t sound) override {
    calls.push_back({"stop", entity, prop, false, sound, 0, nullptr});
  }
  bool HasOwnedLoops(CEntity*) override { return owned > 0; }
  void CleanupOwnedLoops(CEntity* ped) override { calls.push_back({"cleanup", ped}); }
};

// The stand-in ped's entity is the ped pointer itself.
struct SamePeds : PedService {
  CEntity* PedEntity(CPed* p) override { return reinterpret_cast<CEntity*>(p); }
};

class SoundTracksTest : public WorldTest {
 protected:
  LoopAudio audio_;
  SamePeds peds_;
  ScopedService<AudioService> audioGuard_{&audio_};
  ScopedService<PedService> pedsGuard_{&peds_};
  Thing ped_{kEntityTypePed};
  // A prop-anim of its own: the tracks read the context's prop as one.
  CPropAnim* prop_ = nullptr;
  std::vector<uint8_t> body_ = std::vector<uint8_t>(16, 0);
  TreeBody tree_{nullptr, 0};

  void SetUp() override {
    WorldTest::SetUp();
    // Made after the world is set up and deleted before it is torn down, so the entity never
    // outlives the world it belongs to. The fixture owns it.
    prop_ = new CPropAnim(-1, nullptr);
    // The copied sizes include the closing zero: "Hum" fills bytes 1 to 4 and "Nope" bytes 6 to
    // 10. Byte 0 is left empty because Run takes an offset of 0 to mean that no name is set.
    std::memcpy(body_.data() + 1, "Hum", 4);
    std::memcpy(body_.data() + 6, "Nope", 5);
    tree_ = TreeBody(body_.data(), static_cast<uint32_t>(body_.size()));
  }
  void TearDown() override {
    delete prop_;
    WorldTest::TearDown();
  }
  ActionContext PedContext() {
    ActionContext c;
    // The pointer is a disguise: there is no CPed behind it, just the Thing. It may be passed
    // around and turned back by SamePeds, but nothing may read a CPed's members through it.
    c.Ped = reinterpret_cast<CPed*>(&ped_);
    return c;
  }
  // Runs one fresh loop track from settings to end. The rolloff is 5 so that it differs from both
  // the default 1 and the 2 of an unplaced loop, and a case can tell which of them was used.
  void Run(int32_t action, uint8_t onProp, uint8_t onEntity, uint8_t owned, ActionContext* c,
           uint32_t nameAt = 1) {
    SoundLoopTrack t;
    t.SetTemplate(TrackTemplate{&tree_, 0});
    t.Image().Set<int32_t>(offsetof(SoundLoopTrackImage, action), action);
    t.Image().Set<int32_t>(offsetof(SoundLoopTrackImage, rolloff), 5);
    t.Image().Set<uint8_t>(offsetof(SoundLoopTrackImage, onProp), onProp);
    t.Image().Set<uint8_t>(offsetof(SoundLoopTrackImage, onEntity), onEntity);
    t.Image().Set<uint8_t>(offsetof(SoundLoopTrackImage, owned), owned);
    if (nameAt)
      t.Image().Set<uint32_t>(offsetof(SoundLoopTrackImage, name), TreeBody::TextSlot(nameAt));
    EXPECT_TRUE(t.Start(c));
    EXPECT_FALSE(t.Update(0.02f)) << "ends at once";
  }
};

// Read from an untouched track, because Run overwrites these fields and its cases would not notice
// a changed default.
TEST_F(SoundTracksTest, TheDefaultsStartAnOwnedLoopAtRolloffOne) {
  SoundLoopTrack t;
  EXPECT_FLOAT_EQ(t.Image().Get<float>(offsetof(SoundLoopTrackImage, unused)), 1.0f);
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(SoundLoopTrackImage, action)), 0);
  EXPECT_EQ(t.Image().Get<int32_t>(offsetof(SoundLoopTrackImage, rolloff)), 1);
  EXPECT_EQ(t.Image().Get<uint8_t>(offsetof(SoundLoopTrackImage, owned)), 1);
}

// Where the loop goes and who owns it, by the track's switches and context.
TEST_F(SoundTracksTest, TheLoopGoesOnTheEntityThePropOrAPoint) {
  ActionContext onPed = PedContext();
  ActionContext onProp;
  onProp.Object = prop_;
  ActionContext both = PedContext();
  both.Object = prop_;
  struct Case {
    int32_t action;
    uint8_t prop, entity, owned;
    ActionContext* context;
    const char* what;
    CEntity* on;
    CEntity* propArg;
    bool atPoint;
    int32_t curve;
    CEntity* owner;
  };
  // The owner is the ped when the owned switch is on. A prop alone in the context is never its own
  // owner, so the loop on it starts with a null owner although owned is 1; with a ped beside it
  // the ped owns it. On the prop switch without a prop, a start falls back to the ped's place. An
  // unplaced loop gets curve 2 even though Run asks for 5.
  const Case cases[] = {
      {0, 0, 1, 1, &onPed, "start", &ped_, nullptr, false, 5, &ped_},
      {0, 0, 1, 0, &onPed, "start", &ped_, nullptr, false, 5, nullptr},
      {1, 0, 1, 1, &onPed, "stop", &ped_, nullptr, false, 0, nullptr},
      {0, 1, 0, 1, &onProp, "start", prop_, nullptr, false, 5, nullptr},
      {1, 1, 0, 1, &onProp, "stop", nullptr, prop_, false, 0, nullptr},
      {0, 1, 0, 1, &onPed, "point", nullptr, nullptr, true, 5, &ped_},
      {1, 1, 0, 1, &onPed, "stop", nullptr, nullptr, false, 0, nullptr},
      {0, 1, 0, 1, &both, "start", prop_, nullptr, false, 5, &ped_},
      {0, 0, 0, 1, &onPed, "point", nullptr, nullptr, false, 2, &ped_},
      {1, 0, 0, 1, &onPed, "stop", nullptr, nullptr, false, 0, nullptr},
  };
  for (const Case& c : cases) {
    audio_.calls.clear();
    Run(c.action, c.prop, c.entity, c.owned, c.context);
    // Has to stop the test on a wrong count, since the next line reads the first call.
    ASSERT_EQ(audio_.calls.size(), 1u) << c.what;
    const Call& got = audio_.calls[0];
    EXPECT_EQ(got.what, c.what);
    EXPECT_EQ(got.on, c.on) << c.what;
    EXPECT_EQ(got.prop, c.propArg) << c.what;
    EXPECT_EQ(got.atPoint, c.atPoint) << c.what;
    EXPECT_EQ(got.sound, 77);
    EXPECT_EQ(got.curve, c.curve) << c.what;
    EXPECT_EQ(got.owner, c.owner) << c.what;
  }
}

// No name, an unknown sound, another action, no entity or prop for the
// switch, or no context at all: nothing is asked.
TEST_F(SoundTracksTest, NothingIsAskedWithoutASoundOrAPlace) {
  ActionContext onPed = PedContext();
  ActionContext empty;
  Run(0, 0, 1, 1, &onPed, 0);
  Run(0, 0, 1, 1, &onPed, 6);
  Run(2, 0, 1, 1, &onPed);
  Run(-1, 0, 0, 1, &onPed);
  Run(0, 0, 1, 1, &empty);
  Run(0, 1, 0, 1, &empty);
  Run(0, 0, 1, 1, nullptr);
  EXPECT_TRUE(audio_.calls.empty());
}

// The track asks whether the ped owns loops before cleaning up, and makes one call for the ped,
// not one per loop: two owned loops still give a single "cleanup". The last two starts keep the
// count at 2, so their silence comes from the missing ped.
TEST_F(SoundTracksTest, TheCleanUpStopsOnlyAPedsOwnedLoops) {
  ActionContext onPed = PedContext();
  CleanupDeadSoundLoopsTrack t;
  EXPECT_TRUE(t.Start(&onPed));
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_TRUE(audio_.calls.empty()) << "no owned loops";
  audio_.owned = 2;
  EXPECT_TRUE(t.Start(&onPed));
  ASSERT_EQ(audio_.calls.size(), 1u);
  EXPECT_EQ(audio_.calls[0].what, "cleanup");
  EXPECT_EQ(audio_.calls[0].on, &ped_);
  ActionContext empty;
  EXPECT_TRUE(t.Start(&empty));
  EXPECT_TRUE(t.Start(nullptr));
  EXPECT_EQ(audio_.calls.size(), 1u);
}

}  // namespace
