#pragma once
// The photo album: photos kept as JPEG pictures of 256 x 256 in the gallery
// the save manager keeps (15 slots of 81,920 bytes, 0 the oldest). Capture
// turns a picture into a photo; loading turns a photo back into a picture of
// any size (256 for the large view, 64 for thumbnails). `AlbumInfo` is what
// the photo mode and the album screen share: the count, the selection with
// its large picture and a window of five thumbnails. Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/ni_texture.h"
#include "platform/gpu.h"

constexpr uint32_t kPhotoSide = 256;
constexpr uint32_t kThumbnailSide = 64;
constexpr int32_t kAlbumMaxPhotos = 15;
constexpr int32_t kAlbumThumbnails = 5;
// A photo's bytes in the gallery.
constexpr size_t kPhotoBytes = 81920;
// The quality a capture first encodes at; a photo over its slot is encoded
// again lower rather than stored cut.
constexpr int kPhotoQuality = 75;

// The picture scaled to 256 x 256 and encoded; empty when no quality fits
// the gallery's slot.
std::vector<uint8_t> EncodePhoto(const plat::gpu::Image& picture);
// Encodes the picture and stores it as the gallery's newest photo.
bool CapturePhoto(const plat::gpu::Image& picture);
// Reads photo `number` and scales it to side x side. A damaged picture is
// logged and leaves `out` black; only a failed gallery read fails.
bool LoadPhotoPicture(int32_t number, uint32_t side, plat::gpu::Image* out);
// Bilinear scaling of an RGBA picture.
plat::gpu::Image ScalePicture(const plat::gpu::Image& in, uint32_t width, uint32_t height);
// A texture of the picture's pixels, for drawing it; null for an empty one.
NiTexturePtr MakePictureTexture(const plat::gpu::Image& picture);

// The photo picture every load goes through exists only from its making to
// its release (the album screen holds it while open; photo mode while it
// stores a shot); loads fail without it.
void CreatePhotoTexture();
void ReleasePhotoTexture();
bool PhotoTextureExists();

struct PhotoSlot {
  bool used = false;
  bool loaded = false;
  plat::gpu::Image picture;
  NiTexturePtr texture;
  void Release() { *this = PhotoSlot{}; }
  bool Load(int32_t number, uint32_t side);
};

class AlbumInfo {
 public:
  bool RefreshCount(bool createIfMissing);
  // Stores the picture; the counts grow, never past 15.
  bool SavePhoto(const plat::gpu::Image& picture);
  bool DeletePhoto(int32_t index);
  bool SelectPhoto(int32_t index);
  // Thumbnails of photos first .. first + 4; true when one holds a picture.
  bool ScrollTo(int32_t first);
  void UnloadThumbnails();
  void UnloadAll();

  int32_t photoCount = 0;
  int32_t selected = 0;
  PhotoSlot large;
  int32_t windowStart = 0;
  bool windowLoaded = false;
  int32_t thumbnailCount = 0;
  PhotoSlot thumbnails[kAlbumThumbnails];
  int32_t capacity = 0;
  // Kept in the save game.
  int32_t storedCount = 0;
  // Thumbnail loads run so far, for tests of the window's reuse.
  int32_t thumbnailLoads = 0;

 private:
  bool LoadThumbnail(int entry, int32_t number);
};

AlbumInfo& TheAlbum();
void ResetPhotoAlbumState();
