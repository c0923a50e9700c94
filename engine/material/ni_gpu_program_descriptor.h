#pragma once
// The fixed-size keys a generated material builds: a kind name and four
// 32-bit words of bit fields. A program descriptor is the whole recipe of one
// generated program; its words, printed as the key text, name the program in
// the program caches and their files.
#include <cstdint>
#include <string>

#include "engine/core/ni_fixed_string.h"

class NiGPUProgramDescriptor {
 public:
  static constexpr uint32_t kKeyBuffer = 48;

  NiGPUProgramDescriptor() = default;
  void Clear() { m_aulDWords[0] = m_aulDWords[1] = m_aulDWords[2] = m_aulDWords[3] = 0; }

  // "%.8X-%.8X-%.8X-%.8X", word 0 first; false when the buffer cannot hold
  // the 35 characters and their terminator.
  bool GenerateKey(char* buffer, uint32_t size) const;
  static bool GenerateKey(const uint32_t words[4], char* buffer, uint32_t size);

  // Same kind and the same four words.
  bool operator==(const NiGPUProgramDescriptor& o) const {
    return m_kIdentifier == o.m_kIdentifier && m_aulDWords[0] == o.m_aulDWords[0] &&
           m_aulDWords[1] == o.m_aulDWords[1] && m_aulDWords[2] == o.m_aulDWords[2] &&
           m_aulDWords[3] == o.m_aulDWords[3];
  }

  // A field of `width` bits at `shift` in `word`; set without masking the
  // value, as the callers pass values that fit.
  uint32_t GetBits(uint32_t word, uint32_t shift, uint32_t width) const {
    return (m_aulDWords[word] >> shift) & Mask(width);
  }
  void SetBits(uint32_t word, uint32_t shift, uint32_t width, uint32_t value) {
    m_aulDWords[word] = (m_aulDWords[word] & ~(Mask(width) << shift)) | (value << shift);
  }

  NiFixedString m_kIdentifier;
  uint32_t m_aulDWords[4] = {};

 private:
  static uint32_t Mask(uint32_t width) { return width >= 32 ? ~0u : (1u << width) - 1u; }
};

// One named field of a descriptor layout.
struct NiDescriptorField {
  const char* name;
  uint8_t word;
  uint8_t shift;
  uint8_t width;
};

// clang-format off
// The standard material's vertex program fields, in dump order: name, word,
// first bit, width.
#define NI_STANDARD_VERTEX_FIELDS(X) \
  X(TRANSFORM, 0, 0, 2) \
  X(OUTPUTWORLDPOS, 0, 2, 1) \
  X(OUTPUTWORLDNBT, 0, 3, 1) \
  X(OUTPUTWORLDVIEW, 0, 4, 1) \
  X(OUTPUTTANGENTVIEW, 0, 5, 1) \
  X(NORMAL, 0, 6, 2) \
  X(SPECULAR, 0, 8, 1) \
  X(FOGTYPE, 0, 9, 2) \
  X(ENVMAPTYPE, 0, 11, 3) \
  X(PROJLIGHTMAPCOUNT, 0, 14, 2) \
  X(PROJLIGHTMAPTYPES, 0, 16, 3) \
  X(PROJSHADOWMAPCOUNT, 0, 19, 2) \
  X(PROJSHADOWMAPTYPES, 0, 21, 3) \
  X(OUTPUTUVCOUNT, 0, 24, 4) \
  X(UVSET00, 0, 28, 3) \
  X(UVSET00TEXOUTPUT, 0, 31, 1) \
  X(UVSET01, 1, 0, 3) \
  X(UVSET01TEXOUTPUT, 1, 3, 1) \
  X(UVSET02, 1, 4, 3) \
  X(UVSET02TEXOUTPUT, 1, 7, 1) \
  X(UVSET03, 1, 8, 3) \
  X(UVSET03TEXOUTPUT, 1, 11, 1) \
  X(UVSET04, 1, 12, 3) \
  X(UVSET04TEXOUTPUT, 1, 15, 1) \
  X(UVSET05, 1, 16, 3) \
  X(UVSET05TEXOUTPUT, 1, 19, 1) \
  X(UVSET06, 1, 20, 3) \
  X(UVSET06TEXOUTPUT, 1, 23, 1) \
  X(UVSET07, 1, 24, 3) \
  X(UVSET07TEXOUTPUT, 1, 27, 1) \
  X(UVSET08, 1, 28, 3) \
  X(UVSET08TEXOUTPUT, 1, 31, 1) \
  X(UVSET09, 2, 0, 3) \
  X(UVSET09TEXOUTPUT, 2, 3, 1) \
  X(UVSET10, 2, 4, 3) \
  X(UVSET10TEXOUTPUT, 2, 7, 1) \
  X(UVSET11, 2, 8, 3) \
  X(UVSET11TEXOUTPUT, 2, 11, 1) \
  X(POINTLIGHTCOUNT, 2, 12, 4) \
  X(SPOTLIGHTCOUNT, 2, 16, 4) \
  X(DIRLIGHTCOUNT, 2, 20, 4) \
  X(VERTEXCOLORS, 2, 24, 1) \
  X(VERTEXLIGHTSONLY, 2, 25, 1) \
  X(AMBDIFFEMISSIVE, 2, 26, 2) \
  X(LIGHTINGMODE, 2, 28, 2) \
  X(APPLYMODE, 2, 30, 1)

// The standard material's pixel program fields, in dump order.
#define NI_STANDARD_PIXEL_FIELDS(X) \
  X(APPLYMODE, 0, 0, 1) \
  X(WORLDPOSITION, 0, 1, 1) \
  X(WORLDNORMAL, 0, 2, 1) \
  X(WORLDNBT, 0, 3, 1) \
  X(WORLDVIEW, 0, 4, 1) \
  X(NORMALMAPTYPE, 0, 5, 2) \
  X(PARALLAXMAPCOUNT, 0, 7, 1) \
  X(BASEMAPCOUNT, 0, 8, 1) \
  X(NORMALMAPCOUNT, 0, 9, 1) \
  X(DARKMAPCOUNT, 0, 10, 1) \
  X(DETAILMAPCOUNT, 0, 11, 1) \
  X(BUMPMAPCOUNT, 0, 12, 1) \
  X(GLOSSMAPCOUNT, 0, 13, 1) \
  X(GLOWMAPCOUNT, 0, 14, 1) \
  X(CUSTOMMAP00COUNT, 0, 15, 1) \
  X(CUSTOMMAP01COUNT, 0, 16, 1) \
  X(CUSTOMMAP02COUNT, 0, 17, 1) \
  X(CUSTOMMAP03COUNT, 0, 18, 1) \
  X(CUSTOMMAP04COUNT, 0, 19, 1) \
  X(DECALMAPCOUNT, 0, 20, 3) \
  X(FOGENABLED, 0, 23, 1) \
  X(ENVMAPTYPE, 0, 24, 3) \
  X(PROJLIGHTMAPCOUNT, 0, 27, 2) \
  X(PROJLIGHTMAPTYPES, 0, 29, 3) \
  X(PROJLIGHTMAPCLIPPED, 1, 0, 3) \
  X(PROJSHADOWMAPCOUNT, 1, 3, 2) \
  X(PROJSHADOWMAPTYPES, 1, 5, 3) \
  X(PROJSHADOWMAPCLIPPED, 1, 8, 3) \
  X(PERVERTEXLIGHTING, 1, 11, 1) \
  X(UVSETFORMAP00, 1, 12, 4) \
  X(UVSETFORMAP01, 1, 16, 4) \
  X(UVSETFORMAP02, 1, 20, 4) \
  X(UVSETFORMAP03, 1, 24, 4) \
  X(UVSETFORMAP04, 1, 28, 4) \
  X(UVSETFORMAP05, 2, 0, 4) \
  X(UVSETFORMAP06, 2, 4, 4) \
  X(UVSETFORMAP07, 2, 8, 4) \
  X(UVSETFORMAP08, 2, 12, 4) \
  X(UVSETFORMAP09, 2, 16, 4) \
  X(UVSETFORMAP10, 2, 20, 4) \
  X(UVSETFORMAP11, 2, 24, 4) \
  X(POINTLIGHTCOUNT, 2, 28, 4) \
  X(SPOTLIGHTCOUNT, 3, 0, 4) \
  X(DIRLIGHTCOUNT, 3, 4, 4) \
  X(SHADOWMAPFORLIGHT, 3, 8, 8) \
  X(SPECULAR, 3, 16, 1) \
  X(AMBDIFFEMISSIVE, 3, 17, 2) \
  X(LIGHTINGMODE, 3, 19, 2) \
  X(APPLYAMBIENT, 3, 21, 1) \
  X(BASEMAPALPHAONLY, 3, 22, 1) \
  X(APPLYEMISSIVE, 3, 23, 1) \
  X(SHADOWTECHNIQUE, 3, 24, 4) \
  X(ALPHATEST, 3, 28, 1)
// clang-format on

#define NI_DESCRIPTOR_ENUM(name, word, shift, width) name,

class NiStandardVertexProgramDescriptor : public NiGPUProgramDescriptor {
 public:
  enum Field : uint32_t { NI_STANDARD_VERTEX_FIELDS(NI_DESCRIPTOR_ENUM) FIELD_COUNT };
  static const NiDescriptorField ms_akFields[FIELD_COUNT];
  static constexpr uint32_t kOutputUVs = 12;

  uint32_t Get(Field f) const {
    return GetBits(ms_akFields[f].word, ms_akFields[f].shift, ms_akFields[f].width);
  }
  void Set(Field f, uint32_t v) {
    SetBits(ms_akFields[f].word, ms_akFields[f].shift, ms_akFields[f].width, v);
  }
  // Output coordinate i (0-11): the UV set it reads and whether it passes
  // through the texture transform; any other i is left alone.
  void SetOutputUVUsage(uint32_t i, uint32_t uvSet, uint32_t texOutput);
  void GetOutputUVUsage(uint32_t i, uint32_t& uvSet, uint32_t& texOutput) const;
  // One "NAME = value" line per field, joined by "\n".
  std::string& ToString(std::string& out) const;
};

class NiStandardPixelProgramDescriptor : public NiGPUProgramDescriptor {
 public:
  enum Field : uint32_t { NI_STANDARD_PIXEL_FIELDS(NI_DESCRIPTOR_ENUM) FIELD_COUNT };
  static const NiDescriptorField ms_akFields[FIELD_COUNT];
  static constexpr uint32_t kUVMaps = 12;

  uint32_t Get(Field f) const {
    return GetBits(ms_akFields[f].word, ms_akFields[f].shift, ms_akFields[f].width);
  }
  void Set(Field f, uint32_t v) {
    SetBits(ms_akFields[f].word, ms_akFields[f].shift, ms_akFields[f].width, v);
  }
  // The UV set map i (0-11) samples; -1 for any other i.
  int GetUVSetForMap(uint32_t i) const;
  void SetUVSetForMap(uint32_t i, uint32_t uvSet);
  // The decal count plus the thirteen one-bit map counts.
  uint32_t GetMapCount() const;
  uint32_t GetRequiredUVSetCount() const;
  std::string& ToString(std::string& out) const;
};

#undef NI_DESCRIPTOR_ENUM

// The field dump of any layout (what both ToString write).
std::string& NiDescriptorFieldDump(const NiGPUProgramDescriptor& d, const NiDescriptorField* fields,
                                   uint32_t count, std::string& out);
