/*
 * Stores pictures as JPEGs in fixed-size save slots and reads them back as textures for the album.
 * On the way in, EncodePhoto scales and compresses a picture until it fits and CapturePhoto gives
 * it to the save manager. On the way out, LoadPhotoPicture reads and decodes a slot and scales it
 * to the side asked for. CreatePhotoTexture has to run before loads, which fail without it.
 * AlbumInfo keeps one large photo and a sliding window of thumbnails, and its counts must follow
 * what is stored.
 */
#include "hud/photo_album.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <cstring>

#include "engine/core/ni_pixel_data.h"
#include "engine/core/ni_source_texture.h"
#include "platform/jpeg_codec.h"
#include "platform/log.h"
#include "story/save/save_game_mgr.h"

namespace {
AlbumInfo g_album;
// The one photo picture: 256 x 256, made and released around the loads.
NiTexturePtr g_photoTexture;
// Lower qualities a photo too large for its slot is tried at.
constexpr int kFallbackQualities[] = {60, 45, 30, 15, 5};
}  // namespace

AlbumInfo& TheAlbum() { return g_album; }
void ResetPhotoAlbumState() {
  g_album = AlbumInfo{};
  g_photoTexture = nullptr;
}

// Returns null for an empty picture or one with fewer bytes than its size calls for; surplus bytes
// are ignored.
NiTexturePtr MakePictureTexture(const plat::gpu::Image& picture) {
  const size_t bytes = size_t(picture.width) * picture.height * 4;
  if (picture.width == 0 || picture.height == 0 || picture.rgba.size() < bytes) return nullptr;
  NiPixelDataPtr pixels =
      new NiPixelData(picture.width, picture.height, NiPixelFormat::RGBA32, 1, 1);
  // The copy below is one block, so the pixel data must have exactly this size, with no row
  // padding.
  if (pixels->GetSizeInBytes(0) != bytes) return nullptr;
  std::memcpy(pixels->GetPixels(0), picture.rgba.data(), bytes);
  return NiSourceTexture::Create(pixels);
}

// Calling it again keeps the existing texture. LoadPhotoPicture only tests that it exists and
// writes nothing into it.
void CreatePhotoTexture() {
  if (g_photoTexture) return;
  plat::gpu::Image blank;
  blank.width = blank.height = kPhotoSide;
  blank.rgba.assign(size_t(kPhotoSide) * kPhotoSide * 4, 0);
  g_photoTexture = MakePictureTexture(blank);
}
void ReleasePhotoTexture() { g_photoTexture = nullptr; }
bool PhotoTextureExists() { return g_photoTexture != nullptr; }

// Bilinear scaling. A source with too few bytes gives an all-zero picture of the requested size,
// not a failure.
plat::gpu::Image ScalePicture(const plat::gpu::Image& in, uint32_t width, uint32_t height) {
  plat::gpu::Image out;
  out.width = width;
  out.height = height;
  out.rgba.assign(size_t(width) * height * 4, 0);
  if (in.width == 0 || in.height == 0 || in.rgba.size() < size_t(in.width) * in.height * 4)
    return out;
  const float fx = float(in.width) / float(width), fy = float(in.height) / float(height);
  for (uint32_t y = 0; y < height; ++y) {
    // Maps pixel centres to pixel centres. Halving 512 to 256 puts output 0 at 0.5 * 2 - 0.5 =
    // 0.5, an even blend of source pixels 0 and 1. The clamp repeats the border pixels when
    // enlarging.
    const float sy = std::clamp((float(y) + 0.5f) * fy - 0.5f, 0.0f, float(in.height - 1));
    const uint32_t y0 = uint32_t(sy), y1 = std::min(y0 + 1, in.height - 1);
    const float ty = sy - float(y0);
    for (uint32_t x = 0; x < width; ++x) {
      const float sx = std::clamp((float(x) + 0.5f) * fx - 0.5f, 0.0f, float(in.width - 1));
      const uint32_t x0 = uint32_t(sx), x1 = std::min(x0 + 1, in.width - 1);
      const float tx = sx - float(x0);
      for (int c = 0; c < 4; ++c) {
        const auto at = [&](uint32_t px, uint32_t py) {
          return float(in.rgba[(size_t(py) * in.width + px) * 4 + c]);
        };
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * tx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * tx;
        out.rgba[(size_t(y) * width + x) * 4 + c] =
            static_cast<uint8_t>(std::lround(top + (bottom - top) * ty));
      }
    }
  }
  return out;
}

std::vector<uint8_t> EncodePhoto(const plat::gpu::Image& picture) {
  const plat::gpu::Image photo = picture.width == kPhotoSide && picture.height == kPhotoSide
                                     ? picture
                                     : ScalePicture(picture, kPhotoSide, kPhotoSide);
  std::vector<uint8_t> bytes = plat::jpeg::Encode(photo, kPhotoQuality);
  for (int quality : kFallbackQualities) {
    // Checked before each retry, so the first quality that fits is kept. An empty result also ends
    // the loop and reaches the caller as a failure.
    if (bytes.size() <= kPhotoBytes) break;
    bytes = plat::jpeg::Encode(photo, quality);
  }
  if (bytes.size() > kPhotoBytes) {
    plat::Log("photo: no quality fits the picture in %zu bytes; not stored", kPhotoBytes);
    bytes.clear();
  }
  return bytes;
}

bool CapturePhoto(const plat::gpu::Image& picture) {
  const std::vector<uint8_t> bytes = EncodePhoto(picture);
  if (bytes.empty()) return false;
  CSaveGameMgr::SetState(kSaveStateReadTable);
  return CSaveGameMgr::AddPhoto(bytes.data(), bytes.size());
}

// False means there was no output, no photo texture or no readable slot. A picture that does not
// decode still counts as loaded and comes out black.
bool LoadPhotoPicture(int32_t number, uint32_t side, plat::gpu::Image* out) {
  if (!out || !g_photoTexture) return false;
  // ReadPhoto is given no length, so the buffer has the size of a whole slot.
  std::vector<uint8_t> bytes(kPhotoBytes, 0);
  if (!CSaveGameMgr::ReadPhoto(number, bytes.data())) return false;
  plat::gpu::Image decoded;
  if (!plat::jpeg::Decode(bytes.data(), bytes.size(), &decoded)) {
    plat::Log("photo %d: its picture is damaged; shown black", number);
    decoded.width = kPhotoSide;
    decoded.height = kPhotoSide;
    decoded.rgba.assign(size_t(kPhotoSide) * kPhotoSide * 4, 0);
    // Sets each alpha byte, as the zero fill alone would leave the black transparent.
    for (size_t i = 3; i < decoded.rgba.size(); i += 4) decoded.rgba[i] = 255;
  }
  *out = ScalePicture(decoded, side, side);
  return true;
}

// used is set before loading, so after a failure the slot is used but not loaded.
bool PhotoSlot::Load(int32_t number, uint32_t side) {
  Release();
  used = true;
  loaded = LoadPhotoPicture(number, side, &picture);
  if (loaded) texture = MakePictureTexture(picture);
  return loaded;
}

// A failed read leaves the old count standing.
bool AlbumInfo::RefreshCount(bool createIfMissing) {
  int32_t count = 0;
  if (!CSaveGameMgr::ReadPhotoCount(&count, createIfMissing)) return false;
  photoCount = count;
  return true;
}

bool AlbumInfo::SavePhoto(const plat::gpu::Image& picture) {
  if (!CapturePhoto(picture)) return false;
  photoCount = std::min(photoCount + 1, kAlbumMaxPhotos);
  storedCount = std::min(storedCount + 1, kAlbumMaxPhotos);
  return true;
}

// Keeps the selection on the same photo: with 3 selected, deleting 1 makes it 2. Deleting the
// selected photo moves on to the one after it, or to the new last one if it was at the end.
bool AlbumInfo::DeletePhoto(int32_t index) {
  if (!CSaveGameMgr::DeletePhoto(index)) return false;
  photoCount = std::max(photoCount - 1, 0);
  storedCount = std::max(storedCount - 1, 0);
  if (index < selected)
    --selected;
  else if (index == selected && selected >= photoCount)
    selected = photoCount > 0 ? photoCount - 1 : 0;
  return true;
}

// True means the index was valid; whether the picture could be read shows in large.loaded.
bool AlbumInfo::SelectPhoto(int32_t index) {
  if (index < 0 || index >= photoCount) return false;
  large.Release();
  selected = index;
  large.Load(index, kPhotoSide);
  return true;
}

// thumbnailLoads counts attempts, thumbnailCount only the slots that hold a picture.
bool AlbumInfo::LoadThumbnail(int entry, int32_t number) {
  ++thumbnailLoads;
  PhotoSlot& slot = thumbnails[entry];
  if (!slot.Load(number, kThumbnailSide)) return false;
  ++thumbnailCount;
  return true;
}

// A move shorter than the window keeps the overlapping thumbnails and reads just the new ones; a
// longer one reloads everything. Going from 4 to 6, slots 0 and 1 are dropped, slot 2 moves to 0,
// and the last two are read.
bool AlbumInfo::ScrollTo(int32_t first) {
  bool ok = true;
  if (windowLoaded && first < windowStart && windowStart - first < kAlbumThumbnails) {
    const int d = windowStart - first;
    // Only thumbnails leaving the window lower the count; those moved below are still held.
    for (int i = kAlbumThumbnails - d; i < kAlbumThumbnails; ++i)
      if (thumbnails[i].loaded) {
        thumbnails[i].Release();
        --thumbnailCount;
      }
    // Runs from the end down, so that no slot is overwritten before it has been moved on. The
    // forward scroll runs upwards for the same reason.
    for (int i = kAlbumThumbnails - 1; i >= d; --i) thumbnails[i] = std::move(thumbnails[i - d]);
    for (int i = 0; i < d; ++i) thumbnails[i].Release();
    for (int i = 0; i < d && ok; ++i)
      if (first + i < photoCount) ok = LoadThumbnail(i, first + i);
  } else if (windowLoaded && first > windowStart && first - windowStart < kAlbumThumbnails) {
    const int d = first - windowStart;
    for (int i = 0; i < d; ++i)
      if (thumbnails[i].loaded) {
        thumbnails[i].Release();
        --thumbnailCount;
      }
    for (int i = 0; i + d < kAlbumThumbnails; ++i) thumbnails[i] = std::move(thumbnails[i + d]);
    // These slots were moved from or dropped already, so they are cleared without touching the
    // count.
    for (int i = kAlbumThumbnails - d; i < kAlbumThumbnails; ++i) thumbnails[i].Release();
    for (int i = kAlbumThumbnails - d; i < kAlbumThumbnails && ok; ++i)
      if (first + i < photoCount) ok = LoadThumbnail(i, first + i);
  } else if (!(windowLoaded && first == windowStart)) {
    UnloadThumbnails();
    const int n = std::min(photoCount, kAlbumThumbnails);
    for (int i = 0; i < n && ok; ++i)
      if (first + i < photoCount) ok = LoadThumbnail(i, first + i);
    windowLoaded = true;
  }
  // One failed read discards the whole window, so the next call starts afresh.
  if (!ok) {
    UnloadThumbnails();
    return false;
  }
  windowStart = first;
  // An empty album therefore gives false although nothing failed.
  return thumbnailCount > 0;
}

// Clearing windowLoaded makes the next ScrollTo read the whole window again, even at the same
// first photo.
void AlbumInfo::UnloadThumbnails() {
  for (PhotoSlot& t : thumbnails) t.Release();
  thumbnailCount = 0;
  windowLoaded = false;
}

void AlbumInfo::UnloadAll() {
  large.Release();
  UnloadThumbnails();
}
