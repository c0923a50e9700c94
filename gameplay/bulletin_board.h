#pragma once
// The notice board's message table: scripts give it a texture and post up to
// 40 messages, each hidden until its mission has been passed once; the sign
// that draws it asks for the display order and marks what it shows as read.
// Only the read marks are saved: the board's section of the save block (18,788
// bytes in, 120 long): version 1, size, capacity 40, 40 new marks, the count,
// 16 reserved words. Main thread only.
#include <cstdint>

#include "app/core/name_hash.h"

constexpr int32_t kBulletinCapacity = 40;
constexpr uint32_t kBulletinSectionVersion = 1;
constexpr uint32_t kBulletinSectionSize = 120;
constexpr int32_t kBulletinReservedWords = 16;
constexpr const char* kBulletinSectionName = "BulletinBoardSaveData";

class CBulletinBoard {
 public:
  // A null name gives no texture (key 0).
  static void SetupTexture(const char* name);
  static HashID TextureKey();
  // The new message's number; -1 (one log line) when the board is full.
  // Mission "None" ties it to no mission; a name the mission table does not
  // know leaves it visible at once.
  static int32_t AddMessage(const char* missionName, const char* textName);
  // Visible messages, the read ones first, then the new ones, each in
  // posting order; `start` is the first new one, else the last (-1: none).
  // `list` holds at least 40.
  static void GetDisplayList(int32_t* list, int32_t* count, int32_t* start);
  // 0 for a number that was never posted.
  static HashID GetMessageText(int32_t message);
  static int32_t GetMessageMission(int32_t message);
  static bool IsNew(int32_t message);
  static void SetRead(int32_t message, bool read);
  static int32_t MessageCount();
  // The count back to 0; texture and records stay.
  static void Clear();

  static void WriteSaveData(uint8_t* section);
  // Nothing is restored from a section whose header or reserved words are
  // wrong (false, one log line); a stored count above 40 is held at 40.
  static bool ReadSaveData(const uint8_t* section);
  static uint64_t HashState(uint64_t hash);
};

// The board back to program start (all storage zero).
void ResetBulletinBoardState();
