#pragma once
// Actor description (KFM) files in their binary and text forms, for the
// tests, the fuzz corpus and the demo tree. The game itself only reads them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct KfmChainStepSpec {
  uint32_t id = 0;
  float duration = -1.0f;
};

struct KfmTransitionSpec {
  uint32_t destination = 0;
  uint32_t type = 0;  // blend 0, morph 1, cross-fade 2, chain 3, defaults 4 and 5
  float duration = 0.25f;
  std::vector<std::pair<std::string, std::string>> textKeyPairs;  // empty text: none
  std::vector<KfmChainStepSpec> chain;
};

struct KfmSequenceSpec {
  uint32_t id = 0;
  std::string file;
  uint32_t animIndex = 0;
  std::vector<KfmTransitionSpec> transitions;
};

struct KfmLayerMemberSpec {
  uint32_t sequence = 0;
  int32_t priority = 0;
  float weight = 1.0f;
  float easeIn = 0.0f;
  float easeOut = 0.0f;
  uint32_t synchronizeTo = 0xFFFFFFFEu;
};

struct KfmLayerGroupSpec {
  uint32_t id = 0;
  std::string name;
  std::vector<KfmLayerMemberSpec> members;
};

struct KfmSpec {
  std::string modelPath;
  std::string modelRoot;
  uint32_t defaultSyncType = 1;
  uint32_t defaultNonSyncType = 2;
  float defaultSyncDuration = 0.25f;
  float defaultNonSyncDuration = 0.25f;
  std::vector<KfmSequenceSpec> sequences;
  std::vector<KfmLayerGroupSpec> layerGroups;
};

// "a.b.c.d" versions from 1.2.0.0 to 2.2.0.0; from 1.2.6.0 a byte-order byte
// follows the header (big-endian fields when asked).
std::vector<uint8_t> WriteKfmBinary(const KfmSpec& spec, const std::string& version = "2.2.0.0",
                                    bool bigEndian = false);
// The text form of versions before 1.2.0.0: blend and morph transitions,
// chains (steps until their hand-over point) and layer groups with priorities.
std::string WriteKfmText(const KfmSpec& spec, const std::string& version = "1.0.0.0");
