#pragma once
// The vertex declaration a shader reads a geometry through: streams of
// elements, each with its data kind, storage type, semantic and usage index.
// The renderers subclass the declaration and build their own from it. Also
// the semantic names, the element lists materials answer with, the merge of
// those lists and a geometry's default elements.
#include <cstdint>
#include <vector>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_object.h"

class NiGeometry;

struct NiShaderElement {
  // Storage types use the numbers of the renderer's vertex declarations.
  enum Type : uint32_t {
    TYPE_FLOAT2 = 1,
    TYPE_FLOAT3 = 2,
    TYPE_D3DCOLOR = 4,
    TYPE_UBYTE4 = 5,
    TYPE_UNUSED = 17,
  };
  static constexpr uint32_t kNoKind = 0xFFFFFFFF;
  static constexpr uint32_t kEndOfList = 0xFFFFFFFF;     // usage index ending a list
  static constexpr uint32_t kWantDefaults = 0xFFFFFFFE;  // left by a material that answered false

  uint32_t m_uiStream = 0;
  uint32_t m_uiKind = kNoKind;
  uint32_t m_uiType = TYPE_UNUSED;
  NiFixedString m_kSemantic;
  uint32_t m_uiUsageIndex = 0;
  uint32_t m_uiExtra = 0;
};
using NiShaderElementList = std::vector<NiShaderElement>;

namespace NiShaderSemantics {
constexpr uint32_t kCount = 14;
constexpr uint32_t kMaxMerged = 16;
void CreateTable();
void ReleaseTable();
// By the renderer's usage number (0 "POSITION" ... 13 "SAMPLE"); null outside.
const NiFixedString* GetName(uint32_t usage);
// The semantic and usage index a data kind (0-14) feeds; false outside.
bool ForKind(uint32_t kind, NiFixedString& semantic, uint32_t& usageIndex);
// Appends each source element up to the list's end whose semantic and usage
// index are new to `list`; false as soon as one would make it longer than 16.
bool MergeSemantics(NiShaderElementList& list, const NiShaderElementList& source);
// Position, the skin's blend weights and indices, normal, colour, texture
// sets, binormal and tangent: what the geometry (or its skin) carries.
NiShaderElementList GetDefaultSemantics(const NiGeometry& geometry);
// Asks the geometry's materials (active one first, the renderer's default
// material last, added when missing) for the elements they read, merges
// the answers and gives the geometry a declaration of them made by the
// renderer. False without a renderer, when no material could tell, or when
// the renderer makes no declaration.
bool BuildShaderDeclaration(NiGeometry& geometry);
}  // namespace NiShaderSemantics

class NiShaderDeclaration : public NiObject {
  NiDeclareRTTI;

 public:
  NiShaderDeclaration(uint32_t maxElementsPerStream, uint32_t streams);
  ~NiShaderDeclaration() override;

  uint32_t GetStreamCount() const { return uint32_t(m_kStreams.size()); }
  uint32_t GetMaxElementsPerStream() const { return m_uiMaxElements; }
  uint32_t GetElementsInUse(uint32_t stream) const { return m_kStreams[stream].inUse; }
  const NiShaderElement& GetElement(uint32_t stream, uint32_t element) const {
    return m_kStreams[stream].elements[element];
  }
  bool IsModified() const { return m_bModified; }
  void ClearModified() { m_bModified = false; }

  virtual bool SetEntry(uint32_t element, uint32_t kind, uint32_t type, uint32_t stream);
  virtual bool SetEntry(uint32_t stream, uint32_t element, uint32_t kind, uint32_t type,
                        const NiFixedString& semantic, uint32_t usageIndex, uint32_t extra);
  virtual bool RemoveEntry(uint32_t element, uint32_t stream);
  virtual void MarkAsModified() { m_bModified = true; }

 private:
  struct Stream {
    uint32_t inUse = 0;
    std::vector<NiShaderElement> elements;
  };
  uint32_t m_uiMaxElements;
  std::vector<Stream> m_kStreams;
  bool m_bModified = false;
};
