/*
 * Fixed-size id stores in which a refused or failed allocation leaves capacity zero, so later
 * pushes, searches and clears touch no entries.
 */
#include "peds/id_ring.h"

#include <cstddef>
#include <new>

IdRing::~IdRing() { delete[] ids_; }

void IdRing::Init(int32_t n) {
  delete[] ids_;
  ids_ = nullptr;
  // Zeroed before the early returns, so no old capacity outlives the freed array.
  capacity_ = capacityCopy_ = write_ = 0;
  // n + 1 must be a count the ring can hold; otherwise it stays empty.
  if (n < 0 || n >= (1 << 24)) return;
  ids_ = new (std::nothrow) int32_t[static_cast<std::size_t>(n) + 1];
  if (!ids_) return;
  capacity_ = capacityCopy_ = n + 1;
  for (int32_t i = 0; i < capacity_; ++i) ids_[i] = -1;
}

void IdRing::Push(int32_t id) {
  if (capacity_ <= 0) return;
  ids_[write_] = id;
  // After Init(2), write_ goes 0, 1, 2, 0: the fourth push replaces the first.
  write_ = write_ + 1 >= capacity_ ? 0 : write_ + 1;
}

bool IdRing::Contains(int32_t id) const {
  for (int32_t i = 0; i < capacity_; ++i)
    if (ids_[i] == id) return true;
  return false;
}

IdTable::IdTable(int32_t capacity) {
  if (capacity > 0 && capacity < (1 << 24))
    entries_ = new (std::nothrow) IdTableEntry[static_cast<std::size_t>(capacity)];
  // Set before Clear, which resets capacity_ entries.
  if (entries_) capacity_ = capacity;
  Clear();
}

IdTable::~IdTable() { delete[] entries_; }

void IdTable::Clear() {
  capacityCopy_ = capacity_;
  used_ = 0;
  for (int32_t i = 0; i < capacity_; ++i) entries_[i] = IdTableEntry();
}
