#pragma once
// Record bodies of the morph and B-spline animation classes for scene files
// (NifFileSpec objects), in any version the reader takes: the fixtures of
// the tests, the fuzz corpus and the demo tree share them.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MorphTargetSpec {
  std::string name;                                 // newer files; older ones are named "MT <i>"
  float legacyWeight = 0.0f;                        // 10.1.0.104 up to 20.1.0.3
  uint32_t legacyKeyType = 1;                       // older files: the weight keys' type (linear)
  std::vector<std::pair<float, float>> legacyKeys;  // time, weight
  std::vector<std::array<float, 3>> vertices;
};

struct MorphDataSpec {
  bool relative = false;
  uint32_t vertsPerTarget = 0;
  std::vector<MorphTargetSpec> targets;
};

// Names of newer files go into `strings` (the file's string table).
std::vector<uint8_t> WriteMorphDataRecord(const MorphDataSpec& spec, uint32_t version,
                                          std::vector<std::string>& strings);

std::vector<uint8_t> WriteBSplineDataRecord(const std::vector<float>& floats,
                                            const std::vector<int16_t>& compact, uint32_t version);
std::vector<uint8_t> WriteBSplineBasisRecord(uint32_t controlPoints, uint32_t version);

// A B-spline interpolator of any of the eight classes: the value floats (1,
// 3, 4, or the transform's 8: translation, rotation w x y z, scale), the
// handles, and for the compact forms their offset and half-range pairs.
struct BSplineInterpolatorSpec {
  float start = 0.0f;
  float end = 1.0f;
  uint32_t dataLink = 0xFFFFFFFFu;
  uint32_t basisLink = 0xFFFFFFFFu;
  std::vector<float> value;
  std::vector<uint32_t> handles;
  std::vector<float> ranges;  // compact forms only
};
std::vector<uint8_t> WriteBSplineInterpolatorRecord(const BSplineInterpolatorSpec& spec,
                                                    uint32_t version);

// The morpher controller's own part after a plain controller record of the
// newest form (next, flags, frequency, phase, times, target, no manager
// byte).
struct GeomMorpherSpec {
  uint32_t targetLink = 0xFFFFFFFFu;
  uint16_t controllerFlags = 0x000C;
  uint16_t morpherFlags = 0;
  uint32_t dataLink = 0xFFFFFFFFu;
  bool alwaysUpdate = false;
  std::vector<std::pair<uint32_t, float>> items;  // interpolator link, weight
};
std::vector<uint8_t> WriteGeomMorpherRecord(const GeomMorpherSpec& spec, uint32_t version);
