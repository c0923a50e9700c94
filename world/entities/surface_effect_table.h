#pragma once
// The surface effect table ("Config\Dat\surftbl.DAT"): per surface type and
// effect name, the effect definition that plays when something hits that
// surface. Four sections of 67 rows (spawned effect, its winter exterior
// form, the impact-ring effect and its winter exterior form); the first
// header's effect names are the columns of all four. Main thread only.
#include <cstdint>

constexpr int32_t kSurfaceEffectColumnsMax = 50;
constexpr int32_t kSurfaceEffectRows = 67;
constexpr int32_t kSurfaceEffectSections = 4;
constexpr uint32_t kSurfaceEffectLineMax = 349;
constexpr uint16_t kSurfaceEffectNone = 0xFFFF;
constexpr const char* kSurfaceEffectFile = "Config\\Dat\\surftbl.DAT";

// The effect definitions' look-up of a name; unset, every name is no effect.
void SetSurfaceEffectFinder(uint16_t (*findDefinition)(const char* name));

class CSurfaceEffectTable {
 public:
  static void Load();
  // The same over bytes already in memory; any earlier table is freed.
  static void Read(const uint8_t* data, uint32_t size);
  static void Release();
  static void ResetState();
  static bool HasEffectName(int32_t nameKey);
  static int32_t GetNameCount();
  static int32_t GetNameKey(int32_t column);  // 0 past the count
  // The effect id at section, surface row and column; none when out of range.
  static uint16_t GetEffect(int32_t section, int32_t row, int32_t column);
};
