#include "render/light_manager.h"

#include "app/core/file_buffer.h"

LightManager& LightManager::Get() {
  static LightManager manager;
  return manager;
}

void LightManager::Initialise() {
  m_iCurrentArea = -1;
  InitGSA();
}

void LightManager::InitGSA() {
  CFileBuffer file;
  if (!file.LoadFile("Graphics\\gsa_info.dat")) {
    m_uiLightsRead = ReadLightTable(nullptr, 0, m_akAreas);
    return;
  }
  m_uiLightsRead = ReadLightTable(file.data, file.size, m_akAreas);
}

void LightManager::Shutdown() {
  for (LightArea& area : m_akAreas) area = LightArea{};
  m_iCurrentArea = -1;
  m_uiLightsRead = 0;
}

const LightArea* LightManager::GetArea(int32_t code) const {
  return code >= 0 && code < kLightAreaCount ? &m_akAreas[code] : nullptr;
}
