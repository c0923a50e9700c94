#pragma once
// Builds the door table's and the locker table's save sections as bytes,
// independently of the game's own writers, for tests and fuzz seeds. Every
// field may be set, so damaged sections are as easy to make as good ones.
#include <cstdint>
#include <utility>
#include <vector>

struct DoorSaveImage {
  uint32_t version = 2;
  uint32_t size = 3344;
  uint32_t capacity = 400;
  std::vector<std::pair<uint32_t, uint32_t>> entries;  // key, state bits
  int64_t count = -1;                                  // -1: the number of entries
  uint32_t reserved[32] = {};
};
std::vector<uint8_t> WriteDoorSaveSection(const DoorSaveImage& image);

struct LockerSaveImage {
  uint32_t version = 1;
  uint32_t size = 816;
  uint32_t capacity = 75;
  uint32_t chapter = 0;
  std::vector<std::pair<uint32_t, uint32_t>> entries;  // key, state; at most 75 kept
  uint32_t reserved[50] = {};
};
std::vector<uint8_t> WriteLockerSaveSection(const LockerSaveImage& image);
