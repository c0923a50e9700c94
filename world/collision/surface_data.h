#pragma once
// The surface property file "CONFIG\\Dat\\SURFDATA.DAT": six property bits
// per entry and one class byte per surface type, read once at start-up.
#include <cstdint>
#include <vector>

#include "world/collision/col_model.h"

class SurfaceDataMgr {
 public:
  uint8_t classes[kSurfaceCount] = {};
  std::vector<int32_t> properties;  // bits 0-5 used
  uint8_t loaded = 0;

  // The instance; reads the file on first use.
  static SurfaceDataMgr* surfaceDataMgr();
  static void Initialise();  // surfaceDataMgr() at start-up
  static void Shutdown();
  // Shutdown without its call record (state reset).
  static void Release();
  // Reads the file's text (also used by tests); never fails.
  void Load(const char* text, uint32_t size);
};

// Entries beyond this are refused (logged) as a corrupt count.
constexpr int32_t kSurfaceDataMaxEntries = 4096;
