#pragma once
// Builds the save folder's slot table and photo gallery as bytes,
// independently of the save manager, for tests and fuzz seeds. Any field may
// be set, so damaged files are as easy to make as good ones.
#include <cstdint>
#include <vector>

struct SlotEntryImage {
  uint8_t used = 0;
  float percent = 0.0f;
  uint32_t chapter = 0;
  uint32_t areaCode = 0;
  int32_t lastMission = 0;
  uint32_t playTime[3] = {};  // hours, minutes, seconds
  uint32_t date[6] = {};      // year less 2000, month, day, hour, minute, second
};

// Six entries (missing ones empty, extra ones ignored), then the last slot.
std::vector<uint8_t> WriteSlotTableFile(const std::vector<SlotEntryImage>& entries,
                                        uint32_t lastSaved);

struct GalleryPhotoImage {
  int32_t slot = 0;  // 0..14
  int8_t order = 0;
  std::vector<uint8_t> bytes;  // at most one photo; the rest stays zero
};
struct GalleryImage {
  uint32_t count = 0;
  std::vector<GalleryPhotoImage> photos;  // the other slots are free
};
std::vector<uint8_t> WriteGalleryFile(const GalleryImage& image);
