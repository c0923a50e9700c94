#pragma once
// The engine's class tree: which class records exist and how they derive.
// Classes not built yet get stand-in records, so kind-of tests over the
// whole tree answer as they will once the classes land.
#include <cstdint>

#include "engine/core/ni_class_record.h"

struct NiClassTreeEntry {
  const char* name;
  const char* parent;  // null for a root
};

class NiClassTree {
 public:
  static constexpr uint32_t kRecordCount = 283;
  static const NiClassTreeEntry* GetEntries();
  // Once per process, before the ancestor sets are built: a record for each
  // class of the tree that has none.
  static void RegisterMissingRecords();
  // Classes whose record is missing or has another parent than the tree's
  // (one log line each); 0 when every record agrees.
  static uint32_t CountMismatches();
};
