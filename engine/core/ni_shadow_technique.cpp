#include "engine/core/ni_shadow_technique.h"

#include "engine/core/ni_shadow_manager.h"

NiClassRecord NiShadowTechnique::ms_RTTI("NiShadowTechnique", nullptr);
NiClassRecord NiVSMShadowTechnique::ms_RTTI("NiVSMShadowTechnique", &NiShadowTechnique::ms_RTTI);

NiShadowTechnique::NiShadowTechnique(const NiFixedString& name,
                                     const NiFixedString& readDirectional,
                                     const NiFixedString& readPoint, const NiFixedString& readSpot,
                                     const NiFixedString& writeDirectional,
                                     const NiFixedString& writePoint,
                                     const NiFixedString& writeSpot, bool flagA, bool flagB)
    : m_kName(name),
      m_akReadNames{readDirectional, readPoint, readSpot},
      m_akWriteNames{writeDirectional, writePoint, writeSpot},
      m_bFlagA(flagA),
      m_bFlagB(flagB) {}

void NiShadowTechnique::PrepareShadowMap(NiShadowMap*, NiShadowClickGenerator*) {}

void NiShadowTechnique::SetShadowMapFilter(NiShadowMap* map) {
  if (map) map->SetFilterCode(0);
}

void NiVSMShadowTechnique::PrepareShadowMap(NiShadowMap*, NiShadowClickGenerator*) {}

void NiVSMShadowTechnique::SetShadowMapFilter(NiShadowMap* map) {
  if (map) map->SetFilterCode(1);
}
