#pragma once
// The area light table: per area code its light file's path and the lights
// read from the prebuilt table file "Graphics\gsa_info.dat".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/gsa_light_record.h"

constexpr int32_t kLightAreaCount = 64;
// A light block: the entry's first 28 bytes, a 64-byte name, the record.
constexpr uint32_t kLightEntryBytes = 28;
constexpr uint32_t kLightNameBytes = 64;
constexpr uint32_t kLightBlockBytes = kLightEntryBytes + kLightNameBytes + kGsaRecordBytes;
static_assert(kLightBlockBytes == 224, "a light block is 224 bytes");
constexpr uint32_t kLightPathBytes = 64;

struct LightEntry {
  float radius = 0.0f;
  float lowerLimit = 0.0f;
  float upperLimit = 0.0f;
  uint32_t reserved = 0;
  uint8_t active = 0;
  uint8_t cutsceneOnly = 0;
  uint8_t flicker = 0;
  uint8_t flickerPhase = 1;
  uint32_t nextFlickerTime = 0;
  uint8_t ownColour = 0;
  uint8_t dayLight = 0;
  std::unique_ptr<GsaLightRecord> record;
  // The other variant (night of a day light or the reverse), an index in the
  // same area; -1 for none.
  int32_t partner = -1;
};

struct LightArea {
  std::string path;
  bool loaded = false;
  std::vector<LightEntry> lights;
};

// The built-in light file name of an area code ("None" for an area without
// lights or a code out of range).
const char* GetAreaLightFileName(int32_t area);

// Reads the table file's bytes into the 64 areas: every area's loaded flag
// and lights are cleared first; a short read or a code out of range stops
// the reading with one log line (what was read stays). Night variants are then
// paired. Returns the number of lights read.
uint32_t ReadLightTable(const uint8_t* data, size_t size, LightArea (&areas)[kLightAreaCount]);
// The name marks of an entry (cutscene, flicker, own colour, day).
void MarkLightEntry(LightEntry& entry, const char* name);
// The vertical limits carried in a spot exponent.
void DecodeVerticalLimits(float exponent, float* lower, float* upper);
