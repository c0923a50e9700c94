/*
 * Drives the shared speech manager through its filter, volume check, channel choice, stops,
 * scripted requests and timed remarks. Every test begins with a reset manager, a small database
 * and a handler that accepts each event. Submit sends a request through the manager's checks into
 * the library's queue, while the fixture's Start calls PlayLine directly to occupy a channel at
 * once. Scoped guards swap in fake services for the player, missions, lip-sync and subtitles, and
 * a fake must outlive its guard. The last tests ask through the audio and story providers and
 * check that the answers come from this same manager.
 */
#include "audio/speech/speech_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_provider.h"
#include "peds/ped.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/track_speech_request.h"
#include "story/story_provider.h"
#include "app/core/name_hash.h"
#include "tests/support/scoped_service.h"
#include "tests/support/world_fixture.h"
#include "tools/lib/speech_db_writer.h"

namespace {

// The database holds this event and the next one. The number also appears in the subtitle key S40
// and in the expected lip-sync row text, so those must change with it.
constexpr int32_t kEvent = 40;
constexpr int32_t kVoiceA = 5;
constexpr int32_t kVoiceB = 6;
constexpr int32_t kVoiceC = 7;
// The three mission lines heard without a place: M_3_B_2D, M_4_02_2D, M_4_03_2D.
constexpr int32_t k2DLines[3] = {210, 220, 221};

// Category volumes as the test sets them.
class FakeAudio : public AudioService {
 public:
  float categoryVolume = 1.0f;
  // Ignores the category and scales by one factor, so a test can place a line just above or below
  // the volume at which the manager drops it.
  float StreamCategoryVolume(float volume, int32_t) override { return volume * categoryVolume; }
};

bool Accept(CEntity*, CEntity*, SpeechRequest*) { return true; }
bool Refuse(CEntity*, CEntity*, SpeechRequest*) { return false; }

// Every voice speaks every event of the test in line group 0.
Bytes s_db;
// Reads s_db at the moment of the call, so the bytes have to be written before LoadDatabase. A
// database larger than the buffer is not copied at all and reports 0 bytes.
int32_t LoadTestDatabase(const char*, uint8_t* buffer, uint32_t capacity, int32_t) {
  if (s_db.size() > capacity) return 0;
  std::memcpy(buffer, s_db.data(), s_db.size());
  return static_cast<int32_t>(s_db.size());
}

class SpeechManagerTest : public WorldTest {
 protected:
  FakeAudio audio_;
  // Declared after audio_, so it is destroyed first and the service never points at a dead fake.
  ScopedService<AudioService> audioGuard_{&audio_};
  cSNDSpeechManager& m_ = cSNDSpeechManager::Get();

  void SetUp() override {
    WorldTest::SetUp();
    // The manager is one object for the whole process, so channels, queue and filter left by an
    // earlier test have to go first.
    m_.Reset();
    std::vector<SpeechPackage> packages;
    for (int32_t event :
         {kEvent, kEvent + 1, kSpeechPlayerGetWeapon, k2DLines[0], k2DLines[1], k2DLines[2]}) {
      SpeechPackage p;
      p.event = static_cast<uint16_t>(event);
      p.flags = kSpeechStartAgain;
      // Each voice gets three lines per event. For event 40 and voice 5 the samples are 640 + 15 +
      // i, which is 655, 656 and 657.
      for (int32_t v : {0, kVoiceA, kVoiceB, kVoiceC})
        for (int i = 0; i < 3; ++i)
          p.lines.push_back(
              {static_cast<uint8_t>(v), 0, static_cast<uint16_t>(event * 16 + v * 3 + i)});
      packages.push_back(p);
    }
    s_db = WriteSpeechDatabase(packages);
    m_.InstallCallbacks(LoadTestDatabase);
    ASSERT_TRUE(m_.Library().LoadDatabase("test"));
    m_.Library().BuildEventTable();
    // Each event gets a handler, even those without a package. A test that wants a handler's
    // refusal, or no handler at all, installs that itself.
    for (int32_t e = 0; e < kSpeechEvents; ++e) m_.SetHandler(e, Accept);
  }
  void TearDown() override {
    // Done before the base class takes the world down, while the fake audio service is still
    // installed as well.
    m_.Reset();
    WorldTest::TearDown();
  }

  // The control bits start cleared apart from the one in C, so a test that sets a single bit in A
  // or B sees the effect of that bit alone.
  static SpeechRequest Request(int32_t voice, int32_t priority, int32_t event = kEvent) {
    SpeechRequest r;
    r.SetEvent(event);
    r.SetVoice(voice);
    r.SetPriority(priority);
    r.controlA = 0;
    r.controlB = 0;
    r.controlC = 0x04;  // plays where it is asked, without a speaker
    return r;
  }
  // Starts a line on the manager's chosen channel, as the library would.
  int32_t Start(const SpeechRequest& r, CEntity* speaker = nullptr) {
    // The record is filled by hand because Submit, which would find one, is not involved. The
    // checks made in Submit, such as the filter, therefore do not stand in the way of a line that
    // a test only needs as a busy channel.
    SpeechUserRecord user;
    user.volume = 1.0f;
    user.inUse = 1;
    user.speaker = speaker;
    // The 1 is the line number, and it returns as the last part of the lip-sync request "row
    // <channel> 40 1". Read CurrentChannel right after this call, since another start may move it
    // to the other channel.
    m_.PlayLine(r, 1, "", &user);
    return m_.CurrentChannel();
  }
};

// --- the filter ---
struct FilterCase {
  const char* name;
  int32_t voice;
  int32_t priority;
  bool passes;
};
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
class SpeechFilter : public SpeechManagerTest, public ::testing::WithParamInterface<FilterCase> {};
TEST_P(SpeechFilter, LetsOnlyItsVoicesAndPrioritiesThrough) {
  // Enabled, mask bit 6, voices A and B.
  m_.SetFilter(0x80u | (1u << 6) | (uint32_t(kVoiceA) << 8) | (uint32_t(kVoiceB) << 16));
  // The filter word comes to 0x605C0: 0x80 switches it on, 0x40 is mask bit 6, 0x500 holds voice 5
  // and 0x60000 holds voice 6. A refused request must return the error and leave the queue empty.
  const int32_t result = m_.Submit(Request(GetParam().voice, GetParam().priority), nullptr, 4);
  if (GetParam().passes) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m_.Library().QueuedCount(), 1);
  } else {
    EXPECT_EQ(result, kSpeechFiltered);
    EXPECT_EQ(m_.Library().QueuedCount(), 0);
  }
}
// Priority 38 passes on mask bit 6 because it is 32 more than 6, while 22, only 16 more, does not.
// Voice C has an admitted priority and still fails, so voice and priority must both match.
INSTANTIATE_TEST_SUITE_P(Cases, SpeechFilter,
                         ::testing::Values(FilterCase{"VoiceAPriority6", kVoiceA, 6, true},
                                           FilterCase{"VoiceBPriority38", kVoiceB, 38, true},
                                           FilterCase{"VoiceAPriority22", kVoiceA, 22, false},
                                           FilterCase{"VoiceCPriority6", kVoiceC, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeechManagerTest, AResetFilterLetsEverythingThrough) {
  // 0x80 alone switches the filter on with both voice fields at 0. The request below uses a voice
  // and a priority that the filter cases refuse, so its success depends on the reset.
  m_.SetFilter(0x80u);
  m_.ResetFilter();
  EXPECT_EQ(m_.Filter(), kSpeechFilterOff);
  EXPECT_EQ(m_.Submit(Request(kVoiceC, 22), nullptr, 4), 0);
}

TEST_F(SpeechManagerTest, AQuietLineIsDroppedWithoutError) {
  // A full-volume line comes out at 0.1 and is dropped, while the next test shows 0.11 passing.
  // Submit returns 0 in both cases, so only the queue count tells a dropped line from a queued
  // one.
  audio_.categoryVolume = 0.1f;
  EXPECT_EQ(m_.Submit(Request(kVoiceA, 10), nullptr, 4), 0);
  EXPECT_EQ(m_.Library().QueuedCount(), 0);
  // Its record is free again: sixteen more requests each find one.
  audio_.categoryVolume = 1.0f;
  for (int i = 0; i < kSpeechQueueSize; ++i)
    EXPECT_EQ(m_.Submit(Request(kVoiceA, 10), nullptr, 4), 0);
  // The user records run out no later than the queue does, and their shortage is the error
  // reported: kSpeechNoUserRecord, not kSpeechQueueFull.
  EXPECT_EQ(m_.Submit(Request(kVoiceA, 10), nullptr, 4), kSpeechNoUserRecord);
}

TEST_F(SpeechManagerTest, TheMissionsTwoDimensionalLinesPlayAtTheTwoDimensionalLevel) {
  // 0.11 passes alone; at the 90% level it comes out under 0.1 and is dropped.
  audio_.categoryVolume = 0.11f;
  EXPECT_EQ(m_.Submit(Request(kVoiceA, 10), nullptr, 4), 0);
  EXPECT_EQ(m_.Library().QueuedCount(), 1);
  for (int32_t event : k2DLines) {
    // 0.11 times 0.9 is 0.099, just under the limit. The result is 0 even so, and the count
    // staying at 1 is what shows the drop.
    EXPECT_EQ(m_.Submit(Request(kVoiceA, 10, event), nullptr, 4), 0) << event;
    EXPECT_EQ(m_.Library().QueuedCount(), 1) << event;
  }
  SpeechRequest flagged = Request(kVoiceA, 10);
  // Bit 18 of word1 brings an ordinary event down to the same level as the three listed events, so
  // this request is dropped at 0.099 too.
  flagged.word1 |= 1u << 18;
  EXPECT_EQ(m_.Submit(flagged, nullptr, 4), 0);
  EXPECT_EQ(m_.Library().QueuedCount(), 1);
  // At full volume the same lines are queued.
  audio_.categoryVolume = 1.0f;
  EXPECT_EQ(m_.Submit(Request(kVoiceA, 10, k2DLines[2]), nullptr, 4), 0);
  EXPECT_EQ(m_.Library().QueuedCount(), 2);
}

TEST_F(SpeechManagerTest, ARequestWithBit4IsRefusedWhileLowerSpeechPlaysOnTheOtherChannel) {
  const int32_t playing = Start(Request(kVoiceB, 5));
  ASSERT_TRUE(m_.Channel(playing).Busy());
  SpeechRequest r = Request(kVoiceA, 20);
  // The same request is submitted twice and only this bit differs. With it, a line of priority 5
  // on the other channel refuses a request of priority 20; without it the request is queued.
  r.controlA = 0x10;
  EXPECT_EQ(m_.Submit(r, nullptr, 4), kSpeechLowerPlaying);
  r.controlA = 0;
  EXPECT_EQ(m_.Submit(r, nullptr, 4), 0);
}

TEST_F(SpeechManagerTest, ASpeakerAlreadyTalkingLowerRefusesBit3) {
  // The speaker only has to be an entity here, so a building serves. Its modelIndex is set to the
  // voice that the requests use.
  CBuilding* ped = new CBuilding;
  ped->modelIndex = kVoiceA;
  Start(Request(kVoiceA, 5), ped);
  SpeechRequest r = Request(kVoiceA, 20);
  // Bit 3 looks at the speaker's own line: the ped is already talking at priority 5, so its
  // request at 20 is refused with kSpeechSpeakerBusy.
  r.controlA = 0x08;
  EXPECT_EQ(m_.Submit(r, ped, 4), kSpeechSpeakerBusy);
  delete ped;
  // The channel let go of the speaker when it went.
  EXPECT_EQ(m_.Channel(m_.CurrentChannel()).speaker.Get(), nullptr);
}

TEST_F(SpeechManagerTest, TheBusySpeakerIsReportedBeforeOtherLowerSpeech) {
  CBuilding* ped = new CBuilding;
  ped->modelIndex = kVoiceA;
  Start(Request(kVoiceB, 5));       // someone else, lower, on the first channel
  Start(Request(kVoiceA, 5), ped);  // the ped itself on the second
  SpeechRequest r = Request(kVoiceA, 20);
  // Bits 3 and 4 together make both refusals apply. The other speaker's line sits on the first
  // channel, so a check that went channel by channel and stopped at the first hit would report
  // kSpeechLowerPlaying instead.
  r.controlA = 0x18;
  EXPECT_EQ(m_.Submit(r, ped, 4), kSpeechSpeakerBusy);
  delete ped;
}

TEST_F(SpeechManagerTest, AHigherLineOfTheSamePedReplacesItsFirstLine) {
  CBuilding* ped = new CBuilding;
  ped->modelIndex = kVoiceA;
  SpeechRequest first = Request(kVoiceA, 5);
  first.controlA = 0x08;  // neither line may be interrupted
  const int32_t firstChannel = Start(first, ped);
  SpeechUserRecord user;
  user.speaker = ped;
  SpeechRequest second = Request(kVoiceA, 20);
  second.controlA = 0x08;
  // The answer 0 means the line may start. One channel is still idle, so the ped's first line does
  // not have to be interrupted to make room.
  EXPECT_EQ(m_.MayPlay(second, &user), 0);
  const int32_t secondChannel = Start(second, ped);
  ASSERT_NE(secondChannel, firstChannel);
  // The replacement happens on this state change. Starting the second line puts it on the other
  // channel, and only when it begins to play is the same ped's lower line sent to stopping.
  ASSERT_TRUE(m_.SetChannelState(secondChannel, kSpeechChannelPlaying));
  EXPECT_EQ(m_.Channel(firstChannel).state, kSpeechChannelStopping);
  EXPECT_EQ(m_.SpeakingPed(), ped);
  delete ped;
  // Deleting the entity must clear the manager's reference to it, or the manager would go on
  // naming a ped that no longer exists.
  EXPECT_EQ(m_.SpeakingPed(), nullptr);
}

// --- may play ---
struct MayPlayCase {
  const char* name;
  int32_t busyPriority;  // -1: both channels idle
  int32_t priority;
  uint8_t controlB;
  // 0 lets the line play and 2 makes it wait. A separate test below covers 3, the answer for a
  // line that is already playing.
  int32_t answer;
};
void PrintTo(const MayPlayCase& c, std::ostream* os) { *os << c.name; }
class SpeechMayPlay : public SpeechManagerTest,
                      public ::testing::WithParamInterface<MayPlayCase> {};
TEST_P(SpeechMayPlay, Answers) {
  const MayPlayCase& c = GetParam();
  if (c.busyPriority >= 0) {
    // Two starts fill both channels. They use voices B and C so that the request from voice A
    // never meets a line of its own voice.
    Start(Request(kVoiceB, c.busyPriority));
    Start(Request(kVoiceC, c.busyPriority));
  }
  SpeechRequest r = Request(kVoiceA, c.priority);
  r.controlB = c.controlB;
  EXPECT_EQ(m_.MayPlay(r, nullptr), c.answer);
}
// Against two lines of priority 5, a request at 16 waits with B clear and also with bit 1, and
// takes a channel only with bit 3. A request at 12 waits although it ranks above both lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechMayPlay,
    ::testing::Values(MayPlayCase{"BothIdle", -1, 5, 0, 0},
                      MayPlayCase{"BothBusyHigherRanked", 20, 16, 0, 2},
                      MayPlayCase{"BothBusyLowerButPriorityNotAdmitted", 5, 12, 0, 2},
                      MayPlayCase{"BothBusyLowerRankedWaits", 5, 16, 0, 2},
                      MayPlayCase{"BothBusyLowerRankedBit3Takes", 5, 16, 0x08, 0},
                      MayPlayCase{"Bit1OtherVoicesWait", 5, 16, 0x02, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeechManagerTest, TheSameLineAlreadyPlayingAnswers3WithBit1) {
  Start(Request(kVoiceA, 5));
  SpeechRequest r = Request(kVoiceA, 16);
  r.controlB = 0x02;
  // Only one channel is busy, so an idle one is there for the taking. The answer is still 3 and
  // not 0, which shows that bit 1's search for the same line is decided before the idle channel
  // counts.
  EXPECT_EQ(m_.MayPlay(r, nullptr), 3);
}

// --- stops ---
// The player and the conversation tables' answers as the channels ask them.
class FakePlayer : public PedService {
 public:
  CEntity* player = nullptr;
  CEntity* PlayerPedEntity() override { return player; }
};
// Writes each row request and release as text, so a test can check the channel, event and line
// together in one comparison.
class FakeRows : public StoryService {
 public:
  bool held = true;
  std::vector<std::string> asked;
  uint32_t stopped = 0;
  bool SelectLipSyncRow(int32_t channel, int32_t event, int32_t line) override {
    asked.push_back("row " + std::to_string(channel) + " " + std::to_string(event) + " " +
                    std::to_string(line));
    return held;
  }
  void ReleaseLipSyncRow(int32_t channel, bool handOver) override {
    asked.push_back("release " + std::to_string(channel) + (handOver ? " over" : ""));
  }
  // This length also sets how long the subtitle stays: 1.5 seconds must reach the message line as
  // 1500 milliseconds.
  float LipSyncLineSeconds(int32_t) override { return 1.5f; }
  // A fixed handle that the test follows from the channel's lipSync field to the stop call. It
  // must not be 0, because 0 in that field means that no lip-sync runs.
  uint32_t StartSpeechLip(int32_t, CEntity*) override { return 0x10001u; }
  void StopSpeechLip(uint32_t handle, CEntity*) override { stopped = handle; }
};
class FakeSubtitles : public HudService {
 public:
  std::string key;
  uint32_t ms = 99;
  const char16_t* LookupText(const char* k) override {
    // Only S40 has a text. A null answer for any other key is how the manager learns that there is
    // nothing to show.
    return std::string(k) == "S40" ? u"Hi" : nullptr;
  }
  void SetMessageLine(const char* k, uint32_t m) override {
    key = k;
    ms = m;
  }
};

TEST_F(SpeechManagerTest, ThePlayersSpeakingMarkLastsFromLoadingUntilTheChannelIsIdle) {
  FakePlayer peds;
  ScopedService<PedService> pedGuard(&peds);
  CBuilding* player = new CBuilding;
  CBuilding* other = new CBuilding;
  peds.player = player;
  const int32_t theirs = Start(Request(kVoiceB, 10), other);
  EXPECT_FALSE(m_.PlayerSpeaking());
  const int32_t mine = Start(Request(kVoiceA, 10), player);
  ASSERT_NE(mine, theirs);
  EXPECT_TRUE(m_.PlayerSpeaking());
  // Ending the other speaker's line must not clear the player's mark, even though both lines were
  // started through the same path.
  m_.SetChannelState(theirs, kSpeechChannelIdle);
  EXPECT_TRUE(m_.PlayerSpeaking());
  // Stopping still counts as speaking. The mark goes only with the change to idle that follows.
  m_.SetChannelState(mine, kSpeechChannelStopping);
  EXPECT_TRUE(m_.PlayerSpeaking());
  m_.SetChannelState(mine, kSpeechChannelIdle);
  EXPECT_FALSE(m_.PlayerSpeaking());
  delete player;
  delete other;
}

TEST_F(SpeechManagerTest, APlayingLineMovesItsSpeakersMouthAndShowsItsSubtitleForTheLinesLength) {
  FakeRows rows;
  FakeSubtitles hud;
  ScopedService<StoryService> storyGuard(&rows);
  ScopedService<HudService> hudGuard(&hud);
  TestPed* ped = new TestPed;
  ASSERT_NE(ped, nullptr);
  SpeechRequest r = Request(kVoiceA, 10);
  r.controlA = 0x02;  // with lip-sync
  const int32_t ch = Start(r, ped);
  ASSERT_FALSE(rows.asked.empty());
  // The row is asked for when the line starts loading. Mouth movement and subtitle wait for the
  // change to playing, so the order of these checks follows the channel's states.
  EXPECT_EQ(rows.asked.back(), "row " + std::to_string(ch) + " 40 1");
  EXPECT_EQ(m_.Channel(ch).lipSyncEvent, kEvent);
  ASSERT_TRUE(m_.SetChannelState(ch, kSpeechChannelPlaying));
  EXPECT_EQ(m_.Channel(ch).lipSync, 0x10001);
  EXPECT_EQ(hud.key, "S40");
  EXPECT_EQ(hud.ms, 1500u);
  EXPECT_EQ(m_.SubtitlesShown(), 1u);
  // Cleared so that the release found below can only come from StopAll and not from an earlier
  // step.
  rows.asked.clear();
  m_.StopAll();
  EXPECT_EQ(rows.stopped, 0x10001u);
  EXPECT_EQ(m_.Channel(ch).lipSync, 0);
  EXPECT_NE(std::find(rows.asked.begin(), rows.asked.end(), "release " + std::to_string(ch)),
            rows.asked.end());
  // Another event has no subtitle key: nothing is shown.
  hud.key.clear();
  const int32_t next = Start(Request(kVoiceA, 10, kEvent + 1), ped);
  ASSERT_TRUE(m_.SetChannelState(next, kSpeechChannelPlaying));
  EXPECT_TRUE(hud.key.empty());
  // The count stays at 1 because the text lookup for this event gives null, so the message line is
  // never set.
  EXPECT_EQ(m_.SubtitlesShown(), 1u);
  m_.StopAll();
  delete ped;
}

TEST_F(SpeechManagerTest, StopPedSpeechMode4KeepsTheQueueAndStopsOnlyUnstartedLines) {
  CBuilding* ped = new CBuilding;
  ped->modelIndex = kVoiceA;
  // One request waits in the queue and a second line of the same ped sits on a channel, so the two
  // modes can be told apart by which of them goes.
  ASSERT_EQ(m_.Submit(Request(kVoiceA, 10), ped, 4), 0);
  const int32_t ch = Start(Request(kVoiceA, 10), ped);
  m_.StopPedSpeech(ped, 4, 25);
  EXPECT_FALSE(m_.Channel(ch).Busy());  // it was still loading
  EXPECT_EQ(m_.Library().QueuedCount(), 1);
  // Mode 0 reaches the queue as well, which removes the request that mode 4 had left there.
  m_.StopPedSpeech(ped, 0, 25);
  EXPECT_EQ(m_.Library().QueuedCount(), 0);
  delete ped;
}

TEST_F(SpeechManagerTest, TheCallbackIsCalledOnceWhenALineStopsUnstarted) {
  static int calls = 0;
  // The counter is static because the completion lambda captures nothing. Setting it back here
  // keeps the test correct when it runs more than once in one process.
  calls = 0;
  SpeechRequest r = Request(kVoiceA, 10);
  r.completion = [](CEntity*, void*) {
    ++calls;
    return true;
  };
  const int32_t ch = Start(r);
  m_.StopAll();
  // The first call ends the line and runs its completion, although the line never played. The
  // second finds the channel idle and must not run it again.
  m_.StopAll();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(m_.Channel(ch).Busy());
}

TEST_F(SpeechManagerTest, AnUnpreparedLineIsGivenUpAtItsDeadline) {
  // The time is set before the start so the line begins at a known moment. Nothing in the test
  // prepares it, so an Update at 1000 keeps it and one at 4001, which is 3001 ms later, gives it
  // up.
  CFrameTimer::m_gameTimeMs = 1000;
  const int32_t ch = Start(Request(kVoiceA, 10));
  m_.Update();
  EXPECT_TRUE(m_.Channel(ch).Busy());
  CFrameTimer::m_gameTimeMs = 4001;
  m_.Update();
  EXPECT_FALSE(m_.Channel(ch).Busy());
}

// --- requests ---
TEST_F(SpeechManagerTest, ScriptedLinesReportMissingEventsAndHandlers) {
  // Valid events run from 0 to kSpeechEvents - 1, so this is the first number past the table. The
  // call returns the request and not an error, which is why the result is read from LastResult.
  m_.RequestScriptedLine(kSpeechEvents, 0, nullptr, 4, nullptr, nullptr, false, false, false);
  EXPECT_EQ(m_.LastResult(), kSpeechEventOutOfRange);
  m_.SetHandler(kEvent, nullptr);
  m_.RequestScriptedLine(kEvent, 0, nullptr, 4, nullptr, nullptr, false, false, false);
  EXPECT_EQ(m_.LastResult(), kSpeechNoHandler);
  m_.SetHandler(kEvent, Refuse);
  const SpeechRequest r =
      m_.RequestScriptedLine(kEvent, 0, nullptr, 4, nullptr, nullptr, false, false, false);
  // A refusal by the handler still returns a request with its event filled in. The empty queue is
  // what shows that it was not accepted.
  EXPECT_EQ(r.Event(), kEvent);
  EXPECT_EQ(m_.Library().QueuedCount(), 0);
}

TEST_F(SpeechManagerTest, AKeptScriptedLineLosesItsHoldingBits) {
  // Sets every bit of both bytes, so whatever is missing in the returned request was cleared after
  // the handler ran.
  m_.SetHandler(kEvent, [](CEntity*, CEntity*, SpeechRequest* r) {
    r->controlA = 0xFF;
    r->controlB = 0xFF;
    return true;
  });
  const SpeechRequest r =
      m_.RequestScriptedLine(kEvent, 0, nullptr, 4, nullptr, nullptr, true, false, true);
  // 0xFF becomes 0x77, so bits 3 and 7 of A are cleared. Bit 3 is the one that refuses a request
  // while its speaker is already talking.
  EXPECT_EQ(r.controlA, 0x77);
  // Of B only bits 1 and 3 remain, since 0x0A is 0x02 plus 0x08.
  EXPECT_EQ(r.controlB, 0x0A);
}

TEST_F(SpeechManagerTest, TheWeaponRemarkComesAtMostOnceIn20Seconds) {
  const int32_t models[] = {300, 301};
  m_.SetWeaponModels(models, 2);
  CFrameTimer::m_gameTimeMs = 50000;
  // A model outside the list queues nothing and does not start the waiting time, because the
  // listed model right after it at the same time is accepted.
  m_.PlayerGotWeapon(999);
  EXPECT_EQ(m_.Library().QueuedCount(), 0);
  m_.PlayerGotWeapon(300);
  EXPECT_EQ(m_.Library().QueuedCount(), 1);
  // Exactly 20000 ms after the remark is still too early. The next one comes at 70001, when more
  // than 20000 ms have passed.
  CFrameTimer::m_gameTimeMs = 70000;
  m_.PlayerGotWeapon(301);
  EXPECT_EQ(m_.Library().QueuedCount(), 1);
  CFrameTimer::m_gameTimeMs = 70001;
  m_.PlayerGotWeapon(301);
  EXPECT_EQ(m_.Library().QueuedCount(), 2);
}

TEST_F(SpeechManagerTest, AnArrivalOutsideEveryBoxSaysNothingAndDisarms) {
  CFrameTimer::m_gameTimeMs = 1000;
  m_.ArmArrivalComment(CVector(0.0f, 0.0f, 0.0f));
  CFrameTimer::m_gameTimeMs = 2000;
  m_.Update();
  EXPECT_TRUE(m_.ArrivalArmed());  // not more than 1,000 ms yet
  // 1001 ms after arming, the wait is over. The position lies in no box, so no line is queued, and
  // the comment is disarmed all the same and will not be tried again on each Update.
  CFrameTimer::m_gameTimeMs = 2001;
  m_.Update();
  EXPECT_FALSE(m_.ArrivalArmed());
  EXPECT_EQ(m_.Library().QueuedCount(), 0);
}

TEST_F(SpeechManagerTest, ALipFileNameCarriesItsEvent) {
  EXPECT_EQ(m_.RegisterLipFile("SPEECHL_123.LIP"), 123);
  // A name without an event number gives 0 but is still registered, so the count below is 2.
  EXPECT_EQ(m_.RegisterLipFile("SHORT"), 0);
  EXPECT_EQ(m_.LipFiles(), 2);
}

// Missions by name: "1_01" is 4, "C_Dodgeball_5" is 6, "1_03" is 5.
struct NamedMissions : StoryService {
  // Missions are looked up by the hash of their name, so the fake hashes the same strings to
  // compare. A name it does not know gives -1.
  int32_t FindMission(HashID key) override {
    if (key == ComputeNameHash("1_01")) return 4;
    if (key == ComputeNameHash("1_03")) return 5;
    if (key == ComputeNameHash("C_Dodgeball_5")) return 6;
    return -1;
  }
};

TEST_F(SpeechManagerTest, ListedMissionsPassWithoutTheSuccessLine) {
  NamedMissions missions;
  ScopedService<StoryService> guard(&missions);
  // Missions 4 and 6 are refused because their names are on the manager's list. Mission 5 can also
  // be found by name and is allowed, so being known is not what blocks the line.
  EXPECT_FALSE(m_.MissionSuccessLineAllowed(4));
  EXPECT_FALSE(m_.MissionSuccessLineAllowed(6));
  EXPECT_TRUE(m_.MissionSuccessLineAllowed(5));
  EXPECT_FALSE(m_.MissionSuccessLineAllowed(-1)) << "no mission";
}

}  // namespace

TEST_F(SpeechManagerTest, EveryUpdateLetsTheActionTreesExpireTheirSpeechHolds) {
  // Counts the calls, one for each manager Update. A local struct is enough because nothing
  // outside this test needs it.
  struct CountingTrees : ActionTreeService {
    void UpdateSpeechHoldSlots() override { ++updates; }
    int updates = 0;
  } trees;
  ScopedService<ActionTreeService> guard{&trees};
  m_.Update();
  m_.Update();
  EXPECT_EQ(trees.updates, 2);
  // Nor while a cutscene holds speech back: the holds wait with the lines.
  struct Cutscene : StoryService {
    bool CutsceneRunning() override { return true; }
  } story;
  ScopedService<StoryService> storyGuard{&story};
  m_.Update();
  EXPECT_EQ(trees.updates, 2);
}

// --- the speech tracks' asks, answered by the audio provider ---
struct TrackAskCase {
  const char* name;
  SpeechHandler handler;
  int32_t event;
  bool byLine;
  int32_t answer;
  int32_t queued;
};
void PrintTo(const TrackAskCase& c, std::ostream* os) { *os << c.name; }
class TrackSpeechAsk : public SpeechManagerTest,
                       public ::testing::WithParamInterface<TrackAskCase> {};
TEST_P(TrackSpeechAsk, AnswersTheManagersResult) {
  const TrackAskCase& c = GetParam();
  // An event past the table gets no handler installed, so the range check in the request has to
  // answer for it.
  if (c.event < kSpeechEvents) m_.SetHandler(c.event, c.handler);
  AudioProvider provider;
  TrackSpeechRequest q;
  q.event = c.event;
  q.byLine = c.byLine;
  // The two ways of asking are tested as opposites: a request by line is not positional and a
  // request by event is.
  q.positional = !c.byLine;
  EXPECT_EQ(provider.RequestTrackSpeech(q), c.answer);
  EXPECT_EQ(m_.Library().QueuedCount(), c.queued);
}
// Asking by line and by event give the same result for the same handler. A handler's refusal
// reaches the track as kSpeechCannotSpeak, and only accepted requests leave anything in the queue.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackSpeechAsk,
    ::testing::Values(
        TrackAskCase{"LineAccepted", Accept, kEvent, true, 0, 1},
        TrackAskCase{"EventAccepted", Accept, kEvent, false, 0, 1},
        TrackAskCase{"LineRefusedByItsHandler", Refuse, kEvent, true, kSpeechCannotSpeak, 0},
        TrackAskCase{"EventRefusedByItsHandler", Refuse, kEvent, false, kSpeechCannotSpeak, 0},
        TrackAskCase{"NoHandler", nullptr, kEvent, false, kSpeechNoHandler, 0},
        TrackAskCase{"EventPastTheTable", Accept, kSpeechEvents, false, kSpeechEventOutOfRange, 0},
        TrackAskCase{"NegativeEvent", Accept, -1, true, kSpeechEventOutOfRange, 0}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {
// The track's callback is a plain function, so its arguments are kept in globals. The -1 start
// values differ from the flag 1 and slot 3 that are expected, so a call that never came is
// noticed.
int32_t g_doneFlag = -1;
int32_t g_doneSlot = -1;
int g_doneCalls = 0;
bool RecordDone(int32_t flag, int32_t slot) {
  g_doneFlag = flag;
  g_doneSlot = slot;
  ++g_doneCalls;
  return true;
}
}  // namespace

TEST_F(SpeechManagerTest, ATracksLineCallsBackWithItsSlotUnlessItsSpeakerIsReleased) {
  AudioProvider provider;
  CBuilding* ped = new CBuilding;
  ped->modelIndex = kVoiceA;
  // Both rounds use the same ped and manager. StopAll at the end of the first round frees the
  // channel for the second, and the recorded values are put back at the top.
  for (bool released : {false, true}) {
    SCOPED_TRACE(released ? "released" : "held");
    g_doneFlag = g_doneSlot = -1;
    g_doneCalls = 0;
    TrackSpeechRequest q;
    q.speaker = ped;
    q.event = kEvent;
    q.done = &RecordDone;
    q.slot = 3;
    ASSERT_EQ(provider.RequestTrackSpeech(q), 0);
    // Updates the library directly, which takes the request from the queue and starts it on a
    // channel. The release below must come after this start and before the stop to show that it
    // detaches a line already under way.
    m_.Library().Update();
    ASSERT_TRUE(m_.Channel(m_.CurrentChannel()).Busy()) << "the line was not started";
    if (released) provider.ReleaseSpeaker(ped);
    m_.StopAll();
    EXPECT_EQ(g_doneCalls, released ? 0 : 1);
    if (!released) {
      EXPECT_EQ(g_doneFlag, 1);
      EXPECT_EQ(g_doneSlot, 3);
    }
  }
  delete ped;
}

TEST_F(SpeechManagerTest, TheTracksQueueStopAndFilterAsksReachTheManager) {
  AudioProvider provider;
  ASSERT_EQ(m_.Submit(Request(kVoiceA, 10), nullptr, 4), 0);
  ASSERT_EQ(m_.Submit(Request(kVoiceB, 10), nullptr, 4), 0);
  provider.RemoveQueuedSpeech(kVoiceA, 0, -1);
  EXPECT_EQ(m_.Library().QueuedCount(), 1) << "only voice A's request goes";
  m_.SetFilter(0x80u);
  provider.ClearSpeechFilter();
  EXPECT_EQ(m_.Filter(), kSpeechFilterOff);
  // Compares the provider with the manager's own answer and not with a fixed value, since the
  // point is that the question is passed on.
  EXPECT_EQ(provider.CanSpeak(nullptr, kEvent), m_.CanRequest(nullptr, kEvent));
  provider.StopPedSpeech(nullptr, 0, 25);  // no ped: nothing to stop
  EXPECT_EQ(m_.Library().QueuedCount(), 1);
}

namespace {

// The story answers the speech conditions from the manager: lines of the ped's voice, and a
// line preloaded on either channel.
TEST_F(SpeechManagerTest, TheStoryAsksTheLibraryForAVoicesLinesAndTheChannelsForPreloads) {
  StoryProvider story;
  CPed ped;
  // The false cases each fail for a different reason: an event without a package, a voice without
  // lines, and event numbers on either side of the valid range.
  const struct {
    int32_t voice;
    int32_t event;
    bool lines;
  } cases[] = {{kVoiceA, kEvent, true},      {kVoiceC, kEvent + 1, true},
               {kVoiceA, kEvent + 2, false}, {kVoiceC + 1, kEvent, false},
               {kVoiceA, -1, false},         {kVoiceA, kSpeechEvents, false}};
  for (const auto& c : cases) {
    // The story gets only the ped, so the voice has to come from its modelIndex.
    ped.modelIndex = static_cast<int16_t>(c.voice);
    EXPECT_EQ(story.HasSpeechForEvent(c.event, &ped), c.lines) << c.voice << " " << c.event;
  }
  EXPECT_FALSE(story.HasSpeechForEvent(kEvent, nullptr));
  // Lines that play or wait for their stream are not preloaded.
  EXPECT_FALSE(story.IsSpeechPreloaded(kEvent, -1, nullptr));
  const int32_t ch = Start(Request(kVoiceA, 10));
  // Moves the line from loading to waiting for its stream. It holds the channel but must not count
  // as preloaded.
  m_.SetChannelState(ch, kSpeechChannelPreparing);
  EXPECT_FALSE(story.IsSpeechPreloaded(kEvent, -1, nullptr));
}

}  // namespace
