/*
 * Lays out both save sections as flat runs of 32-bit words, low byte first, at a fixed length:
 * unused slots are zeroed and entries past the table's end are dropped. Header words go out as
 * given, so changing the size or capacity field does not change the layout.
 */
#include "tools/lib/door_save_writer.h"

#include <algorithm>

namespace {
void Put(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> WriteDoorSaveSection(const DoorSaveImage& image) {
  std::vector<uint8_t> out;
  // 12 header bytes, 400 entries of 8, the count's 4 and 32 reserved words make 3344.
  out.reserve(3344);
  Put(out, image.version);
  Put(out, image.size);
  Put(out, image.capacity);
  for (size_t i = 0; i < 400; ++i) {
    const bool used = i < image.entries.size();
    Put(out, used ? image.entries[i].first : 0u);
    Put(out, used ? image.entries[i].second : 0u);
  }
  // A count of 0 or more is written even when it disagrees with the entries; a negative one gives
  // the slots filled, so 450 entries give 400.
  Put(out, static_cast<uint32_t>(image.count >= 0 ? image.count
                                                  : static_cast<int64_t>(std::min<size_t>(
                                                        image.entries.size(), 400))));
  for (uint32_t w : image.reserved) Put(out, w);
  return out;
}

std::vector<uint8_t> WriteLockerSaveSection(const LockerSaveImage& image) {
  std::vector<uint8_t> out;
  out.reserve(816);
  Put(out, image.version);
  Put(out, image.size);
  Put(out, image.capacity);
  Put(out, image.chapter);
  for (size_t i = 0; i < 75; ++i) {
    const bool used = i < image.entries.size();
    Put(out, used ? image.entries[i].first : 0u);
    Put(out, used ? image.entries[i].second : 0u);
  }
  for (uint32_t w : image.reserved) Put(out, w);
  return out;
}
