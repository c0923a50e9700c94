#pragma once
// The action-tree files the game has loaded, shared by the script host and
// the action-tree system: trees preloaded at start-up (on-demand 0) and trees
// loaded through a tree reference (on-demand 1).
#include <cstdint>

constexpr int kActionTreeFileListCapacity = 192;
constexpr int kActionTreeFilePathSize = 128;

struct ActionTreeFileRecord {
  uint32_t key;  // name key of the path's last part
  char path[kActionTreeFilePathSize];
  void* bank;  // root ActionNodeBank
  uint8_t onDemand;
};

class CActionTreeFileList {
 public:
  // Nothing when a record with the same key exists or the list is full
  // (logged). The path is cut to fit.
  static void Add(const char* path, void* bank, bool onDemand);
  static void RemoveByBank(void* bank);
  // A record with that key loaded on demand, or a branch a script loaded.
  static bool Contains(const char* fileName);
  static bool HoldsBank(const void* bank);
  static int GetCount();
  static const ActionTreeFileRecord* Get(int i);
  static void Reset();
};

// Name key of the last part of a path ('/' or '\\' separated).
uint32_t ActionTreeFileKey(const char* path);
