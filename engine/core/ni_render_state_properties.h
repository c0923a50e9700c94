/*
 * Packs the switches and small modes of each render state except the material into a 16-bit word,
 * read and written by shifting and masking, with wider values in plain fields beside it. The
 * material has no flags word: it holds colours and numbers, plus an index, a revision count and a
 * pointer for the renderer. A setter for a single field clears that field's bits and puts in the
 * masked new value, so the neighbouring fields survive and an oversized argument loses its high
 * bits without an error.
 */
#pragma once
// Render-state properties whose state is a 16-bit flags word and a few
// values: alpha blending and testing, depth testing, lighting colours, fog,
// stencil testing and the use of vertex colours.
#include <atomic>
#include <cstdint>

#include "engine/core/ni_property.h"

// The flags hold, from the lowest bit up: the blending switch at 0, the source mode at 1 to 4, the
// destination mode at 5 to 8, the testing switch at 9, the test mode at 10 to 12 and the no-sorter
// switch at 13. Accessors name a field by start bit and width, so a getter and its setter must use
// the same pair.
class NiAlphaProperty : public NiProperty {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  // These values go unchanged into four-bit fields, so an added entry must stay below 16, and
  // reordering them changes what existing flags words mean.
  enum AlphaFunction : uint32_t {
    ALPHA_ONE,
    ALPHA_ZERO,
    ALPHA_SRCCOLOR,
    ALPHA_INVSRCCOLOR,
    ALPHA_DESTCOLOR,
    ALPHA_INVDESTCOLOR,
    ALPHA_SRCALPHA,
    ALPHA_INVSRCALPHA,
    ALPHA_DESTALPHA,
    ALPHA_INVDESTALPHA,
    ALPHA_SRCALPHASAT,
  };
  // The eight entries exactly fill a three-bit field; a ninth, with value 8, would be cut to 0 and
  // read back as TEST_ALWAYS.
  enum TestFunction : uint32_t {
    TEST_ALWAYS,
    TEST_LESS,
    TEST_EQUAL,
    TEST_LESSEQUAL,
    TEST_GREATER,
    TEST_NOTEQUAL,
    TEST_GREATEREQUAL,
    TEST_NEVER,
  };

  NiAlphaProperty() = default;
  static NiObject* CreateObject();
  int32_t Type() const override { return ALPHA; }

  uint16_t GetFlags() const { return m_usFlags; }
  // Replaces every field at once and keeps bits 14 and 15 as given, though no accessor here reads
  // them.
  void SetFlags(uint16_t flags) { m_usFlags = flags; }
  bool GetAlphaBlending() const { return Field(0, 1); }
  void SetAlphaBlending(bool on) { SetField(0, 1, on); }
  uint32_t GetSrcBlendMode() const { return Field(1, 4); }
  void SetSrcBlendMode(uint32_t mode) { SetField(1, 4, mode); }
  uint32_t GetDestBlendMode() const { return Field(5, 4); }
  void SetDestBlendMode(uint32_t mode) { SetField(5, 4, mode); }
  bool GetAlphaTesting() const { return Field(9, 1); }
  void SetAlphaTesting(bool on) { SetField(9, 1, on); }
  uint32_t GetTestMode() const { return Field(10, 3); }
  void SetTestMode(uint32_t mode) { SetField(10, 3, mode); }
  bool GetNoSorter() const { return Field(13, 1); }
  void SetNoSorter(bool on) { SetField(13, 1, on); }
  uint8_t GetTestRef() const { return m_ucTestRef; }
  void SetTestRef(uint8_t ref) { m_ucTestRef = ref; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Brings the field down to bit 0 and masks off what lies above it. With the default word 0x00EC,
  // Field(5, 4) gives 0xEC >> 5 = 7, ALPHA_INVSRCALPHA.
  uint32_t Field(uint32_t pos, uint32_t bits) const {
    return (m_usFlags >> pos) & ((1u << bits) - 1);
  }
  // Masking the shifted value keeps a large argument out of the next field. SetField(10, 3, 4) on
  // 0x00EC uses mask 0x1C00 and yields 0x10EC: TEST_GREATER, with both blend modes untouched.
  void SetField(uint32_t pos, uint32_t bits, uint32_t value) {
    const uint32_t mask = ((1u << bits) - 1) << pos;
    m_usFlags = uint16_t((m_usFlags & ~mask) | ((value << pos) & mask));
  }

  // 0x00EC means blending and testing off, source mode 6 (ALPHA_SRCALPHA), destination mode 7
  // (ALPHA_INVSRCALPHA) and test mode TEST_ALWAYS, so switching blending on is enough to get
  // ordinary transparency.
  uint16_t m_usFlags = 0x00EC;
  uint8_t m_ucTestRef = 0;
};
using NiAlphaPropertyPtr = NiPointer<NiAlphaProperty>;

class NiZBufferProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiZBufferProperty() = default;
  static NiObject* CreateObject();
  int32_t Type() const override { return ZBUFFER; }

  uint16_t GetFlags() const { return m_usFlags; }
  bool GetZBufferTest() const { return (m_usFlags & 1) != 0; }
  void SetZBufferTest(bool on) { m_usFlags = uint16_t(on ? m_usFlags | 1 : m_usFlags & ~1u); }
  bool GetZBufferWrite() const { return (m_usFlags & 2) != 0; }
  void SetZBufferWrite(bool on) { m_usFlags = uint16_t(on ? m_usFlags | 2 : m_usFlags & ~2u); }
  uint32_t GetTestFunction() const { return (m_usFlags >> 2) & 0xF; }
  // The function takes bits 2 to 5, hence the mask 0x3C; the test and write switches in bits 0 and
  // 1 stay as they were.
  void SetTestFunction(uint32_t f) {
    m_usFlags = uint16_t((m_usFlags & ~0x3Cu) | ((f & 0xF) << 2));
  }
  // Values beside the flags that no file carries; cloning copies them.
  float m_afExtra[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  uint32_t m_uiExtra = 0;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // 15 is binary 1111: test on, write on and test function 3.
  uint16_t m_usFlags = 15;
};
using NiZBufferPropertyPtr = NiPointer<NiZBufferProperty>;

struct NiColor {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  // Compares the floats exactly, without a tolerance, so a colour with a NaN component is unequal
  // even to itself.
  bool operator==(const NiColor&) const = default;
};

class NiMaterialProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiMaterialProperty();
  ~NiMaterialProperty() override;
  static NiObject* CreateObject();
  int32_t Type() const override { return MATERIAL; }

  uint32_t GetIndex() const { return m_uiIndex; }
  uint32_t GetRevisionID() const { return m_uiRevID; }
  // Every change of a value field counts, so the renderer knows to refresh.
  void IncrementRevisionID() { ++m_uiRevID; }
  void* GetRendererData() const { return m_pvRendererData; }
  // Only stores the pointer: an earlier value is overwritten without being freed, so whoever
  // replaces it must deal with the old data first.
  void SetRendererData(void* data) { m_pvRendererData = data; }

  // These value fields are public and assigning them leaves m_uiRevID alone, so code that changes
  // one must also call IncrementRevisionID.
  NiColor m_amb{0.5f, 0.5f, 0.5f};
  NiColor m_diff{0.5f, 0.5f, 0.5f};
  NiColor m_spec;
  NiColor m_emit;
  float m_fShine = 4.0f;
  float m_fAlpha = 1.0f;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint32_t m_uiIndex;
  uint32_t m_uiRevID = 1;
  void* m_pvRendererData = nullptr;
  // One counter shared by the whole class, atomic so that access from several threads at once is
  // not a data race.
  static std::atomic<uint32_t> ms_uiNextIndex;
};
using NiMaterialPropertyPtr = NiPointer<NiMaterialProperty>;

class NiFogProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  enum FogFunction : uint32_t { FOG_Z_LINEAR, FOG_RANGE_SQ, FOG_VERTEX_ALPHA };
  NiFogProperty() = default;
  static NiObject* CreateObject();
  int32_t Type() const override { return FOG; }

  uint16_t GetFlags() const { return m_usFlags; }
  bool GetFog() const { return (m_usFlags & 1) != 0; }
  void SetFog(bool on) { m_usFlags = uint16_t(on ? m_usFlags | 1 : m_usFlags & ~1u); }
  uint32_t GetFogFunction() const { return (m_usFlags >> 1) & 3; }
  // The function sits in bits 1 and 2. With fog on, FOG_VERTEX_ALPHA (2) becomes 4 and the word
  // reads 5.
  void SetFogFunction(uint32_t f) { m_usFlags = uint16_t((m_usFlags & ~6u) | ((f & 3) << 1)); }
  float m_fDepth = 1.0f;
  NiColor m_kColor;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Zero means fog off with FOG_Z_LINEAR selected.
  uint16_t m_usFlags = 0;
};
using NiFogPropertyPtr = NiPointer<NiFogProperty>;

class NiStencilProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiStencilProperty() = default;
  static NiObject* CreateObject();
  int32_t Type() const override { return STENCIL; }

  uint16_t GetFlags() const { return m_usFlags; }
  bool GetStencilOn() const { return (m_usFlags & 1) != 0; }
  uint32_t GetStencilFailAction() const { return (m_usFlags >> 1) & 7; }
  uint32_t GetStencilPassZFailAction() const { return (m_usFlags >> 4) & 7; }
  uint32_t GetStencilPassAction() const { return (m_usFlags >> 7) & 7; }
  uint32_t GetDrawMode() const { return (m_usFlags >> 10) & 3; }
  // 0xC00 covers bits 10 and 11, between the pass action below and the stencil function above, and
  // both are left as they were.
  void SetDrawMode(uint32_t mode) {
    m_usFlags = uint16_t((m_usFlags & ~0xC00u) | ((mode & 3) << 10));
  }
  uint32_t GetStencilFunction() const { return (m_usFlags >> 12) & 0xF; }
  uint32_t m_uiRef = 0;
  uint32_t m_uiMask = 0xFFFFFFFFu;

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // 0x4180 decodes to stencil off, fail and depth-fail actions 0, pass action 3, draw mode 0 and
  // function 4.
  uint16_t m_usFlags = 0x4180;
};
using NiStencilPropertyPtr = NiPointer<NiStencilProperty>;

class NiVertexColorProperty : public NiProperty {
  NiDeclareRTTI;

 public:
  NiVertexColorProperty() = default;
  static NiObject* CreateObject();
  int32_t Type() const override { return VERTEX_COLOR; }

  uint16_t GetFlags() const { return m_usFlags; }
  void SetFlags(uint16_t flags) { m_usFlags = flags; }
  uint32_t GetLightingMode() const { return (m_usFlags >> 3) & 1; }
  uint32_t GetSourceMode() const { return (m_usFlags >> 4) & 3; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // 8 sets bit 3 alone: lighting mode 1 and source mode 0.
  uint16_t m_usFlags = 8;
};
using NiVertexColorPropertyPtr = NiPointer<NiVertexColorProperty>;
