#pragma once
// Writes model definition (IDE) archives: blocks of tagged sections of
// records, one block per item of a .DIR/.IMG pair.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct IdeObjectRecord {
  uint32_t kind = 0;  // 0-5: 1 + kind / 2 draw distances, sway for even kinds
  int32_t index = 0;
  std::string name, txd;
  std::vector<float> distances;  // padded with the first (or 100) to the kind's count
  uint32_t defFlags = 0;
  uint32_t chapterMask = 255;
  uint32_t sway[3] = {0, 0, 0};
  uint32_t hourOn = 0, hourOff = 24;  // "tobj" only
};

struct IdeVehicleRecord {
  int32_t index = 0;
  std::string name, txd, type = "car", handling, gameName, anim = "null", group = "null",
                         vclass = "CAR";
  uint32_t ambientLimit = 0;  // kept only with a known class word
  uint32_t extrasRule = 0;
  uint32_t wheelModel = 0;  // a bike's value when the type is "bike"
  float wheelScale = 0.0f;
};

struct IdePedRecord {
  int32_t index = 0;
  std::string name, altName = "null";
  uint32_t female = 0;  // any non-zero word marks a female model
  std::string bodySize = "Medium", faction = "null", stats = "null", anim = "null",
              groups[3] = {"null", "null", "null"};
  int32_t uniqueStatus = 0;
  std::string actionTreeA[2] = {"null", "null"}, actionTreeB[2] = {"null", "null"};
  std::string uniqueGroup;  // up to 23 characters are kept
};

struct IdeWeaponRecord {
  int32_t index = 0;
  std::string name, txd, anim = "null", group = "null";
  float distance = 100.0f;
  uint32_t byte1 = 0, byte2 = 0;  // the low bytes are kept
};

struct Ide2dEffectRecord {
  int32_t index = 0;
  float x = 0, y = 0, z = 0;
  uint32_t colour[4] = {255, 255, 255, 255};
  std::string tex1, tex2;
  float ranges[4] = {0, 0, 0, 0};
  uint32_t byteA = 0, byteB = 0;
  float values[3] = {0, 0, 0};
  uint32_t byteC = 0, effectFlags = 0, flagD = 0;
};

class IdeBlockWriter {
 public:
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  // Four characters a word, zero-terminated and zero-padded.
  void String(std::string_view s);
  // A tag as the data stores it ("objs" lies as "sjbo").
  void Tag(std::string_view fourChars);
  void IdPair(int32_t first, int32_t last) {
    I32(first);
    I32(last);
  }

  void Objects(const std::vector<IdeObjectRecord>& records, bool timed, int32_t first,
               int32_t last);
  // "item", "cash", "scnd", "accs", "clth": index, name, texture dictionary.
  void Named(std::string_view tag, const std::vector<IdeObjectRecord>& records, int32_t first,
             int32_t last);
  void Vehicles(const std::vector<IdeVehicleRecord>& records, int32_t first, int32_t last);
  void Peds(const std::vector<IdePedRecord>& records, int32_t first, int32_t last);
  void Weapons(const std::vector<IdeWeaponRecord>& records, int32_t first, int32_t last);
  void Effects(const std::vector<Ide2dEffectRecord>& records);

  const std::vector<uint8_t>& Sections() const { return m_bytes; }
  // The block as it lies in the archive: its length word, then the sections.
  std::vector<uint8_t> Block() const;

 private:
  std::vector<uint8_t> m_bytes;
};

// Writes "<base>.DIR" and "<base>.IMG" (paths on disk), one item per block.
bool WriteIdeArchive(const std::string& basePath, const std::vector<std::vector<uint8_t>>& blocks);
