#pragma once
// The world's collectibles (gnomes, radio parts, rubber bands, trading cards,
// pumpkins, tombstones, artifacts): the list read from the data file, which
// are collected and available, where the placed kinds stand, their radar
// blips and the script's collected callback. One global manager; main thread.
#include <cstdint>

#include "app/core/vector.h"

constexpr int kCollectibleCapacity = 200;
constexpr int kCollectibleKinds = 7;
constexpr uint32_t kCollectiblesSectionSize = 540;
constexpr const char* kCollectiblesFile = "config\\dat\\colctbls.dat";

enum CollectibleKind : int32_t {
  kCollectibleGnome = 0,
  kCollectibleRadio = 1,
  kCollectibleRubberBand = 2,
  kCollectibleCard = 3,
  kCollectiblePumpkin = 4,
  kCollectibleTombstone = 5,
  kCollectibleArtifact = 6,
};

class CCollectiblesMgr {
 public:
  // Empties the list, reads the data file again and drops the callback.
  static void Reinitialise();
  // The list from data-file text (Reinitialise's reader).
  static void ReadList(const char* text, uint32_t size);
  static void Shutdown();
  static int32_t AddCollectible(int32_t kind, const char* name);
  static int32_t FindByName(uint32_t nameKey);
  // A placed object names its collectible by the name key.
  static int32_t FindByObjectId(uint32_t objectId) { return FindByName(objectId); }
  // A smashed gnome, pumpkin or tombstone: collected, with its message.
  static void CollectByObjectId(uint32_t objectId);
  static CVector GetPosition(int32_t index);
  static bool IsCollected(int32_t index);
  static bool IsAvailable(int32_t index);
  static bool IsGnome(int32_t index);
  static bool IsPumpkin(int32_t index);
  static bool IsTombstone(int32_t index);
  static int32_t GetObjectHandle(int32_t index);
  static void SetObjectHandle(int32_t index, int32_t handle);
  static int32_t GetTotalOfType(int32_t kind);
  static int32_t CountCollectedOfType(int32_t kind);
  static int32_t Total();
  static int32_t KindOf(int32_t index);
  static void SetTypeAvailable(int32_t kind, bool flag);
  static void SetCollected(int32_t index, bool flag);
  static void SetAllOfTypeCollected(int32_t kind, bool flag);
  static void ShowCollectedMessage(int32_t index);
  static void SetMapEnabled(int32_t kind, bool on);
  static int32_t GetModelForType(int32_t kind);
  static void SetCollectedCallback(int32_t callback);
  static int32_t GetBlip(int32_t index);

  static void WriteSaveData(uint8_t* section);
  // False (nothing restored) when the header or the reserved words are wrong.
  static bool ReadSaveData(const uint8_t* section);
  static uint64_t HashState(uint64_t h);
};

// Everything back to construction (tests and a fresh start).
void ResetCollectiblesState();
