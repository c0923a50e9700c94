#pragma once
// Writers of the animated-model files: models (.MXD), hierarchies (.HXD) and
// the key-data blocks that animation groups (.AGR) are made of.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct MxdSocketSpec {
  std::array<float, 3> position{0, 0, 0};
  std::array<float, 4> rotation{1, 0, 0, 0};  // w, x, y, z
  int32_t joint = 0;
  std::string name;
};

struct MxdSpec {
  float version = 1.06f;
  uint32_t nameKey = 0;
  uint32_t headerValue = 0;
  std::string hierarchyFile;
  uint32_t hierarchyKey = 0;
  std::vector<MxdSocketSpec> sockets;
  std::vector<std::array<float, 3>> jointTranslations;
  float trailing = 0.0f;  // written only with joint translations
};

std::vector<uint8_t> WriteMxd(const MxdSpec& spec);

// A model list: the count, then per model its 64-byte name and its model
// file's bytes.
struct ModelListEntry {
  std::string name;
  std::vector<uint8_t> model;
};
std::vector<uint8_t> WriteModelList(const std::vector<ModelListEntry>& entries);

struct HxdEventSpec {
  float time = 0.0f;
  uint32_t value = 0;
  uint32_t kind = 0;
  std::array<uint8_t, 8> payload{};  // kind 1 only
};

struct HxdAnimationSpec {
  float duration = 1.0f;
  float defaultFade = 0.0f;
  std::string name;
  uint32_t nameKey = 0;
  uint32_t flags = 0;
  uint32_t dataSize = 0;
  uint32_t groupIndex = 0;
  std::vector<HxdEventSpec> events;
  uint16_t rootTranslationCount = 0;
  uint16_t rootLastKey = 0;
  uint16_t moverTranslationCount = 0;
  uint16_t moverLastKey = 0;
  std::array<float, 3> rootOffset{0, 0, 0};
};

struct HxdWeightSetSpec {
  std::string name;
  float defaultFade = 0.0f;
  std::vector<float> weights;
};

struct HxdGroupSpec {
  std::string name;
  uint32_t dataSize = 0;
  float referenceLength = 0.0f;  // written from version 1.11
};

struct HxdChainSpec {
  std::string name;
  int32_t upper = 0;
  int32_t middle = 0;
  float minReach = 0.0f;
  float maxReach = 1.0f;
};

struct HxdSpec {
  float version = 1.12f;
  uint32_t nameKey = 0;
  std::vector<HxdWeightSetSpec> weightSets;
  std::vector<std::string> joints;
  std::vector<HxdAnimationSpec> animations;
  std::vector<HxdGroupSpec> groups;
  std::vector<std::array<float, 3>> rest;  // one per joint
  std::vector<HxdChainSpec> chains;
  uint32_t totalGroupSize = 0;
};

std::vector<uint8_t> WriteHxd(const HxdSpec& spec);

// One decoded key: time as a fraction 0..1, rotation w, x, y, z and, for
// formats that carry it in the key, the translation.
struct AnimKeySpec {
  uint16_t previous = 0;
  float time = 0.0f;
  std::array<float, 4> rotation{1, 0, 0, 0};
  std::array<float, 3> translation{0, 0, 0};
};

struct AnimTranslationSpec {
  uint32_t key = 0;
  std::array<float, 3> translation{0, 0, 0};
};

// A key-data block of one format (999..1004): the 20-byte head, the keys
// encoded in that format and, for 1000..1002, the translation records
// (root records first, then the mover's).
struct KeyBlockSpec {
  uint32_t format = 999;
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  std::vector<AnimKeySpec> keys;
  std::vector<AnimTranslationSpec> translations;
};

std::vector<uint8_t> WriteKeyBlock(const KeyBlockSpec& spec);
// The bytes a block of this spec takes in memory (24-byte head, keys,
// translation records): an animation's data size.
uint32_t KeyBlockMemorySize(const KeyBlockSpec& spec);
// The key size of a format; 0 for an unknown code.
uint32_t KeySizeOfFormat(uint32_t format);

// Keys for `jointCount` joints, each with `keysPerJoint` keys (at least 2)
// spread evenly over 0..1, in the chain order the sampler expects: every
// joint's first keys, then every joint's second keys, then the rest in time
// order. `rotationOf(joint, k)` and `translationOf(joint, k)` give the values.
template <typename R, typename T>
std::vector<AnimKeySpec> ChainedKeys(int jointCount, int keysPerJoint, R rotationOf,
                                     T translationOf) {
  std::vector<AnimKeySpec> keys;
  std::vector<int> lastIndex(static_cast<size_t>(jointCount), 0);
  for (int k = 0; k < keysPerJoint; ++k) {
    for (int j = 0; j < jointCount; ++j) {
      AnimKeySpec key;
      key.previous = static_cast<uint16_t>(k == 0 ? 0 : lastIndex[static_cast<size_t>(j)]);
      key.time =
          keysPerJoint > 1 ? static_cast<float>(k) / static_cast<float>(keysPerJoint - 1) : 0.0f;
      key.rotation = rotationOf(j, k);
      key.translation = translationOf(j, k);
      lastIndex[static_cast<size_t>(j)] = static_cast<int>(keys.size());
      keys.push_back(key);
    }
  }
  return keys;
}
