#pragma once
// The hand-placed lights of the game's areas, read at start-up from the
// prebuilt table file.
#include <cstdint>

#include "render/light_table.h"

class LightManager {
 public:
  static LightManager& Get();
  // Current area none; the table file read.
  void Initialise();
  // Every light record let go and the areas emptied.
  void Shutdown();
  // Reads "Graphics\gsa_info.dat"; a missing file leaves every area unlit.
  void InitGSA();
  const LightArea* GetArea(int32_t code) const;
  int32_t GetCurrentArea() const { return m_iCurrentArea; }
  uint32_t GetLightsRead() const { return m_uiLightsRead; }

 private:
  LightArea m_akAreas[kLightAreaCount];
  int32_t m_iCurrentArea = -1;
  uint32_t m_uiLightsRead = 0;
};
