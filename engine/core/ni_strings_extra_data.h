#pragma once
// Extra-data kinds holding more than one value: four floats, a list of
// strings, and a list of strings with a selected index.
#include <cstdint>

#include "engine/core/ni_extra_data.h"

class NiVectorExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  NiVectorExtraData() = default;
  NiVectorExtraData(float x, float y, float z, float w) : m_afVector{x, y, z, w} {}
  static NiObject* CreateObject() { return new NiVectorExtraData; }
  const float* GetValue() const { return m_afVector; }
  void SetValue(float x, float y, float z, float w);

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  float m_afVector[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A list of owned texts, each of which may be null.
struct NiStringList {
  uint32_t m_uiSize = 0;
  char** m_ppcValue = nullptr;

  NiStringList() = default;
  NiStringList(const NiStringList&) = delete;
  NiStringList& operator=(const NiStringList&) = delete;
  ~NiStringList() { Free(); }

  void Free();
  // Copies the texts; a null entry stays null, a count of 0 leaves none.
  void Set(uint32_t count, const char* const* values);
  const char* Get(uint32_t i) const { return i < m_uiSize ? m_ppcValue[i] : nullptr; }
  bool Equals(const NiStringList& other) const;
  void Describe(NiViewerStringsArray* strings) const;
  // A count, then each text as a signed 32-bit length (below 1: null) and
  // its characters.
  void Load(NiStream& stream);
  void Save(NiStream& stream) const;
};

class NiStringsExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  NiStringsExtraData() = default;
  NiStringsExtraData(uint32_t count, const char* const* values) { SetData(count, values); }
  static NiObject* CreateObject() { return new NiStringsExtraData; }

  uint32_t GetSize() const { return m_kList.m_uiSize; }
  // Null for a null entry or past the end.
  const char* GetValue(uint32_t i) const { return m_kList.Get(i); }
  void SetData(uint32_t count, const char* const* values) { m_kList.Set(count, values); }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiStringList m_kList;
};

class NiSwitchStringExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  NiSwitchStringExtraData() = default;
  static NiObject* CreateObject() { return new NiSwitchStringExtraData; }

  uint32_t GetSize() const { return m_kList.m_uiSize; }
  const char* GetValue(uint32_t i) const { return m_kList.Get(i); }
  void SetData(uint32_t count, const char* const* values) { m_kList.Set(count, values); }
  // A loaded index is kept as the file has it, in range or not.
  int32_t GetIndex() const { return m_iIndex; }
  void SetIndex(int32_t index) { m_iIndex = index; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiStringList m_kList;
  int32_t m_iIndex = -1;
};
