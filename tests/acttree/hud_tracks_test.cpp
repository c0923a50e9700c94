// The HUD tracks against a stand-in HUD: what each asks of the components,
// blips, wheel and tagging meter, and how long the timer runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/hud_tracks.h"
#include "app/core/frame_timer.h"
#include "services/hud_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/support/scoped_service.h"

namespace {

// Writes each request into one list, so a test can compare what was asked and in which order.
// WeaponWheelOpen is a question, not a request, and is left out of the list.
struct Hud : HudService {
  std::vector<std::string> calls;
  bool wheelOpen = false;
  // Formats a request as name and two numbers: hiding component 11 becomes "visible 11 0".
  // Booleans turn into 0 or 1, and requests with one argument end in " 0".
  void Note(const char* what, int32_t a, int32_t b = 0) {
    calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  void SetHudComponentVisible(int32_t kind, bool on) override { Note("visible", kind, on); }
  void SetHudComponentFlashing(int32_t kind, bool on) override { Note("flashing", kind, on); }
  void SetMoneyFlash(bool on) override { Note("money", on); }
  void FlashRadarBlipsWithIcon(int32_t icon) override { Note("blips", icon); }
  bool WeaponWheelOpen() override { return wheelOpen; }
  void CloseWeaponWheel(bool select) override { Note("wheel", select); }
  void SetTagShape(int32_t shape) override { Note("shape", shape); }
  void ClearBigScriptText() override { Note("clear", 1); }
};

// The game clock is global and the timer test moves it, so it is saved and put back around each
// test.
class HudTracks : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = CFrameTimer::m_gameTimeMs; }
  void TearDown() override { CFrameTimer::m_gameTimeMs = saved_; }
  Hud hud_;
  ScopedService<HudService> guard_{&hud_};
  uint32_t saved_ = 0;
};

using Calls = std::vector<std::string>;

// Tracks read their fields at fixed byte offsets of the image, so a changed size or default alters
// what tree data means. Later tests lean on two of these defaults: the blip icon 8 and the timer's
// 5 seconds.
TEST_F(HudTracks, TheRecordsCarryTheirSizesAndDefaults) {
  const struct {
    const char* name;
    uint32_t size;
  } kinds[] = {{"HudComponentVisibility", 36}, {"HudComponentFlashing", 36}, {"HUDFlashBlip", 32},
               {"WeaponWheelOff", 32},         {"HUDSetTagShape", 32},       {"GameTimer", 44}};
  for (const auto& k : kinds) {
    auto t = MadeTrack<Track>(k.name);
    ASSERT_NE(t, nullptr) << k.name;
    EXPECT_EQ(t->Image().Size(), k.size) << k.name;
  }
  auto timer = MadeTrack<GameTimerTrack>("GameTimer");
  EXPECT_EQ(timer->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1);
  EXPECT_FLOAT_EQ(timer->Image().Get<float>(offsetof(GameTimerTrackImage, duration)), 5.0f);
  auto blip = MadeTrack<HUDFlashBlipTrack>("HUDFlashBlip");
  EXPECT_EQ(blip->Image().Get<int32_t>(offsetof(HudWordTrackImage, value)), 8);
}

// The list must still be empty after Start. A component hidden there would vanish for the whole
// length of the track instead of at its end.
TEST_F(HudTracks, VisibilityIsSetAtTheEnd) {
  HUDComponentVisiblityTrack t;
  t.Image().Set<int32_t>(offsetof(HudComponentVisibilityTrackImage, kind), 11);
  t.Image().Set<uint8_t>(offsetof(HudComponentVisibilityTrackImage, visible), 0);
  ASSERT_TRUE(t.Start(nullptr));
  EXPECT_TRUE(hud_.calls.empty());
  EXPECT_TRUE(t.End());
  EXPECT_EQ(hud_.calls, Calls{"visible 11 0"});
}

// Undoing means asking for the opposite of `flash`, not restoring an earlier state: with flash 0
// and undo 1 the end turns flashing on. Component 13 also drives the money flash, but only when
// `flash` is 1, so its last row never mentions money in either direction.
TEST_F(HudTracks, FlashingStartsAtTheStartAndIsUndoneOnlyWhenAsked) {
  using Img = HudComponentFlashingTrackImage;
  const struct {
    int32_t kind;
    uint8_t flash, undo;
    Calls atStart, atEnd;
  } cases[] = {
      {4, 1, 0, {"flashing 4 1"}, {}},
      {4, 1, 1, {"flashing 4 1"}, {"flashing 4 0"}},
      {4, 0, 1, {"flashing 4 0"}, {"flashing 4 1"}},
      {13, 1, 1, {"flashing 13 1", "money 1 0"}, {"flashing 13 0", "money 0 0"}},
      {13, 0, 1, {"flashing 13 0"}, {"flashing 13 1"}},
  };
  for (const auto& c : cases) {
    // Cleared here and again before End, so the requests of the two moments are compared
    // separately.
    hud_.calls.clear();
    HUDComponentFlashingTrack t;
    t.Image().Set<int32_t>(offsetof(Img, kind), c.kind);
    t.Image().Set<uint8_t>(offsetof(Img, flash), c.flash);
    t.Image().Set<uint8_t>(offsetof(Img, undo), c.undo);
    ASSERT_TRUE(t.Start(nullptr));
    EXPECT_EQ(hud_.calls, c.atStart) << c.kind << "/" << int(c.flash) << int(c.undo);
    hud_.calls.clear();
    EXPECT_TRUE(t.End());
    EXPECT_EQ(hud_.calls, c.atEnd) << c.kind << "/" << int(c.flash) << int(c.undo);
  }
}

TEST_F(HudTracks, BlipsWheelAndShapeAreAskedAtTheirTimes) {
  HUDFlashBlipTrack blip;
  blip.Start(nullptr);
  EXPECT_TRUE(hud_.calls.empty());
  blip.End();
  EXPECT_EQ(hud_.calls, Calls{"blips 8 0"});

  const struct {
    bool open;
    int32_t select;
    Calls calls;
  } wheels[] = {{false, 1, {}}, {true, 0, {"wheel 0 0"}}, {true, 1, {"wheel 1 0"}}};
  // A closed wheel gets no request at all, whatever the select value says. An open one is closed
  // with that value passed on.
  for (const auto& w : wheels) {
    hud_.calls.clear();
    hud_.wheelOpen = w.open;
    WeaponWheelOffTrack t;
    // Written as a single byte although the blip and the shape track use the same field as a
    // 32-bit number: the wheel track treats it as a flag.
    t.Image().Set<uint8_t>(offsetof(HudWordTrackImage, value), static_cast<uint8_t>(w.select));
    t.Start(nullptr);
    t.End();
    EXPECT_EQ(hud_.calls, w.calls) << w.open << w.select;
  }

  hud_.calls.clear();
  HUDSetTagShapeTrack shape;
  shape.Image().Set<int32_t>(offsetof(HudWordTrackImage, value), 5);
  // Unlike the blips, the shape is asked for at the start, so the check comes before any End.
  shape.Start(nullptr);
  EXPECT_EQ(hud_.calls, Calls{"shape 5 0"});
}

// The clock starts at 10000 ms and advances 20 ms per update, in step with the 0.02 s passed in.
// Update 250 lands on exactly 5.00 s and keeps running; update 251 is the first past it and
// returns false.
TEST_F(HudTracks, ATimerRunsItsDurationAndEndsAtTheFirstUpdatePastIt) {
  const struct {
    uint8_t clear;
    size_t clearsAtStartAndEnd;
  } cases[] = {{1, 2}, {0, 0}};
  for (const auto& c : cases) {
    hud_.calls.clear();
    CFrameTimer::m_gameTimeMs = 10000;
    GameTimerTrack t;
    t.Image().Set<uint8_t>(offsetof(GameTimerTrackImage, clear), c.clear);
    ASSERT_TRUE(t.Start(nullptr));
    int updates = 0;
    bool running = true;
    // The cap of 400 turns a timer that never ends into a failed count instead of a hanging test.
    while (running && updates < 400) {
      CFrameTimer::m_gameTimeMs += 20;
      running = t.Update(0.02f);
      ++updates;
    }
    // 5.0 s at 20 ms: the update at 5.00 s still shows 0, the one after ends.
    EXPECT_EQ(updates, 251);
    t.End();
    // One HUD request per update, the ending one included, plus one clearing at Start and one at
    // End when `clear` is set: 253 requests in the first case and 251 in the second.
    EXPECT_EQ(hud_.calls.size(), static_cast<size_t>(updates) + c.clearsAtStartAndEnd);
  }
}

}  // namespace
