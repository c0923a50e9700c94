// The story's tracks against stand-ins of the conversation, speech, text,
// camera, script and mission owners: record defaults, dialog lines with their
// gates, look-ahead and cancel, shots, script calls, missions, text stamps
// and the scripted cameras' orbit.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acttree/controller/dialog_tracks.h"
#include "acttree/controller/facial_tracks.h"
#include "acttree/controller/scripted_camera_tracks.h"
#include "acttree/controller/story_tracks.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "services/audio_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/story_service.h"
#include "services/world_service.h"
#include "tests/acttree/track_texts.h"
#include "tests/support/scoped_service.h"

namespace {

CPed* const kPedA = reinterpret_cast<CPed*>(0x1000);
CPed* const kPedB = reinterpret_cast<CPed*>(0x2000);

// Both the knobs a test turns and the record of what the tracks asked for. A value of -1 in the
// recorded fields means "never called", which keeps it apart from a call that passed 0 or false.
// `SetUp` replaces the whole object, so the initial values here are the starting state of every
// fixture test.
struct World {
  int32_t speaker = 0;
  std::vector<std::string> calls;
  bool refuseSpeech = false;
  bool saying = false;
  int32_t requests = 0, queuedRequests = 0, stops = 0, lineStops = 0;
  // The gate of the last unqueued speech request and its argument. No audio code runs here, so a
  // test calls the gate by hand to play the part of the speech owner.
  bool (*gate)(void*) = nullptr;
  void* gateUser = nullptr;
  int32_t subtitles = 0, hides = 0, faces = 0, mouths = 0;
  int32_t shots = 0, forcedShots = 0;
  bool refuseShot = false;
  int32_t active = 1, switchedTo = -1, widescreen = -1, allow = -1;
  int32_t drawn = 0, posted = 0;
  int32_t scriptResult = 0, scriptArgs = -1, scriptFirst = 0;
  float scriptNumber = 0.0f;
  bool scriptCalls = true;
  int32_t started = -1;
  // The missions running in the two slots, -1 for a free one. `RunningMission` indexes this
  // without a check, so only slots 0 and 1 may be asked for.
  int32_t running[2] = {-1, -1};
  int32_t fade[4] = {};
  std::vector<std::string> faces2;
};
World g_w;

struct FakeStory : StoryService {
  // Slots 0 and 1 are filled and any other is empty, which the facial test uses with participant
  // 5.
  CPed* ConversationParticipant(int32_t i) override {
    return i == 0 ? kPedA : i == 1 ? kPedB : nullptr;
  }
  int32_t ConversationSpeaker() override { return g_w.speaker; }
  void SetConversationSpeaker(int32_t s) override { g_w.speaker = s; }
  void FaceConversationPair() override { ++g_w.faces; }
  void CloseSpeakerMouth() override { ++g_w.mouths; }
  // Packs a call into one string, such as "B3:2:6s": ped B, kind 3, mode 2, first value 0.6 times
  // ten, start. An "e" at the end marks the closing call. Only `values[0]` is kept.
  bool ApplyFacialTrack(CPed* ped, int32_t kind, int32_t mode, const float* values,
                        bool ending) override {
    g_w.faces2.push_back(std::string(ped == kPedB ? "B" : "?") + std::to_string(kind) + ":" +
                         std::to_string(mode) + ":" + std::to_string(int(values[0] * 10)) +
                         (ending ? "e" : "s"));
    return true;
  }
  // Key 0x55 is the only known mission and has number 3. Any other key gives -1.
  int32_t FindMission(HashID key) override { return key == 0x55 ? 3 : -1; }
  void StartMissionFromTrack(int32_t mission, uint8_t) override { g_w.started = mission; }
  int32_t RunningMission(int32_t slot) override { return g_w.running[slot]; }
};

struct FakeAudio : AudioService {
  // "GREET" is the only event that has a number. Any other name, and null, gives -1, so a test
  // picks a known or unknown event by the text it binds.
  int32_t SpeechEventNumber(const char* name) override {
    return name && std::string(name) == "GREET" ? 17 : -1;
  }
  // A refusal comes before any counting, so a refused request leaves `requests` at 0 and the
  // stored gate untouched. A queued request is counted apart and does not replace the gate of the
  // line being spoken.
  bool RequestSpeechLine(CPed*, int32_t, int32_t, bool (*gate)(void*), void* user, bool queued,
                         uint8_t) override {
    if (g_w.refuseSpeech) return false;
    ++(queued ? g_w.queuedRequests : g_w.requests);
    if (!queued) {
      g_w.gate = gate;
      g_w.gateUser = user;
    }
    return true;
  }
  bool IsPedSayingLine(CPed*, int32_t, int32_t) override { return g_w.saying; }
  void StopPedSpeech(CPed*, int32_t, int32_t) override { ++g_w.stops; }
  void StopPedSpeechLine(CPed*, int32_t, int32_t) override { ++g_w.lineStops; }
};

struct FakeHud : HudService {
  // Every key but "BLANK" has a text, even "UNKNOWN". The key must not be null, since a string is
  // built from it.
  const char16_t* LookupText(const char* key) override {
    return std::string(key) == "BLANK" ? u"" : u"Hello";
  }
  void ShowSubtitle(const char*, int32_t, const int32_t*, const float*, const uint8_t*) override {
    ++g_w.subtitles;
  }
  void HideSubtitleBox() override { ++g_w.hides; }
  void DrawTrackText(const char*, int32_t, int32_t, int32_t, bool, bool) override { ++g_w.drawn; }
  void PostTextLine(int, const char*) override { ++g_w.posted; }
};

struct FakeCamera : CameraService {
  // `SwitchCamera` records its slot elsewhere and does not change this one. A test that needs
  // another active camera sets `g_w.active` itself.
  int32_t ActiveCameraSlot() override { return g_w.active; }
  void SwitchCamera(int32_t slot, uint8_t) override { g_w.switchedTo = slot; }
  void SetWidescreenBars(bool on) override { g_w.widescreen = on; }
  void AllowCameraChange(bool allow) override { g_w.allow = allow; }
  // The shot is counted before the answer is given, so a refused shot still shows up in the
  // counts.
  bool GiveConversationShot(const ConvShot&, bool forced, bool) override {
    ++(forced ? g_w.forcedShots : g_w.shots);
    return !g_w.refuseShot;
  }
};

struct FakeScript : ScriptService {
  // A null script name is logged as an empty one, but the function name must be there. The result
  // is written whether or not the call is reported as made.
  bool CallTrackFunction(const char* script, const char* function, int32_t argCount, int32_t first,
                         float number, int32_t* result) override {
    g_w.calls.push_back(std::string(script ? script : "") + ":" + function);
    g_w.scriptArgs = argCount;
    g_w.scriptFirst = first;
    g_w.scriptNumber = number;
    *result = g_w.scriptResult;
    return g_w.scriptCalls;
  }
};

struct FakeWorld : WorldService {
  void SetNextTransitionFade(bool use, int32_t a, int32_t b, int32_t c) override {
    g_w.fade[0] = use;
    g_w.fade[1] = a;
    g_w.fade[2] = b;
    g_w.fade[3] = c;
  }
};

class StoryTracksTest : public ::testing::Test {
 protected:
  // Dialog lines and text tracks keep state outside their records, which would leak from one test
  // into the next. The clock goes back to the same 10000 each time, so a text stamp left over from
  // an earlier test could pass for a draw already made at this moment.
  void SetUp() override {
    g_w = World{};
    DialogLineTrack::ResetSharedState();
    ResetTextTrackStamps();
    CFrameTimer::m_gameTimeMs = 10000;
  }
  // The only thing that moves game time. The step passed to `Update` does not touch the clock, so
  // a line that waits for time needs this call.
  void Advance(uint32_t ms) { CFrameTimer::m_gameTimeMs += ms; }

  FakeStory story;
  FakeAudio audio;
  FakeHud hud;
  FakeCamera camera;
  FakeScript script;
  FakeWorld world;
  ScopedService<StoryService> s1{&story};
  ScopedService<AudioService> s2{&audio};
  ScopedService<HudService> s3{&hud};
  ScopedService<CameraService> s4{&camera};
  ScopedService<ScriptService> s5{&script};
  ScopedService<WorldService> s6{&world};
  ScopedService<PedService> s7;
  ActionContext context;
  // `Bind` picks a text by its place in this list: 0 is "LINE_1", 1 "GREET", 2 "BLANK", 3
  // "UNKNOWN", 4 "mission", 5 "F_Go". A new text belongs at the end, or the numbers in the tests
  // shift.
  Texts texts{"LINE_1", "GREET", "BLANK", "UNKNOWN", "mission", "F_Go", "Shot"};
};

using D = DialogLineTrackImage;

// --- Record defaults -------------------------------------------------------------------------

struct DefaultCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits and underscores.
  const char* name;
  Track* (*make)();
  uint32_t size;
  uint8_t keepAlive;
  // Pairs of byte offset in the record and expected value. The lists are split by field type
  // because each type is read back at a different width.
  std::vector<std::pair<uint32_t, int32_t>> bytes;  // byte fields
  std::vector<std::pair<uint32_t, int32_t>> words;  // int32 fields
  std::vector<std::pair<uint32_t, float>> floats;   // f32 fields
};

// GoogleTest finds this by its name and prints the case's name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class TrackDefaultsTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(TrackDefaultsTest, HeapRecordsCarryTheirDefaults) {
  const DefaultCase& c = GetParam();
  // The factory hands over a heap record, and the pointer frees it at the end of the test.
  std::unique_ptr<Track> t(c.make());
  EXPECT_EQ(t->Image().Size(), c.size);
  EXPECT_EQ(t->KeepAlive() ? 1 : 0, c.keepAlive);
  EXPECT_EQ(t->EndTime(), -1.0f);
  // The offset goes into the message, since one test checks many fields and the values alone would
  // not tell which one is off.
  for (auto [off, v] : c.bytes) EXPECT_EQ(t->Image().Get<uint8_t>(off), v) << "byte " << off;
  for (auto [off, v] : c.words) EXPECT_EQ(t->Image().Get<int32_t>(off), v) << "word " << off;
  for (auto [off, v] : c.floats) EXPECT_FLOAT_EQ(t->Image().Get<float>(off), v) << "f32 " << off;
}

// Gives every track kind the same plain function type, so that the table can hold them side by
// side. The caller owns the result.
template <class T>
Track* Make() {
  return new T();
}

// Each row gives name, factory, record size, keep-alive flag and then the byte, int and float
// fields. "DialogShot", for example, is 48 bytes, is not kept alive and holds 1000 at offset 32. A
// changed record layout must be followed here.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TrackDefaultsTest,
    ::testing::Values(
        DefaultCase{"Cinematic", Make<CinematicTrack>, 52, 1, {{24, 0}, {27, 1}}, {{40, 1}}, {}},
        DefaultCase{
            "DialogLine",
            Make<DialogLineTrack>,
            104,
            1,
            {{44, 1}, {45, 0}, {52, 1}, {53, 1}, {54, 1}, {60, 1}, {68, 1}, {69, 1}, {70, 0}},
            {{48, 0}, {64, 0}},
            {{24, 0.0f}}},
        DefaultCase{"DialogShot",
                    Make<DialogShotTrack>,
                    48,
                    0,
                    {{36, 1}, {39, 1}, {40, 1}, {41, 0}},
                    {{32, 1000}},
                    {}},
        DefaultCase{"CameraCutscenePath",
                    Make<CameraCutscenePathTrack>,
                    44,
                    1,
                    {{28, 1}, {29, 1}, {30, 0}, {31, 1}, {32, 1}},
                    {},
                    {{36, -1.0f}}},
        DefaultCase{"CameraXYZ",
                    Make<CameraXYZTrack>,
                    104,
                    1,
                    {{26, 1}, {52, 1}, {61, 0}},
                    {{56, -1}},
                    {{28, 0.3f}, {32, -3.0f}, {36, 0.5f}, {64, -360.0f}, {76, 75.0f}}},
        DefaultCase{"CameraFadeSetup",
                    Make<CameraFadeSetupTrack>,
                    40,
                    1,
                    {{24, 0}},
                    {{28, 30}, {32, 0}, {36, 180}},
                    {}},
        DefaultCase{"Script", Make<ScriptTrack>, 64, 1, {{24, 0}, {44, 0}}, {}, {}},
        DefaultCase{"Mission", Make<MissionTrack>, 40, 1, {}, {{36, -1}}, {}},
        DefaultCase{"Text", Make<TextTrack>, 68, 0, {{60, 1}, {61, 1}}, {{48, 0}}, {}},
        DefaultCase{"TextGood", Make<DrawTextTrack>, 36, 0, {}, {{28, 0}}, {}},
        DefaultCase{"FacialEye", Make<FacialEyeTrack>, 44, 0, {}, {{24, 0}, {40, 0}}, {}},
        DefaultCase{"FacialMouth", Make<FacialMouthTrack>, 40, 0, {}, {{24, 0}, {32, 0}}, {}}),
    [](const ::testing::TestParamInfo<DefaultCase>& i) { return std::string(i.param.name); });

// --- Dialog lines ----------------------------------------------------------------------------

TEST_F(StoryTracksTest, ALineWithNeitherTextNorSpeechDoesNotStart) {
  DialogLineTrack line;
  // Speech is switched off so that the text alone decides. First no key is bound at all, then one
  // whose text is empty, and both count as no text.
  line.Image().Set<uint8_t>(offsetof(D, playSpeech), 0);
  EXPECT_FALSE(line.Start(&context));
  texts.Bind(line, offsetof(D, textKey), 2);  // a key whose text is blank
  EXPECT_FALSE(line.Start(&context));
}

TEST_F(StoryTracksTest, AnUnknownSpeechEventFallsBackToTheSubtitle) {
  DialogLineTrack line;
  texts.Bind(line, offsetof(D, textKey), 0);
  texts.Bind(line, offsetof(D, eventName), 3);
  EXPECT_TRUE(line.Start(&context));
  // The event has no number, so no request is even made. The subtitle shows during `Start` and the
  // line counts as released at once, without waiting for a gate.
  EXPECT_EQ(g_w.requests, 0);
  EXPECT_EQ(g_w.subtitles, 1);
  EXPECT_TRUE(line.Released());

  DialogLineTrack silent;
  texts.Bind(silent, offsetof(D, eventName), 3);
  // With the subtitle off as well there is nothing left to present, so `Start` fails.
  silent.Image().Set<uint8_t>(offsetof(D, showSubtitle), 0);
  EXPECT_FALSE(silent.Start(&context));
}

TEST_F(StoryTracksTest, ASubtitledLineHoldsForItsLeadInAndTwoSeconds) {
  DialogLineTrack line;
  texts.Bind(line, offsetof(D, textKey), 0);
  line.Image().Set<uint8_t>(offsetof(D, playSpeech), 0);
  line.Image().Set<float>(offsetof(D, leadIn), 0.5f);
  ASSERT_TRUE(line.Start(&context));
  // The line starts at 10000 and holds for 500 + 2000 ms. At 12500 it still runs, and one
  // millisecond later it is over, so the limit itself still belongs to the line.
  Advance(2500);
  EXPECT_TRUE(line.Update(0.02f));
  Advance(1);
  EXPECT_FALSE(line.Update(0.02f));
  EXPECT_TRUE(line.End());
  EXPECT_EQ(g_w.hides, 1);
  EXPECT_EQ(g_w.mouths, 1);  // faces each other: the speaker's mouth closes
}

TEST_F(StoryTracksTest, AlternatingSpeakersGoOneZeroOne) {
  std::vector<int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    // Each line is destroyed before the next one starts, so the turn cannot be kept in the record.
    // `g_w.speaker` lives on between them: it begins at 0, and the first line already flips it to
    // 1.
    DialogLineTrack line;
    texts.Bind(line, offsetof(D, textKey), 0);
    line.Image().Set<uint8_t>(offsetof(D, playSpeech), 0);
    ASSERT_TRUE(line.Start(&context));
    seen.push_back(g_w.speaker);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 0, 1}));
}

TEST_F(StoryTracksTest, SpeechWaitsForTheGateThenForThePedToStopSpeaking) {
  DialogLineTrack line;
  texts.Bind(line, offsetof(D, textKey), 0);
  texts.Bind(line, offsetof(D, eventName), 1);
  line.Image().Set<float>(offsetof(D, pause), 0.25f);
  ASSERT_TRUE(line.Start(&context));
  EXPECT_EQ(g_w.requests, 1);
  EXPECT_EQ(g_w.subtitles, 0);
  EXPECT_EQ(line.SpeakingPed(), kPedA);  // participant[speaker parameter]
  // Far longer than the two seconds a line holds, yet the line goes on: the hold does not run out
  // before the gate has released it.
  Advance(5000);
  EXPECT_TRUE(line.Update(0.02f));  // not yet released
  ASSERT_NE(g_w.gate, nullptr);
  EXPECT_FALSE(g_w.gate(g_w.gateUser));  // first call at due time: released, pause begins
  EXPECT_TRUE(line.Released());
  EXPECT_FALSE(g_w.gate(g_w.gateUser));  // still within the pause
  // The pause of 0.25 s is counted from the first gate call at 15000, so at 15250 the gate lets
  // the speech through.
  Advance(250);
  EXPECT_TRUE(g_w.gate(g_w.gateUser));
  // The clock is now at 17251, more than two seconds after the pause ended, so only the speaking
  // ped keeps the line alive. Once it falls silent, the next update ends the line.
  Advance(2001);
  g_w.saying = true;
  EXPECT_TRUE(line.Update(0.02f));
  g_w.saying = false;
  EXPECT_FALSE(line.Update(0.02f));
  line.End();
  EXPECT_EQ(g_w.lineStops, 1);
}

TEST_F(StoryTracksTest, SpeakerNineWithoutAGrappleTargetPlaysNoSpeech) {
  DialogLineTrack line;
  texts.Bind(line, offsetof(D, eventName), 1);
  line.Image().Set<int32_t>(offsetof(D, speaker), 9);
  context.Ped = kPedA;
  EXPECT_FALSE(line.Start(&context));  // no text key either
  EXPECT_EQ(g_w.requests, 0);
}

TEST_F(StoryTracksTest, ARefusedRequestFallsBackToTheSubtitle) {
  // Unlike an unknown event, "GREET" has a number, so the request does reach the audio service and
  // is turned down there. The line then starts with its subtitle instead of failing.
  g_w.refuseSpeech = true;
  DialogLineTrack line;
  texts.Bind(line, offsetof(D, textKey), 0);
  texts.Bind(line, offsetof(D, eventName), 1);
  ASSERT_TRUE(line.Start(&context));
  EXPECT_EQ(g_w.subtitles, 1);
}

TEST_F(StoryTracksTest, CancelEndsRunningLinesOnlyWhileOneLives) {
  // Cancelling with no line alive must leave the flag down. A flag raised now would end the next
  // line that starts.
  CancelConversationTrack cancel;
  EXPECT_TRUE(cancel.Start(&context));
  EXPECT_FALSE(DialogLineTrack::CancelFlag());  // no line record: no effect
  {
    // The inner block makes the record die before the last two checks, which look at the state
    // shared by all lines after the last one is gone.
    DialogLineTrack line;
    texts.Bind(line, offsetof(D, textKey), 0);
    line.Image().Set<uint8_t>(offsetof(D, playSpeech), 0);
    ASSERT_TRUE(line.Start(&context));
    EXPECT_TRUE(line.Update(0.02f));
    // No time has passed since the start, so the cancel alone is what makes the next update return
    // false.
    DialogLineTrack::CancelConversation();
    EXPECT_FALSE(line.Update(0.02f));
    line.End();
  }
  EXPECT_EQ(DialogLineTrack::LiveLineCount(), 0);
  EXPECT_FALSE(DialogLineTrack::CancelFlag());  // cleared with the last record
}

TEST_F(StoryTracksTest, AReverseShotGoesToTheConversationCameraUnforced) {
  DialogLineTrack line;
  texts.Bind(line, offsetof(D, textKey), 0);
  line.Image().Set<uint8_t>(offsetof(D, playSpeech), 0);
  ASSERT_TRUE(line.Start(&context));
  // The line gives its shot with the record's defaults. It is asked for without force, so the
  // camera owner is free to turn it down, unlike the shot of a dialog shot track below.
  EXPECT_EQ(g_w.shots, 1);
  EXPECT_EQ(g_w.forcedShots, 0);
}

TEST_F(StoryTracksTest, ARefusedDialogShotHandsTheCameraBack) {
  DialogShotTrack shot;
  EXPECT_TRUE(shot.Start(&context));  // no shot and no conversation camera: nothing
  EXPECT_EQ(g_w.forcedShots, 0);
  // Slot 10 is the conversation camera. The same track that did nothing under slot 1 now forces
  // its shot. On refusal it switches to slot 1, allows camera changes again and fails its start.
  g_w.active = 10;
  g_w.refuseShot = true;
  EXPECT_FALSE(shot.Start(&context));
  EXPECT_EQ(g_w.forcedShots, 1);
  EXPECT_EQ(g_w.switchedTo, 1);
  EXPECT_EQ(g_w.allow, 1);
}

TEST_F(StoryTracksTest, TheCinematicTrackSwitchesCamerasAndGivesAShot) {
  CinematicTrack cine;
  cine.Image().Set<uint8_t>(offsetof(CinematicTrackImage, useCinematicCamera), 1);
  cine.Image().Set<uint8_t>(offsetof(CinematicTrackImage, widescreen), 1);
  EXPECT_TRUE(cine.Start(&context));
  // The work is done in `Start`, and the first update already ends the track.
  EXPECT_FALSE(cine.Update(0.02f));
  EXPECT_EQ(g_w.switchedTo, 10);
  EXPECT_EQ(g_w.widescreen, 1);
  EXPECT_EQ(g_w.shots, 1);

  CinematicTrack back;
  back.Image().Set<uint8_t>(offsetof(CinematicTrackImage, backToFollowCamera), 1);
  // Giving a shot is on by default, so it is switched off here to keep the count at 1.
  back.Image().Set<uint8_t>(offsetof(CinematicTrackImage, giveShot), 0);
  EXPECT_TRUE(back.Start(&context));
  EXPECT_EQ(g_w.switchedTo, 1);
  // This track leaves its widescreen flag at 0, and the bars follow: they go off because the
  // record says so, not only when it asks for them.
  EXPECT_EQ(g_w.widescreen, 0);
  EXPECT_EQ(g_w.shots, 1);
}

TEST_F(StoryTracksTest, FacialTracksActOnTheirParticipantAndHoldOnlyInTheirHeldMode) {
  using F = FacialValueTrackImage;
  FacialMouthTrack held;
  // Mode 2 is the held one: the track runs on, and `End` makes a second, closing call. Mode 1
  // makes its call at the start and is over at the first update.
  held.Image().Set<int32_t>(offsetof(F, mode), 2);
  held.Image().Set<float>(offsetof(F, value), 0.6f);
  held.Image().Set<int32_t>(offsetof(F, participant), 1);
  EXPECT_TRUE(held.Start(&context));
  EXPECT_TRUE(held.Update(0.02f));
  held.End();
  FacialEyeBrowTrack once;
  once.Image().Set<int32_t>(offsetof(F, mode), 1);
  once.Image().Set<int32_t>(offsetof(F, participant), 1);
  EXPECT_TRUE(once.Start(&context));
  EXPECT_FALSE(once.Update(0.02f));
  FacialEyeTrack eye;
  // Nobody stands in slot 5, so no call is logged, yet the track still starts and runs.
  eye.Image().Set<int32_t>(offsetof(FacialEyeTrackImage, participant), 5);  // empty slot
  EXPECT_TRUE(eye.Start(&context));
  EXPECT_TRUE(eye.Update(0.02f));  // lasts until its end time
  // Kind 3 is the mouth and kind 2 the eyebrow. The eye track adds no entry.
  EXPECT_EQ(g_w.faces2, (std::vector<std::string>{"B3:2:6s", "B3:2:6e", "B2:1:0s"}));
}

// --- Script, mission, text ---------------------------------------------------------------

TEST_F(StoryTracksTest, AScriptTrackCallsAtItsSecondUpdate) {
  using S = ScriptTrackImage;
  ScriptTrack t;
  texts.Bind(t, offsetof(S, script), 4);
  texts.Bind(t, offsetof(S, function), 5);
  t.Image().Set<uint8_t>(offsetof(S, passArguments), 1);
  t.Image().Set<float>(offsetof(S, number), 2.5f);
  ASSERT_TRUE(t.Start(&context));
  EXPECT_TRUE(t.Update(0.02f));
  // The second update only reports that the track is finished. The log is still empty after it,
  // and the script is called from `End`, so a track that is never ended would not make its call.
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_TRUE(g_w.calls.empty());
  t.End();
  ASSERT_EQ(g_w.calls.size(), 1u);
  EXPECT_EQ(g_w.calls[0], "mission:F_Go");
  // One argument because `passArguments` is set. The next test leaves it off and gets 0.
  EXPECT_EQ(g_w.scriptArgs, 1);
  EXPECT_FLOAT_EQ(g_w.scriptNumber, 2.5f);
}

TEST_F(StoryTracksTest, ABranchOutsideTheChildrenPlaysNothing) {
  using S = ScriptTrackImage;
  ScriptTrack t;
  texts.Bind(t, offsetof(S, function), 5);
  t.Image().Set<uint8_t>(offsetof(S, branch), 1);
  // With `branch` set, the script's result picks a child by number. There is none to play, so
  // `End` returns false.
  g_w.scriptResult = 0;  // no controller and no node: no child 0
  ASSERT_TRUE(t.Start(&context));
  EXPECT_FALSE(t.End());
  // The count begins at -1, so 0 shows that the script was called and got no arguments.
  EXPECT_EQ(g_w.scriptArgs, 0);
}

TEST_F(StoryTracksTest, AMissionTrackLastsAsLongAsItsMission) {
  using M = MissionTrackImage;
  MissionTrack none;
  EXPECT_FALSE(none.Start(&context));  // no key

  MissionTrack unknown;
  unknown.Image().Set<uint32_t>(offsetof(M, mission), 0x77);
  EXPECT_TRUE(unknown.Start(&context));
  EXPECT_EQ(g_w.started, -1);
  EXPECT_FALSE(unknown.Update(0.02f));

  MissionTrack known;
  known.Image().Set<uint32_t>(offsetof(M, mission), 0x55);
  EXPECT_TRUE(known.Start(&context));
  EXPECT_EQ(g_w.started, 3);
  // Slot 1 is used while slot 0 stays free, so the track has to look beyond the first slot to find
  // its mission.
  g_w.running[1] = 3;
  EXPECT_TRUE(known.Update(0.02f));
  g_w.running[1] = -1;
  EXPECT_FALSE(known.Update(0.02f));
}

TEST_F(StoryTracksTest, TextTracksDrawOncePerGameTime) {
  TextTrack a, b;
  texts.Bind(a, offsetof(TextTrackImage, textKey), 0);
  texts.Bind(b, offsetof(TextTrackImage, textKey), 0);
  ASSERT_TRUE(a.Start(&context));
  ASSERT_TRUE(b.Start(&context));
  EXPECT_TRUE(a.Update(0.02f));
  // The second track goes on running but does not draw, because the first one has already drawn at
  // this game time. The stamp is shared between the tracks, not kept in each record.
  EXPECT_TRUE(b.Update(0.02f));
  EXPECT_EQ(g_w.drawn, 1);
  Advance(20);
  EXPECT_TRUE(b.Update(0.02f));
  EXPECT_EQ(g_w.drawn, 2);

  // A text track has already drawn at this very time, yet `c` still posts its line: the two kinds
  // keep separate stamps. `d` is then held back by the stamp of `c`.
  DrawTextTrack c, d;
  texts.Bind(c, offsetof(DrawTextTrackImage, textKey), 0);
  texts.Bind(d, offsetof(DrawTextTrackImage, textKey), 0);
  EXPECT_TRUE(c.Update(0.02f));
  EXPECT_TRUE(d.Update(0.02f));
  EXPECT_EQ(g_w.posted, 1);
}

// --- Scripted cameras --------------------------------------------------------------------------

TEST(CameraXYZOrbitTest, LettingGoDecaysTheSpeedThenStopsIt) {
  // Without input the speed falls to 0.4 of itself at each step: 0.4, 0.16, 0.064. The fourth step
  // begins with 0.064, within 0.1 of the resting value, and sets it to 0. The limits of 100 are
  // wide enough to keep clamping out of this test.
  float angle = 1.0f, speed = 1.0f;
  std::vector<float> speeds;
  for (int i = 0; i < 4; ++i) {
    CameraXYZTrack::StepOrbit(0.0f, angle, speed, -100.0f, 100.0f);
    speeds.push_back(speed);
  }
  EXPECT_FLOAT_EQ(speeds[0], 0.4f);
  EXPECT_FLOAT_EQ(speeds[1], 0.4f * 0.4f);
  EXPECT_FLOAT_EQ(speeds[2], 0.4f * 0.4f * 0.4f);
  EXPECT_FLOAT_EQ(speeds[3], 0.0f);  // within 0.1: stopped at once
}

TEST(CameraXYZOrbitTest, AFullTurnOfLimitsNeverClampsButWraps) {
  const float limit = 360.0f * 3.1415927f / 180.0f;
  float angle = 3.1f, speed = 0.0f;
  // From rest, an input of 0.5 gives a speed of 0.3, so the angle goes from 3.1 to 3.4. That is
  // past pi, and since the limits are a full turn either way it wraps to about -2.88 instead of
  // being clamped.
  CameraXYZTrack::StepOrbit(0.5f, angle, speed, -limit, limit);
  EXPECT_FLOAT_EQ(speed, 0.3f);
  EXPECT_NEAR(angle, 3.4f - 2.0f * 3.1415927f, 1e-5f);
  float pitch = 1.0f, pitchSpeed = 0.0f;
  // 75 degrees is about 1.309. An input of 1.0 gives a speed of 0.6 and would bring the pitch to
  // 1.6, so it stops at the limit.
  const float pitchLimit = 75.0f * 3.1415927f / 180.0f;
  CameraXYZTrack::StepOrbit(1.0f, pitch, pitchSpeed, -pitchLimit, pitchLimit);
  EXPECT_FLOAT_EQ(pitch, pitchLimit);  // 1.6 clamps to 75 degrees
}

TEST_F(StoryTracksTest, AnInactiveCameraPathStillRestoresAtItsEnd) {
  CameraPathTrack path;
  EXPECT_TRUE(path.Start(&context));
  EXPECT_EQ(g_w.switchedTo, -1);
  // Set only after the start, which shows that `End` reads the flag for itself. It restores the
  // camera even though `Start` never switched it.
  path.Image().Set<uint8_t>(offsetof(CameraPathTrackImage, restore), 1);
  path.End();
  EXPECT_EQ(g_w.switchedTo, 1);
  EXPECT_EQ(g_w.widescreen, 0);
}

TEST_F(StoryTracksTest, ACutscenePathWithoutAPathEndsAtItsFirstUpdate) {
  CameraCutscenePathTrack t;
  texts.Bind(t, offsetof(CameraCutscenePathTrackImage, file), 0);
  EXPECT_TRUE(t.Start(&context));
  // The switch to slot 3 happens in `Start`, before it is known whether there is a path. That is
  // why `End` has to follow even when the first update already fails.
  EXPECT_EQ(g_w.switchedTo, 3);
  EXPECT_FALSE(t.Update(0.02f));  // the null camera reports no path
  t.End();                        // control handed back
}

TEST_F(StoryTracksTest, FadeSetupHandsItsWordsToTheNextTransition) {
  CameraFadeSetupTrack t;
  // Only this flag is set, so the 30 and 180 seen below are the record's defaults passed on
  // unchanged. The hand-over happens in `Start`, and the first update ends the track.
  t.Image().Set<uint8_t>(offsetof(CameraFadeSetupTrackImage, use), 1);
  EXPECT_TRUE(t.Start(&context));
  EXPECT_FALSE(t.Update(0.02f));
  EXPECT_EQ(g_w.fade[0], 1);
  EXPECT_EQ(g_w.fade[1], 30);
  EXPECT_EQ(g_w.fade[3], 180);
}

}  // namespace
