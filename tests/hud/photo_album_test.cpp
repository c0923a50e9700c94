/*
 * Saves pictures to a gallery in a temporary folder and checks what comes back: colours, size
 * limits, the selection, the window of thumbnails and the counts. A picture goes through SavePhoto
 * into the gallery as JPEG bytes and returns through LoadPhotoPicture at the side asked for.
 * Saving needs the gallery from CreateGallery, and loading also needs the picture from
 * CreatePhotoTexture, so SetUp makes both.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/core/frame_timer.h"
#include "app/game_state.h"
#include "hud/photo_album.h"
#include "platform/clock_control.h"
#include "platform/paths_control.h"
#include "story/save/save_game_mgr.h"
#include "tests/support/temp_data_root.h"

namespace {

// A picture of four coloured quarters.
plat::gpu::Image Quarters(uint32_t side) {
  plat::gpu::Image im;
  im.width = im.height = side;
  im.rgba.resize(size_t(side) * side * 4);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      uint8_t* p = &im.rgba[(size_t(y) * side + x) * 4];
      // The quarters are (30, 40, 60) and (220, 40, 60) above, (30, 200, 60) and (220, 200, 180)
      // below, so a swapped axis or channel shows as a wrong colour.
      const bool right = x >= side / 2, low = y >= side / 2;
      p[0] = right ? 220 : 30;
      p[1] = low ? 200 : 40;
      p[2] = right && low ? 180 : 60;
      p[3] = 255;
    }
  return im;
}

// Random pixels, which JPEG cannot squeeze into a slot at high quality.
plat::gpu::Image Noise(uint32_t side) {
  plat::gpu::Image im;
  im.width = im.height = side;
  im.rgba.resize(size_t(side) * side * 4);
  // A fixed seed gives the same noise on each run. The product wraps at 32 bits, and the byte is
  // taken from bit 16 up because the low bits of such a generator repeat quickly.
  uint32_t s = 12345;
  for (uint8_t& b : im.rgba) {
    s = s * 1103515245u + 12345u;
    b = uint8_t(s >> 16);
  }
  return im;
}

class PhotoAlbumTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    // The base class owns root_, so its SetUp comes before the save folder is built from that
    // path; TearDown lets go of the folder before the base class finishes.
    TempDataRootTest::SetUp();
    ResetAllGameState();
    plat::clock::Reset();
    CFrameTimer::Initialise();
    plat::SetSaveFolder(root_ + "/saves");
    CSaveGameMgr::Initialise();
    CSaveGameMgr::Process();
    ASSERT_TRUE(CSaveGameMgr::CreateGallery(false));
    // The loads go through the photo picture, as while the album screen is open.
    CreatePhotoTexture();
  }
  void TearDown() override {
    plat::SetSaveFolder("");
    ResetAllGameState();
    TempDataRootTest::TearDown();
  }
  AlbumInfo album;
  void Fill(int n) {
    // A failed ASSERT here leaves Fill but not the test that called it, which goes on with fewer
    // photos.
    for (int i = 0; i < n; ++i) ASSERT_TRUE(album.SavePhoto(Quarters(64)));
  }
};

TEST_F(PhotoAlbumTest, ACapturedPhotoLoadsBackWithItsColours) {
  // The expected picture is drawn at kPhotoSide while the saved one is 512 wide: the two need not
  // match, because SavePhoto takes other sizes.
  const plat::gpu::Image picture = Quarters(kPhotoSide);
  ASSERT_TRUE(album.SavePhoto(Quarters(512)));
  EXPECT_EQ(album.photoCount, 1);
  EXPECT_EQ(album.storedCount, 1);
  plat::gpu::Image back;
  ASSERT_TRUE(LoadPhotoPicture(0, kPhotoSide, &back));
  ASSERT_EQ(back.width, kPhotoSide);
  ASSERT_EQ(back.rgba.size(), picture.rgba.size());
  // Inside each quarter, away from the edges JPEG blurs.
  for (uint32_t y : {32u, 200u})
    for (uint32_t x : {40u, 220u})
      for (int c = 0; c < 4; ++c) {
        const size_t at = (size_t(y) * kPhotoSide + x) * 4 + c;
        // JPEG is lossy, so even flat colours may shift a little; 12 is far less than the gap
        // between the quarters' red or green values.
        EXPECT_NEAR(back.rgba[at], picture.rgba[at], 12) << x << "," << y << " channel " << c;
      }
  plat::gpu::Image thumb;
  ASSERT_TRUE(LoadPhotoPicture(0, kThumbnailSide, &thumb));
  EXPECT_EQ(thumb.width, kThumbnailSide);
  // Column 60 of row 50 lies in the lower right quarter of the thumbnail. No channel is added to
  // the offset, so this reads red, which is 220 there.
  EXPECT_NEAR(thumb.rgba[(size_t(50) * 64 + 60) * 4], 220, 12);
}

TEST_F(PhotoAlbumTest, APictureTooLargeForItsSlotIsEncodedLowerNeverCut) {
  const std::vector<uint8_t> bytes = EncodePhoto(Noise(kPhotoSide));
  ASSERT_FALSE(bytes.empty());
  EXPECT_LE(bytes.size(), kPhotoBytes);
  // FF D9 is the JPEG end-of-image marker. A stream chopped to fit the slot would lose it, so its
  // presence shows that the size was met by encoding again at lower quality.
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xD9) << "the picture ends whole";
}

TEST_F(PhotoAlbumTest, ADamagedPhotoLoadsBlackAndAMissingOneFails) {
  // These bytes lack the JPEG start marker, yet AddPhoto stores them. Loading then succeeds with
  // an opaque black picture, so a true result does not prove that the photo could be decoded.
  std::vector<uint8_t> junk(5000, 0x5A);
  ASSERT_TRUE(CSaveGameMgr::AddPhoto(junk.data(), junk.size()));
  plat::gpu::Image back;
  ASSERT_TRUE(LoadPhotoPicture(0, kThumbnailSide, &back));
  EXPECT_EQ(back.rgba[0], 0);
  EXPECT_EQ(back.rgba[3], 255);
  EXPECT_FALSE(LoadPhotoPicture(1, kThumbnailSide, &back));
  EXPECT_FALSE(LoadPhotoPicture(-1, kThumbnailSide, &back));
  EXPECT_FALSE(LoadPhotoPicture(0, kThumbnailSide, nullptr));
}

TEST_F(PhotoAlbumTest, WithoutThePhotoPictureNoPhotoLoads) {
  ASSERT_TRUE(album.SavePhoto(Quarters(kPhotoSide)));
  ReleasePhotoTexture();
  plat::gpu::Image back;
  EXPECT_FALSE(LoadPhotoPicture(0, kPhotoSide, &back));
  // Selecting succeeds even though the large picture could not be loaded, so code that draws it
  // has to look at large.loaded and not at this result.
  EXPECT_TRUE(album.SelectPhoto(0));
  EXPECT_FALSE(album.large.loaded);
  CreatePhotoTexture();
  CreatePhotoTexture();  // a second making keeps the one there is
  ASSERT_TRUE(LoadPhotoPicture(0, kPhotoSide, &back));
  EXPECT_TRUE(album.SelectPhoto(0));
  ASSERT_TRUE(album.large.loaded);
  ASSERT_TRUE(album.large.texture);
  EXPECT_EQ(album.large.texture->GetWidth(), kPhotoSide);
}

TEST_F(PhotoAlbumTest, DeletingMovesTheSelectionAsThePhotosMove) {
  struct Row {
    const char* name;
    int count, selected, deleted, newSelected;
  };
  // The selection follows its photo: deleting 0 of four moves photo 2 down to 1. When the last one
  // is both selected and deleted, 3 becomes 2, and an emptied album keeps 0.
  const Row rows[] = {{"before the selection", 4, 2, 0, 1},
                      {"after the selection", 4, 1, 3, 1},
                      {"the selected last", 4, 3, 3, 2},
                      {"the only one", 1, 0, 0, 0}};
  for (const Row& r : rows) {
    // A new gallery and a blank AlbumInfo keep one row's photos and counts out of the next.
    ASSERT_TRUE(CSaveGameMgr::CreateGallery(false));
    album = AlbumInfo{};
    Fill(r.count);
    album.selected = r.selected;
    ASSERT_TRUE(album.DeletePhoto(r.deleted)) << r.name;
    EXPECT_EQ(album.selected, r.newSelected) << r.name;
    EXPECT_EQ(album.photoCount, r.count - 1) << r.name;
  }
  EXPECT_FALSE(album.DeletePhoto(0)) << "an empty gallery";
  EXPECT_EQ(album.storedCount, 0);
}

TEST_F(PhotoAlbumTest, ScrollingByOneLoadsOneThumbnailAndByFiveReloadsAll) {
  Fill(12);
  // thumbnailLoads is a running total. The first window loads five, a step of one loads just the
  // thumbnail that enters (6, then 7 on the way back), and the jump to 7 shares nothing with
  // photos 0 to 4, so five more make 12.
  EXPECT_TRUE(album.ScrollTo(0));
  EXPECT_EQ(album.thumbnailCount, 5);
  EXPECT_EQ(album.thumbnailLoads, 5);
  EXPECT_TRUE(album.ScrollTo(1));
  EXPECT_EQ(album.thumbnailLoads, 6);
  EXPECT_EQ(album.thumbnailCount, 5);
  EXPECT_TRUE(album.ScrollTo(0));
  EXPECT_EQ(album.thumbnailLoads, 7);
  EXPECT_TRUE(album.ScrollTo(0));
  EXPECT_EQ(album.thumbnailLoads, 7) << "the same window loads nothing";
  EXPECT_TRUE(album.ScrollTo(7));
  EXPECT_EQ(album.thumbnailLoads, 12);
  EXPECT_EQ(album.windowStart, 7);
}

TEST_F(PhotoAlbumTest, AThreePhotoAlbumLoadsThreeThumbnails) {
  Fill(3);
  EXPECT_TRUE(album.ScrollTo(0));
  EXPECT_EQ(album.thumbnailCount, 3);
  EXPECT_TRUE(album.SelectPhoto(2));
  EXPECT_TRUE(album.large.loaded);
  EXPECT_EQ(album.large.picture.width, kPhotoSide);
  EXPECT_FALSE(album.SelectPhoto(3));
  EXPECT_FALSE(album.SelectPhoto(-1));
  album.UnloadAll();
  EXPECT_FALSE(album.large.loaded);
  EXPECT_EQ(album.thumbnailCount, 0);
  EXPECT_FALSE(album.windowLoaded);
}

TEST_F(PhotoAlbumTest, TheCountsStopAtFifteen) {
  Fill(15);
  EXPECT_FALSE(album.SavePhoto(Quarters(64))) << "the gallery is full";
  EXPECT_EQ(album.photoCount, 15);
  // A new AlbumInfo learns the number from the gallery through RefreshCount, not from the album
  // that saved the photos.
  AlbumInfo fresh;
  ASSERT_TRUE(fresh.RefreshCount(false));
  EXPECT_EQ(fresh.photoCount, 15);
}

}  // namespace
