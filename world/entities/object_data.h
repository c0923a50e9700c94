#pragma once
// The object data table ("OBJECT.DAT"): per model, how a breakable or
// sounding world object behaves: its damage threshold, effects and sounds
// when hit and broken, its ambient sound, the pickups it drops and its linked
// model. Models reach their record through their object-data index; alias
// lines let one model use another's record. Main thread only.
#include <cstdint>

constexpr int32_t kObjectDataRecords = 335;
constexpr int32_t kObjectDataAliases = 170;
constexpr uint32_t kObjectDataLineMax = 512;
constexpr uint16_t kObjectDataNone = 0xFFFF;
constexpr uint16_t kObjectDataUnbreakable = 30000;
constexpr int16_t kObjectDataDefaultDropHeight = 51;  // 1/256 units

struct CObjectDataRecord {
  uint16_t threshold = 0;  // bits 0-14 the damage threshold, bit 15 the file's flag
  uint16_t flags = 0;      // bit 0 weapon-only damage
  uint16_t breakEffect1 = kObjectDataNone;
  uint16_t breakEffect2 = kObjectDataNone;
  int16_t breakEffect1Height = 0;  // 1/256 units
  int16_t breakEffect2Height = 0;
  uint16_t hitEffect = kObjectDataNone;
  uint16_t soundBank = kObjectDataNone;
  int32_t soundRadiusSquared = 0;
  uint32_t loopSound = 0;  // a sound id, or the stream's name hash
  uint32_t breakSound = 0;
  uint32_t hitSound = 0;
  uint8_t sizeClasses = 0;  // low nibble ambient and stream, high nibble hit and break
  uint8_t stream = 0;       // bit 0 the loop sound is a stream, bits 1-7 volume in percent
  uint8_t emitter = 0;      // bit 0 attach to an audio emitter
  uint32_t attributeKey = 0;
  int32_t modelIndex = -1;  // -1 for an empty record
  void* pickupList = nullptr;
  int16_t dropHeight = kObjectDataDefaultDropHeight;
  int32_t linkedModel = -1;
};

struct CObjectDataAlias {
  int16_t modelIndex = -1;
  int16_t recordIndex = -1;  // -1 (0xFFFF) when the target has no record
};

// What the table asks above the world while it reads (effect ids, sound
// banks and ids) goes through their services.
// A pickup list is the attribute set the model records find theirs through
// (the action trees' service): null while the attribute sets answer none.

class CObjectData {
 public:
  // Reads the file and resolves the models' indices. A missing file leaves
  // the table empty (logged).
  static void Initialise(const char* fileName);
  // The same over bytes already in memory.
  static void Read(const uint8_t* data, uint32_t size);
  static void ResolveModelIndices();
  static const CObjectDataRecord* GetRecord(int32_t modelIndex);
  static bool HasRecord(int32_t modelIndex);
  // The class of a size word, without regard to case; 1 for an unknown word.
  static uint8_t GetSizeClass(const char* word);

  static int32_t GetRecordCount();
  static int32_t GetAliasCount();
  static const CObjectDataRecord* GetRecordAt(int32_t index);  // null past the count
  static const CObjectDataAlias* GetAliasAt(int32_t index);
  static void ResetState();
};
