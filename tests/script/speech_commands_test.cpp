// The speech commands against the speech manager: event names, scripted
// requests and their results, the preload record, stopping, the switches
// and the mission-end stingers.
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "app/core/frame_timer.h"
#include "audio/ambience_manager.h"
#include "audio/audio_manager.h"
#include "audio/speech/speech_manager.h"
#include "script/script_command_handlers.h"
#include "script/speech_commands.h"
#include "services/audio_service.h"
#include "tests/script/ped_command_support.h"

namespace {

constexpr int32_t kEvent = 200;

// The event table as the audio layer names it: one name, any letter case.
struct NamedEvents : AudioService {
  int32_t SpeechEventNumber(const char* name) override {
    return name && strcasecmp(name, "TEST_EVENT") == 0 ? kEvent : -1;
  }
};

class SpeechCommandsTest : public PedCommandTest {
 protected:
  void SetUp() override {
    PedCommandTest::SetUp();
    saved_ = cSNDSpeechManager::Get().Handler(kEvent);
    savedTime_ = CFrameTimer::m_gameTimeMs;
    CFrameTimer::m_gameTimeMs = 1000;
    ResetSpeechPreload();
  }
  void TearDown() override {
    cSNDSpeechManager::Get().SetHandler(kEvent, saved_);
    cSNDSpeechManager::Get().Library().Enable();
    cSNDAudioManager::SetSpeechDisabled(false);
    cSNDAmbienceManager::Get().StopAnnouncements(false);
    ResetSpeechPreload();
    CFrameTimer::m_gameTimeMs = savedTime_;
    PedCommandTest::TearDown();
  }
  // Pushes the ped (or nothing for -2), then the strings and numbers given.
  int Speak(int (*command)(lua_State*), double ped, const char* name,
            std::vector<double> rest = {}) {
    lua_settop(L, 0);
    if (ped != -2) lua_pushnumber(L, ped);
    if (name) lua_pushstring(L, name);
    for (double v : rest) lua_pushnumber(L, v);
    return command(L);
  }
  NamedEvents events_;
  ScopedService<AudioService> audio_{&events_};
  SpeechHandler saved_ = nullptr;
  uint32_t savedTime_ = 0;
};

// A handler that declines: the request ends with result 0 and nothing queued.
bool Decline(CEntity*, CEntity*, SpeechRequest*) { return false; }

TEST_F(SpeechCommandsTest, EventNamesAreFoundInAnyCaseAndTheMarkerIsNoEvent) {
  const int32_t ped = HandledPed({1, 1, 0});
  cSNDSpeechManager::Get().SetHandler(kEvent, nullptr);
  for (const char* name : {"TEST_EVENT", "test_event", "Test_Event"}) {
    ASSERT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent, ped, name, {1}), 1) << name;
    EXPECT_EQ(lua_tonumber(L, -1), kSpeechNoHandler) << name;
  }
  cSNDSpeechManager::Get().SetHandler(kEvent, Decline);
  ASSERT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent, ped, "TEST_EVENT", {1}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  // Names that are no event, a number for a name, and the marker: no value.
  for (const char* name : {"NUM_SPEECH_EVENTS", "num_speech_events", "NO_SUCH", ""})
    EXPECT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent, ped, name, {1}), 0) << name;
  EXPECT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent, ped, nullptr, {200, 1}), 0);
  // The 2D form takes the name first; a ped that does not resolve still speaks as none.
  ASSERT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent_2D, -2, "test_event", {3}), 1);
  EXPECT_EQ(lua_tonumber(L, -1), 0);
  ASSERT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent, 12345, "TEST_EVENT", {1}), 1);
  EXPECT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent_2D, -2, "NUM_SPEECH_EVENTS", {3}), 0);
}

TEST_F(SpeechCommandsTest, APreloadedLineWaitsForPlayOrItsDeadline) {
  const int32_t ped = HandledPed({1, 1, 0});
  cSNDSpeechManager::Get().SetHandler(kEvent, Decline);
  ASSERT_EQ(Speak(ScriptCmd_SoundPreloadSpeech, ped, "TEST_EVENT", {2}), 1);
  SpeechPreloadState s = GetSpeechPreloadState();
  EXPECT_TRUE(s.active);
  EXPECT_FALSE(s.ready);
  EXPECT_EQ(s.deadline, 31000);
  ASSERT_EQ(Speak(ScriptCmd_SoundIsSpeechPreloaded, -2, nullptr), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  // Ready but not asked to play: held.
  EXPECT_FALSE(SpeechPreloadCallbackForTest(true));
  ASSERT_EQ(Speak(ScriptCmd_SoundIsSpeechPreloaded, -2, nullptr), 1);
  EXPECT_TRUE(lua_toboolean(L, -1));
  EXPECT_TRUE(GetSpeechPreloadState().active);
  // Asked to play: it starts and the record is done.
  Speak(ScriptCmd_SoundPlayPreloadedSpeech, -2, nullptr);
  EXPECT_TRUE(SpeechPreloadCallbackForTest(true));
  EXPECT_FALSE(GetSpeechPreloadState().active);
  // Again, past its deadline without play: dropped, and still held.
  Speak(ScriptCmd_SoundPreloadSpeech, ped, "TEST_EVENT", {2});
  CFrameTimer::m_gameTimeMs = 31001;
  EXPECT_FALSE(SpeechPreloadCallbackForTest(true));
  EXPECT_FALSE(GetSpeechPreloadState().active);
  // No record: start.
  EXPECT_TRUE(SpeechPreloadCallbackForTest(false));
  // A name that is no event leaves the record alone.
  ResetSpeechPreload();
  EXPECT_EQ(Speak(ScriptCmd_SoundPreloadSpeech, ped, "NO_SUCH", {2}), 0);
  EXPECT_FALSE(GetSpeechPreloadState().active);
}

TEST_F(SpeechCommandsTest, SwitchesAndFiltersReachTheirOwners) {
  cSNDSpeechManager& m = cSNDSpeechManager::Get();
  Speak(ScriptCmd_SoundDisableSpeech, -2, nullptr);
  EXPECT_FALSE(m.Library().IsEnabled());
  Speak(ScriptCmd_SoundEnableSpeech, -2, nullptr);
  EXPECT_TRUE(m.Library().IsEnabled());
  Speak(ScriptCmd_SoundDisableSpeech_ActionTree, -2, nullptr);
  EXPECT_TRUE(cSNDAudioManager::SpeechDisabled());
  Speak(ScriptCmd_SoundEnableSpeech_ActionTree, -2, nullptr);
  EXPECT_FALSE(cSNDAudioManager::SpeechDisabled());
  m.SetFilter(5);
  Speak(ScriptCmd_SoundClearSpeechFilter, -2, nullptr);
  EXPECT_EQ(m.Filter(), kSpeechFilterOff);
  EXPECT_EQ(static_cast<int32_t>(kSpeechFilterOff), -209);
  // The priority filters keep nothing.
  for (auto command :
       {ScriptCmd_SoundSetSpeechPriorityFilter, ScriptCmd_SoundAddSpeechPriorityFilter,
        ScriptCmd_SoundRemoveSpeechPriorityFilter})
    EXPECT_EQ(Speak(command, 3, nullptr), 0);
  EXPECT_EQ(m.Filter(), kSpeechFilterOff);
}

TEST_F(SpeechCommandsTest, MissionEndStingersByKind) {
  struct Case {
    int32_t kind;
    bool success;
    const char* name;
  };
  for (const Case& c :
       {Case{5, true, "MS_OnFootVictory.rsm"}, Case{0, false, "MS_OnFootFailure.rsm"},
        Case{4, true, "MS_NerdPassStinger.rsm"}, Case{7, false, "MS_RomanceFailStinger.rsm"},
        Case{8, true, "MS_BikeVictory.rsm"}, Case{9, false, "MS_ClassFailureStinger.rsm"},
        Case{10, true, "MS_GenericStingSuccess.rsm"}})
    EXPECT_STREQ(MissionEndStinger(c.success, c.kind), c.name) << c.kind;
  for (int32_t kind : {-1, 11, 1 << 30}) EXPECT_EQ(MissionEndStinger(true, kind), nullptr);
}

// Every event's own handler, asked by the scripted and ambient commands with
// no speaker, a live one, a dead one and one whose handle was freed.
struct EveryEvent : AudioService {
  int32_t SpeechEventNumber(const char* name) override {
    return name && name[0] == 'E' ? std::atoi(name + 1) : -1;
  }
};

TEST_F(SpeechCommandsTest, EveryEventsHandlerTakesAnySpeaker) {
  EveryEvent every;
  ScopedService<AudioService> guard{&every};
  cSNDSpeechManager::Get().SetHandler(kEvent, saved_);
  const int32_t live = HandledPed({1, 1, 0});
  const int32_t dead = HandledPed({2, 2, 0});
  PedOf(dead)->isDead = 1;
  const int32_t freed = FreedHandle();
  char name[16];
  for (int32_t event = 0; event < kSpeechEvents; ++event) {
    snprintf(name, sizeof name, "E%d", event);
    EXPECT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent_2D, -2, name, {0}), 1) << event;
    for (int32_t ped : {live, dead, freed, -1}) {
      EXPECT_EQ(Speak(ScriptCmd_SoundPlayScriptedSpeechEvent, ped, name, {1}), 1) << event;
      EXPECT_EQ(Speak(ScriptCmd_SoundPlayAmbientSpeechEvent, ped, name), 0) << event;
    }
  }
  cSNDSpeechManager::Get().StopAllAndClear();
}

// Every speech command with lists that name nothing it may act on.
TEST_F(SpeechCommandsTest, HostileArgumentListsAnswerNeutrally) {
  const int32_t live = HandledPed({1, 1, 0});
  const int32_t dead = HandledPed({2, 2, 0});
  PedOf(dead)->isDead = 1;
  const int32_t freed = FreedHandle();
  struct Row {
    int (*command)(lua_State*);
    int most;
  };
  const Row rows[] = {
      {ScriptCmd_SoundPlayAmbientSpeechEvent, 0},     {ScriptCmd_SoundPlayScriptedSpeechEvent, 1},
      {ScriptCmd_SoundPlayScriptedSpeechEvent_2D, 1}, {ScriptCmd_SoundPreloadSpeech, 1},
      {ScriptCmd_SoundPlayPreloadedSpeech, 0},        {ScriptCmd_SoundIsSpeechPreloaded, 1},
      {ScriptCmd_SoundStopCurrentSpeechEvent, 0},     {ScriptCmd_SoundSpeechPlaying, 1},
      {ScriptCmd_SoundRemoveAllQueuedSpeech, 0},      {ScriptCmd_SoundSetSpeechPriorityFilter, 0},
      {ScriptCmd_SoundPlayMissionEndMusic, 0}};
  for (const Row& r : rows)
    for (const std::vector<double>& args : HostileLists(live, dead, freed)) {
      const int results = Call(r.command, args);
      EXPECT_GE(results, 0);
      EXPECT_LE(results, r.most);
    }
  // Asking with nothing: no ped, event -1, line -1; nobody speaks.
  ASSERT_EQ(Call(ScriptCmd_SoundSpeechPlaying, {}), 1);
  EXPECT_FALSE(lua_toboolean(L, -1));
  EXPECT_EQ(Call(ScriptCmd_SoundRemoveAllQueuedSpeech, {}), 0);
}

}  // namespace
