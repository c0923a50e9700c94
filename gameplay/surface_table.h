#pragma once
// What the rest of the game asks of a surface type (0..66): how strongly two
// surfaces grip each other (SURFACE.DAT), how the weather and the season
// change grip, and how hard a surface is (Hardness.dat). Main thread only.
#include <cstdint>
#include <string_view>

constexpr int32_t kSurfaceTypeCount = 67;
constexpr int32_t kAdhesionGroupCount = 6;
// SURFACE.DAT is read whole up to this size; a longer file is refused.
constexpr uint32_t kSurfaceFileMaxBytes = 114688;
constexpr int32_t kHardnessMaxLines = 128;
constexpr int32_t kHardnessMaxWords = 32;

class CSurfaceTable {
 public:
  // False (with one log line) for a missing, oversized or short file; the
  // table then keeps what it held before (1.0 everywhere at start).
  static bool Initialise(const char* fileName);
  // Parses the text of the file; false for a row that ends before its values.
  static bool ParseText(std::string_view text);
  static int32_t GetAdhesionGroup(uint8_t surface);
  // The grip of the contact's second surface against its first.
  static float GetAdhesiveLimit(uint8_t first, uint8_t second);
  static float Adhesion(int32_t row, int32_t column);
  // The grip factor the season and the rain leave on a surface; `rain` is the
  // weather's rain presence, 0..1.
  static float GetWetMultiplier(uint8_t surface, bool exterior, bool winter, float rain);
};

class CSurfaceHardness {
 public:
  // False (with one log line) for a missing file or one past 128 lines or 32
  // words on a line; every value is then -1.
  static bool Load(const char* fileName);
  static bool ParseText(std::string_view text);
  // 0 "NONE", 1 "SOFT", 2 "MEDIUM", 3 "HARD", -1 unnamed or out of range.
  static int32_t GetHardness(int32_t surface);
  static bool IsLoaded();
};

const char* GetHardnessName(int32_t index);

// Back to program start: the grip table at 1.0, the hardness unloaded.
void ResetSurfaceState();
