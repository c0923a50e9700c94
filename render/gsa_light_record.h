#pragma once
// One hand-placed light as the area light files describe it.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"

struct GsaLightRecord {
  enum Kind : int32_t { kSpot = 0, kShadowSpot = 1, kPoint = 2 };
  int32_t kind = kSpot;
  float ambient[3] = {};
  float diffuse[3] = {};
  float specular[3] = {};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // rows
  float translation[3] = {};
  float scale = 0.0f;
  float constantAttenuation = 0.0f;
  float linearAttenuation = 0.0f;
  float quadraticAttenuation = 0.0f;
  float dimmer = 0.0f;
  float outerSpotAngle = 0.0f;
  float innerSpotAngle = 0.0f;
  float spotExponent = 0.0f;
  uint8_t castShadows = 0;
  uint8_t staticShadows = 0;
  uint16_t sizeHint = 0;
  uint8_t strictlyObserveSizeHint = 0;
  uint8_t renderBackfaces = 0;
  uint8_t useDefaultDepthBias = 0;
  float depthBias = 0.0f;
  NiFixedString name;
};

// The record as the table file keeps it: every field but the name, in
// order, little-endian, one pad byte before the depth bias.
constexpr uint32_t kGsaRecordBytes = 132;
