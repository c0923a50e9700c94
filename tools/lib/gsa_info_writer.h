#pragma once
// Builds the area light table file ("Graphics\gsa_info.dat") as bytes, apart
// from the game's reader, for the demo tree, tests and fuzz seeds. Counts
// may be set to disagree with what follows, so broken tables are easy too.
#include <cstdint>
#include <string>
#include <vector>

struct GsaInfoLight {
  // The entry's first fields.
  float radius = 0.0f, lowerLimit = 0.0f, upperLimit = 0.0f;
  uint8_t active = 0, cutsceneOnly = 0, flicker = 0, flickerPhase = 1;
  uint32_t nextFlickerTime = 0;
  uint8_t ownColour = 0, dayLight = 1;
  std::string name;  // at most 63 characters are kept
  // The record.
  int32_t kind = 2;  // 0 spot, 1 spot with a shadow, 2 point
  float ambient[3] = {}, diffuse[3] = {}, specular[3] = {};
  float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float translation[3] = {};
  float scale = 1.0f;
  float attenuation[3] = {};  // constant, linear, quadratic
  float dimmer = 1.0f;
  float outerAngle = 0.0f, innerAngle = 0.0f, exponent = 0.0f;
  uint8_t castShadows = 0, staticShadows = 0;
  uint16_t sizeHint = 0;
  uint8_t strictSizeHint = 0, renderBackfaces = 0, useDefaultDepthBias = 0;
  float depthBias = 0.0f;
};

struct GsaInfoArea {
  uint32_t code = 0;
  std::string path;  // "Lights/<file>", at most 63 characters kept
  std::vector<GsaInfoLight> lights;
  int64_t count = -1;  // -1: the number of lights
};

// areaCount -1: the number of areas.
std::vector<uint8_t> WriteGsaInfo(const std::vector<GsaInfoArea>& areas, int64_t areaCount = -1);
