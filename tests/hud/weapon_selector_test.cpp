// The weapon selector: its lists from the weapons' attributes, the wheel the
// player cycles, the toggle window, the hand-over to the player ped once the
// wheel settles, the display's fade and its layout record.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "app/game_state.h"
#include "hud/hud_weapons.h"
#include "peds/ped_services.h"
#include "peds/ped_services_test_control.h"
#include "peds/player_ped.h"
#include "services/action_tree_service.h"
#include "services/audio_service.h"
#include "services/hud_service.h"
#include "services/ped_service.h"
#include "services/weapon_service.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/scoped_service.h"
#include "tools/lib/htb_writer.h"
#include "tools/lib/hud_records_writer.h"
#include "world/models/model_info.h"

namespace {

// Weapon models 300-304 listed on the HUD; 305 an item; 306 nothing.
struct Lists : ActionTreeService {
  // Kind 1 puts a model in the weapon list and kind 2 in the item list; 0 keeps it out of both.
  int32_t InventoryKind(int32_t model) override {
    if (model >= 300 && model <= 304) return 1;
    return model == 305 ? 2 : 0;
  }
};
// A model missing from a map has no ammunition or no clip, so a test lists only what the player
// carries.
struct Carried : WeaponService {
  std::map<int32_t, int32_t> ammo, clips;
  int32_t AmmoCount(CPed*, int32_t model) override {
    const auto it = ammo.find(model);
    return it == ammo.end() ? 0 : it->second;
  }
  int32_t ClipSize(int32_t model) override {
    const auto it = clips.find(model);
    return it == clips.end() ? 0 : it->second;
  }
};
// Records each hand-over and also writes it to the ped, so that the selector's next comparison
// with the held weapon sees the change.
struct Desired : PedService {
  std::vector<int32_t> told;
  bool locking = false;
  // The default is -2 because -1 already means empty hands and would bar them.
  int32_t barred = -2;
  bool PlayerWeaponLocking() override { return locking; }
  bool PlayerBarsWeapon(int32_t model) override { return model == barred; }
  void SetDesiredWeapon(CPed* ped, int32_t model) override {
    told.push_back(model);
    if (ped) ped->heldWeapon = model;
  }
};
struct Sounds : AudioService {
  std::vector<int32_t> played;
  void PlayFrontEndSound(int32_t kind) override { played.push_back(kind); }
};

class WeaponSelectorTest : public ::testing::Test {
 protected:
  // The fakes are declared before their guards. Members are destroyed in reverse order, so a guard
  // never outlives the service it points to.
  Lists lists_;
  Carried carried_;
  Desired desired_;
  Sounds sounds_;
  // Set after the state reset, which registers the game's own providers.
  std::optional<ScopedService<ActionTreeService>> listsGuard_;
  std::optional<ScopedService<WeaponService>> carriedGuard_;
  std::optional<ScopedService<PedService>> desiredGuard_;
  std::optional<ScopedService<AudioService>> soundsGuard_;
  void SetUp() override {
    // Has to come before the guards: the reset registers the game's own providers and would
    // replace the fakes.
    ResetAllGameState();
    listsGuard_.emplace(&lists_);
    carriedGuard_.emplace(&carried_);
    desiredGuard_.emplace(&desired_);
    soundsGuard_.emplace(&sounds_);
    SetInterimPlayerExists(true);
    CModelInfo::ms_weaponRange = ModelIndexRange{};
    // The model range must be in place before BuildWeaponList, which looks for HUD weapons within
    // it.
    CModelInfo::ms_weaponRange.first = 300;
    CModelInfo::ms_weaponRange.last = 306;
    w.BuildWeaponList();
  }
  void TearDown() override {
    CModelInfo::ms_weaponRange = ModelIndexRange{};
    // The guards are released in the reverse order of their creation, before the final reset
    // registers the game's providers again.
    soundsGuard_.reset();
    desiredGuard_.reset();
    carriedGuard_.reset();
    listsGuard_.reset();
    ResetAllGameState();
  }
  // Next at `at`, then the frames up to `until` with nothing pressed.
  void Next(uint32_t at) { w.Step(true, false, false, at); }
  void Previous(uint32_t at) { w.Step(false, true, false, at); }
  // Lets time pass without input, so that closing the wheel can be checked apart from a press.
  void Idle(uint32_t at) { w.Step(false, false, false, at); }
  HUDWeapons w;
};

TEST_F(WeaponSelectorTest, TheListsComeFromTheAttributesWithEmptyHandsFirst) {
  ASSERT_EQ(w.weaponCount, 6);
  EXPECT_EQ(w.weapons[0], -1);
  // The index is offset by 299 because slot 0 is taken by empty hands: index 1 is model 300 and
  // index 5 is model 304.
  for (int32_t i = 1; i < 6; ++i) EXPECT_EQ(w.weapons[i], 299 + i);
  ASSERT_EQ(w.itemCount, 1);
  EXPECT_EQ(w.items[0], 305);
  EXPECT_TRUE(w.built);
  w.BuildWeaponList();
  EXPECT_EQ(w.weaponCount, 6) << "no duplicates when built again";
  // Items count as HUD weapons too, although they are kept in a list of their own.
  EXPECT_TRUE(HUDWeapons::IsHudWeapon(305));
  EXPECT_FALSE(HUDWeapons::IsHudWeapon(306));
  EXPECT_FALSE(HUDWeapons::IsHudWeapon(-1));
}

TEST_F(WeaponSelectorTest, WithOneUsableWeaponCyclingIsSilentAndChangesNothing) {
  Next(1000);
  // A second past the press, so a delayed hand-over would have shown up by now.
  Idle(2000);
  EXPECT_EQ(w.usableCount, 1) << "empty hands only";
  EXPECT_TRUE(sounds_.played.empty());
  EXPECT_FALSE(w.wheelShown);
  EXPECT_EQ(w.selected, -1);
  EXPECT_TRUE(desired_.told.empty());
}

TEST_F(WeaponSelectorTest, SteppingTwiceQuicklyHandsOverTheLastWeaponOnce) {
  // 301 has no ammunition and is stepped over: the order is empty hands, 300, 302.
  carried_.ammo = {{300, 5}, {302, 1}};
  Next(1000);
  EXPECT_EQ(w.usableCount, 3) << "empty hands, 300 and 302";
  EXPECT_EQ(sounds_.played, std::vector<int32_t>{22});
  EXPECT_TRUE(w.wheelShown);
  EXPECT_EQ(w.selected, 300);
  Next(1100);
  EXPECT_EQ(w.selected, 302);
  // The wheel holds indices into the weapon list, not model numbers, so 302 appears as 3.
  EXPECT_EQ(w.wheel[2], 3) << "the middle slot is the selection's index";
  EXPECT_EQ(w.wheel[3], 0) << "wrapping to empty hands";
  // Each step hands over at once here (applyAt = now); the final weapon is
  // the one held.
  EXPECT_EQ(desired_.told.back(), 302);
  EXPECT_EQ(FindPlayerPed()->heldWeapon, 302);
  // The press comes 200 ms after the last step, just outside the toggle window, so it cycles back
  // and plays the sound for previous.
  Previous(1300);
  EXPECT_EQ(sounds_.played.back(), 23);
  EXPECT_EQ(w.selected, 300);
  Idle(1900);
  EXPECT_FALSE(w.wheelShown) << "500 ms after the last step";
}

TEST_F(WeaponSelectorTest, NextAndPreviousWithinTheWindowToggleInsteadOfCycling) {
  carried_.ammo = {{300, 5}};
  // The presses at 1000 and 1100 are 100 ms apart, so the second counts as a toggle. It puts the
  // weapon away at once and plays no cycling sound, which is why the sound count stays at 1.
  Next(1000);
  Idle(1050);
  EXPECT_EQ(w.selected, 300);
  Previous(1100);
  EXPECT_EQ(w.selected, -1) << "inside 200 ms the toggle takes over: empty hands";
  EXPECT_EQ(desired_.told.back(), -1);
  EXPECT_EQ(sounds_.played.size(), 1u);
  Previous(1500);
  EXPECT_EQ(sounds_.played.size(), 2u) << "past the window it cycles again";
}

TEST_F(WeaponSelectorTest, AWeaponWhoseAmmunitionRanOutLeavesTheNextWheel) {
  carried_.ammo = {{300, 5}, {301, 2}};
  Next(1000);
  EXPECT_EQ(w.usableCount, 3);
  // By 2000 the first wheel has timed out, so the press at 3000 opens a new one and counts the
  // ammunition afresh.
  Idle(2000);
  carried_.ammo.erase(301);
  Next(3000);
  EXPECT_EQ(w.usableCount, 2);
  // Usable flags follow the order of the weapon list, so 301 is at index 2, after empty hands and
  // 300.
  EXPECT_FALSE(w.usable[2]) << "301";
}

TEST_F(WeaponSelectorTest, ASelectionThePlayerDoesNotCarryIsNone) {
  // Nothing is carried yet, so the request falls back to empty hands instead of keeping a weapon
  // that cannot be used.
  w.SetSelectedWeapon(303);
  EXPECT_EQ(w.selected, -1);
  carried_.ammo = {{303, 1}};
  w.SetSelectedWeapon(303);
  EXPECT_EQ(w.selected, 303);
  w.ApplySelection();
  EXPECT_EQ(desired_.told, std::vector<int32_t>{303});
  // The first call made 303 the held weapon, and a selection equal to the held weapon is not sent
  // again.
  w.ApplySelection();
  EXPECT_EQ(desired_.told.size(), 1u) << "already held: nothing told";
  // Unequip hands over empty hands by itself; no ApplySelection is needed after it.
  w.Unequip();
  EXPECT_EQ(desired_.told.back(), -1);
  EXPECT_EQ(w.selected, -1);
}

TEST_F(WeaponSelectorTest, TheDisplayHoldsThreeSecondsThenFadesOutOverTwo) {
  w.fade = 0.0f;
  w.fadeTarget = 0.0f;
  w.StartFade(0, 1000);
  // The fade in takes a third of a second; the extra millisecond makes up for the integer
  // division, giving 1334.
  w.UpdateFade(1000 + 1000 / 3 + 1);
  EXPECT_FLOAT_EQ(w.fade, 1.0f);
  w.UpdateFade(3999);
  EXPECT_FLOAT_EQ(w.fade, 1.0f) << "held";
  // At 4000, three seconds after the start, the target turns to 0 and the fade out begins. It
  // lasts 2,000 ms, so 5000 is half way and 6001 is just past the end.
  w.UpdateFade(4000);
  EXPECT_FLOAT_EQ(w.fadeTarget, 0.0f);
  w.UpdateFade(5000);
  EXPECT_NEAR(w.fade, 0.5f, 0.01f);
  w.UpdateFade(6001);
  EXPECT_FLOAT_EQ(w.fade, 0.0f);
}

TEST_F(WeaponSelectorTest, TheLayoutRecordMatchesItsBytesAndLoads) {
  WeaponsRecordSpec spec;
  spec.heldX = 45, spec.heldY = -42, spec.heldWidth = 64, spec.heldHeight = 64;
  spec.wheelX = 45, spec.wheelY = -42, spec.wheelWidth = 32, spec.wheelHeight = 32;
  spec.further[0] = 7, spec.further[1] = -8;
  spec.anchorV = "Bottom";
  // The first eight bytes stay zero, ten 16-bit numbers fill bytes 8 to 27, and the anchor names
  // start at 34 and 42 with eight bytes each, which ends the record at 50.
  std::vector<uint8_t> want(50, 0);
  const uint8_t fields[] = {45,   0,    0xD6, 0xFF, 64, 0, 64, 0, 45,   0,
                            0xD6, 0xFF, 32,   0,    32, 0, 7,  0, 0xF8, 0xFF};
  // Negative numbers are stored in two's complement with the low byte first: -42 is D6 FF and -8
  // is F8 FF.
  for (size_t i = 0; i < sizeof fields; ++i) want[8 + i] = fields[i];
  const char left[] = "Left", bottom[] = "Bottom";
  // The terminator is not copied, as the buffer is already zero there. The spec sets no horizontal
  // anchor, so Left is its default.
  for (size_t i = 0; i + 1 < sizeof left; ++i) want[34 + i] = uint8_t(left[i]);
  for (size_t i = 0; i + 1 < sizeof bottom; ++i) want[42 + i] = uint8_t(bottom[i]);
  EXPECT_EQ(BuildWeaponsRecord(spec), want);

  const std::vector<uint8_t> table = BuildHtb({{"Weapons", BuildWeaponsRecord(spec)}});
  HtbArchive* archive = LoadHtbArchiveFromMemory(table.data(), uint32_t(table.size()));
  ASSERT_NE(archive, nullptr);
  EXPECT_TRUE(archive->LoadRecord(&w, "Weapons"));
  DeleteHtbArchive(archive);
  EXPECT_EQ(w.anchorV, kHudAnchorBottom);
  EXPECT_FLOAT_EQ(w.heldSize[0], 64.0f);
  EXPECT_EQ(w.further[0], 7);
  EXPECT_EQ(w.further[1], -8);
}

TEST_F(WeaponSelectorTest, TheClipShowsRoundTheRingWithATickAtEachRound) {
  struct Row {
    int32_t clip, carried, arcs;
  };
  // The background ring, then the empty and full parts and clip - 1 ticks;
  // a weapon without a clip shows the ring alone, a huge clip no ticks.
  const Row rows[] = {{0, 3, 1}, {1, 1, 3}, {4, 3, 6}, {4, 9, 6}, {100000, 5, 3}};
  // For a clip of 4 the count is 1 ring + 2 parts + 3 ticks = 6, whether 3 or 9 rounds are
  // carried, so ammunition beyond the clip adds no arcs. A clip of 1 has no ticks and gives 3.
  for (const Row& r : rows) {
    carried_.clips[300] = r.clip;
    carried_.ammo[300] = r.carried;
    FindPlayerPed()->heldWeapon = 300;
    // Zeroed by hand because DrawHeld is called directly here; Render begins its own count.
    w.arcsDrawn = 0;
    w.DrawHeld(0);
    EXPECT_EQ(w.arcsDrawn, r.arcs) << r.clip << " " << r.carried;
  }
  FindPlayerPed()->heldWeapon = -1;
  w.arcsDrawn = 0;
  w.DrawHeld(0);
  EXPECT_EQ(w.arcsDrawn, 1) << "empty hands have no clip";
}

TEST_F(WeaponSelectorTest, AWeaponThePlayersAttributesBarIsNotUsable) {
  carried_.ammo[300] = 1;
  carried_.ammo[301] = 1;
  desired_.barred = 301;
  EXPECT_TRUE(w.IsUsable(300));
  EXPECT_FALSE(w.IsUsable(301));
  // Even when the service bars -1 itself, empty hands must stay usable, so that there is always
  // something to select.
  desired_.barred = -1;
  EXPECT_TRUE(w.IsUsable(-1)) << "empty hands are always usable";
}

// Drawn from the HUD's own component: the ring round the held weapon while
// the health meter shows, nothing once it is hidden; held still when locked.
using WeaponSelectorDrawTest = hudfixture::HudTest;

TEST_F(WeaponSelectorDrawTest, TheRingShowsWithTheHealthMeterAndTheLockStopsInput) {
  HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->IsVisible()) << "shown from its reset";
  w->Render();
  // The player holds nothing, so the background ring is the only arc.
  EXPECT_EQ(w->arcsDrawn, 1);
  EXPECT_EQ(w->iconsDrawn, 0) << "one usable weapon: no icon";
  HUDManager::GetComponent(kHudHealthMeter)->SetVisible(false);
  w->Render();
  EXPECT_EQ(w->arcsDrawn, 0);
  HUDManager::GetComponent(kHudHealthMeter)->SetVisible(true);
  // A selection waiting to be handed over stays waiting while locked: no
  // input step runs; unlocked, the next draw hands it over.
  w->pendingApply = true;
  // Time 0 is already due, so only the lock can hold the hand-over back.
  w->applyAt = 0;
  w->SetHudLocked(true);
  w->Render();
  EXPECT_EQ(w->arcsDrawn, 1);
  EXPECT_TRUE(w->pendingApply);
  // The lock can also be read through the HUD service, not just on the component.
  EXPECT_TRUE(svc::Hud().WeaponHudLocked());
  w->SetHudLocked(false);
  w->Render();
  EXPECT_FALSE(w->pendingApply);
}

// In a weapon-locking state no input is read and the wheel closes.
TEST_F(WeaponSelectorDrawTest, AWeaponLockingStateClosesTheWheelAndStopsInput) {
  HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons);
  ASSERT_NE(w, nullptr);
  Desired locked;
  locked.locking = true;
  // The guard lasts until the end of the test and is destroyed before the fake it points to.
  const ScopedService<PedService> guard(&locked);
  w->wheelShown = true;
  w->pendingApply = true;
  // The hand-over is due at once, so the flag staying set shows that the input step was skipped
  // and not merely early.
  w->applyAt = 0;
  w->Render();
  EXPECT_FALSE(w->wheelShown);
  EXPECT_TRUE(w->pendingApply) << "no input step ran";
  EXPECT_EQ(w->arcsDrawn, 1) << "the held weapon still shows";
}

TEST_F(WeaponSelectorDrawTest, TheServicesRebuildTheListAndMakeTheBallAlwaysUsable) {
  HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons);
  ASSERT_NE(w, nullptr);
  // Drops the list first, so that the built flag below can only come from the service call.
  w->ForgetList();
  svc::Hud().RefreshWeaponList();
  EXPECT_TRUE(w->built);
  EXPECT_EQ(w->weapons[0], -1) << "empty hands stay first";
  EXPECT_FALSE(w->alwaysUsable);
  svc::Hud().SetWeaponListRubberBandBall();
  EXPECT_TRUE(w->alwaysUsable);
}

// The scope fills a centred square of 480 by 480 virtual units; the screen
// beside it is darkened on both sides.
TEST_F(WeaponSelectorDrawTest, TheScopeModeDrawsTheScopeInsteadOfTheViewfinder) {
  HUDWeapons* w = HUDManager::Get<HUDWeapons>(kHudWeapons);
  ASSERT_NE(w, nullptr);
  w->DrawScopeOverlay();
  EXPECT_EQ(w->scopeBars, 0) << "no scope out of mode 1";
  w->scopeMode = 1;
  w->DrawScopeOverlay();
  // One bar for each side of the square.
  EXPECT_EQ(w->scopeBars, 2);
  // The scope picture is drawn as four quarters of one icon. Without that icon none are drawn, but
  // the side bars still are.
  EXPECT_EQ(w->scopeQuarters, HUDManager::GetIcon(105) ? 4 : 0);
}

}  // namespace
