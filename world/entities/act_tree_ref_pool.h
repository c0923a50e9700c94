#pragma once
// The reference-counted table of streamed action trees: one entry per tree
// name, its index being the tree's item number among streaming's action-tree
// ids. Every index is checked; a full table refuses new names.
#include <cstdint>

#include "app/core/name_hash.h"

class CPool;

struct ActTreeRefEntry {
  HashID key = 0;
  int32_t count = 0;
};

class ActTreeRefPool {
 public:
  static constexpr int32_t kStreamingCapacity = 120;

  ActTreeRefPool() = default;
  ~ActTreeRefPool();
  ActTreeRefPool(const ActTreeRefPool&) = delete;
  ActTreeRefPool& operator=(const ActTreeRefPool&) = delete;

  // Creates the table once; later calls keep it.
  void Init(int32_t capacity);
  void Shutdown();
  bool Exists() const { return pool_ != nullptr; }
  int32_t GetCapacity() const { return capacity_; }

  // The new entry's index; -1 (logged) when the table is full or missing.
  int32_t Add(const char* name);
  int32_t Find(const char* name) const;
  // Null without a table or for an index that names no used entry.
  ActTreeRefEntry* AddRef(int32_t index);
  // True when the count went from 1 to 0.
  bool Release(int32_t index);
  // -1 without a table or for a bad index.
  int32_t GetRefCount(int32_t index) const;
  const char* GetTypeName() const { return pool_ ? "Hash" : "Null"; }

 private:
  ActTreeRefEntry* Entry(int32_t index) const;

  CPool* pool_ = nullptr;
  int32_t capacity_ = 0;
};

// The game's one table (streaming creates it with 120 entries).
ActTreeRefPool& GetActTreeRefPool();
void ResetActTreeRefPoolState();
