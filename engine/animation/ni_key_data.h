#pragma once
// Key data objects: the streamable holders of key arrays that scene and
// animation files carry, shared (never copied) by the clones of the
// interpolators that read them.
#include <cstdint>

#include "engine/animation/ni_animation_key.h"
#include "engine/core/ni_object.h"

// One key array with its count, type and stride (the row's KeySize). The
// count is 0 exactly when the array is null.
struct NiKeyChannel {
  uint32_t m_uiNumKeys = 0;
  NiKey* m_pkKeys = nullptr;
  NiKeyType m_eType = NiKeyType::NONE;
  uint8_t m_ucKeySize = 0;

  // Frees the array through its row (an Euler array's channels first).
  void Free(NiKeyContent content);
  // Takes `keys` without freeing the held array; an empty or refused set
  // leaves all four members 0.
  void Set(NiKeyContent content, NiKey* keys, uint32_t count, NiKeyType type, bool typeRequired);
  void Replace(NiKeyContent content, NiKey* keys, uint32_t count, NiKeyType type,
               bool typeRequired) {
    Free(content);
    Set(content, keys, count, type, typeRequired);
  }
  void Load(NiStream& stream, NiKeyContent content, bool typeInFile, bool typeRequired);
  void Save(NiStream& stream, NiKeyContent content) const;
  bool IsEqual(const NiKeyChannel& other, NiKeyContent content) const;
  void EnsureKeysAtStartAndEnd(NiKeyContent content, float start, float end);
  void CopyRangeFrom(const NiKeyChannel& source, NiKeyContent content, float start, float end,
                     bool typeRequired);
};

// The members and operations shared by the five one-channel classes; each
// class is its own record directly below NiObject.
template <NiKeyContent Content>
class NiSingleKeyData : public NiObject {
 public:
  ~NiSingleKeyData() override { m_kKeys.Free(Content); }

  uint32_t GetNumKeys() const { return m_kKeys.m_uiNumKeys; }
  NiKey* GetKeys() const { return m_kKeys.m_pkKeys; }
  NiKeyType GetType() const { return m_kKeys.m_eType; }
  uint8_t GetKeySize() const { return m_kKeys.m_ucKeySize; }

  void ReplaceKeys(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kKeys.Replace(Content, keys, count, type, kTypeRequired);
  }
  void EnsureKeysAtStartAndEnd(float start, float end) {
    m_kKeys.EnsureKeysAtStartAndEnd(Content, start, end);
  }

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;

 protected:
  // Float data refuses keys of type NONE.
  static constexpr bool kTypeRequired = Content == NiKeyContent::FLOAT;
  void Describe(NiViewerStringsArray* strings, const char* className) const;
  NiKeyChannel m_kKeys;
};

class NiFloatData : public NiSingleKeyData<NiKeyContent::FLOAT> {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject();
  void SetKeysWithoutRelease(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kKeys.Set(NiKeyContent::FLOAT, keys, count, type, true);
  }
  NiPointer<NiFloatData> CopyKeyRange(float start, float end) const;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiFloatData");
  }
};

class NiPosData : public NiSingleKeyData<NiKeyContent::POS> {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject();
  void SetKeysWithoutRelease(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kKeys.Set(NiKeyContent::POS, keys, count, type, false);
  }
  NiPointer<NiPosData> CopyKeyRange(float start, float end) const;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiPosData");
  }
};

class NiRotData : public NiSingleKeyData<NiKeyContent::ROT> {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject();
  NiPointer<NiRotData> CopyKeyRange(float start, float end) const;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiRotData");
  }
};

class NiColorData : public NiSingleKeyData<NiKeyContent::COLOR> {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject();
  NiPointer<NiColorData> CopyKeyRange(float start, float end) const;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiColorData");
  }
};

class NiBoolData : public NiSingleKeyData<NiKeyContent::BOOL> {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject();
  NiPointer<NiBoolData> CopyKeyRange(float start, float end) const;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override {
    Describe(strings, "NiBoolData");
  }
};

// Rotation, translation and scale channels of a transform.
class NiTransformData : public NiObject {
  NiDeclareRTTI;

 public:
  ~NiTransformData() override;
  static NiObject* CreateObject();

  uint32_t GetNumRotKeys() const { return m_kRot.m_uiNumKeys; }
  NiKey* GetRotKeys() const { return m_kRot.m_pkKeys; }
  NiKeyType GetRotType() const { return m_kRot.m_eType; }
  uint8_t GetRotKeySize() const { return m_kRot.m_ucKeySize; }
  uint32_t GetNumPosKeys() const { return m_kPos.m_uiNumKeys; }
  NiKey* GetPosKeys() const { return m_kPos.m_pkKeys; }
  NiKeyType GetPosType() const { return m_kPos.m_eType; }
  uint8_t GetPosKeySize() const { return m_kPos.m_ucKeySize; }
  uint32_t GetNumScaleKeys() const { return m_kScale.m_uiNumKeys; }
  NiKey* GetScaleKeys() const { return m_kScale.m_pkKeys; }
  NiKeyType GetScaleType() const { return m_kScale.m_eType; }
  uint8_t GetScaleKeySize() const { return m_kScale.m_ucKeySize; }

  void ReplaceRotKeys(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kRot.Replace(NiKeyContent::ROT, keys, count, type, false);
  }
  void ReplacePosKeys(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kPos.Replace(NiKeyContent::POS, keys, count, type, false);
  }
  void ReplaceScaleKeys(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kScale.Replace(NiKeyContent::FLOAT, keys, count, type, false);
  }
  void SetPosKeysWithoutRelease(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kPos.Set(NiKeyContent::POS, keys, count, type, false);
  }
  void SetScaleKeysWithoutRelease(NiKey* keys, uint32_t count, NiKeyType type) {
    m_kScale.Set(NiKeyContent::FLOAT, keys, count, type, false);
  }
  void EnsureKeysAtStartAndEnd(float start, float end);
  NiPointer<NiTransformData> CopyKeyRange(float start, float end) const;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream&) override {}
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiKeyChannel m_kRot;
  NiKeyChannel m_kPos;
  NiKeyChannel m_kScale;
};

// The stream loaders of the key data classes, "NiVisData" and
// "NiKeyframeData" among them.
void NiRegisterKeyDataLoaders();
