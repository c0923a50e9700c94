/*
 * Exercises the radar's blip table through its handles: creating, looking up, changing, flashing
 * and removing blips, then the legend and icon tables the radar draws from. A handle carries the
 * slot number in its low 12 bits and the slot's generation above them, and the generation moves on
 * whenever the slot is taken again, which is what makes an old handle fail. The blip tests share a
 * fixture that resets the game state, fixes the clock and captures the removals reported to the
 * script service. Blip fields are read straight from the table, because the setters return nothing
 * to check.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/hud_radar.h"
#include "hud/hud_state.h"
#include "services/script_service.h"
#include "tests/support/case_names.h"
#include "tests/support/scoped_service.h"

namespace {

// Keeps the reported handles in order, so a test can tell a removal that happened from one that
// was refused: RemoveBlip returns 0 in both cases.
struct ScriptProbe : ScriptService {
  void BlipRemoved(int32_t handle) override { removed.push_back(handle); }
  std::vector<int32_t> removed;
};

class RadarBlipsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllGameState();
    scriptGuard.emplace(&script);
    // Blink and highlight end times are absolute, so the tests count from this value: a blip made
    // at 10000 blinks until 12500.
    CFrameTimer::m_gameTimeMs = 10000;
    radar = std::make_unique<HUDRadar>();
    // Leaves each slot free at generation 1. The first blip in a slot therefore gets generation 2,
    // and the very first handle is 2 << 12.
    radar->ResetBlips();
  }
  void TearDown() override {
    scriptGuard.reset();
    ResetAllGameState();
  }

  // Makes a kind 4 blip with display 1 that is not short-ranged. The fixed y and z keep the
  // position off the origin, where creation is refused, whatever x is.
  BlipHandle Coord(float x = 1.0f, int icon = 8) {
    return radar->AddBlipForCoord(4, CVector(x, 2.0f, 3.0f), 0, 1, icon, false);
  }

  std::unique_ptr<HUDRadar> radar;
  ScriptProbe script;
  // Declared after the probe whose address it is given, so it is destroyed first even if TearDown
  // has not emptied it.
  std::optional<ScopedService<ScriptService>> scriptGuard;
};

TEST_F(RadarBlipsTest, TheTableFillsAtThreeHundredAndARemovalFreesExactlyThatSlot) {
  std::vector<BlipHandle> handles;
  for (int i = 0; i < kRadarBlipCount; ++i) {
    handles.push_back(Coord(1.0f + float(i)));
    ASSERT_NE(handles.back(), kNoBlip) << i;
    EXPECT_EQ(handles.back() & 0xFFF, i);
    EXPECT_EQ(handles.back() >> 12, 2) << "first use after a reset";
  }
  EXPECT_EQ(Coord(), kNoBlip);
  EXPECT_EQ(radar->CountBlipsInUse(), kRadarBlipCount);
  // The table is full here, so the one slot freed is the only place the next blip can go.
  EXPECT_EQ(radar->RemoveBlip(handles[137]), 0);
  ASSERT_EQ(script.removed, std::vector<int32_t>{handles[137]});
  const BlipHandle again = Coord();
  EXPECT_EQ(again & 0xFFF, 137);
  // Slot 137 was at generation 2 from its first use; taking it again makes it 3.
  EXPECT_EQ(again, 137 | 3 << 12);
}

TEST_F(RadarBlipsTest, AStaleOrForgedHandleIsRefusedByEveryOperation) {
  const BlipHandle old = Coord(5.0f);
  radar->RemoveBlip(old);
  // Taking the slot again is what makes the old handle stale. Removal alone leaves the generation
  // as it was, and the handle would still resolve to its slot.
  const BlipHandle fresh = Coord(6.0f);
  ASSERT_EQ(fresh & 0xFFF, old & 0xFFF);
  ASSERT_NE(fresh, old);

  struct Forged {
    const char* name;
    BlipHandle handle;
  };
  const Forged cases[] = {
      {"stale", old},
      {"high_bits", fresh | int32_t(0x10000000)},
      {"slot_past_table", 4095 | 3 << 12},
      {"slot_300", 300 | 1 << 12},
      {"none", kNoBlip},
  };
  for (const Forged& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(radar->SlotOf(c.handle), -1);
    radar->SetBlipIcon(c.handle, 20);
    radar->SetBlipPosition(c.handle, 99.0f, 99.0f);
    radar->SetBlipTag(c.handle, 7);
    CVector out(-1.0f, -1.0f, -1.0f);
    EXPECT_FALSE(radar->GetBlipPosition(c.handle, out));
    EXPECT_EQ(radar->RemoveBlip(c.handle), 0);
  }
  // The live blip shares its slot number with the stale and high-bits handles, so a setter that
  // looked at the slot alone would show up here as a changed icon, position or tag.
  const RadarBlip& b = radar->blips[fresh & 0xFFF];
  EXPECT_EQ(b.icon, 8);
  EXPECT_EQ(b.x, 6.0f);
  EXPECT_EQ(b.tag, -1);
  EXPECT_TRUE(b.flags & kBlipInUse);
  EXPECT_EQ(script.removed, std::vector<int32_t>{old});
}

TEST_F(RadarBlipsTest, AGenerationAt65534RestartsAtOne) {
  // Set by hand to reach the end of the range in one step. The next creation gives 65534, and the
  // one after restarts at 1, passing over both 65535 and 0.
  radar->blips[0].generation = 65533;
  const BlipHandle a = Coord();
  EXPECT_EQ(a, 65534 << 12);
  EXPECT_EQ(radar->SlotOf(a), 0);
  radar->RemoveBlip(a);
  EXPECT_EQ(Coord(), 1 << 12);
}

TEST_F(RadarBlipsTest, CreationRules) {
  struct Row {
    const char* name;
    int kind;
    int icon;
    bool entity;
    CVector at;
    bool made;
  };
  // A coordinate blip is refused only at the exact origin; a z of 0.1 is enough to be accepted.
  // For entities the icon and kind must suit each other: icon 27 fails on kind 1 but passes on
  // kind 6, and icon 17 fails on kind 3 but passes on kind 13.
  const Row rows[] = {
      {"coord_at_origin", 4, 8, false, CVector(0, 0, 0), false},
      {"coord_just_above_origin", 4, 8, false, CVector(0, 0, 0.1f), true},
      {"dot_on_vehicle", 1, 27, true, {}, false},
      {"dot_on_ped_blip", 6, 27, true, {}, true},
      {"script_ped_icon_on_object", 3, 17, true, {}, false},
      {"script_ped_icon_on_script_ped", 13, 17, true, {}, true},
      {"grey_dot_on_ped", 2, 2, true, {}, true},
      {"mission_icon_on_object", 3, 0, true, {}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const BlipHandle h = r.entity ? radar->AddBlipForEntity(r.kind, 0x1234, 0, 1, r.icon, true)
                                  : radar->AddBlipForCoord(r.kind, r.at, 0, 1, r.icon, true);
    EXPECT_EQ(h != kNoBlip, r.made);
    if (h == kNoBlip) continue;
    const RadarBlip& b = radar->blips[h & 0xFFF];
    EXPECT_EQ(b.kind, r.kind);
    EXPECT_EQ(b.size, 1);
    EXPECT_EQ(b.markerSize, 0.5f);
    EXPECT_EQ(b.tag, -1);
    EXPECT_EQ(b.blinkUntil, 12500u);
    EXPECT_EQ(b.flags & kBlipShortRanged, kBlipShortRanged);
    EXPECT_EQ(b.flags & kBlipCanSee, r.entity ? 0 : kBlipCanSee);
    // The entity handle is stored as given; no entity with this handle is created here.
    EXPECT_EQ(b.target, r.entity ? 0x1234 : 0);
  }
}

TEST_F(RadarBlipsTest, RemovalKeepsTheShortRangedFlagUntilTheNextCreation) {
  const BlipHandle h = radar->AddBlipForCoord(4, CVector(1, 1, 1), 0, 1, 8, true);
  radar->SetBlipVisionConeAlwaysOn(h, true);
  radar->RemoveBlip(h);
  // The reference stays on the slot, not on the blip. Slot 0 is the first free one again, so the
  // second creation below is seen through it.
  const RadarBlip& b = radar->blips[h & 0xFFF];
  EXPECT_EQ(b.flags, kBlipShortRanged);
  EXPECT_EQ(b.kind, 0);
  EXPECT_EQ(b.icon, -1);
  radar->AddBlipForCoord(4, CVector(1, 1, 1), 0, 1, 8, false);
  EXPECT_EQ(b.flags & kBlipShortRanged, 0);
}

TEST_F(RadarBlipsTest, FindByTagTakesTheFirstInUseMatchFromTheFirstSlotUp) {
  const BlipHandle first = Coord(1.0f);
  const BlipHandle second = Coord(2.0f);
  const BlipHandle third = Coord(3.0f);
  ASSERT_EQ(radar->SlotOf(first), 0);
  EXPECT_EQ(radar->FindBlipByTag(5), kNoBlip);
  radar->SetBlipTag(first, 5);
  EXPECT_EQ(radar->FindBlipByTag(5), first) << "the first slot is found like any other";
  EXPECT_EQ(radar->SlotOf(radar->FindBlipByTag(5)), 0);
  radar->SetBlipTag(third, 5);
  EXPECT_EQ(radar->FindBlipByTag(5), first) << "the first match decides";
  radar->RemoveBlip(first);
  EXPECT_EQ(radar->FindBlipByTag(5), third) << "a free slot is passed by";
  // Slots 1 and 2 now share tag 9, so the lower one answers until it is removed.
  radar->SetBlipTag(second, 9);
  radar->SetBlipTag(third, 9);
  EXPECT_EQ(radar->FindBlipByTag(9), second);
  radar->RemoveBlip(second);
  radar->SetBlipTag(third, 9);
  EXPECT_EQ(radar->FindBlipByTag(9), third);
}

TEST_F(RadarBlipsTest, RemovingAnEntitysBlipsTakesEveryMatchingKindAndTarget) {
  const BlipHandle a = radar->AddBlipForEntity(2, 0x500, 0, 1, 0, false);
  const BlipHandle b = radar->AddBlipForEntity(6, 0x500, 0, 1, 2, false);
  const BlipHandle c = radar->AddBlipForEntity(2, 0x600, 0, 1, 0, false);
  EXPECT_TRUE(radar->HasPedBlip(0x500));
  radar->RemoveBlipsForEntity(2, 0x500);
  // Nothing has taken the slot since, so its generation still matches. A slot number from SlotOf
  // does not prove the blip is live; that needs the in-use flag.
  EXPECT_EQ(radar->SlotOf(a), 0) << "the handle stays until the slot is reused";
  EXPECT_FALSE(radar->blips[a & 0xFFF].flags & kBlipInUse);
  EXPECT_TRUE(radar->blips[b & 0xFFF].flags & kBlipInUse);
  EXPECT_TRUE(radar->blips[c & 0xFFF].flags & kBlipInUse);
  EXPECT_EQ(script.removed, std::vector<int32_t>{a});
  // The kind 2 blip on this target is gone, so the kind 6 one alone is enough for the answer.
  EXPECT_TRUE(radar->HasPedBlip(0x500));
}

TEST_F(RadarBlipsTest, FlashingHighlightAndHiddenIcons) {
  const BlipHandle mission = Coord(1.0f, 0);
  const BlipHandle save = Coord(2.0f, 8);
  CFrameTimer::m_gameTimeMs = 20000;
  radar->FlashAllObjectiveBlips();
  EXPECT_EQ(radar->blips[mission & 0xFFF].blinkUntil, 22500u);
  // Still the end time from creation, 10000 + 2500: flashing the objectives passes over icon 8.
  EXPECT_EQ(radar->blips[save & 0xFFF].blinkUntil, 12500u);
  radar->FlashBlipsWithIcon(8);
  EXPECT_EQ(radar->blips[save & 0xFFF].blinkUntil, 22500u);

  CFrameTimer::m_gameTimeMs = 30000;
  radar->HighlightBlip(save);
  EXPECT_EQ(radar->highlightedSlot, save & 0xFFF);
  // A highlight lasts 12500 ms, against 2500 for a blink: 30000 + 12500.
  EXPECT_EQ(radar->highlightEnd, 42500u);
  radar->HighlightBlip(kNoBlip);
  EXPECT_EQ(radar->highlightedSlot, -1);
  EXPECT_EQ(radar->highlightEnd, 42500u) << "an invalid handle leaves the end time";
  // No slot is highlighted by now, yet clearing still zeroes the end time and stops this blip's
  // blinking, since it works from the handle.
  radar->ClearHighlight(save);
  EXPECT_EQ(radar->highlightEnd, 0u);
  EXPECT_EQ(radar->blips[save & 0xFFF].blinkUntil, 0u);

  radar->SetIconHidden(5, true);
  radar->SetIconHidden(39, true);
  EXPECT_TRUE(radar->hiddenIcons[5]);
  EXPECT_FALSE(radar->hiddenIcons[6]);
}

TEST_F(RadarBlipsTest, ResetFreesEverySlotAndKeepsPositions) {
  const BlipHandle h = Coord(7.0f);
  radar->ResetBlips();
  const RadarBlip& b = radar->blips[h & 0xFFF];
  // The reset puts the generation back to 1 instead of moving it on. The handle was made with 2,
  // so it no longer resolves, although the old x is still in the slot.
  EXPECT_EQ(b.generation, 1);
  EXPECT_EQ(b.flags, 0);
  EXPECT_EQ(b.icon, -1);
  EXPECT_EQ(b.x, 7.0f);
  EXPECT_EQ(radar->SlotOf(h), -1);
  CVector out;
  EXPECT_FALSE(radar->GetBlipPosition(h, out));
}

TEST_F(RadarBlipsTest, BlipPositionsByKind) {
  CVector out;
  const BlipHandle coord = Coord(4.0f);
  ASSERT_TRUE(radar->GetBlipPosition(coord, out));
  EXPECT_EQ(out.x, 4.0f);
  EXPECT_EQ(out.z, 3.0f);
  const BlipHandle save = radar->AddBlipForCoord(10, CVector(1, 1, 1), 0, 1, 8, false);
  EXPECT_FALSE(radar->GetBlipPosition(save, out)) << "save points give no position";
  // A ped that has gone leaves the answer true and `out` as it was.
  const BlipHandle ped = radar->AddBlipForEntity(2, 0x7777, 0, 1, 0, false);
  // Marker values, to show whether the call writes to the vector. As true does not mean a position
  // was written, a caller has to fill it beforehand.
  out = CVector(9, 9, 9);
  EXPECT_TRUE(radar->GetBlipPosition(ped, out));
  EXPECT_EQ(out.x, 9.0f);
}

TEST_F(RadarBlipsTest, LegendCategoriesStartAsTheTableAndSwitchBothFlags) {
  // Points at the live table, so the changes made below are seen through it without fetching it
  // again.
  const RadarLegendCategory* legend = RadarLegend();
  EXPECT_STREQ(legend[0].textKey, "MAP_TASKS");
  EXPECT_EQ(legend[5].available, 0);
  EXPECT_EQ(legend[9].shown, 1);
  HUDRadar::SetLegendCategory(5, true);
  EXPECT_EQ(legend[5].available, 1);
  EXPECT_EQ(legend[5].shown, 1);
  HUDRadar::SetLegendCategory(10, true);
  // The legend is shared state outside any radar object, so the reset has to restore it or one
  // test's switches would reach the next.
  ResetAllGameState();
  EXPECT_EQ(RadarLegend()[5].available, 0);
}

// Needs no fixture, as it only reads the constant table. Icons 2 and 27 have an empty texture name
// and legend -1, so code that uses either field has to allow for icons without them.
TEST(RadarIconTable, SpotChecksAgainstTheTable) {
  struct Row {
    int icon;
    const char* texture;
    int legend, layer, r, g, b;
    bool floor, height, any;
  };
  const Row rows[] = {
      {0, "MI_mission", 0, 7, 215, 180, 3, true, false, true},
      {2, "", -1, 4, 128, 128, 128, true, false, false},
      {10, "MI_generalstore", 3, 0, 242, 101, 34, false, false, false},
      {27, "", -1, 4, 24, 13, 255, true, false, false},
      {34, "MI_enemy", 0, 7, 211, 44, 7, true, true, false},
      {38, "gnome01", 8, 2, 168, 132, 96, true, false, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.icon);
    const RadarIconInfo& i = kRadarIcons[r.icon];
    EXPECT_STREQ(i.texture, r.texture);
    EXPECT_EQ(i.legend, r.legend);
    EXPECT_EQ(i.layer, r.layer);
    EXPECT_EQ(i.red, r.r);
    EXPECT_EQ(i.green, r.g);
    EXPECT_EQ(i.blue, r.b);
    EXPECT_EQ(i.floorArrows, r.floor);
    EXPECT_EQ(i.heightArrows, r.height);
    EXPECT_EQ(i.anyArea, r.any);
  }
}

}  // namespace
