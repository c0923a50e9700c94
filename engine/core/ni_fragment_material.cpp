#include "engine/core/ni_fragment_material.h"

NiClassRecord NiFragmentMaterial::ms_RTTI("NiFragmentMaterial", &NiMaterial::ms_RTTI);

NiFragmentMaterial::NiFragmentMaterial(const NiFixedString& name, uint32_t vertexVersion,
                                       uint32_t geometryVersion, uint32_t pixelVersion,
                                       const NiFixedString& descriptorName)
    : NiMaterial(name),
      m_uiVersions{vertexVersion, geometryVersion, pixelVersion},
      m_kDescriptorName(descriptorName) {}
