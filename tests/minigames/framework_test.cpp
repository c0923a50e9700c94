/*
 * Checks what all minigames share: lookup by name, creation, start and destruction, world drawing,
 * textures, timer warnings, screen effects and dialog boxes. The factory holds one current
 * minigame, which suspends the school rules from creation but becomes active only on start.
 * Dialogs share an open count that drives the frame timer's user pause, so tests close or reset
 * what they opened. MinigameProvider is the face the rest of the game sees, and several tests ask
 * it rather than the minigame. Much of this state is global, so tests put back what they change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "acttree/controller/kind_classes.h"
#include "acttree/conditions/world_conditions.h"
#include "ai/population/population_manager.h"
#include "camera/camera_manager.h"
#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "gameplay/poi_manager.h"
#include "hud/hud_kinds.h"
#include "hud/hud_state.h"
#include "hud/hud_tagging_meter.h"
#include "minigames/classes/class_english.h"
#include "minigames/framework/mg_dialog.h"
#include "minigames/framework/minigame.h"
#include "minigames/framework/minigame_factory.h"
#include "minigames/minigame_provider.h"
#include "engine/core/ni_init.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "render/render_services.h"
#include "services/audio_service.h"
#include "services/minigame_service.h"
#include "story/missions/mission_objectives.h"
#include "tests/minigames/minigame_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "vehicles/ambient_vehicles.h"

namespace {

class FrameworkTest : public MinigameTest {};

TEST_F(FrameworkTest, NamesAreExactAndCaseSensitive) {
  EXPECT_EQ(FindMinigameKind("ENGLISH"), kMinigameEnglish);
  EXPECT_EQ(FindMinigameKind("CHEM"), kMinigameChem);
  EXPECT_EQ(FindMinigameKind("MUSIC"), kMinigameMusic);
  EXPECT_EQ(FindMinigameKind("english"), kMinigameNone);
  EXPECT_EQ(FindMinigameKind("ENGLISH "), kMinigameNone);
  EXPECT_EQ(FindMinigameKind(nullptr), kMinigameNone);
  // A refused creation leaves no current minigame and does not suspend the rules.
  EXPECT_FALSE(CreateMinigameOfKind(kMinigameNone));
  EXPECT_EQ(GetCurrentMinigame(), nullptr);
  EXPECT_FALSE(SchoolRulesSuspendedByMinigame());
}

TEST_F(FrameworkTest, CreatedIsReadyButNotActiveUntilStarted) {
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameEnglish));
  Minigame* m = GetCurrentMinigame();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, 1);
  EXPECT_EQ(m->category, 1);
  EXPECT_FALSE(IsMinigameActive());
  EXPECT_TRUE(SchoolRulesSuspendedByMinigame());
  StartCurrentMinigame();
  EXPECT_TRUE(IsMinigameActive());
  EXPECT_EQ(OpenDialogCount(), 1);  // the lesson opens with its instructions
  DestroyCurrentMinigame(false);
  EXPECT_EQ(GetCurrentMinigame(), nullptr);
  EXPECT_FALSE(SchoolRulesSuspendedByMinigame());
  EXPECT_EQ(MinigamesCreated(), 1);
  // Kinds are recorded as bits, one per kind number: English is kind 1, so bit 1 is set.
  EXPECT_EQ(MinigameKindsCreated(), 1u << 1);
}

// Without the world reset only the suspension, the field-of-view flag and the objective's
// time limit go; with it the points of interest, their groups, the traffic, the population's
// numbers and the disabled ped types come back too.
TEST_F(FrameworkTest, DestroyResetsTheWorldOnlyWhenAsked) {
  CPopulationManager::Initialise();
  CPOIManager::Create();
  CAmbientVehicles::Initialise();
  // The world is disturbed afresh in each pass, so the second does not depend on what the first
  // left behind.
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "no reset");
    CPOIManager::SetEnabled(false);
    CPopulationManager::SetPOIGroupsEnabled(false);
    CAmbientVehicles::Get()->SetOverrideNumbers({4, 2, 1, 1});
    CPopulationManager::SetOverride({6, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0});
    CPopulationManager::DisableFaction(3, true);
    CMissionObjectiveMgr::Reset();
    // The deadline is an absolute game time, so the clock is set before the limit: 5000 ms + 30 s
    // * 1000 = 35000 ms.
    CFrameTimer::m_gameTimeMs = 5000;
    const int32_t at = CMissionObjectiveMgr::Add("OBJ_RUN", 0);
    ASSERT_GE(at, 0);
    CMissionObjectiveMgr::Current()->SetTimeLimit(30.0f);
    EXPECT_EQ(CMissionObjectiveMgr::GetObjective(at)->deadlineMs, 35000);
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameChem));
    // Set after creation, so that only the destruction can account for the flag being cleared.
    TheCamera.fovOverride = 1;

    DestroyCurrentMinigame(reset);
    EXPECT_FALSE(SchoolRulesSuspendedByMinigame());
    EXPECT_EQ(TheCamera.fovOverride, 0);
    EXPECT_FALSE(CMissionObjectiveMgr::GetObjective(at)->HasTimeLimit());
    EXPECT_EQ(CPOIManager::IsEnabled(), reset);
    EXPECT_EQ((CPopulationManager::Flags() & kPopPOIGroups) != 0, reset);
    EXPECT_EQ(CAmbientVehicles::Get()->overrideNumbers == nullptr, reset);
    EXPECT_EQ(CPopulationManager::HasOverride(), !reset);
    EXPECT_EQ(CPopulationManager::IsFactionDisabled(3), !reset);
    // The pass without a reset leaves faction 3 disabled, so it is cleared by hand.
    CPopulationManager::ClearDisabledFactions();
  }
  // With no objective listed there is no limit to take away.
  CMissionObjectiveMgr::Reset();
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameChem));
  DestroyCurrentMinigame(false);
  EXPECT_EQ(CMissionObjectiveMgr::Current(), nullptr);
  CAmbientVehicles::Shutdown();
  CPOIManager::Destroy();
  CPopulationManager::Shutdown();
}

// A created minigame draws in the world pass before it starts, with depth off and alpha
// blending; the world after it gets its own states back.
TEST_F(FrameworkTest, TheWorldPassDrawsACreatedMinigameWithItsOwnStates) {
  // Records the render states in force while it draws. The -1 defaults differ from every expected
  // value, so a read that never happened fails the checks.
  struct Probe : Minigame {
    int32_t drawn = 0, updated = 0;
    int zTest = -1, zWrite = -1, alpha = -1, src = -1, dest = -1;
    void Update() override { ++updated; }
    void Render() override {}
    void RenderWorld() override {
      ++drawn;
      RwGetRenderState(kRsZTest, &zTest);
      RwGetRenderState(kRsZWrite, &zWrite);
      RwGetRenderState(kRsVertexAlpha, &alpha);
      RwGetRenderState(kRsSrcBlend, &src);
      RwGetRenderState(kRsDestBlend, &dest);
    }
    void Start() override { active = 1; }
    void End() override { active = 0; }
  };
  MinigameProvider provider;
  // Both states start at 1, the opposite of what the minigame should see, so that the switch and
  // the return are both visible.
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsZWrite, 1);
  provider.RenderMinigameWorld();  // none current: nothing

  Probe probe;
  SetCurrentMinigame(&probe);
  provider.RenderMinigameWorld();
  // Guarded by the active check: a created but unstarted minigame is drawn and not updated, which
  // is why updated stays 0.
  if (provider.MinigameActive()) provider.UpdateMinigame();
  EXPECT_EQ(probe.drawn, 1);
  EXPECT_EQ(probe.updated, 0);
  EXPECT_EQ(probe.zTest, 0);
  EXPECT_EQ(probe.zWrite, 0);
  EXPECT_EQ(probe.alpha, 1);
  EXPECT_EQ(probe.src, 5);
  EXPECT_EQ(probe.dest, 6);
  int zTest = -1, zWrite = -1;
  RwGetRenderState(kRsZTest, &zTest);
  RwGetRenderState(kRsZWrite, &zWrite);
  EXPECT_EQ(zTest, 1);
  EXPECT_EQ(zWrite, 1);
  // The probe lives on the stack, so it must stop being current before the test returns.
  SetCurrentMinigame(nullptr);
}

// A kind's table from one dictionary: each entry at its own id, the picture found by its name
// whatever its mask (the picture carries its alpha), and a name the dictionary lacks left empty
// and reported, the others still filled.
TEST_F(FrameworkTest, TexturesLoadByNameWithTheMaskAsThePicturesOwnAlpha) {
  NiInit(nullptr);
  CTxdStore::Init();
  const std::vector<uint8_t> bytes = BuildTextureDictionaryBytes(
      {{"pin", 4, 4, false, 0xFF000080u}, {"pin_x", 4, 4}, {"hand", 4, 4}});
  ASSERT_FALSE(bytes.empty());
  const int slot = CTxdStore::FindOrAddSlot("MG_Probe");
  ASSERT_GE(slot, 0);
  // The dictionary is loaded under the name that LoadTextures is later given, so the table is
  // filled from this slot.
  ASSERT_TRUE(CTxdStore::LoadSlotFromBuffer(slot, bytes.data(), uint32_t(bytes.size())));
  const TexDictionary* d = CTxdStore::GetDictionary(slot);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(FindDictionaryTexture(d, "pin"), nullptr);
  struct Probe : Minigame {
    void Update() override {}
    void Render() override {}
    void Start() override {}
    void End() override {}
  };
  {
    // The inner scope ends the probe before the texture store and the engine are shut down below.
    Probe p;
    // The ids run against the order of the entries, which shows that a texture is stored by its id
    // and not by its position.
    const MinigameTextureEntry all[] = {{1, "pin", "pin_x"}, {0, "hand", nullptr}};
    EXPECT_TRUE(p.LoadTextures(2, all, "MG_Probe"));
    EXPECT_EQ(p.textureDictSlot, slot);
    EXPECT_EQ(p.GetTexture(1), FindDictionaryTexture(d, "pin"));
    EXPECT_EQ(p.GetTexture(0), FindDictionaryTexture(d, "hand"));
    // The pin loads although its mask is not in the dictionary, but the missing foot makes the
    // whole call return false. Id 1 held the pin from the first load, so the null checked below
    // also proves that the old entry is cleared.
    const MinigameTextureEntry lacking[] = {{0, "pin", "no_mask_x"}, {1, "foot", "foot_x"}};
    EXPECT_FALSE(p.LoadTextures(2, lacking, "MG_Probe"));
    EXPECT_EQ(p.GetTexture(0), FindDictionaryTexture(d, "pin"));
    EXPECT_EQ(p.GetTexture(1), nullptr);
    p.ReleaseTextures();
    EXPECT_EQ(p.GetTexture(0), nullptr);
    EXPECT_EQ(p.textureDictSlot, -1);
  }
  CTxdStore::Shutdown();
  NiShutdown();
}

TEST_F(FrameworkTest, ClockAdvancesForwardOverTheHour) {
  struct Case {
    int h, m, addH, addM, wantH, wantM;
  };
  // Minutes carry into hours and hours wrap at midnight: 8:50 plus 90 minutes is 8 hours and 140
  // minutes, so 10:20, and 23:30 plus one hour is 0:30.
  const Case cases[] = {
      {8, 50, 1, 30, 10, 20}, {8, 50, 0, 90, 10, 20}, {23, 30, 1, 0, 0, 30}, {12, 0, 0, 0, 12, 0}};
  for (const Case& c : cases) {
    CGameClock::SetTime(c.h, c.m);
    AdvanceGameClock(c.addH, c.addM);
    EXPECT_EQ(CGameClock::GetHours(), c.wantH) << c.h << ":" << c.m;
    EXPECT_EQ(CGameClock::GetMinutes(), c.wantM) << c.h << ":" << c.m;
  }
}

TEST_F(FrameworkTest, TimerWarningsPlayOnceEach) {
  ClassEnglish m;
  m.warnTime = 10.0f;
  m.warnLoopTime = 5.0f;
  float warnAt = -1, loopAt = -1, bellAt = -1;
  // Counts down in steps of 0.02 and keeps the first time at which each flag is seen; -1 means not
  // seen yet.
  for (float t = 30.0f; t > 0.0f; t -= 0.02f) {
    m.UpdateTimerWarnings(t);
    if (m.warnPlayed && warnAt < 0) warnAt = t;
    if (m.warnLoopPlayed && loopAt < 0) loopAt = t;
    if (m.bellPlayed && bellAt < 0) bellAt = t;
  }
  // Each warning comes one second ahead of its setting, 11 for 10 and 6 for 5, while the bell
  // comes at 1. The window of 0.03 leaves room for one step and rounding error.
  EXPECT_LE(warnAt, 11.0f);
  EXPECT_GT(warnAt, 10.97f);
  EXPECT_LE(loopAt, 6.0f);
  EXPECT_GT(loopAt, 5.97f);
  EXPECT_LE(bellAt, 1.0f);
  EXPECT_GT(bellAt, 0.97f);
}

TEST_F(FrameworkTest, FifthScreenEffectReplacesTheFirst) {
  ScreenEffectSlot* first = SpawnScreenEffect("a", CVector(0, 0, 0), 0);
  for (const char* n : {"b", "c", "d"}) SpawnScreenEffect(n, CVector(0, 0, 0), 0);
  ScreenEffectSlot* fifth = SpawnScreenEffect("e", CVector(10, -20, 0), 0);
  // There are four slots, so the fifth effect reuses the storage of the first and the pointer from
  // the first spawn now describes "e".
  EXPECT_EQ(first, fifth);
  EXPECT_STREQ(fifth->name, "e");
  // Positions are offsets from (320, 240): 320 + 10 = 330 and 240 - 20 = 220. The z does not stay
  // at the 0 passed in.
  EXPECT_FLOAT_EQ(fifth->position.x, 330.0f);
  EXPECT_FLOAT_EQ(fifth->position.y, 220.0f);
  EXPECT_FLOAT_EQ(fifth->position.z, 20.0f);
  KillScreenEffects(0);
  EXPECT_FALSE(GetScreenEffectSlot(0, 0)->live);
}

TEST_F(FrameworkTest, RandomIsTheFifteenBitGenerator) {
  SeedRandomInt15(1);
  // From seed 1 the step state * 214013 + 2531011 gives 2745024, and 2745024 >> 16 is 41. The
  // exact sequence matters, not just the range.
  EXPECT_EQ(RandomInt15(), 41);
  EXPECT_EQ(RandomInt15(), 18467);
}

TEST_F(FrameworkTest, OneButtonBoxAnswersTwoOnSelect) {
  MGDialog d;
  // The last two arguments are the select and back buttons; -1 means there is no back. With one
  // button the selection starts on 2, so select answers 2 at once.
  d.Open(2, "MGCE_INFO", "CLASS_CONTINUE", 7, -1);
  EXPECT_EQ(d.selection, 2);
  EXPECT_EQ(CFrameTimer::m_userPause, 1);
  Hold({7});
  EXPECT_EQ(d.Update(), 2);
  EXPECT_FALSE(d.open);
  EXPECT_EQ(CFrameTimer::m_userPause, 0);
  EXPECT_EQ(OpenDialogCount(), 0);
}

TEST_F(FrameworkTest, ExitQuestionMovesAndBackAnswersOne) {
  MGDialog d;
  d.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", 7, 8);
  EXPECT_EQ(d.selection, 1);  // NO first
  Hold({2});
  // 0 means that the box is still open and has no answer yet.
  EXPECT_EQ(d.Update(), 0);
  EXPECT_EQ(d.selection, 2);
  // Released in between so that the next Hold is a new press, not the same one continued.
  Release();
  Hold({2});
  EXPECT_EQ(d.Update(), 0);
  EXPECT_EQ(d.selection, 2);  // already up: nothing changes
  Release();
  Hold({8});
  EXPECT_EQ(d.Update(), 1);  // back answers 1 whatever is lit
  EXPECT_EQ(d.answer, 1);
}

TEST_F(FrameworkTest, TwoDialogsKeepThePauseUntilBothClose) {
  MGDialog a, b;
  a.Open(2, "X", "Y", 7, -1);
  b.Open(2, "X", "Y", 7, -1);
  a.Open(2, "Z", "Y", 7, -1);  // reopening counts once
  // Three calls to Open but two open boxes, so one close for each is enough to lift the pause.
  EXPECT_EQ(OpenDialogCount(), 2);
  Hold({7});
  EXPECT_EQ(a.Update(), 2);
  EXPECT_EQ(CFrameTimer::m_userPause, 1);
  Release();
  Hold({7});
  EXPECT_EQ(b.Update(), 2);
  EXPECT_EQ(CFrameTimer::m_userPause, 0);
}

// A lesson destroyed behind its own box lets the game go on: the count, the frame timer's pause
// and the audio pause byte go with it, the exit question's held stream plays again, and a box of
// someone else's keeps the pause.
TEST_F(FrameworkTest, DestroyingALessonBehindItsBoxLetsTheGameGoOn) {
  // Starts with the stream paused, as if the exit question had held it, and counts how often the
  // audio pause flag is cleared.
  struct Audio : AudioService {
    bool FirstStreamPaused() override { return paused; }
    void ResumeFirstStream() override { paused = false; }
    void ClearAudioPauseFlag() override { ++flagClears; }
    bool paused = true;
    int flagClears = 0;
  };
  struct Case {
    const char* name;
    int32_t style;  // -1: the lesson's own instructions
    bool otherBox;
    bool resumed;
  };
  for (const Case& c :
       {Case{"instructions", -1, false, false}, Case{"exit question", 1, false, true},
        Case{"beside another box", 1, true, true}}) {
    SCOPED_TRACE(c.name);
    Audio audio;
    ScopedService<AudioService> guard{&audio};
    // The open count and the pause are global, so each case starts them from zero.
    ResetOpenDialogCount();
    CFrameTimer::m_userPause = 0;
    MGDialog other;
    if (c.otherBox) other.Open(2, "EXIT_MISSION", "EXIT_BUTTONS", 7, 8);
    ASSERT_TRUE(CreateMinigameOfKind(kMinigameEnglish));
    StartCurrentMinigame();
    Minigame* m = GetCurrentMinigame();
    // This reopens the box that already shows the instructions, so the lesson still counts as one
    // open dialog.
    if (c.style == 1) m->dialog.Open(1, "EXIT_QUESTION", "EXIT_BUTTONS", 7, 8);
    ASSERT_TRUE(m->dialog.open);
    EXPECT_EQ(OpenDialogCount(), c.otherBox ? 2 : 1);
    DestroyCurrentMinigame(false);
    EXPECT_EQ(OpenDialogCount(), c.otherBox ? 1 : 0);
    EXPECT_EQ(CFrameTimer::m_userPause, c.otherBox ? 1 : 0);
    // The flag is cleared only when the last box goes. The stream follows the lesson's own exit
    // question instead, so in the third case it resumes while the other box keeps the game paused.
    EXPECT_EQ(audio.flagClears, c.otherBox ? 0 : 1);
    EXPECT_EQ(audio.paused, !c.resumed);
    // In the first two cases this box was never opened, so dismissing it must not push the count
    // below zero.
    other.Dismiss();
    EXPECT_EQ(OpenDialogCount(), 0);
    EXPECT_EQ(CFrameTimer::m_userPause, 0);
    other.Dismiss();  // a closed box: nothing
    EXPECT_EQ(OpenDialogCount(), 0);
  }
}

TEST_F(FrameworkTest, PausedGameStillAnswersAnOpenDialog) {
  MinigameProvider provider;
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameEnglish));
  StartCurrentMinigame();
  EXPECT_TRUE(provider.MinigameDialogOpen());
  Hold({7});
  // Only the dialog is updated here, not the minigame, so the box can be answered while its own
  // pause stops the game.
  provider.UpdateMinigameDialog();
  EXPECT_FALSE(provider.MinigameDialogOpen());
  // Closing the box does not end the lesson.
  EXPECT_TRUE(provider.MinigameActive());
  DestroyCurrentMinigame(false);
}

// The tagging conditions read the HUD's meter: only a running tag waits or draws, and the
// drawing tag gives its stroke's progress.
TEST_F(FrameworkTest, TheTagAnswersAreTheRunningMetersPromptAndProgress) {
  struct Case {
    bool installed, running, prompt;
    float progress;
    bool waiting, drawing;
  };
  // A missing meter or one that is not running gives neither answer, whatever its prompt says. At
  // the prompt a running tag both waits and draws; once past it, it only draws.
  const Case cases[] = {{false, true, true, 0.0f, false, false},
                        {true, false, true, 0.0f, false, false},
                        {true, true, true, 0.0f, true, true},
                        {true, true, false, 0.25f, false, true}};
  MinigameProvider provider;
  for (const Case& c : cases) {
    HUDTaggingMeter meter;
    meter.running = c.running;
    meter.promptPhase = c.prompt;
    meter.progress = c.progress;
    CurrentHudState().components[kHudTaggingMeter] = c.installed ? &meter : nullptr;
    // TagDrawing must leave this untouched when it answers false, so -1 has to survive.
    float progress = -1.0f;
    EXPECT_EQ(provider.TagWaiting(), c.waiting) << c.installed << c.running << c.prompt;
    EXPECT_EQ(provider.TagDrawing(&progress), c.drawing) << c.installed << c.running;
    EXPECT_EQ(progress, c.drawing ? c.progress : -1.0f);
    // The meter is local to this pass, so the HUD must let go of it before it is destroyed.
    CurrentHudState().components[kHudTaggingMeter] = nullptr;
  }
}

// The trees' tagging conditions follow a tag as it waits at its prompt and then draws.
TEST_F(FrameworkTest, TheTaggingConditionsFollowTheMetersTag) {
  // The conditions ask the minigame service, so a provider has to be registered before they are
  // evaluated.
  ScopedProvider<MinigameService, MinigameProvider> minigames;
  HUDTaggingMeter meter;
  CurrentHudState().components[kHudTaggingMeter] = &meter;
  ConditionIsTagWaiting waiting;
  ConditionIsTagDrawing drawing;
  EXPECT_FALSE(waiting.Evaluate(nullptr));
  EXPECT_FALSE(drawing.Evaluate(nullptr));
  meter.running = true;
  meter.promptPhase = true;
  EXPECT_TRUE(waiting.Evaluate(nullptr));
  EXPECT_TRUE(drawing.Evaluate(nullptr));
  meter.promptPhase = false;
  // Any progress above zero is enough to turn the drawing condition false, although the provider
  // still reports a running tag as drawing.
  meter.progress = 0.0001f;
  EXPECT_FALSE(waiting.Evaluate(nullptr));
  EXPECT_FALSE(drawing.Evaluate(nullptr)) << "the stroke has begun";
  CurrentHudState().components[kHudTaggingMeter] = nullptr;
}

TEST_F(FrameworkTest, TheWorldIsHiddenByTheSuppressionAndTheOwnPanelIsTheKindsHud) {
  MinigameProvider provider;
  EXPECT_FALSE(provider.MinigameHidesWorld());
  SetWorldRenderSuppressed(true);
  EXPECT_TRUE(provider.MinigameHidesWorld());
  // The suppression is global, so it is lifted again before the panel checks and later tests.
  SetWorldRenderSuppressed(false);
  EXPECT_FALSE(provider.MinigameShowsOwnPanel()) << "no minigame";
  ASSERT_TRUE(CreateMinigameOfKind(kMinigameEnglish));
  Minigame* m = GetCurrentMinigame();
  // Tries the flag on and then off on one minigame, so the answer has to follow the current value
  // and not one kept from creation.
  for (const uint8_t hud : {uint8_t{1}, uint8_t{0}}) {
    m->hudEnabled = hud;
    EXPECT_EQ(provider.MinigameShowsOwnPanel(), hud != 0);
  }
  DestroyCurrentMinigame(false);
}

}  // namespace
