/*
 * Runs the photo album screen against a gallery saved in a temporary folder. Loading, paging and
 * deleting are jobs: a number is set on the album, by Open or by the test, and RunJob carries it
 * out over one or more frames. The album shows a window of five photos, and both the cursor and
 * windowFirst count from 0 over the whole album. The save folder, the save manager and the gallery
 * have to be set up in that order before photos can be added.
 */
#include "frontend/screens/photo_album_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/hud_provider.h"
#include "hud/photo_album.h"
#include "platform/clock_control.h"
#include "platform/paths_control.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"

namespace {

// A 64 x 64 picture of four bytes a pixel, with each byte set to the shade, alpha included.
plat::gpu::Image Plain(uint8_t shade) {
  plat::gpu::Image im;
  im.width = im.height = 64;
  im.rgba.assign(size_t(64) * 64 * 4, shade);
  return im;
}

class PhotoAlbumScreenTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    // root_ comes from the base class, so its SetUp runs first and its TearDown last.
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::clock::Reset();
    CFrameTimer::Initialise();
    plat::SetSaveFolder(root_ + "/saves");
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
    ASSERT_TRUE(CSaveGameMgr::CreateGallery(false));
  }
  void TearDown() override {
    plat::SetSaveFolder("");
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      // Shades rise by 10 to tell the photos apart; the twelfth has 110, well within a byte.
      const std::vector<uint8_t> bytes = EncodePhoto(Plain(uint8_t(10 * i)));
      ASSERT_TRUE(CSaveGameMgr::AddPhoto(bytes.data(), bytes.size()));
    }
  }
  // Runs the pending job to its end, a frame at a time.
  static void RunJob(FEPhotoAlbum& album) {
    // A true result means the job is done, and the caller has to clear it. The limit of four
    // frames keeps a job that never ends from hanging the test.
    for (int frame = 0; frame < 4 && album.job != kAlbumJobNone; ++frame)
      if (album.RunJob()) album.job = kAlbumJobNone;
  }
  ScopedProvider<HudService, HudProvider> hud;
};

TEST_F(PhotoAlbumScreenTest, OpeningLoadsTheFirstWindowAndShowsTheFirstPhoto) {
  Fill(3);
  FEPhotoAlbum album;
  album.Open();
  EXPECT_TRUE(PhotoTextureExists()) << "the screen holds the photo picture while open";
  EXPECT_EQ(album.job, kAlbumJobFirstLoad);
  RunJob(album);
  EXPECT_EQ(TheAlbum().photoCount, 3);
  EXPECT_EQ(album.shown, 0);
  EXPECT_EQ(TheAlbum().thumbnailCount, 3);
  EXPECT_NE(svc::Hud().AlbumLargePicture(), nullptr);
  EXPECT_NE(svc::Hud().AlbumThumbnail(2), nullptr);
  // Three photos fill places 0 to 2, so the fourth place of the window stays empty.
  EXPECT_EQ(svc::Hud().AlbumThumbnail(3), nullptr);
  album.Close();
  EXPECT_FALSE(PhotoTextureExists());
  EXPECT_EQ(TheAlbum().thumbnailCount, 0);
}

TEST_F(PhotoAlbumScreenTest, PastTheWindowPagesByFourAndKeepsTheCursorsPhoto) {
  Fill(12);
  FEPhotoAlbum album;
  album.Open();
  RunJob(album);
  // The cursor on photo 5 (index 4) of the window 1..5 steps right: the
  // window pages to 5..9 with the cursor back on photo 5.
  album.cursor = 5;
  album.job = kAlbumJobPage;
  // Holds the job back for one call: the first RunJob returns false, and the helper then completes
  // it.
  album.skipFrame = 1;
  EXPECT_FALSE(album.RunJob()) << "the page waits one frame";
  RunJob(album);
  EXPECT_EQ(album.cursor, 4);
  EXPECT_EQ(album.windowFirst, 4);
  EXPECT_EQ(TheAlbum().windowStart, 4);
  EXPECT_EQ(album.shown, 4);
  // Left of the window pages back.
  album.cursor = 3;
  album.job = kAlbumJobPage;
  RunJob(album);
  EXPECT_EQ(album.cursor, 4);
  EXPECT_EQ(album.windowFirst, 0);
  // Never past the last window of five.
  album.windowFirst = 7;
  album.cursor = 12;
  album.job = kAlbumJobPage;
  RunJob(album);
  EXPECT_EQ(album.windowFirst, 7);
  EXPECT_EQ(album.cursor, 11);
}

TEST_F(PhotoAlbumScreenTest, DeletingTheLastPhotoLeavesAnEmptyAlbum) {
  Fill(1);
  FEPhotoAlbum album;
  album.Open();
  RunJob(album);
  ASSERT_EQ(TheAlbum().photoCount, 1);
  album.mode = kAlbumConfirmDelete;
  album.job = kAlbumJobDelete;
  album.skipFrame = 1;
  RunJob(album);
  EXPECT_EQ(album.mode, kAlbumDeleted);
  EXPECT_EQ(album.deletions, 1);
  EXPECT_EQ(TheAlbum().photoCount, 0);
  EXPECT_EQ(album.cursor, 0);
  // Starts at a value no album can have, so the 0 below must come from the saved gallery and not
  // from the album in memory.
  int32_t count = -1;
  ASSERT_TRUE(CSaveGameMgr::ReadPhotoCount(&count, false));
  EXPECT_EQ(count, 0);
  album.Render();  // the deletion's message, then the empty album
  album.mode = kAlbumBrowsing;
  album.Render();
}

TEST_F(PhotoAlbumScreenTest, DeletingInTheMiddleKeepsTheCursorOnTheNextPhoto) {
  Fill(3);
  FEPhotoAlbum album;
  album.Open();
  RunJob(album);
  // Once photo 1 of 0 to 2 is gone, the old photo 2 moves down to index 1, so an unchanged cursor
  // stands on the next photo.
  album.cursor = 1;
  album.job = kAlbumJobDelete;
  RunJob(album);
  EXPECT_EQ(TheAlbum().photoCount, 2);
  EXPECT_EQ(album.cursor, 1);
  EXPECT_EQ(TheAlbum().thumbnailCount, 2);
}

}  // namespace
