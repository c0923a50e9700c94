// The speech tracks against a stand-in speech manager that writes down what
// it is asked and refuses or accepts by a switch.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "acttree/controller/speech_tracks.h"
#include "acttree/core/tree_body.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "peds/ped.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/script_service.h"
#include "services/track_speech_request.h"
#include "services/world_service.h"
#include "tests/support/scoped_service.h"

namespace {
// Shared between a test and the fakes below. The test sets switches such as maySpeak, result and
// target, the tracks call the services, and the fakes answer from here and append what they were
// asked to requests, calls or lines. SetUp replaces the whole record, so a switch set in one test
// does not reach the next.
struct Heard {
  std::vector<TrackSpeechRequest> requests;
  std::vector<std::string> calls;
  bool maySpeak = true;
  // What RequestTrackSpeech answers. The tests use 0 for an accepted request and -19 for a refused
  // one, after which the hold slot is free again.
  int32_t result = 0;
  CPed* target = nullptr;
  CPed* player = nullptr;
  CEntity* partner = nullptr;
  bool hooked = false;
  bool playerHooked = false;
  bool subtitles = true;
  bool dodgeball = false;
  int32_t area = 0;
  std::vector<std::string> lines;
} g_h;

struct FakeAudio : AudioService {
  bool CanSpeak(CEntity*, int32_t) override { return g_h.maySpeak; }
  int32_t RequestTrackSpeech(const TrackSpeechRequest& r) override {
    // Stores a copy, so the fields can still be checked after Start has returned.
    g_h.requests.push_back(r);
    return g_h.result;
  }
  void StopPedSpeech(CPed*, int32_t mode, int32_t priority) override {
    // Mode and priority go into the text so that a stop made for a hold, "stop 3 25", differs from
    // one made by the queue track, "stop 0 25".
    g_h.calls.push_back("stop " + std::to_string(mode) + " " + std::to_string(priority));
  }
  void ReleaseSpeaker(CEntity*) override { g_h.calls.push_back("release"); }
  void RemoveQueuedSpeech(int32_t, int32_t kind, int32_t limit) override {
    g_h.calls.push_back("unqueue " + std::to_string(kind) + " " + std::to_string(limit));
  }
  void ClearSpeechFilter() override { g_h.calls.push_back("filter"); }
};

struct FakePeds : PedService {
  CEntity* PedEntity(CPed* p) override { return p; }
  // The downcast is unchecked, so it holds only while the entities given to the tracks really are
  // CPed objects.
  CPed* PedOf(CEntity* e) override { return static_cast<CPed*>(e); }
  CPed* CurrentTargetPed(CPed*) override { return g_h.target; }
  // g_h.player is null until a test names a player. Without the first check a null entity would
  // compare equal to it and count as the player.
  bool IsPlayerPed(const CEntity* e) override { return e && e == g_h.player; }
};

struct FakeScript : ScriptService {
  bool HasSocialCallback(CPed*, int32_t) override { return g_h.hooked; }
  void RunSocialCallback(CPed*, int32_t a) override {
    g_h.calls.push_back("hook " + std::to_string(a));
  }
  bool SocialSubtitlesEnabled() override { return g_h.subtitles; }
};

struct FakeAI : AIService {
  CEntity* SocialPartner(const CPed*) override { return g_h.partner; }
  // Answers false and logs nothing when there is no hook, which lets the line be spoken. Otherwise
  // the log says whether the ped passed in was the current target, because the player's form must
  // look the hook up on its target and not on the speaker.
  bool RunPlayerSocialCallback(CPed* p, int32_t a) override {
    if (!g_h.playerHooked) return false;
    g_h.calls.push_back(std::string(p == g_h.target ? "target" : "other") + " player hook " +
                        std::to_string(a));
    return true;
  }
};

struct FakeHud : HudService {
  void PostTextLine(int line, const char* key) override {
    g_h.lines.push_back(std::to_string(line) + ":" + key);
  }
};

struct FakeMinigames : MinigameService {
  bool DodgeballRunning() override { return g_h.dodgeball; }
};

struct FakeWorld : WorldService {
  int32_t CurrentArea() override { return g_h.area; }
};

// Each ScopedService is declared after the fakes, so it is destroyed before the fake it points to.
// The hold slots live outside the fixture and keep raw speaker pointers, which is why they are
// reset both before and after each test.
class SpeechTracksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_h = Heard{};
    ResetSpeechTracks();
    // The base for the end times checked below: the default hold of 1.5 seconds ends at 1000 +
    // 1500 = 2500.
    CFrameTimer::m_gameTimeMs = 1000;
    context.Ped = &ped;
  }
  // Runs before the fixture's members are destroyed, so no slot is left pointing at a ped that is
  // gone.
  void TearDown() override { ResetSpeechTracks(); }

  FakeAudio audio_;
  FakePeds peds_;
  FakeScript script_;
  FakeAI ai_;
  FakeHud hud_;
  FakeMinigames games_;
  FakeWorld world_;
  ScopedService<AudioService> a_{&audio_};
  ScopedService<PedService> p_{&peds_};
  ScopedService<ScriptService> s_{&script_};
  ScopedService<AIService> i_{&ai_};
  ScopedService<HudService> h_{&hud_};
  ScopedService<MinigameService> m_{&games_};
  ScopedService<WorldService> w_{&world_};
  CPed ped, other, player;
  ActionContext context;
};

// Writes straight into the track's image by field offset, as the values have to be there before
// Start reads them. A followUp of 0 takes no hold slot, 1 releases the speaker when the hold ends
// and 2 stops its speech.
void SetSpeech(SpeechTrack& t, int32_t event, int32_t followUp) {
  t.Image().Set<int32_t>(offsetof(SpeechTrackImage, event), event);
  t.Image().Set<int32_t>(offsetof(SpeechTrackImage, followUp), followUp);
}

// Pins the byte sizes and defaults of the images. The other tests lean on these defaults, such as
// priority 4 and the hold of 1.5 seconds, whenever they leave a field unset.
TEST_F(SpeechTracksTest, RecordsCarryTheirSizesAndDefaults) {
  SpeechTrack speech;
  EXPECT_EQ(speech.Image().Size(), 76u);
  EXPECT_EQ(speech.Image().Get<int32_t>(offsetof(SpeechTrackImage, line)), -1);
  EXPECT_EQ(speech.Image().Get<int32_t>(offsetof(SpeechTrackImage, priority)), 4);
  EXPECT_FLOAT_EQ(speech.Image().Get<float>(offsetof(SpeechTrackImage, holdSeconds)), 1.5f);
  // Adding 8 bytes skips two floats and reads the third coordinate.
  EXPECT_FLOAT_EQ(speech.Image().Get<float>(offsetof(SpeechTrackImage, position) + 8), 666.666f);
  AISocialSpeechEventTrack ai;
  PlayerSocialSpeechEventTrack pl;
  EXPECT_EQ(ai.Image().Size(), 60u);
  EXPECT_EQ(ai.Image().Get<int32_t>(offsetof(SocialSpeechEventTrackImage, action)), 25);
  // 37 lies just past the range 23-36 that the player's form hooks, so a track left at its default
  // is never taken over by a script.
  EXPECT_EQ(pl.Image().Get<int32_t>(offsetof(SocialSpeechEventTrackImage, action)), 37);
  SoundSetSpeechPriorityFilterTrack filter;
  EXPECT_EQ(filter.Image().Size(), 32u);
  EXPECT_EQ(filter.Image().Get<uint8_t>(offsetof(SpeechPriorityFilterTrackImage, priority)), 255);
  EXPECT_EQ(RemoveAllQueuedSpeechTrack().Image().Size(), 32u);
  EXPECT_EQ(SpeechStartTrack().Image().Size(), 28u);
}

// One trigger is switched on at a time against a plain case that keeps the default 4, so each is
// shown to raise the priority to 10 by itself.
TEST_F(SpeechTracksTest, PriorityRisesToTenForTheUrgentCases) {
  struct Case {
    const char* name;
    int32_t event;
    bool dodgeball;
    int32_t area;
    int32_t want;
  };
  const Case cases[] = {
      {"plain", 5, false, 0, 4},
      {"event 109", 109, false, 0, 10},
      {"dodgeball", 5, true, 0, 10},
      {"area 45", 5, false, 45, 10},
  };
  for (const Case& c : cases) {
    // The same record serves all the cases; without this the count of one request would fail from
    // the second case on.
    g_h.requests.clear();
    g_h.dodgeball = c.dodgeball;
    g_h.area = c.area;
    SpeechTrack t;
    SetSpeech(t, c.event, 0);
    EXPECT_TRUE(t.Start(&context)) << c.name;
    ASSERT_EQ(g_h.requests.size(), 1u) << c.name;
    EXPECT_EQ(g_h.requests[0].priority, c.want) << c.name;
    EXPECT_TRUE(g_h.requests[0].byLine) << c.name;
    // The image holds -1 for the line by default, yet the request carries 0.
    EXPECT_EQ(g_h.requests[0].line, 0) << c.name;
    // With a followUp of 0 no slot is taken, so there is no callback to hand over.
    EXPECT_EQ(g_h.requests[0].done, nullptr) << c.name;
  }
}

TEST_F(SpeechTracksTest, ASpeakerThatMayNotSpeakOrANonPedWithoutPlaceAsksNothing) {
  SpeechTrack t;
  g_h.maySpeak = false;
  EXPECT_FALSE(t.Start(&context));
  // This byte skips the CanSpeak question, so the same track now gets through while the switch
  // still refuses. The single request counted below also shows that the first Start asked nothing.
  t.Image().Set<uint8_t>(offsetof(SpeechTrackImage, skipMaySpeak), 1);
  EXPECT_TRUE(t.Start(&context));
  EXPECT_EQ(g_h.requests.size(), 1u);

  // A context with no ped set. Speaking is allowed again first, so the refusal that follows comes
  // from the lack of a place and not from CanSpeak.
  ActionContext none;
  g_h.maySpeak = true;
  g_h.requests.clear();
  SpeechTrack placeless;
  EXPECT_FALSE(placeless.Start(&none));
  SpeechTrack placed;
  placed.Image().Set<uint8_t>(offsetof(SpeechTrackImage, positional), 1);
  EXPECT_TRUE(placed.Start(&none));
  ASSERT_EQ(g_h.requests.size(), 1u);
  EXPECT_FALSE(g_h.requests[0].byLine);
  EXPECT_TRUE(g_h.requests[0].positional);
  EXPECT_EQ(g_h.requests[0].kind, -1);
  // The position was never set, so the default filler value reaches the request unchanged.
  EXPECT_FLOAT_EQ(g_h.requests[0].position[1], 666.666f);
}

// The target decides the length: when it is the player, the track's own 3 seconds give way to 12.
TEST_F(SpeechTracksTest, AHoldAimedAtThePlayerLastsTwelveSeconds) {
  g_h.player = &player;
  g_h.target = &player;
  SpeechTrack t;
  SetSpeech(t, 7, 1);
  t.Image().Set<float>(offsetof(SpeechTrackImage, holdSeconds), 3.0f);
  ASSERT_TRUE(t.Start(&context));
  ASSERT_EQ(g_h.requests.size(), 1u);
  EXPECT_EQ(g_h.requests[0].slot, 0);
  EXPECT_EQ(g_h.requests[0].done, &SpeechHoldSlotCallback);
  // 1000 + 12000, where the track's own 3 seconds would give 4000.
  EXPECT_EQ(SpeechHold(0).endMs, 13000u);
  EXPECT_EQ(SpeechHold(0).speaker, &ped);

  g_h.target = &other;
  SpeechTrack u;
  SetSpeech(u, 7, 1);
  u.Image().Set<float>(offsetof(SpeechTrackImage, holdSeconds), 3.0f);
  ActionContext second;
  // A different speaker leaves slot 0 taken, so this hold lands in slot 1. Using ped again would
  // free slot 0 and reuse it.
  second.Ped = &other;
  ASSERT_TRUE(u.Start(&second));
  // The target is no longer the player, so the track's own time counts: 1000 + 3000.
  EXPECT_EQ(SpeechHold(1).endMs, 4000u);
}

// A speaker has at most one hold. The two tracks differ in followUp, which shows whose hold the
// slot contains at the end.
TEST_F(SpeechTracksTest, ASecondHoldOnOneSpeakerFreesTheFirstAndStopsItsSpeech) {
  SpeechTrack a, b;
  SetSpeech(a, 7, 2);
  SetSpeech(b, 8, 1);
  ASSERT_TRUE(a.Start(&context));
  EXPECT_TRUE(SpeechHold(0).active);
  ASSERT_TRUE(b.Start(&context));
  // Just one stop: the first Start found no earlier hold on this speaker and stopped nothing.
  EXPECT_EQ(g_h.calls, std::vector<std::string>({"stop 3 25"}));
  EXPECT_TRUE(SpeechHold(0).active);  // freed, then taken again
  EXPECT_EQ(SpeechHold(0).followUp, 1);
  EXPECT_FALSE(SpeechHold(1).active);
}

TEST_F(SpeechTracksTest, ARefusedRequestGivesItsSlotBackAndFiveBusySlotsGiveNone) {
  g_h.result = -19;
  SpeechTrack t;
  SetSpeech(t, 7, 1);
  // Start still succeeds when the audio side refuses; only the slot taken for the request is given
  // back.
  ASSERT_TRUE(t.Start(&context));
  EXPECT_FALSE(SpeechHold(0).active);

  g_h.result = 0;
  CPed speakers[kSpeechHoldSlots];
  // Each hold needs its own speaker, since a repeated one would reuse its slot instead of filling
  // another.
  for (CPed& s : speakers) {
    ActionContext c;
    c.Ped = &s;
    SpeechTrack h;
    SetSpeech(h, 7, 1);
    ASSERT_TRUE(h.Start(&c));
  }
  g_h.requests.clear();
  // With the slots full the line is still requested, but without a callback and with slot -1, so
  // nothing holds the speaker for it.
  ASSERT_TRUE(t.Start(&context));
  ASSERT_EQ(g_h.requests.size(), 1u);
  EXPECT_EQ(g_h.requests[0].done, nullptr);
  EXPECT_EQ(g_h.requests[0].slot, -1);
  ResetSpeechTracks();  // before the speakers go
}

// The speech start track finds the hold by its speaker, marks it started and turns a followUp of 2
// into 1. The expiry then releases the speaker instead of stopping it.
TEST_F(SpeechTracksTest, StartTurnsAStopIntoAReleaseAndTheHoldExpiresWithIt) {
  SpeechTrack t;
  SetSpeech(t, 7, 2);
  ASSERT_TRUE(t.Start(&context));
  SpeechStartTrack start;
  EXPECT_TRUE(start.Start(&context));
  EXPECT_TRUE(SpeechHold(0).started);
  EXPECT_EQ(SpeechHold(0).followUp, 1);
  UpdateSpeechHoldSlots();
  EXPECT_TRUE(g_h.calls.empty());
  // Exactly the end time, 1000 + 1500, so a hold counts as expired at its end and not one tick
  // later.
  CFrameTimer::m_gameTimeMs = 2500;
  UpdateSpeechHoldSlots();
  EXPECT_EQ(g_h.calls, std::vector<std::string>({"release"}));
  EXPECT_FALSE(SpeechHold(0).active);
}

// The answer is false while the speaker must stay held, and also when the callback itself has
// stopped the speech. It is true for flag 0, for a started line and for an ended hold that is to
// be released.
TEST_F(SpeechTracksTest, TheCallbackHoldsTheSpeakerUntilItsEndTime) {
  struct Case {
    const char* name;
    int32_t flag;
    bool started;
    uint32_t now;
    int32_t followUp;
    bool want;
    bool stopped;
  };
  const Case cases[] = {
      {"flag 0", 0, false, 1000, 2, true, false},
      {"started", 1, true, 1000, 2, true, false},
      {"before its end", 1, false, 2000, 2, false, false},
      {"after, stop", 1, false, 2600, 2, false, true},
      {"after, release", 1, false, 2600, 1, true, false},
  };
  for (const Case& c : cases) {
    // Frees the hold left by the case before. Otherwise Start would find the same speaker still
    // held and log a stop, which would upset the check of the stopped column.
    ResetSpeechTracks();
    g_h.calls.clear();
    CFrameTimer::m_gameTimeMs = 1000;
    SpeechTrack t;
    SetSpeech(t, 7, c.followUp);
    ASSERT_TRUE(t.Start(&context)) << c.name;
    if (c.started) SpeechStartTrack().Start(&context);
    CFrameTimer::m_gameTimeMs = c.now;
    // The hold ends at 2500, so 2000 falls before the end and 2600 after it.
    EXPECT_EQ(SpeechHoldSlotCallback(c.flag, 0), c.want) << c.name;
    EXPECT_EQ(!g_h.calls.empty(), c.stopped) << c.name;
  }
  // Slot 9 lies beyond the hold slots and is answered with true, so a bad index holds nobody.
  EXPECT_TRUE(SpeechHoldSlotCallback(1, 9));
}

// The three priority filter tracks succeed without reaching the audio service, so the log has
// entries only for the first three starts.
TEST_F(SpeechTracksTest, TheQueueAndTheFilters) {
  RemoveAllQueuedSpeechTrack unqueue, stop;
  stop.Image().Set<uint8_t>(offsetof(RemoveAllQueuedSpeechTrackImage, stopCurrent), 1);
  EXPECT_TRUE(unqueue.Start(&context));
  EXPECT_TRUE(stop.Start(&context));
  EXPECT_TRUE(SoundClearSpeechFilterTrack().Start(&context));
  EXPECT_TRUE(SoundSetSpeechPriorityFilterTrack().Start(&context));
  EXPECT_TRUE(SoundAddSpeechPriorityFilterTrack().Start(&context));
  EXPECT_TRUE(SoundRemoveSpeechPriorityFilterTrack().Start(&context));
  EXPECT_EQ(g_h.calls, std::vector<std::string>({"unqueue 0 -1", "stop 0 25", "filter"}));
}

// A tree body with one text for the subtitle field.
class OneText {
 public:
  // Lays out one zero byte followed by the text with its terminator, so "SOC_HELLO" gives 11 bytes
  // and the text starts at offset 1. The body is built last because an insert may move the buffer
  // that data() points to.
  explicit OneText(const char* t) : bytes_{0} {
    slot_ = TreeBody::TextSlot(1);
    bytes_.insert(bytes_.end(), t, t + std::strlen(t) + 1);
    body_ = std::make_unique<TreeBody>(bytes_.data(), static_cast<uint32_t>(bytes_.size()));
  }
  // The track gets a raw pointer to the body and a slot in place of a text pointer, so this object
  // has to outlive the use of the tracks bound to it.
  void Bind(Track& track) const {
    track.SetTemplate(TrackTemplate{body_.get(), 0});
    track.Image().Set<uint32_t>(offsetof(SocialSpeechEventTrackImage, subtitle), slot_);
  }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t slot_ = 0;
  std::unique_ptr<TreeBody> body_;
};

// The subtitle limit is shared between tracks: two of them updated at the same game time post one
// line together. The first to update wins, and both carry on.
TEST_F(SpeechTracksTest, ASocialLineSpeaksThenShowsItsSubtitleOnceAFrame) {
  OneText text("SOC_HELLO");
  g_h.player = &player;
  g_h.partner = &player;
  AISocialSpeechEventTrack first, second;
  text.Bind(first);
  text.Bind(second);
  first.Image().Set<int32_t>(offsetof(SocialSpeechEventTrackImage, hudLine), 2);
  ASSERT_TRUE(first.Start(&context));
  ASSERT_TRUE(second.Start(&context));
  ASSERT_EQ(g_h.requests.size(), 2u);
  EXPECT_FALSE(g_h.requests[0].byLine);
  EXPECT_TRUE(first.Update(0.02f));
  EXPECT_TRUE(second.Update(0.02f));
  EXPECT_EQ(g_h.lines, std::vector<std::string>({"2:SOC_HELLO"}));
  // Moving the clock on is enough to let the next subtitle through.
  CFrameTimer::m_gameTimeMs += 33;
  EXPECT_TRUE(second.Update(0.02f));
  EXPECT_EQ(g_h.lines.size(), 2u);

  g_h.partner = &other;  // the AI form shows only what it says to the player
  EXPECT_FALSE(first.Update(0.02f));
  g_h.partner = &player;
  g_h.subtitles = false;  // speech still asked at the start, then it ends
  g_h.requests.clear();
  AISocialSpeechEventTrack quiet;
  EXPECT_TRUE(quiet.Start(&context));
  EXPECT_EQ(g_h.requests.size(), 1u);
  // The speech was requested all the same; switching subtitles off only ends the track at its
  // first update.
  EXPECT_FALSE(quiet.Update(0.02f));
}

// A hook replaces the line: Start returns false, no speech is requested and the callback runs
// once. The hooked switch stays on for the rest of the test, so the empty logs further down also
// show that the player's form ignores that kind of hook.
TEST_F(SpeechTracksTest, AScriptHookTakesTheSocialLineOver) {
  g_h.hooked = true;
  AISocialSpeechEventTrack ai;
  EXPECT_FALSE(ai.Start(&context));
  // Updating after a takeover must not run the hook again, as the single log entry below confirms.
  EXPECT_FALSE(ai.Update(0.02f));
  EXPECT_TRUE(g_h.requests.empty());
  EXPECT_EQ(g_h.calls, std::vector<std::string>({"hook 25"}));

  // The player's form hooks only its own actions 23-36, with the function its
  // target's record holds for the player; the target's own hooks do not count.
  g_h.calls.clear();
  g_h.target = &other;
  PlayerSocialSpeechEventTrack outside;
  g_h.playerHooked = true;
  // A player hook is available here, but the default action 37 is out of range, so the line is
  // spoken.
  EXPECT_TRUE(outside.Start(&context));
  EXPECT_TRUE(g_h.calls.empty());
  g_h.playerHooked = false;
  PlayerSocialSpeechEventTrack unhooked;
  unhooked.Image().Set<int32_t>(offsetof(SocialSpeechEventTrackImage, action), 30);
  // Action 30 is in range but the target holds no function for the player, so this line is spoken
  // too and makes the second request.
  EXPECT_TRUE(unhooked.Start(&context));
  EXPECT_TRUE(g_h.calls.empty());
  EXPECT_EQ(g_h.requests.size(), 2u);
  g_h.playerHooked = true;
  PlayerSocialSpeechEventTrack inside;
  inside.Image().Set<int32_t>(offsetof(SocialSpeechEventTrackImage, action), 30);
  EXPECT_FALSE(inside.Start(&context));
  EXPECT_FALSE(inside.Update(0.02f));
  EXPECT_EQ(g_h.calls, std::vector<std::string>({"target player hook 30"}));
  // Still the two requests from before: the hooked line added none.
  EXPECT_EQ(g_h.requests.size(), 2u);

  // With no target there is no one to hook.
  g_h.calls.clear();
  g_h.target = nullptr;
  PlayerSocialSpeechEventTrack alone;
  alone.Image().Set<int32_t>(offsetof(SocialSpeechEventTrackImage, action), 30);
  EXPECT_TRUE(alone.Start(&context));
  EXPECT_TRUE(g_h.calls.empty());
}
}  // namespace
