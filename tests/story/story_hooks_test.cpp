// What the story fills for itself from the services below it: a mission's
// texture dictionary and text table, the last story mission in the player
// slot, and the plain text the completion categories compare.
#include "story/story_state.h"

#include <gtest/gtest.h>

#include "app/game_state.h"
#include "app/core/frame_timer.h"
#include "app/core/pad.h"
#include "camera/camera_manager.h"
#include "frontend/text_database.h"
#include "gameplay/game_clock.h"
#include "hud/hud_kinds.h"
#include "hud/hud_manager.h"
#include "peds/player_slot.h"
#include "render/objects/txd_store.h"
#include "story/conversations/conversation_mgr.h"
#include "story/cutscenes/cutscene_mgr.h"
#include "story/missions/game_completion.h"
#include "story/missions/mission_slot.h"
#include "tests/support/temp_data_root.h"
#include "tests/support/text_fixture.h"
#include "tools/lib/text_table_writer.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "camera/camera_provider.h"
#include "hud/hud_provider.h"
#include "peds/ped_provider.h"
#include "render/render_provider.h"
#include "services/ped_service.h"
#include "services/render_service.h"
#include "story/story_provider.h"
#include "tests/support/scoped_service.h"

namespace {

// Drives the story, HUD, camera, ped and render services and then looks at the global state behind
// them, so that both the call and its effect are checked. The fixture gives each test a temporary
// data root for the files it writes, and resets the global game state before and after it. Tests
// set statics such as s_active or letterboxMode by hand where playing a real scene would be
// needed. File-based tests write their data first, load it through a service, and then query the
// store or database that received it.
class StoryHooksTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
  }
  void TearDown() override {
    // Undone in reverse order of SetUp, so the state is reset while the base's data root is still
    // in place.
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  // As members, these providers exist before SetUp and last until after TearDown, so both resets
  // run with them alive.
  ScopedProvider<PedService, PedProvider> peds_;
  ScopedProvider<CameraService, CameraProvider> camera_;
  ScopedProvider<HudService, HudProvider> text_;
  ScopedProvider<RenderService, RenderProvider> textures_;
};

TEST_F(StoryHooksTest, TheClockStandsStillForConversationsCutscenesLetterboxAndTheClothesScreens) {
  ScopedProvider<StoryService, StoryProvider> story;
  ScopedProvider<CameraService, CameraProvider> camera;
  HUDManager::Initialise();
  // The stopped flag is recomputed before each read; IsStopped alone could return the answer for
  // the previous state.
  const auto stopped = [] {
    CGameClock::UpdateStopped();
    return CGameClock::IsStopped();
  };
  EXPECT_FALSE(stopped());
  CConversationMgr::s_active = true;
  EXPECT_TRUE(stopped()) << "a conversation";
  CConversationMgr::End();
  EXPECT_FALSE(stopped());
  svc::Story().EndConversation();
  EXPECT_FALSE(CConversationMgr::IsActive()) << "ending none is harmless";
  CCutsceneMgr::s_running = 1;
  EXPECT_TRUE(stopped()) << "a cutscene";
  CCutsceneMgr::s_running = 0;
  // Each screen is hidden again before the next is shown, so a stopped clock can only come from
  // the kind under test.
  for (int kind : {kHudClothing, kHudBarber, kHudTattoo}) {
    HUDComponent* screen = HUDManager::GetComponent(kind);
    ASSERT_NE(screen, nullptr);
    screen->SetVisible(true);
    EXPECT_TRUE(stopped()) << "HUD kind " << kind;
    screen->SetVisible(false);
    EXPECT_FALSE(stopped());
  }
  // The radar stays visible from here on, so the last check below also runs with it shown.
  HUDManager::GetComponent(kHudRadar)->SetVisible(true);
  EXPECT_FALSE(stopped()) << "other screens leave the clock running";
  TheCamera.letterboxMode = 1;
  EXPECT_TRUE(stopped()) << "the cinematic letterbox";
  TheCamera.letterboxMode = 0;
  EXPECT_FALSE(stopped());
  HUDManager::Shutdown();
}

TEST_F(StoryHooksTest, AMissionDictionaryIsHeldWhileTheMissionRunsAndThenDeleted) {
  ASSERT_TRUE(WriteTextureDictionary("TXD/Missions/1_02.NFT", {{"icon"}}));
  RenderService& show = svc::Render();
  const int32_t slot = show.LoadMissionDictionary("TXD/Missions/1_02.NFT");
  ASSERT_GE(slot, 0);
  // The slot is named after the file without its folders and extension: "TXD/Missions/1_02.NFT"
  // becomes "1_02".
  EXPECT_EQ(CTxdStore::FindSlot("1_02"), slot);
  EXPECT_NE(CTxdStore::GetDictionary(slot), nullptr);
  // Loading takes the one reference; releasing it below removes the slot, and its name is no
  // longer found.
  EXPECT_EQ(CTxdStore::GetNumRefs(slot), 1);
  EXPECT_NE(show.FindDictionaryTexture(slot, "icon"), nullptr);
  EXPECT_EQ(show.FindDictionaryTexture(slot, "other"), nullptr);
  EXPECT_EQ(show.FindDictionaryTexture(-1, "icon"), nullptr);
  show.ReleaseMissionDictionary(slot);
  EXPECT_LT(CTxdStore::FindSlot("1_02"), 0);
  EXPECT_EQ(show.LoadMissionDictionary("TXD/Missions/none.NFT"), -1) << "no such file";
  // The -1 of a failed load may be handed straight back; the call only has to return.
  show.ReleaseMissionDictionary(-1);
}

TEST_F(StoryHooksTest, MissionTextsGoToTheirSlotAndLastStoryMissionToTheSlotValue) {
  ASSERT_TRUE(WriteTextArchive(root_, "AMERICAN",
                               {{"general.bin", textfixture::Table({{"HI", u"Hello"}})},
                                {"1_02.bin", textfixture::Table({{"M", u"Go"}})},
                                {"5_01.bin", textfixture::Table({{"C", u"Run"}})}}));
  CTextDatabase::CreateArchiveDirectory();
  ASSERT_TRUE(CTextDatabase::LoadGeneral());
  // The second argument picks the table's slot: 0 is the mission's, 1 the secondary mission's, so
  // both stay loaded together.
  svc::Hud().LoadMissionText("1_02.bin", 0);
  svc::Hud().LoadMissionText("5_01.bin", 1);
  ASSERT_NE(CTextDatabase::GetTable(kTextSlotMission), nullptr);
  ASSERT_NE(CTextDatabase::GetTable(kTextSlotSecondaryMission), nullptr);
  // A table's key is the hash of its file name, extension included.
  EXPECT_EQ(CTextDatabase::GetTable(kTextSlotMission)->GetKey(), ComputeNameHash("1_02.bin"));
  // "C" is only in 5_01.bin, so a lookup that names no table must also search the secondary slot.
  EXPECT_EQ(std::u16string(CTextDatabase::Lookup("C")), u"Run");
  EXPECT_STREQ(svc::Hud().LookupPlainText("HI"), "Hello");
  EXPECT_STREQ(svc::Hud().LookupPlainText("NOPE"), "  ") << "the blank text";

  EXPECT_FALSE(IsPadButtonBeingPressed(CMissionSlot::kButtonYes, 0)) << "no pad input";
  svc::Peds().StoreLastStoryMission(17);
  EXPECT_EQ(CPlayerSlot::GetStoredCounter(28), 17);
}

TEST_F(StoryHooksTest, MissionFadesAreTheCameras) {
  CameraService& camera = svc::Camera();
  TheCamera.Reset();
  camera.SetFadeColour(1, 2, 3, 255);
  camera.Fade(0.5f, true);
  EXPECT_EQ(camera.FadeState(), 2) << "fading";
  // Time is moved by hand: 0.5 seconds is 500 ms, and UpdateFade then finds the fade finished.
  CFrameTimer::m_gameTimeMs += 500;  // the half-second fade has run
  TheCamera.UpdateFade();
  EXPECT_EQ(camera.FadeState(), 1) << "black";
  EXPECT_EQ(TheCamera.fadeColour[2], 3);
  // A fade of zero length takes effect within the call; no UpdateFade is needed before the state
  // reads 0.
  camera.Fade(0.0f, false);
  EXPECT_EQ(camera.FadeState(), 0) << "clear";
}

}  // namespace
