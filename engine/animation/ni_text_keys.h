#pragma once
// Named instants of an animation clip ("start", "end", "morph:..." and the
// author's own) carried as extra data, and the one-buffer string palette
// older files keep a sequence's item names in.
#include <cstdint>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_fixed_string.h"

struct NiTextKey {
  float m_fTime = 0.0f;
  NiFixedString m_kText;
};

class NiTextKeyExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  NiTextKeyExtraData() = default;
  ~NiTextKeyExtraData() override;
  static NiObject* CreateObject();

  // Takes the array (made with new[]); keys come in ascending time order.
  void ReplaceKeys(NiTextKey* keys, uint32_t count);
  uint32_t GetNumKeys() const { return m_uiNumKeys; }
  const NiTextKey* GetKeys() const { return m_pkKeys; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint32_t m_uiNumKeys = 0;
  NiTextKey* m_pkKeys = nullptr;
};

class NiStringPalette : public NiObject {
  NiDeclareRTTI;

 public:
  NiStringPalette() = default;
  ~NiStringPalette() override;
  static NiObject* CreateObject();

  // The string at an offset, or null for an offset at or past the used
  // length (a palette's last string always ends inside the buffer).
  const char* GetString(uint32_t offset) const;
  uint32_t GetAllocatedLength() const { return m_uiAllocated; }
  uint32_t GetUsedLength() const { return m_uiUsed; }

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 private:
  char* m_pcBuffer = nullptr;
  uint32_t m_uiAllocated = 0;
  uint32_t m_uiUsed = 0;
};

// The stream loaders of the two classes.
void NiRegisterTextKeyLoaders();
