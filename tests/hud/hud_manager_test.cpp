/*
 * Drives the whole HUD manager over the fixture's fonts and text table. A typical test sets
 * component, camera, streaming or preference state, calls HUDManager::Draw, and then checks the
 * recorded glyphs or the names of recorded platform calls. Layout records and icon textures are
 * written before the manager starts, because Initialise is what loads them. The later tests go
 * through HudProvider and check the components it changes. Both the glyph list and the call list
 * accumulate, so a test clears them before the frame it wants to measure.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hud/hud_generic_text.h"
#include "hud/hud_inventory.h"
#include "hud/hud_dodgeball.h"
#include "platform/call_record.h"
#include "hud/hud_weapons.h"
#include "hud/hud_photo.h"
#include "hud/hud_provider.h"
#include "hud/hud_script_text.h"
#include "hud/hud_small_components.h"
#include "hud/hud_social.h"
#include "hud/hud_text.h"
#include "peds/clothing_manager.h"
#include "platform/call_record.h"
#include "platform/disk_file.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/log_lines.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/texture_dictionary_writer.h"
#include "app/core/controller_settings.h"
#include "camera/camera_manager.h"
#include "world/streaming/streaming.h"
#include "services/ped_service.h"
#include "story/missions/mission_mgr.h"
#include "tests/support/scoped_service.h"

namespace {

using hudfixture::HudTest;

// The clock face answers for itself: shown while the clock runs.
const int kShownAfterReset[] = {kHudDetention, kHudHealthMeter,   kHudEntityHealth,
                                kHudRadar,     kHudClockWarnings, kHudText,
                                kHudInventory, kHudMissionTimer,  kHudTasks,
                                kHudTimeCycle, kHudWeapons,       kHudSocialErrands};

TEST_F(HudTest, InitialiseMakesEveryKindAndResetShowsTheSelfShowingOnes) {
  ASSERT_TRUE(HUDManager::IsInitialised());
  for (int kind = 0; kind < kHudKindCount; ++kind)
    ASSERT_NE(HUDManager::GetComponent(kind), nullptr);
  EXPECT_EQ(HUDManager::GetComponent(48), nullptr);
  // This count must match the length of kShownAfterReset; a component whose starting visibility
  // changes affects both.
  EXPECT_EQ(HUDManager::CountVisibleComponents(), 12);
  for (int kind : kShownAfterReset)
    EXPECT_TRUE(HUDManager::GetComponent(kind)->IsVisible()) << kind;
  HUDManager::Shutdown();
  EXPECT_FALSE(HUDManager::IsInitialised());
  // After Shutdown a lookup gives null and the count is zero, so callers must be ready for a
  // missing component.
  EXPECT_EQ(HUDManager::GetComponent(0), nullptr);
  EXPECT_EQ(HUDManager::CountVisibleComponents(), 0);
}

TEST_F(HudTest, SavedVisibilityComesBackExceptForTheKindLeftOut) {
  HUDComponent* counter = HUDManager::GetComponent(kHudGenericCounter);
  counter->SetVisible(true);
  // Saving also hides. Passing -1 leaves no kind out, so the twelve components shown at reset and
  // the counter, 13 in all, are remembered as visible.
  HUDManager::SaveVisibility(-1);
  // The mission clock cannot be hidden; the clock warnings answer for themselves.
  EXPECT_EQ(HUDManager::CountVisibleComponents(), 2);
  HUDManager::GetComponent(kHudTutorial)->SetVisible(true);
  HUDManager::RestoreVisibility(kHudTutorial);
  // The 13 saved components come back, and the tutorial, being the kind left out, keeps its
  // current state: 13 + 1 = 14.
  EXPECT_EQ(HUDManager::CountVisibleComponents(), 14);
  EXPECT_TRUE(counter->IsVisible());
  EXPECT_TRUE(HUDManager::GetComponent(kHudTutorial)->IsVisible());
  // The saved state survives the first restore. With no kind left out, the tutorial goes back to
  // hidden, as it was when saved.
  HUDManager::RestoreVisibility(-1);
  EXPECT_FALSE(HUDManager::GetComponent(kHudTutorial)->IsVisible());
}

TEST_F(HudTest, TheMonitorHidesAndLocksAllButTheScriptTexts) {
  HUDManager::GetComponent(kHudRadar)->locked = true;
  PrintBigScriptText("HELLO", 5.0f);
  // Must come before HideAllForMonitor, which overwrites the visibility and locks that this call
  // remembers.
  HUDManager::StoreVisibilityAndLocks();
  HUDManager::HideAllForMonitor();
  EXPECT_EQ(HUDManager::CountVisibleComponents(), 2) << "the script text and the mission clock";
  EXPECT_TRUE(HUDManager::GetComponent(kHudBigScriptText)->IsVisible());
  EXPECT_TRUE(HUDManager::GetComponent(kHudText)->locked);
  EXPECT_FALSE(HUDManager::GetComponent(kHudBigScriptText)->locked);
  HUDManager::RestoreVisibilityAndLocks();
  // The twelve components shown at reset plus the script text.
  EXPECT_EQ(HUDManager::CountVisibleComponents(), 13);
  EXPECT_FALSE(HUDManager::GetComponent(kHudText)->locked);
  // The radar was locked before the monitor opened, so its lock returns, while the text board's
  // lock, set by the monitor, is lifted.
  EXPECT_TRUE(HUDManager::GetComponent(kHudRadar)->locked);
}

TEST_F(HudTest, AShopScreenKeepsTheHudBusy) {
  EXPECT_FALSE(HUDManager::IsShopScreenOpen());
  for (int kind : {kHudClothing, kHudBarber}) {
    HUDManager::GetComponent(kind)->SetVisible(true);
    EXPECT_TRUE(HUDManager::IsShopScreenOpen()) << kind;
    // Hidden again before the next kind is tried, so each screen has to make the HUD busy by
    // itself.
    HUDManager::GetComponent(kind)->SetVisible(false);
  }
}

TEST_F(HudTest, TheDrawOrderHasItsThirtyOneEntriesAndThirteenForTheLetterbox) {
  const HUDDrawOrderEntry* order = HUDDrawOrder();
  int n = 0, letterbox = 0, restricted = 0;
  // The table has no stored length; an entry with a negative kind ends it. Adding the flags counts
  // the entries that have them set.
  for (; order[n].kind >= 0; ++n) {
    letterbox += order[n].letterbox;
    restricted += order[n].restricted;
  }
  EXPECT_EQ(n, 31);
  EXPECT_EQ(letterbox, 13);
  EXPECT_EQ(restricted, 23);
  // Later entries draw over earlier ones, so the first, middle and last positions are pinned as
  // well as the counts.
  EXPECT_EQ(order[0].kind, 39);
  EXPECT_EQ(order[20].kind, 21);
  EXPECT_EQ(order[30].kind, 40);
}

TEST_F(HudTest, APromptFadesInOverFourFramesAndOutAtAStep) {
  // Callers post the prompt every frame it applies.
  const float in[] = {0.025f, 0.1f, 0.325f, 1.0f};
  for (float want : in) {
    HUDManager::SetPromptKey("TALK");
    HUDManager::Draw();
    EXPECT_NEAR(HUDManager::GetPromptFade(), want, 1e-5f);
  }
  // The first line goes to HUDText line 3, in style 3.
  EXPECT_EQ(Drawn(), u"TalkTalkTalkTalk");
  EXPECT_FLOAT_EQ(Glyphs().front().top, hudfixture::StyleY(3));
  EXPECT_EQ(Glyphs().front().colour, hudfixture::StyleColour(3));
  // No key was posted for this frame, so the fade drops by 0.14, from 1.0 to 0.86.
  HUDManager::Draw();
  EXPECT_NEAR(HUDManager::GetPromptFade(), 0.86f, 1e-5f);
  // A null key clears the prompt at once: the key reads as an empty string, not null, and the fade
  // goes straight to zero.
  HUDManager::SetPromptKey(nullptr);
  EXPECT_STREQ(HUDManager::GetPromptKey(), "");
  EXPECT_FLOAT_EQ(HUDManager::GetPromptFade(), 0.0f);
}

TEST_F(HudTest, PromptKeysAreCutToFifteenCharacters) {
  // The key has 19 letters, and those from P on are dropped.
  HUDManager::SetPromptKeyTimed("ABCDEFGHIJKLMNOPQRS", 2.0f);
  EXPECT_STREQ(HUDManager::GetPromptKey(), "ABCDEFGHIJKLMNO");
}

TEST_F(HudTest, TheHudPreferenceOffDrawsOnlyTheTextBoard) {
  CPreferences::s_record.hudShown = 0;
  // This text would normally be drawn too, so finding only the board's "ok" shows that the
  // preference suppressed it.
  PrintBigScriptText("HELLO", 5.0f);
  HUDManager::Get<HUDText>(kHudText)->SetLine(5, "WORD");
  HUDManager::Draw();
  EXPECT_EQ(Drawn(), u"ok");
}

// Counts the player's photo flag being set.
struct PhotoFlagPeds : PedService {
  int sets = 0;
  void SetPlayerPhotoFlag(bool on) override { sets += on ? 1 : 0; }
};

// Counts exact matches of a recorded call name. Each comparison adds 0 or 1.
size_t Count(const std::vector<std::string>& calls, const char* name) {
  size_t n = 0;
  for (const std::string& c : calls) n += c == name;
  return n;
}

TEST_F(HudTest, AnOpenViewEndsTheViewfinderAndARestrictedOneAsksForTheScope) {
  PhotoFlagPeds peds;
  // Installs the counting service for this scope only; peds is declared first so that it outlives
  // the guard.
  ScopedService<PedService> guard{&peds};
  TheCamera.cameraMode = 0;
  TheCamera.letterboxMode = 0;
  HUDPhoto* photo = HUDManager::Get<HUDPhoto>(kHudPhotography);
  photo->viewfinderActive = true;
  TheCamera.cameraMode = 2;  // first person
  plat::ClearRecordedCalls();
  HUDManager::Draw();
  EXPECT_TRUE(photo->viewfinderActive);
  HudProvider provider;
  EXPECT_TRUE(provider.PhotoViewShown()) << "no player blur over the view";
  EXPECT_EQ(peds.sets, 0);
  EXPECT_EQ(Count(plat::RecordedCalls(), "HUDWeapons::DrawScopeOverlay"), 1u);
  // In the letterbox the scope overlay waits.
  TheCamera.letterboxMode = 1;
  // Calls from the previous frame are still recorded, and without this clear the count of zero
  // could not hold.
  plat::ClearRecordedCalls();
  HUDManager::Draw();
  EXPECT_EQ(Count(plat::RecordedCalls(), "HUDWeapons::DrawScopeOverlay"), 0u);
  // The letterbox is still on here. Leaving first person is enough to end the viewfinder, and the
  // player's photo flag is set exactly once.
  TheCamera.cameraMode = 0;
  HUDManager::Draw();
  EXPECT_FALSE(photo->viewfinderActive);
  EXPECT_FALSE(provider.PhotoViewShown());
  EXPECT_EQ(peds.sets, 1);
  TheCamera.letterboxMode = 0;
}

// The weapon selector's own scope mode rules the draw: in the photo viewfinder (mode 2) only the
// letterbox entries draw, so the selector's ring is left alone.
TEST_F(HudTest, InThePhotoViewfinderTheWeaponSelectorsRingIsNotDrawn) {
  TheCamera.cameraMode = 0;
  TheCamera.letterboxMode = 0;
  HUDWeapons* weapons = HUDManager::Get<HUDWeapons>(kHudWeapons);
  ASSERT_NE(weapons, nullptr);
  weapons->scopeMode = 2;
  // A marker value: a draw by the selector replaces it with its own count, so 99 surviving means
  // that the selector did not draw.
  weapons->arcsDrawn = 99;
  HUDManager::Draw();
  EXPECT_EQ(weapons->arcsDrawn, 99);
  weapons->scopeMode = 0;
  HUDManager::Draw();
  EXPECT_NE(weapons->arcsDrawn, 99) << "the selector drew and counted its own arcs";
}

TEST_F(HudTest, TheViewModeHookRewritesTheRestrictedFlagBeforeEachDraw) {
  struct RestrictedPeds : PedService {
    // The return value says whether there is an answer, and the reference carries it. Only a true
    // return lets the value replace s_restrictedMode.
    bool PlayerViewRestricted(bool& restricted) override {
      restricted = true;
      return true;
    }
  } peds;
  {
    // The block ends this guard before the next one is made, so the second half runs without the
    // overriding service.
    ScopedService<PedService> guard{&peds};
    HUDManager::Draw();
    EXPECT_TRUE(HUDManager::s_restrictedMode);
  }
  // Without the player's view mode the flag stays as the frame code left it.
  ScopedService<PedService> none;
  HUDManager::s_restrictedMode = false;
  HUDManager::Draw();
  EXPECT_FALSE(HUDManager::s_restrictedMode);
}

// The hidden pass needs the HUD preference on. Within that, a locked radar counts as not drawn
// even though it is visible; with the preference off, neither the radar nor its hidden pass runs.
struct RadarCase {
  const char* name;
  bool visible, locked, hudShown;
  bool hiddenPass;
};

class HudRadarPassTest : public HudTest, public ::testing::WithParamInterface<RadarCase> {};

TEST_P(HudRadarPassTest, TheRadarsHiddenPassRunsWhenItIsNotDrawn) {
  const RadarCase& c = GetParam();
  HUDComponent* radar = HUDManager::GetComponent(kHudRadar);
  radar->SetVisible(c.visible);
  radar->locked = c.locked;
  CPreferences::s_record.hudShown = c.hudShown;
  HUDSocialErrands* errands = HUDManager::Get<HUDSocialErrands>(kHudSocialErrands);
  errands->fadeIn = true;
  plat::ClearRecordedCalls();
  HUDManager::Draw();
  EXPECT_EQ(Count(plat::RecordedCalls(), "HUDRadar::DrawHiddenPass"), c.hiddenPass ? 1u : 0u);
  // The errands' fade-in lasts one drawn frame.
  EXPECT_EQ(errands->fadeIn, !c.hudShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, HudRadarPassTest,
                         ::testing::Values(RadarCase{"hidden", false, false, true, true},
                                           RadarCase{"locked", true, true, true, true},
                                           RadarCase{"drawn", true, false, true, false},
                                           RadarCase{"hud_off", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HudTest, ShutdownLetsTheRadarReleaseItsTextures) {
  plat::ClearRecordedCalls();
  HUDManager::Shutdown();
  EXPECT_EQ(Count(plat::RecordedCalls(), "HUDRadar::Shutdown"), 1u);
}

// The layout records, written out by hand from their tables.
std::vector<uint8_t> GenericTextRecord(int16_t x, int16_t y, int16_t spacing, int16_t wrap) {
  std::vector<uint8_t> r(28, 0);
  r[0] = 1, r[1] = 2, r[2] = 3, r[3] = 4;
  // Writes the low byte first. For -100, which is 0xFF9C, the bytes are 9C then FF.
  auto put = [&r](size_t at, int16_t v) {
    r[at] = uint8_t(v & 0xFF);
    r[at + 1] = uint8_t((v >> 8) & 0xFF);
  };
  put(4, x), put(6, y), put(8, spacing), put(10, wrap);
  std::memcpy(&r[12], "Center", 6);
  std::memcpy(&r[20], "Bottom", 6);
  return r;
}

class HudLayoutTest : public HudTest {
 protected:
  void BeforeInitialise() override {
    for (const char* file : {"hud_data.htb", "hud_datj.htb"}) {
      // Index 7 is the letter that differs between the two names: 'a' in hud_data and 'j' in
      // hud_datj. The files differ in the x offset, 5 against 10, so a test can tell which one was
      // loaded.
      const bool japanese = file[7] == 'j';
      const std::vector<uint8_t> bytes =
          BuildHtb({{"Generic_Text", GenericTextRecord(japanese ? 5 : 10, -100, 24, 300)},
                    {"SmallText_For", GenericTextRecord(0, 0, 0, 0)}});
      ASSERT_FALSE(bytes.empty());
      plat::WriteFileAtomic(root_ + "/Config/hdt/" + file, bytes.data(), bytes.size());
    }
  }
};

TEST_F(HudLayoutTest, RecordsLoadByExactNameAndTheLanguagePicksTheFile) {
  const HUDGenericText* g = HUDManager::Get<HUDGenericText>(kHudGenericText);
  EXPECT_EQ(g->anchorH, kHudAnchorCentreH);
  EXPECT_EQ(g->anchorV, kHudAnchorBottom);
  // The offsets are taken from the anchors in the record: 320 + 10 = 330 across and 479 - 100 =
  // 379 down.
  EXPECT_FLOAT_EQ(g->textPosition.x, 330.0f);
  EXPECT_FLOAT_EQ(g->textPosition.y, 379.0f);
  EXPECT_EQ(g->lineSpacing, 24);
  EXPECT_EQ(g->wrapWidth, 300);
  EXPECT_EQ(g->recordColour, (CColourRGBA{1, 2, 3, 4}));
  // "SmallText_For" is not "SmallText_ForScript": the small text keeps its
  // constructor anchors.
  EXPECT_EQ(HUDManager::GetComponent(kHudSmallScriptText)->anchorH, kHudAnchorLeft);
  CPreferences::s_record.textLanguage = kLanguageJapanese;
  // Reloading updates the existing components in place, so g stays valid. The Japanese file's
  // offset gives 320 + 5 = 325.
  HUDManager::LoadLayout();
  EXPECT_FLOAT_EQ(g->textPosition.x, 325.0f);
}

TEST_F(HudLayoutTest, AShortRecordIsRefusedWithALogLine) {
  const std::vector<uint8_t> bytes = BuildHtb({{"Generic_Text", {1, 2, 3}}});
  plat::WriteFileAtomic(root_ + "/Config/hdt/hud_data.htb", bytes.data(), bytes.size());
  HUDGenericText* g = HUDManager::Get<HUDGenericText>(kHudGenericText);
  // A marker value. The three-byte record is far below the 28 bytes of a full one, and refusing it
  // must leave the old fields untouched.
  g->lineSpacing = 77;
  HUDManager::LoadLayout();
  EXPECT_EQ(g->lineSpacing, 77);
  EXPECT_TRUE(LogMentions("generic text"));
}

class HudIconTest : public HudTest {
 protected:
  void BeforeInitialise() override {
    // The dictionary holds just these textures, so an icon whose name is not listed here looks up
    // as null.
    WriteTextureDictionary("TXD/HUDElems.NFT", {{"Button_Space", 8, 8},
                                                {"Button_Space_Ru", 8, 8},
                                                {"Button_arrowL", 8, 8},
                                                {"HUD_buttonCross", 8, 8},
                                                {"Button_Run", 8, 8},
                                                {"CantMove", 8, 8}});
  }
};

// Turns a null texture into readable text, so a failed comparison prints a name instead of
// crashing.
std::string Name(const NiTexture* t) { return t ? TextureName(t) : "(none)"; }

TEST_F(HudIconTest, ButtonIconsComeFromTheKeyOrPadOfTheAction) {
  // -1 marks an action with no key. Only actions 3 and 7 are bound below, which leaves action 5 to
  // show that an unbound key has no icon.
  for (int32_t& code : CControllerSettings::s_keyMap) code = -1;
  CControllerSettings::s_keyMap[3] = 57;
  CControllerSettings::s_keyMap[7] = 300;
  // A mask of 3 has two bits set and yields no icon, as action 4 shows. Action 2 gets a single
  // bit, 4096, which yields the cross button.
  for (int32_t& mask : CControllerSettings::s_padMasks) mask = 3;
  CControllerSettings::s_padMasks[2] = 4096;
  bool generic = false;
  EXPECT_EQ(Name(HUDManager::GetButtonIcon(3, &generic, false, 0)), "Button_Space");
  EXPECT_FALSE(generic);
  // Key code 300 gets no legend of its own here; the lookup falls back to the "Button_Run" icon
  // and reports that through generic.
  EXPECT_EQ(Name(HUDManager::GetButtonIcon(7, &generic, false, 0)), "Button_Run");
  EXPECT_TRUE(generic);
  EXPECT_EQ(HUDManager::GetButtonIcon(5, &generic, false, 0), nullptr);
  EXPECT_EQ(Name(HUDManager::GetButtonIcon(2, &generic, true, 0)), "HUD_buttonCross");
  EXPECT_EQ(HUDManager::GetButtonIcon(4, &generic, true, 0), nullptr);
  // Movement left on the pad: the arrow copies after slot 27.
  EXPECT_EQ(Name(HUDManager::GetButtonIcon(16, &generic, true, 0)), "Button_arrowL");
  EXPECT_EQ(HUDManager::GetButtonIcon(24, &generic, true, 0), nullptr);
  EXPECT_EQ(Name(HUDManager::GetIcon(136)), "CantMove");
  // Beyond the key map: no key, no icon.
  EXPECT_EQ(HUDManager::GetButtonIcon(kKeyMapActions, &generic, false, 0), nullptr);
  // The primary pad is not an XInput pad: the current device's icon is the key's.
  EXPECT_EQ(Name(GetButtonIconForCurrentDevice(3)), "Button_Space");
}

TEST_F(HudIconTest, RussianTakesItsOwnKeyLegends) {
  CPreferences::s_record.textLanguage = kLanguageRussian;
  // The key legends are chosen by language while the icons load, so changing the preference needs
  // another Initialise to take effect.
  HUDManager::Initialise();
  EXPECT_EQ(HUDManager::GetIcon(214), nullptr);  // "Button_SpaceRu" is not in the dictionary
  HUDManager::Shutdown();
  // The name tables can still be read after Shutdown; they do not depend on the manager's loaded
  // textures. A negative slot ends each one.
  const HUDIconName* ru = HUDKeyLegendNames(kLanguageRussian);
  int n = 0;
  for (; ru[n].slot >= 0; ++n) {
  }
  EXPECT_EQ(n, 109);
  // Language 5 gets the names without a suffix, while language 1 gets its own "_Fr" set.
  EXPECT_STREQ(HUDKeyLegendNames(5)[0].name, "Button_Escape");
  EXPECT_STREQ(HUDKeyLegendNames(1)[0].name, "Button_Escape_Fr");
  int common = 0;
  for (const HUDIconName* e = HUDCommonIconNames(); e->slot >= 0; ++e, ++common) {
  }
  EXPECT_EQ(common, 144);
}

// ---- the hooks the HUD's owners fill ----

TEST_F(HudTest, TheHudReadsTheStreamingCameraControllerAndPadsItself) {
  // Posts both texts again and starts from an empty list, so each call describes a single frame. A
  // result of "ok" means that only the text board was drawn.
  const auto drawBoard = [] {
    ClearInterimDrawList();
    PrintBigScriptText("HELLO", 5.0f);
    HUDManager::Get<HUDText>(kHudText)->SetLine(5, "WORD");
    HUDManager::Draw();
    return Drawn();
  };
  EXPECT_NE(drawBoard(), u"ok");
  // Selects the channel whose retry count is examined; -1 means that no channel is in error.
  CStreaming::s_readErrorChannel = 1;
  CStreaming::ms_channel[1].retryCount = 2999;
  EXPECT_NE(drawBoard(), u"ok");
  // The limit is inclusive: 2999 retries still draw the full HUD, and 3000 reduce it to the text
  // board.
  CStreaming::ms_channel[1].retryCount = 3000;
  EXPECT_EQ(drawBoard(), u"ok");
  CStreaming::s_readErrorChannel = -1;
  CStreaming::ms_channel[1].retryCount = 0;

  // A restricted view asks for the scope overlay unless the camera is in the letterbox.
  HUDManager::s_restrictedMode = true;
  plat::ClearRecordedCalls();
  HUDManager::Draw();
  EXPECT_EQ(Count(plat::RecordedCalls(), "HUDWeapons::DrawScopeOverlay"), 1u);
  TheCamera.letterboxMode = 1;
  plat::ClearRecordedCalls();
  HUDManager::Draw();
  EXPECT_EQ(Count(plat::RecordedCalls(), "HUDWeapons::DrawScopeOverlay"), 0u);
  TheCamera.letterboxMode = 0;
  HUDManager::s_restrictedMode = false;

  EXPECT_FALSE(HUDCompletionMessageBlocksText());
}

TEST_F(HudTest, ADiskReadErrorLeavesOnlyTheTextBoard) {
  PrintBigScriptText("HELLO", 5.0f);
  HUDManager::Get<HUDText>(kHudText)->SetLine(5, "WORD");
  // Channel 0 is a real channel, so a check for an error must compare with -1, not with zero.
  CStreaming::s_readErrorChannel = 0;
  CStreaming::ms_channel[0].retryCount = 3000;
  HUDManager::Draw();
  CStreaming::s_readErrorChannel = -1;
  CStreaming::ms_channel[0].retryCount = 0;
  EXPECT_EQ(Drawn(), u"ok");
}

TEST_F(HudTest, TheTattooParlourStopsVibrationAndFlagsTheMissionSlots) {
  HUDTattoo* tattoo = HUDManager::Get<HUDTattoo>(kHudTattoo);
  plat::ClearRecordedCalls();
  tattoo->Open();
  EXPECT_TRUE(CMissionMgr::GetPrimarySlot()->suspended);
  EXPECT_TRUE(CMissionMgr::GetSecondarySlot()->suspended);
  // Gives Close a clothing manager to release; the null pointer at the end shows that closing the
  // parlour destroys it.
  InitialiseClothing();
  tattoo->Close();
  EXPECT_FALSE(CMissionMgr::GetPrimarySlot()->suspended);
  EXPECT_FALSE(CMissionMgr::GetSecondarySlot()->suspended);
  EXPECT_EQ(GetClothingManager(), nullptr);
}

TEST_F(HudTest, TheProviderAnswersTheControlsAndShowsTheRadar) {
  HudProvider provider;
  // The two settings take opposite values on each pass, so an answer read from the wrong one
  // fails.
  for (uint8_t on : {uint8_t{0}, uint8_t{1}}) {
    CControllerSettings::s_camControlSteering = on;
    CControllerSettings::s_lockMovementDir = uint8_t(1 - on);
    EXPECT_EQ(provider.CameraSteeringOption(), on != 0);
    EXPECT_EQ(provider.LockMovementDirOption(), on == 0);
  }
  provider.SetRadarVisible(false);
  EXPECT_FALSE(provider.HudComponentVisible(kHudRadar));
  provider.SetRadarVisible(true);
  EXPECT_TRUE(provider.HudComponentVisible(kHudRadar));
  bool generic = true;
  // A negative action gives null and is not used as an index into the control maps.
  EXPECT_EQ(provider.ControlIcon(-1, 0, &generic), nullptr);
}

TEST_F(HudTest, TheProviderShowsTheStrugglePromptFromItsTrack) {
  HudProvider provider;
  auto* b = HUDManager::Get<HUDStruggleButton>(kHudStruggleButton);
  ASSERT_NE(b, nullptr);
  // A leftover value, so that the zero checked below proves that showing the prompt restarts the
  // pulse.
  b->pulse = 0.2f;
  // Only the middle flag is set, and it is the one that reaches showText; autoPulse and animate
  // stay off.
  const uint8_t flags[3] = {0, 1, 0};
  provider.ShowStruggleButton(8, "MASH_X", 1, flags);
  EXPECT_TRUE(b->IsVisible());
  EXPECT_EQ(b->action, 8);
  EXPECT_STREQ(b->textKey, "MASH_X");
  EXPECT_EQ(b->displayMode, 1);
  EXPECT_FALSE(b->autoPulse);
  EXPECT_TRUE(b->showText);
  EXPECT_FALSE(b->animate);
  EXPECT_EQ(b->pulse, 0.0f);
  provider.HideStruggleButton();
  EXPECT_FALSE(b->IsVisible());
  EXPECT_EQ(b->action, 7) << "hiding resets the prompt";
  EXPECT_STREQ(b->textKey, "NONE");
}

TEST_F(HudTest, TheProviderQueuesInventoryAndPickupNotices) {
  HudProvider provider;
  auto* inv = HUDManager::Get<HUDInventory>(kHudInventory);
  ASSERT_NE(inv, nullptr);
  // Empties the queue, so the counts below include only this test's notices.
  inv->Reset();
  provider.InventoryMessage(40, 3, 1, false);
  EXPECT_EQ(inv->count, 0) << "a loss is not shown";
  // The amounts are the old one and then the new one. Going from 1 to 3 is a gain and is queued,
  // unlike the drop from 3 to 1 above.
  provider.InventoryMessage(40, 1, 3, false);
  ASSERT_EQ(inv->count, 1);
  EXPECT_EQ(inv->Notice(inv->newest).item, 40);
  provider.ShowPickupItem(41);
  ASSERT_EQ(inv->count, 2);
  EXPECT_EQ(inv->Notice(inv->newest).newValue, 1);
  provider.PickupCannotCarry(42);
  provider.PickupCannotCarry(42);
  // Two calls for item 42 add only one notice, taking the count from 2 to 3. Repeating the call
  // while the player stands at a pickup therefore does not fill the queue.
  ASSERT_EQ(inv->count, 3) << "one carry-limit notice an item";
  EXPECT_EQ(inv->Notice(inv->newest).kind, kNoticeCarryLimit);
}

}  // namespace
