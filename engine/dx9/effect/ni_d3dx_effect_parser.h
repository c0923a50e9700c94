#pragma once
// Reads what an effect declares and decides, for each parameter, where its
// value comes from at draw time: an engine-defined value, a light's or
// texture effect's property, a per-geometry attribute, a global constant, a
// texture, or a plain value with its user-interface hints. One static record
// per kind is filled per call: the caller consumes it before the next.
// Main thread only.
#include <cstdint>
#include <string>

#include "platform/effect.h"

struct NiD3DXEffectParameterDesc {
  enum Kind : uint32_t {
    PT_MATRIX = 1,
    PT_VECTOR = 2,
    PT_FLOAT = 3,
    PT_BOOL = 4,
    PT_UINT = 5,
    PT_TEXTURE = 6,
    PT_PREDEFINED = 7,
    PT_OBJECT = 8,
    PT_ARRAY = 9,
  };
  uint32_t m_eParamType = 0;
  bool m_bGlobal = false;
  const char* m_pcName = nullptr;
};

struct NiD3DXEffectParameterMatrixDesc : NiD3DXEffectParameterDesc {
  const char* m_pcDesc = nullptr;
  float m_afInitValue[16] = {};
  bool m_bHidden = false;
  uint32_t m_uiNumRows = 0, m_uiNumCols = 0;
};

struct NiD3DXEffectParameterVectorDesc : NiD3DXEffectParameterDesc {
  const char* m_pcDesc = nullptr;
  float m_afInitValue[4] = {};
  float m_afMaxValue[4] = {};
  float m_afMinValue[4] = {};
  uint32_t m_uiNumRows = 0, m_uiNumCols = 0, m_uiNumAtomicElements = 0;
  bool m_bHidden = false;
  bool m_bColor = false;
};

struct NiD3DXEffectParameterFloatDesc : NiD3DXEffectParameterDesc {
  const char* m_pcDesc = nullptr;
  float m_fInitValue = 0, m_fMaxValue = 0, m_fMinValue = 0;
  bool m_bHidden = false;
};

struct NiD3DXEffectParameterBooleanDesc : NiD3DXEffectParameterDesc {
  const char* m_pcDesc = nullptr;
  bool m_bInitValue = false;
  bool m_bHidden = false;
};

struct NiD3DXEffectParameterIntegerDesc : NiD3DXEffectParameterDesc {
  const char* m_pcDesc = nullptr;
  int32_t m_iInitValue = 0, m_iMaxValue = 0, m_iMinValue = 0;
  bool m_bHidden = false;
};

struct NiD3DXEffectParameterTextureDesc : NiD3DXEffectParameterDesc {
  const char* m_pcDesc = nullptr;
  uint32_t m_uiInitTexture = 0;
  bool m_bHidden = false;
  uint32_t m_uiTextureType = 0;  // 1 2D, 2 volume, 3 cube, 0 other
  const char* m_pcFileName = nullptr;
  const char* m_pcFunctionName = nullptr;
  const char* m_pcTarget = nullptr;
  int32_t m_iWidth = -1, m_iHeight = -1, m_iDepth = -1;
  const char* m_pcMapName = nullptr;
  int32_t m_iMapIndex = -1;
  uint32_t m_uiObjectType = 0;
  uint32_t m_uiObjectIndex = 0;
};

struct NiD3DXEffectParameterPredefinedDesc : NiD3DXEffectParameterDesc {
  const char* m_pcPredefined = nullptr;
  uint32_t m_uiMapping = 0;
  uint32_t m_uiArrayCount = 1;
  uint32_t m_uiExtraData = 0;
};

struct NiD3DXEffectParameterObjectDesc : NiD3DXEffectParameterDesc {
  uint32_t m_uiObjectProperty = 0;
  uint32_t m_uiObjectType = 0;
  uint32_t m_uiObjectIndex = 0;
};

struct NiD3DXEffectParameterArrayDesc : NiD3DXEffectParameterDesc {
  static constexpr uint32_t MAX_VALUES = 1024;
  const char* m_pcDesc = nullptr;
  float m_afInitValue[MAX_VALUES] = {};
  float m_afMaxValue[MAX_VALUES] = {};
  float m_afMinValue[MAX_VALUES] = {};
  float m_afRepack[MAX_VALUES] = {};
  uint32_t m_uiNumRows = 0, m_uiNumCols = 0, m_uiNumElements = 0;
  bool m_bHidden = false;
  bool m_bColor = false;
};

struct NiD3DXEffectTechniqueDesc {
  const char* m_pcShaderName = nullptr;
  const char* m_pcTechniqueName = nullptr;
  const char* m_pcDesc = nullptr;
  uint32_t m_uiImplementation = 0;
  uint32_t m_uiPSVersion = 0, m_uiVSVersion = 0, m_uiUserVersion = 0;
  uint32_t m_uiBonesPerPartition = 0;
  uint32_t m_uiNBTMethod = 0;
  uint32_t m_uiNBTSourceUV = 0xFFFF;
  bool m_bUsesNiRenderState = false;
  bool m_bUsesNiLightState = false;
  bool m_bSoftwareVPRequired = false;
  bool m_bSoftwareVPFallback = false;
};

class NiD3DXEffectParser {
 public:
  static void ResetCounters();
  static NiD3DXEffectParameterDesc* ParseParameter(plat::fx::Effect* effect, uint32_t index);
  static NiD3DXEffectTechniqueDesc* ParseTechnique(plat::fx::Effect* effect, uint32_t index);
  // The object type of a name (0 for none); without a given index, types
  // that count their own take the next number of the count.
  static uint32_t GetObjectType(const char* name, uint32_t& index, bool indexGiven);
  static bool GetObjectProperty(const char* name, uint32_t& property);
  static NiD3DXEffectParameterPredefinedDesc* GetPredefinedMapping(const char* semantic,
                                                                   uint32_t elements);
  static const char* GetAnnotationString(plat::fx::Effect* effect, plat::fx::Handle parameter,
                                         const char* name);
  // The object-property names live from the effect library's start-up to
  // its shutdown.
  static void CreateObjectPropertyTable();
  static void DestroyObjectPropertyTable();
  static bool IsObjectPropertyCompatible(uint32_t property, uint32_t objectType);
  // Repacks vectors read four floats each into `columns` floats each.
  static void Repack(const float* from, float* to, uint32_t elements, uint32_t columns);
};
