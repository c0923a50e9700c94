#pragma once
// Two small memories of recently handled ids for the population: a ring of
// the last ids pushed and a table of (id, pointer, value) entries.
#include <cstdint>

class IdRing {
 public:
  IdRing() = default;
  ~IdRing();
  IdRing(const IdRing&) = delete;
  IdRing& operator=(const IdRing&) = delete;

  // Room for n + 1 ids, all -1; a ring that cannot be made stays empty.
  void Init(int32_t n);
  // Overwrites the oldest id.
  void Push(int32_t id);
  // Every entry is searched, so -1 is found until each has been written.
  bool Contains(int32_t id) const;
  int32_t Capacity() const { return capacity_; }

 private:
  int32_t* ids_ = nullptr;
  int32_t capacity_ = 0;
  int32_t capacityCopy_ = 0;
  int32_t write_ = 0;
};

struct IdTableEntry {
  int32_t id = -1;
  void* pointer = nullptr;
  int32_t value = 0;
};

class IdTable {
 public:
  explicit IdTable(int32_t capacity);
  ~IdTable();
  IdTable(const IdTable&) = delete;
  IdTable& operator=(const IdTable&) = delete;

  void Clear();
  int32_t Capacity() const { return capacity_; }
  int32_t Used() const { return used_; }
  const IdTableEntry& At(int32_t i) const { return entries_[i]; }

 private:
  IdTableEntry* entries_ = nullptr;
  int32_t capacity_ = 0;
  int32_t capacityCopy_ = 0;
  int32_t used_ = 0;
};
