/*
 * Lays out two fixed-size file images over zero-filled vectors, putting each number at a computed
 * offset with its low byte first. The slot table takes 6 * 56 + 4 = 340 bytes; the gallery is a
 * 64-byte header followed by 15 equal photo areas. Values are copied as given, apart from a
 * photo's slot and length, which are checked against the layout.
 */
#include "tools/lib/save_slot_writer.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kEntrySize = 56;
constexpr size_t kEntries = 6;
constexpr size_t kPhotoBytes = 81920;
constexpr size_t kPhotos = 15;
constexpr size_t kHeaderSize = 64;

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> WriteSlotTableFile(const std::vector<SlotEntryImage>& entries,
                                        uint32_t lastSaved) {
  std::vector<uint8_t> b(kEntries * kEntrySize + 4, 0);
  for (size_t s = 0; s < kEntries && s < entries.size(); ++s) {
    const SlotEntryImage& e = entries[s];
    const size_t at = s * kEntrySize;
    b[at] = e.used;
    uint32_t percent;
    std::memcpy(&percent, &e.percent, 4);
    Put32(b, at + 4, percent);
    Put32(b, at + 8, e.chapter);
    Put32(b, at + 12, e.areaCode);
    Put32(b, at + 16, static_cast<uint32_t>(e.lastMission));
    for (int i = 0; i < 3; ++i) Put32(b, at + 20 + 4 * i, e.playTime[i]);
    for (int i = 0; i < 6; ++i) Put32(b, at + 32 + 4 * i, e.date[i]);
  }
  Put32(b, kEntries * kEntrySize, lastSaved);
  return b;
}

std::vector<uint8_t> WriteGalleryFile(const GalleryImage& image) {
  std::vector<uint8_t> b(kHeaderSize + kPhotos * kPhotoBytes, 0);
  Put32(b, 0, image.count);
  // The header keeps used flags in bytes 4 to 18 and orders in bytes 19 to 33, so a free slot
  // reads as flag 0 and order 0xFF, which is -1 as an int8_t.
  std::fill(b.begin() + 19, b.begin() + 19 + kPhotos, 0xFF);
  for (const GalleryPhotoImage& p : image.photos) {
    // A slot outside 0 to 14 would write into other fields or past the end, so the photo is
    // dropped while count stays as given.
    if (p.slot < 0 || static_cast<size_t>(p.slot) >= kPhotos) continue;
    b[4 + p.slot] = 1;
    b[19 + p.slot] = static_cast<uint8_t>(p.order);
    if (!p.bytes.empty())  // an empty photo has no bytes to copy from
      std::memcpy(b.data() + kHeaderSize + p.slot * kPhotoBytes, p.bytes.data(),
                  std::min(p.bytes.size(), kPhotoBytes));
  }
  return b;
}
