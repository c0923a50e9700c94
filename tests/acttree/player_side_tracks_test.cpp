// The gift, save, mission, blip, marker, completion and photo-camera tracks
// against stand-in services: what each pays, asks and restores.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "acttree/controller/camera_tracks.h"
#include "acttree/controller/gift_item_tracks.h"
#include "acttree/controller/hud_tracks.h"
#include "acttree/nodes/action_context.h"
#include "app/core/frame_timer.h"
#include "gameplay/player_items.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/camera_service.h"
#include "services/hud_service.h"
#include "services/minigame_service.h"
#include "services/ped_service.h"
#include "services/pickup_facts.h"
#include "services/story_service.h"
#include "tests/acttree/track_kind_support.h"
#include "tests/acttree/track_texts.h"
#include "tests/support/scoped_service.h"

namespace {

using Calls = std::vector<std::string>;

// Stand-in peds: pointers that are never read.
CPed* const kPlayer = reinterpret_cast<CPed*>(0x1000);
CPed* const kPed = reinterpret_cast<CPed*>(0x2000);
CPed* const kThreat = reinterpret_cast<CPed*>(0x3000);
// Differs from the threat's ped address, so a track that passed the entity on without going
// through PedOf would be logged as "other".
CEntity* const kThreatEntity = reinterpret_cast<CEntity*>(0x3008);

// Logs each change asked of a ped as a line of text, so a test can compare order, receiver and
// value at once. Money is not logged; it is checked through the remaining balance.
struct Peds : PedService {
  Calls calls;
  int32_t wanted = 0;
  int32_t money = 0;
  void Note(const std::string& s) { calls.push_back(s); }
  // The player has no name of its own and shows up as "other", which no expected log contains.
  static std::string Who(CPed* p) { return p == kPed ? "ped" : p == kThreat ? "threat" : "other"; }
  CPed* PlayerPed() override { return kPlayer; }
  // Any ped is said to have a wish. A wish that is no gift is expressed by the number in wanted,
  // not by returning false.
  bool DesiredGift(CPed*, int32_t* kind) override { return (*kind = wanted, true); }
  bool HasMoney(CPed* p, int32_t hundredths) override {
    return p == kPlayer && money >= hundredths;
  }
  // A refused payment leaves the balance untouched, so the gift table can expect the same amount
  // before and after.
  bool SpendPlayerMoney(int32_t hundredths) override {
    if (money < hundredths) return false;
    money -= hundredths;
    return true;
  }
  void SetGiftReceived(CPed* p) override { Note("received " + Who(p)); }
  void SetRequiredGift(CPed* p, int32_t item) override {
    Note("required " + Who(p) + " " + std::to_string(item));
  }
  void SetGiftRequired(CPed* p, bool asks) override {
    Note("asks " + Who(p) + " " + std::to_string(asks));
  }
  void SetMarkerKind(CPed* p, int32_t kind) override {
    Note("marker " + Who(p) + " " + std::to_string(kind));
  }
  // Only the threat's entity belongs to a ped; anything else gives null.
  CPed* PedOf(CEntity* e) override { return e == kThreatEntity ? kThreat : nullptr; }
  bool NotifyMissionCritical(CPed* p, bool onlyMode1) override {
    Note("critical " + Who(p) + " " + std::to_string(onlyMode1));
    return true;
  }
  void SetPlayerPhotoFlag(bool on) override { Note("photo flag " + std::to_string(on)); }
};

struct AI : AIService {
  // Null means the ped has no threat, the state in which a marker meant for the target goes
  // nowhere.
  CEntity* threat = nullptr;
  CEntity* Threat(const CPed*) override { return threat; }
};

struct Trees : ActionTreeService {
  // Models 500.. of the item range: the type is the model's last digit.
  bool PickupModel(int32_t model, PickupModelFacts* out) override {
    // For example, model 513 has type 3 and model 512 has type 2.
    out->itemType = model % 10;
    out->maxCount = 99;
    return true;
  }
};

// The two flags are written side by side, so "end 10" is the primary mission without the
// secondary.
struct Story : StoryService {
  Calls calls;
  void EndMissionFromTrack(bool primary, bool secondary) override {
    calls.push_back("end " + std::to_string(primary) + std::to_string(secondary));
  }
};

// Iris, viewfinder mode and freeze are kept as values because the getters must give back what a
// track has set. The one-time requests go into the log.
struct Hud : HudService {
  Calls calls;
  float iris = 1.0f;
  int32_t mode = 0;
  bool freeze = false;
  void OpenSaveMenu() override { calls.push_back("save menu"); }
  void RemoveBlip(int32_t blip) override { calls.push_back("remove " + std::to_string(blip)); }
  void SetCameraIris(float size) override { iris = size; }
  float CameraIris() override { return iris; }
  void SetViewfinderMode(int32_t m) override { mode = m; }
  int32_t ViewfinderMode() override { return mode; }
  void SetPictureFreeze(bool on) override { freeze = on; }
  bool PictureFreeze() override { return freeze; }
  void RequestPhotoShutter() override { calls.push_back("shutter"); }
  void ExitPhotoMode() override { calls.push_back("exit photo"); }
  // std::to_string writes six decimals, hence "zoom 0.000000" in the expectations.
  void ShowPhotoZoom(float level) override { calls.push_back("zoom " + std::to_string(level)); }
};

struct Minigames : MinigameService {
  Calls calls;
  // A null title or subtitle is written as "-", which keeps the fields of the line in place. The
  // reward loses its fraction.
  void ShowTrackCompletion(const char* title, bool passed, float reward, const char* subtitle,
                           bool uber) override {
    calls.push_back(std::string(title ? title : "-") + " " + std::to_string(passed) + " " +
                    std::to_string(static_cast<int>(reward)) + " " + (subtitle ? subtitle : "-") +
                    " " + std::to_string(uber));
  }
};

// Writes each request as a line. A zoom reads as view angle, milliseconds, kind, speed and flags,
// with the speed cut to three characters: 0.1 becomes "0.100000" and then "0.1".
struct Camera : CameraService {
  Calls calls;
  void SetCameraZoom(float fov, int32_t ms, int32_t kind, float speed, int32_t flags) override {
    calls.push_back(std::to_string(static_cast<int>(fov)) + " " + std::to_string(ms) + " " +
                    std::to_string(kind) + " " + std::to_string(speed).substr(0, 3) + " " +
                    std::to_string(flags));
  }
  // This value turns up as the leading 70 in the log of the analog zoom.
  float BaseFieldOfView() override { return 70.0f; }
  void FreezeCamera() override { calls.push_back("freeze"); }
  void ApplyCameraShot(uint32_t key) override { calls.push_back("shot " + std::to_string(key)); }
  void ResetActiveCamera() override { calls.push_back("reset"); }
};

class PlayerSideTracks : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlayerItemsState();
    // The range holds two models of type 3, 503 and 513, so a search by type has to find the one
    // the player owns.
    CPlayerItems::SetItemRange(500, 519);
    context_.Ped = kPed;
    // The iris track writes this global clock scale; TearDown puts it back even when a test stops
    // halfway.
    savedScale_ = CFrameTimer::m_timeScale;
  }
  void TearDown() override {
    ResetPlayerItemsState();
    CFrameTimer::m_timeScale = savedScale_;
  }
  Peds peds_;
  AI ai_;
  Trees trees_;
  Story story_;
  Hud hud_;
  Minigames minigames_;
  Camera camera_;
  ScopedService<PedService> pedGuard_{&peds_};
  ScopedService<AIService> aiGuard_{&ai_};
  ScopedService<ActionTreeService> treeGuard_{&trees_};
  ScopedService<StoryService> storyGuard_{&story_};
  ScopedService<HudService> hudGuard_{&hud_};
  ScopedService<MinigameService> minigameGuard_{&minigames_};
  ScopedService<CameraService> cameraGuard_{&camera_};
  ActionContext context_;
  float savedScale_ = 1.0f;
};

// Runs one check per track kind, with the kind's name, record size and expected defaults as the
// parameter.
class PlayerSideRecords : public ::testing::TestWithParam<TrackRecordCase> {};

TEST_P(PlayerSideRecords, AreMadeAtTheirSizesWithTheirDefaults) { ExpectTrackRecord(GetParam()); }

// After the name and size come the expected floats and then the expected integers, each as a byte
// offset with its value. The 0x101 at offset 24 of the iris record checks two neighbouring bytes,
// each 1, in a single integer.
INSTANTIATE_TEST_SUITE_P(
    PlayerSide, PlayerSideRecords,
    ::testing::Values(
        TrackRecordCase{"AcceptGift", 28, {}, {}}, TrackRecordCase{"RemoveItem", 32, {}, {{24, 0}}},
        TrackRecordCase{"SetCanAcceptGift", 36, {}, {{24, 1}, {28, 0}}},
        TrackRecordCase{"SaveGameTrack", 28, {}, {}},
        TrackRecordCase{"RadarBlip", 60, {}, {{28, 2}, {32, 1}, {36, 4}, {48, 0}}},
        TrackRecordCase{"SetOverheadIcon", 36, {}, {{24, 0}, {28, 0}}},
        TrackRecordCase{"CompletionDisplay", 48, {{32, 0.0f}}, {{28, 1}, {40, 0}}},
        TrackRecordCase{"CameraIrisControl",
                        52,
                        {{12, 0.0f}, {28, 0.0f}, {32, 1.0f}, {36, 0.01f}},
                        {{24, 0x101}}},
        TrackRecordCase{
            "CameraZoomControl",
            80,
            {{12, 0.0f}, {24, 1.0f}, {28, 2.0f}, {32, 2.0f}, {40, 0.1f}, {48, 0.1f}, {56, 0.02f}},
            {{36, 0}, {44, 1}, {52, 128}, {60, 1000}, {64, 1}}}),
    TrackRecordName);

TEST_F(PlayerSideTracks, TheFreezeAsksTheCameraOnceAndEnds) {
  auto t = MadeTrack<CameraFreezeTrack>("CameraFreeze");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Image().Size(), 32u);
  EXPECT_TRUE(t->Start(&context_));
  // The track is over at its first update, and the log below holds one entry, so neither Update
  // nor End asks the camera again.
  EXPECT_FALSE(t->Update(0.1f));
  EXPECT_TRUE(t->End());
  EXPECT_EQ(camera_.calls, Calls{"freeze"});
}

TEST_F(PlayerSideTracks, AShotGivesItsSettingsThenResetsTheControllerWhenAsked) {
  // Each row gives the shot, the reset flag and the expected log. Shots 0 and 0xFFFFFFFF both mean
  // that no shot is applied. The reset does not depend on the shot and comes after it: shot 0 with
  // the flag set still logs "reset".
  const struct {
    uint32_t shot;
    uint8_t reset;
    Calls calls;
  } cases[] = {
      {77, 0, {"shot 77"}},
      {77, 1, {"shot 77", "reset"}},
      {0, 1, {"reset"}},
      {0xFFFFFFFFu, 0, {}},
  };
  for (const auto& c : cases) {
    // The camera is shared by the rows, so the log of the previous row has to go first.
    camera_.calls.clear();
    auto t = MadeTrack<CameraShotTrack>("CameraShot");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Image().Size(), 36u);
    EXPECT_EQ(t->Image().Get<uint32_t>(offsetof(CameraShotTrackImage, shot)), 0u);
    EXPECT_EQ(t->Image().Get<uint8_t>(offsetof(CameraShotTrackImage, reset)), 0);
    t->Image().Set<uint32_t>(offsetof(CameraShotTrackImage, shot), c.shot);
    t->Image().Set<uint8_t>(offsetof(CameraShotTrackImage, reset), c.reset);
    EXPECT_TRUE(t->Start(&context_));
    EXPECT_FALSE(t->Update(0.1f));
    EXPECT_TRUE(t->End());
    EXPECT_EQ(camera_.calls, c.calls) << c.shot << " " << int(c.reset);
  }
}

// Keeping alive is a byte in the common part of the record, so both kinds can be made as plain
// Track and read at the same offset.
TEST_F(PlayerSideTracks, TheMissionTracksKeepTheirNodesAlive) {
  for (const char* name : {"EndMission", "NotifyOnMissionCritical"}) {
    auto t = MadeTrack<Track>(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->Image().Size(), 32u) << name;
    EXPECT_EQ(t->Image().Get<uint8_t>(kTrackKeepAliveOffset), 1) << name;
  }
}

TEST_F(PlayerSideTracks, AGiftIsTakenOnlyWhenThePlayerCanPayIt) {
  // A wish is either a sum of money or an item type. Money is in hundredths: wish 23 costs 500, so
  // 499 fails with nothing taken and 500 leaves 0. For wish 3 the owned model 513 has type 513 %
  // 10 = 3 and its count drops from 2 to 1; for wish 4 the same model does not fit and both stay.
  const struct {
    int32_t wanted, money, item;  // item: the model owned, 0 none
    bool received;
    int32_t moneyAfter, countAfter;
  } cases[] = {
      {23, 499, 0, false, 499, 0},   // five units, the player has less
      {23, 500, 0, true, 0, 0},      // paid in cash
      {22, 100, 0, true, 0, 0},      //
      {24, 999, 0, false, 999, 0},   //
      {21, 0, 0, true, 0, 0},        // costs nothing
      {3, 0, 513, true, 0, 1},       // an owned item of type 3: one goes
      {4, 0, 513, false, 0, 2},      // none of type 4
      {25, 5000, 0, false, 5000, 0}  // no gift
  };
  for (const auto& c : cases) {
    peds_.calls.clear();
    peds_.wanted = c.wanted;
    peds_.money = c.money;
    // Without this an item from the row before could pay for the next wish.
    CPlayerItems::ClearItemCounts();
    // Two are given so that taking one, which leaves 1, can be told from taking them all.
    if (c.item) CPlayerItems::SetCount(c.item, 2);
    AcceptGiftTrack t;
    t.Start(&context_);
    EXPECT_FALSE(t.Update(0.1f));
    EXPECT_EQ(peds_.calls, c.received ? Calls{"received ped"} : Calls{}) << c.wanted;
    EXPECT_EQ(peds_.money, c.moneyAfter) << c.wanted;
    if (c.item) EXPECT_EQ(CPlayerItems::GetCount(c.item), static_cast<uint32_t>(c.countAfter));
  }
}

TEST_F(PlayerSideTracks, RemovingAnItemThePlayerLacksDoesNothing) {
  CPlayerItems::SetCount(512, 1);
  RemoveItemTrack t;
  // Model 512 has type 2, so a request for type 5 finds nothing and the count stays.
  t.Image().Set<int32_t>(offsetof(GiftWordTrackImage, value), 5);
  t.Start(&context_);
  EXPECT_EQ(CPlayerItems::GetCount(512), 1u);
  // The type now fits, which leaves the null context as the only reason for the next start to do
  // nothing.
  t.Image().Set<int32_t>(offsetof(GiftWordTrackImage, value), 2);
  t.Start(nullptr);  // no context: nothing
  EXPECT_EQ(CPlayerItems::GetCount(512), 1u);
  t.Start(&context_);
  EXPECT_EQ(CPlayerItems::GetCount(512), 0u);
}

TEST_F(PlayerSideTracks, ThePedsGiftWishIsSetAndItsOwnKeptForItemZero) {
  using Img = SetCanAcceptGiftTrackImage;
  SetCanAcceptGiftTrack t;
  // The defaults are item 0 and asks 1. Item 0 leaves the ped's required gift alone, so this start
  // logs only the "asks" line.
  t.Start(&context_);
  // With an item set, the required gift is given to the ped first and the asking flag second.
  t.Image().Set<int32_t>(offsetof(Img, item), 23);
  t.Image().Set<uint8_t>(offsetof(Img, asks), 0);
  t.Start(&context_);
  EXPECT_EQ(peds_.calls, (Calls{"asks ped 1", "required ped 23", "asks ped 0"}));
}

TEST_F(PlayerSideTracks, TheSaveAndMissionTracksAskOnceAndEnd) {
  SaveGameTrack save;
  save.Start(&context_);
  EXPECT_FALSE(save.Update(0.1f));
  EXPECT_EQ(hud_.calls, Calls{"save menu"});
  // Four combinations give three log entries: with both flags clear the story is not called. Start
  // returns false each time, as the work is done at once. The first pair is spelled out so that
  // the element type of the list can be deduced for the others.
  for (const auto& [primary, secondary] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
    EndMissionTrack t;
    t.Image().Set<uint8_t>(offsetof(EndMissionTrackImage, primary), primary);
    t.Image().Set<uint8_t>(offsetof(EndMissionTrackImage, secondary), secondary);
    EXPECT_FALSE(t.Start(&context_));
  }
  EXPECT_EQ(story_.calls, (Calls{"end 10", "end 01", "end 11"}));
  NotifyOnMissionCriticalTrack notify;
  EXPECT_FALSE(notify.Start(&context_));
  notify.Image().Set<uint8_t>(offsetof(NotifyOnMissionCriticalTrackImage, onlyMode1), 1);
  notify.Start(&context_);
  // Adds no entry: three starts leave two lines in the log.
  notify.Start(nullptr);
  EXPECT_EQ(peds_.calls, (Calls{"critical ped 0", "critical ped 1"}));
}

TEST_F(PlayerSideTracks, ABlipLastsFromTheStartToTheFirstUpdateAndBadNamesMakeNone) {
  using Img = AddRadarBlipTrackImage;
  const Texts texts{"NONE", "NoSuchList"};
  // The handle stays at -1 for each of these kinds, and End then has nothing to remove, which the
  // empty HUD log after the loop confirms.
  for (int32_t kind : {2, 4, 7, 11}) {
    AddRadarBlipTrack t;
    texts.Bind(t, offsetof(Img, trigger), 0);
    texts.Bind(t, offsetof(Img, pointList), 1);
    t.Image().Set<int32_t>(offsetof(Img, kind), kind);
    // A stand-in ped is in no pool, so it gets no blip either.
    EXPECT_TRUE(t.Start(&context_));
    EXPECT_EQ(t.Image().Get<int32_t>(offsetof(Img, handle)), -1) << kind;
    EXPECT_FALSE(t.Update(0.1f));
    EXPECT_TRUE(t.End());
  }
  EXPECT_TRUE(hud_.calls.empty());
  AddRadarBlipTrack made;
  // No blip can be created here, so a handle is written by hand to reach the removal in End.
  made.Image().Set<int32_t>(offsetof(Img, handle), 4097);
  made.End();
  // The first End must forget the handle, or the same blip would be removed twice.
  made.End();
  EXPECT_EQ(hud_.calls, Calls{"remove 4097"});
}

TEST_F(PlayerSideTracks, TheMarkerGoesOverThePedOrItsThreat) {
  using Img = SetOverheadIconTrackImage;
  SetOverheadIconTrack t;
  t.Image().Set<int32_t>(offsetof(Img, kind), 3);
  t.Start(&context_);
  // From here the marker is meant for the ped's threat. The track asks the AI for the threat's
  // entity and turns it into a ped before setting the marker. With no threat it does not fall back
  // to the ped itself, so three starts leave two entries.
  t.Image().Set<uint8_t>(offsetof(Img, onTarget), 1);
  t.Start(&context_);  // no threat: nothing
  ai_.threat = kThreatEntity;
  t.Start(&context_);
  EXPECT_FALSE(t.Update(0.1f));
  EXPECT_EQ(peds_.calls, (Calls{"marker ped 3", "marker threat 3"}));
}

TEST_F(PlayerSideTracks, TheCompletionShowsAtMostThirtyTwoCharactersOfItsTitle) {
  using Img = CompletionDisplayTrackImage;
  // The title has 26 + 10 = 36 characters. Cut to 32 it keeps the letters and the first six
  // digits, so it ends in "012345".
  const Texts texts{"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "SUB"};
  CompletionDisplayTrack t;
  texts.Bind(t, offsetof(Img, title), 0);
  texts.Bind(t, offsetof(Img, subtitle), 1);
  t.Image().Set<float>(offsetof(Img, reward), 5.0f);
  t.Image().Set<uint8_t>(offsetof(Img, uber), 1);
  EXPECT_TRUE(t.Start(nullptr));
  EXPECT_TRUE(t.Update(0.1f));
  // With no texts bound, both names arrive as null and are logged as "-". The rest of that line
  // shows the defaults: passed 1, reward 0, uber 0.
  CompletionDisplayTrack plain;
  plain.Start(nullptr);
  EXPECT_EQ(minigames_.calls, (Calls{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345 1 5 SUB 1", "- 1 0 - 0"}));
}

TEST_F(PlayerSideTracks, AnAutomaticIrisClosesOpensOnceAndEnds) {
  using Img = CameraIrisControlTrackImage;
  // A scale other than 1 shows that End restores the saved value and does not simply set normal
  // speed.
  CFrameTimer::m_timeScale = 0.75f;
  CameraIrisControlTrack t;
  // Not interactive, so the iris runs through its phases without waiting for a button.
  t.Image().Set<uint8_t>(offsetof(Img, interactive), 0);
  t.Image().Set<float>(offsetof(Img, speed), 0.5f);
  ASSERT_TRUE(t.Start(&context_));
  EXPECT_TRUE(hud_.freeze);
  // The game clock stands still while the iris is at work, until End gives it back.
  EXPECT_EQ(CFrameTimer::m_timeScale, 0.0f);
  // Size and direction after each update. The iris moves by its speed of 0.5 per update, not
  // scaled by the 0.1 s passed in: 1 to 0.5 to 0 while closing. One update then only turns the
  // direction to 1, two more open it to 1, and another only sets direction 2. The seventh update
  // returns false.
  const struct {
    float size, direction;
  } steps[] = {{0.5f, -1}, {0, -1}, {0, 1}, {0.5f, 1}, {1, 1}, {1, 2}};
  for (const auto& s : steps) {
    EXPECT_TRUE(t.Update(0.1f));
    EXPECT_FLOAT_EQ(hud_.iris, s.size);
    EXPECT_EQ(t.Image().Get<float>(offsetof(Img, direction)), s.direction);
  }
  EXPECT_FALSE(t.Update(0.1f));
  EXPECT_FLOAT_EQ(hud_.iris, 1.0f);
  EXPECT_TRUE(t.End());
  EXPECT_FALSE(hud_.freeze);
  EXPECT_EQ(CFrameTimer::m_timeScale, 0.75f);
  // Although the iris is fully closed on two successive updates, the photo is taken just once.
  EXPECT_EQ(hud_.calls, Calls{"shutter"});
  EXPECT_EQ(peds_.calls, Calls{"photo flag 1"});
}

TEST_F(PlayerSideTracks, AnIrisCutOffRestoresTheClockWithoutAPhotoWhenAskedNone) {
  using Img = CameraIrisControlTrackImage;
  CFrameTimer::m_timeScale = 1.0f;
  CameraIrisControlTrack t;
  t.Image().Set<uint8_t>(offsetof(Img, takePhoto), 0);
  // Ended before any update, as when its node is cut off; End alone has to undo the stopped clock
  // and the freeze.
  t.Start(&context_);
  t.End();
  t.End();  // a second end changes nothing more
  EXPECT_EQ(CFrameTimer::m_timeScale, 1.0f);
  EXPECT_FALSE(hud_.freeze);
  EXPECT_TRUE(hud_.calls.empty());
}

TEST_F(PlayerSideTracks, TheZoomStartsFromTheDefaultOrTheBaseViewAndEndsTheViewfinder) {
  using Img = CameraZoomControlTrackImage;
  CameraZoomControlTrack stepped;
  stepped.Start(&context_);
  EXPECT_EQ(hud_.mode, 1);
  // The freeze stands for a photo in progress. Update must then leave the zoom alone, so it adds
  // nothing to either log.
  hud_.freeze = true;
  EXPECT_TRUE(stepped.Update(0.1f));  // the iris runs: nothing
  // The photo exit is logged for this track, which ends in mode 2, and not for the second one,
  // whose mode is not raised to 2.
  hud_.mode = 2;
  stepped.End();
  EXPECT_EQ(hud_.mode, 0);
  CameraZoomControlTrack analog;
  // The flag changes the zoom's start: the first track asks for view angle 0, this one for the
  // camera's base view of 70.
  analog.Image().Set<uint8_t>(offsetof(Img, analog), 1);
  analog.Start(&context_);
  analog.End();
  // The log alternates between start and end. Both tracks finish with the same request, "0 1000 0
  // 0.5 0", whichever way they started.
  EXPECT_EQ(camera_.calls,
            (Calls{"0 1000 2 0.1 128", "0 1000 0 0.5 0", "70 0 1 0.1 128", "0 1000 0 0.5 0"}));
  EXPECT_EQ(hud_.calls, (Calls{"zoom 0.000000", "exit photo", "zoom 0.000000"}));
}

}  // namespace
