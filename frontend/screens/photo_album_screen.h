#pragma once
// The photo album: the gallery's photos as a film strip of five thumbnails
// over the selected photo shown large, paged four at a time, with deletion
// behind a yes/no question. The gallery's reads run from Render, so the
// loading message is on screen before the read starts.
#include <cstdint>

#include "frontend/front_end_layout.h"
#include "frontend/screens/save_screens.h"

enum AlbumScreenMode : int32_t { kAlbumBrowsing = 0, kAlbumConfirmDelete = 1, kAlbumDeleted = 2 };
enum AlbumScreenJob : int32_t {
  kAlbumJobNone = 0,
  kAlbumJobFirstLoad = 1,
  kAlbumJobPage = 2,
  kAlbumJobDelete = 3
};

class FEPhotoAlbum final : public FEDialogScreen {
 public:
  void Load(Archive& archive) override;
  void Open() override;
  void Close() override;
  bool Update() override;
  void Render() override;
  // One step of the pending job; true when it is done.
  bool RunJob();

  FEAnchoredRect photoRect;
  FEAnchoredRect filmRect;
  FEAnchoredRect thumbnailRect;
  FETextStyle numPhotosStyle;
  FETextStyle warningStyle;
  FETextStyle noPicturesStyle;
  FEPosInfo noPicturesPos;
  int32_t mode = kAlbumBrowsing;
  int32_t job = kAlbumJobNone;
  uint8_t skipFrame = 0;
  int32_t shown = -1;  // the photo shown large
  int32_t cursor = 0;
  int32_t windowFirst = 0;
  int32_t lastState = -1;
  // Deletions done, for tests and the run's summary.
  int32_t deletions = 0;

 private:
  void ResetBrowsing();
  void DrawFilmAndFrame(uint8_t alpha);
};
