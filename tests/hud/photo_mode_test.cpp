/*
 * Steps photo mode through its states: the shot, its review, the save prompt, the write to the
 * album and the return to idle. UpdateState takes the input of one frame and moves the state on,
 * while TakePhoto and SaveStep are separate calls that do the capture and the write. The review
 * and the wait after a write run on real time, moved here through plat::clock; the age of a
 * verdict runs on game time. The save levels live in the shared ThePhotoSettings.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "camera/camera_manager.h"
#include "engine/core/ni_source_texture.h"
#include "hud/hud_photo.h"
#include "hud/photo_album.h"
#include "platform/clock_control.h"
#include "platform/paths_control.h"
#include "services/effect_service.h"
#include "services/gameplay_service.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"

namespace {

class PhotoModeTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::clock::Reset();
    CFrameTimer::Initialise();
    CFrameTimer::m_gameTimeMs = 10000;
    plat::SetSaveFolder(root_ + "/saves");
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
    // The settings are shared between tests, so they are put back both here and in TearDown; a
    // save level left on would change how the next test's accept behaves.
    ThePhotoSettings() = PhotoSettings{};
  }
  void TearDown() override {
    ThePhotoSettings() = PhotoSettings{};
    plat::SetSaveFolder("");
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  HUDPhoto photo;
  PhotoInput Accept() {
    PhotoInput in;
    in.accept = true;
    return in;
  }
  // A shot as TakePhoto leaves it, with a grey picture.
  void Shot() {
    photo.state = kPhotoReview;
    photo.reviewTimeoutArmed = true;
    // The deadline is in real time because the game is paused during review and its own clock
    // stands still.
    photo.reviewDeadline = CFrameTimer::GetRealTimeMs() + HUDPhoto::kReviewMs;
    photo.still.width = photo.still.height = 32;
    photo.still.rgba.assign(32 * 32 * 4, 128);
  }
};

TEST_F(PhotoModeTest, AVerdict299MsOldCountsAnd300DoesNot) {
  // The verdict is stamped with the game time of 10000 from SetUp, so it holds up to 10299 and has
  // lapsed at 10300.
  photo.SetValid(true, 0, 0);
  CFrameTimer::m_gameTimeMs += 299;
  EXPECT_TRUE(photo.GetValid());
  CFrameTimer::m_gameTimeMs += 1;
  EXPECT_FALSE(photo.GetValid());
}

TEST_F(PhotoModeTest, AlbumCapacityFollowsTheSaveLevels) {
  PhotoSettings s;
  EXPECT_EQ(s.AlbumCapacity(), 0);
  // Level two adds nothing by itself: the capacity is 0 without level one, 5 with it and 15 with
  // both.
  s.saveLevel2 = true;
  EXPECT_EQ(s.AlbumCapacity(), 0);
  s.saveLevel1 = true;
  EXPECT_EQ(s.AlbumCapacity(), 15);
  s.saveLevel2 = false;
  EXPECT_EQ(s.AlbumCapacity(), 5);
}

TEST_F(PhotoModeTest, ZoomBoxes) {
  // Box numbers rise as the value falls, and not evenly: 0.5 gives 4 rather than 5. A value below
  // the range gets box 11, one past the box for 0.0.
  EXPECT_EQ(HUDPhoto::ZoomBoxFor(1.0f), 0);
  EXPECT_EQ(HUDPhoto::ZoomBoxFor(0.0f), 10);
  EXPECT_EQ(HUDPhoto::ZoomBoxFor(0.5f), 4);
  EXPECT_EQ(HUDPhoto::ZoomBoxFor(-3.0f), 11);
}

TEST_F(PhotoModeTest, WithoutSaveLevelOneAcceptDoesNothingInReview) {
  Shot();
  photo.UpdateState(Accept());
  EXPECT_EQ(photo.state, kPhotoReview);
  // Shot does not set the pause; UpdateState does so while the state is review.
  EXPECT_EQ(CFrameTimer::m_userPause, 1) << "the game stays paused";
}

TEST_F(PhotoModeTest, ReviewReturnsToIdleAfterFourSecondsOfRealTime) {
  Shot();
  const uint32_t game = CFrameTimer::m_gameTimeMs;
  // 3.99 s falls just short of the four-second deadline, and the 20 ms that follow pass it.
  plat::clock::AdvanceMicroseconds(3990000);
  photo.UpdateState(PhotoInput{});
  EXPECT_EQ(photo.state, kPhotoReview);
  plat::clock::AdvanceMicroseconds(20000);
  photo.UpdateState(PhotoInput{});
  EXPECT_EQ(photo.state, kPhotoIdle);
  EXPECT_EQ(CFrameTimer::m_gameTimeMs, game) << "game time stood still";
  EXPECT_EQ(CFrameTimer::m_userPause, 0);
}

TEST_F(PhotoModeTest, ASavedShotGoesThroughTheWriteToTheAlbum) {
  ASSERT_TRUE(CSaveGameMgr::CreateGallery(false));
  ThePhotoSettings().saveLevel1 = true;
  Shot();
  photo.UpdateState(Accept());
  ASSERT_EQ(photo.state, kPhotoSavePrompt);
  // The prompt opens on choice 1. Moving up selects 0, the choice whose accept starts the write.
  EXPECT_EQ(photo.choice, 1);
  PhotoInput up;
  up.up = true;
  photo.UpdateState(up);
  EXPECT_EQ(photo.choice, 0);
  photo.UpdateState(Accept());
  EXPECT_EQ(photo.state, kPhotoWriteStart);
  // The start state lasts for one update. The write itself waits for SaveStep, which UpdateState
  // does not run.
  photo.UpdateState(PhotoInput{});
  EXPECT_EQ(photo.state, kPhotoWrite);
  photo.SaveStep();
  EXPECT_EQ(photo.state, kPhotoWriteWait);
  EXPECT_EQ(TheAlbum().photoCount, 1);
  EXPECT_EQ(TheAlbum().storedCount, 1);
  // The wait after the write also follows real time, so 3.1 s ends it with no game time passing.
  plat::clock::AdvanceMicroseconds(3100000);
  photo.UpdateState(PhotoInput{});
  EXPECT_EQ(photo.state, kPhotoSaved);
  photo.UpdateState(Accept());
  EXPECT_EQ(photo.state, kPhotoIdle);
}

TEST_F(PhotoModeTest, SaveLevelOneAloneIsFullAtFivePhotos) {
  ThePhotoSettings().saveLevel1 = true;
  // The count is set by hand, so no gallery is needed. Five stored photos fill the capacity of 5
  // that level one gives.
  TheAlbum().storedCount = 5;
  Shot();
  photo.UpdateState(Accept());
  // The first update opens the prompt and this one picks its text. The text is picked afresh on a
  // later update, so turning on level two, with room for 15, replaces the full message.
  photo.UpdateState(PhotoInput{});
  EXPECT_STREQ(photo.shownKey, "ALBUM_FULL");
  ThePhotoSettings().saveLevel2 = true;
  photo.UpdateState(PhotoInput{});
  EXPECT_STREQ(photo.shownKey, "PHOTO_SAV");
}

TEST_F(PhotoModeTest, AFullGalleryEndsInAlbumFull) {
  ASSERT_TRUE(CSaveGameMgr::CreateGallery(false));
  const std::vector<uint8_t> bytes(100, 1);
  // The contents do not matter here, since AddPhoto does not require a readable picture.
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(CSaveGameMgr::AddPhoto(bytes.data(), bytes.size()));
  photo.state = kPhotoWrite;
  photo.SaveStep();
  EXPECT_EQ(photo.state, kPhotoAlbumFull);
  photo.UpdateState(Accept());
  EXPECT_EQ(photo.state, kPhotoIdle);
}

TEST_F(PhotoModeTest, AShotOutsideFirstPersonIsDiscarded) {
  photo.shutterRequested = true;
  photo.TakePhoto();
  EXPECT_EQ(photo.state, kPhotoIdle);
  // The request is used up even though the shot is dropped; otherwise it would fire later, once
  // the view became first person.
  EXPECT_FALSE(photo.shutterRequested);
  EXPECT_FALSE(photo.photoTaken);
  photo.TakePhoto();
  EXPECT_EQ(photo.state, kPhotoIdle) << "nothing without a request";
}

TEST_F(PhotoModeTest, ExitLeavesTheViewfinderAndTheFilter) {
  photo.DrawViewfinder(1.0f);
  EXPECT_TRUE(photo.viewfinderActive);
  // Drawing the viewfinder also switches on the colour filter in the shared settings, so Exit has
  // to undo both or the filter would outlast photo mode.
  EXPECT_TRUE(ThePhotoSettings().colourFilterApplied);
  photo.Exit();
  EXPECT_FALSE(photo.viewfinderActive);
  EXPECT_FALSE(ThePhotoSettings().colourFilterApplied);
}

}  // namespace

namespace {

struct StatLog : GameplayService {
  std::vector<std::pair<int32_t, float>> added;
  void IncrementStat(int32_t stat, float amount) override { added.emplace_back(stat, amount); }
};

TEST(PhotoFactionsTest, EachCountedFactionHasItsStatistic) {
  // The statistics do not follow the order of the types (0 gives 191, 1 gives 185), so they have
  // to be looked up. -1 means that the type is not counted or lies outside the table.
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 191}, {1, 185}, {2, 188}, {3, 189},  {4, 187}, {5, 186}, {6, -1},  {7, -1},
      {8, 190}, {9, 192}, {10, -1}, {11, 193}, {12, -1}, {13, -1}, {-1, -1}, {99, -1}};
  for (const auto& [type, stat] : cases) EXPECT_EQ(PhotoFactionStat(type), stat) << type;
}

TEST_F(PhotoModeTest, AShotWithNoPedInViewCountsThePhotoAlone) {
  StatLog stats;
  // The log is declared before the guard, so it outlives the time during which the service points
  // at it.
  ScopedService<GameplayService> guard{&stats};
  photo.CountPhotoSubjects();
  ASSERT_EQ(stats.added.size(), 1u);
  EXPECT_EQ(stats.added[0].first, 183);
  EXPECT_FALSE(HUDPhoto::IsEntityInPhoto(nullptr));
}

}  // namespace

namespace {

// The post-process passes' photo target, as the effects answer it.
struct PhotoTarget : EffectService {
  // The smart pointer keeps the texture alive, so the raw pointer returned below stays valid for
  // the whole test.
  NiTexturePtr texture = new NiSourceTexture;
  float uv[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  int calls = 0;
  NiTexture* RenderSceneToPhoto(const float* rect, plat::gpu::Image* picture) override {
    ++calls;
    // The values are copied because the test looks at them after the call has returned.
    for (int i = 0; i < 4; ++i) uv[i] = rect[i];
    picture->width = 8;
    picture->height = 4;
    picture->rgba.assign(8 * 4 * 4, 200);
    return texture;
  }
};

TEST_F(PhotoModeTest, AShotTakesTheViewThroughThePhotoTarget) {
  PhotoTarget target;
  ScopedService<EffectService> guard{&target};
  TheCamera.active = kCameraSlotFirstPerson;
  photo.shutterRequested = true;
  photo.TakePhoto();
  // The camera slot and the pause are put back before the first ASSERT, which would leave the test
  // at once if it failed.
  TheCamera.active = 1;
  CFrameTimer::m_userPause = 0;
  ASSERT_EQ(photo.state, kPhotoReview);
  EXPECT_EQ(target.calls, 1);
  EXPECT_EQ(photo.stillTexture, target.texture) << "the target shown whole";
  EXPECT_EQ(photo.still.width, 8u) << "the target's pixels kept for the album";
  EXPECT_EQ(photo.still.rgba.size(), 8u * 4u * 4u);
  // The 3D view's rectangle as fractions of the screen, centred.
  EXPECT_GE(target.uv[0], 0.0f);
  EXPECT_LE(target.uv[2], 1.0f);
  EXPECT_LT(target.uv[0], target.uv[2]);
  EXPECT_LT(target.uv[1], target.uv[3]);
  // Centred means that the margins match, so the left and right edges add up to 1, as 0.1 and 0.9
  // would.
  EXPECT_NEAR(target.uv[0] + target.uv[2], 1.0f, 1e-5f);
  EXPECT_NEAR(target.uv[1] + target.uv[3], 1.0f, 1e-5f);
}

}  // namespace
