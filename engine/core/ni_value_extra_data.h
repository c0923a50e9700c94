/*
 * Declares extra data objects that pair the common base with one plain value or one owned array.
 * Single values sit directly in the object, while the array kinds hold a pointer and a size that
 * change together and free their memory in the destructor. The setters of the array kinds copy
 * what they are given, and the getters lend out the object's own memory. The virtual methods
 * extend the base class with cloning, streaming, comparison and viewer output.
 */
#pragma once
// The value kinds of extra data: one float, one integer, one string, one
// colour, an array of floats and an array of integers.
#include <cstdint>

#include "engine/core/ni_extra_data.h"

class NiFloatExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  explicit NiFloatExtraData(float value = 0.0f) : m_fValue(value) {}
  static NiObject* CreateObject();
  float GetValue() const { return m_fValue; }
  void SetValue(float value) { m_fValue = value; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // No initialiser here: the constructor sets it, to 0.0f when no value is given.
  float m_fValue;
};

class NiIntegerExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  // Explicit, so a bare integer does not silently turn into an extra data object.
  explicit NiIntegerExtraData(int32_t value = 0) : m_iValue(value) {}
  static NiObject* CreateObject();
  int32_t GetValue() const { return m_iValue; }
  void SetValue(int32_t value) { m_iValue = value; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  int32_t m_iValue;
};

class NiStringExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  NiStringExtraData() = default;
  explicit NiStringExtraData(const NiFixedString& value) : m_kString(value) {}
  static NiObject* CreateObject();
  // A reference to the member itself, so a later SetValue or load shows through it.
  const NiFixedString& GetValue() const { return m_kString; }
  void SetValue(const NiFixedString& value) { m_kString = value; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  // Overridden because the string must be made known to the stream before the objects are written.
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  NiFixedString m_kString;
};

class NiColorExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  // Without arguments this is black with an alpha of 1.
  NiColorExtraData(float r = 0.0f, float g = 0.0f, float b = 0.0f, float a = 1.0f)
      : m_afColor{r, g, b, a} {}
  static NiObject* CreateObject();
  void SetValue(float r, float g, float b, float a);
  // Points at four floats inside the object, valid only as long as it lives.
  const float* GetValue() const { return m_afColor; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  float m_afColor[4];
};

class NiFloatsExtraData : public NiExtraData {
  NiDeclareRTTI;
  // Lets that class reach the size and pointer directly; any change it makes must keep the two in
  // step.
  friend class NiCloneRestore;

 public:
  NiFloatsExtraData() = default;
  // The member initialisers run before this body, so SetArray finds a null pointer to free instead
  // of an undefined one.
  NiFloatsExtraData(uint32_t count, const float* values) { SetArray(count, values); }
  ~NiFloatsExtraData() override;
  static NiObject* CreateObject();
  void SetArray(uint32_t count, const float* values);
  // Returns false, changing nothing, when the index is not below the size.
  bool SetValue(uint32_t index, float value);
  float GetValue(uint32_t index) const;
  uint32_t GetSize() const { return m_uiSize; }
  // Null when empty. SetArray and loading free this memory, so a pointer kept across either call
  // is dangling.
  const float* GetArray() const { return m_pfValue; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // Elements, not bytes. CopyArray and LoadArray leave it 0 exactly when the pointer is null, and
  // the index checks depend on that.
  uint32_t m_uiSize = 0;
  float* m_pfValue = nullptr;
};

class NiIntegersExtraData : public NiExtraData {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  NiIntegersExtraData() = default;
  NiIntegersExtraData(uint32_t count, const int32_t* values) { SetArray(count, values); }
  ~NiIntegersExtraData() override;
  static NiObject* CreateObject();
  // There is no setter for a single element here, so changing one means passing in a whole new
  // array.
  void SetArray(uint32_t count, const int32_t* values);
  uint32_t GetSize() const { return m_uiSize; }
  // Read-only and still owned by the object; it is replaced, not updated, by SetArray.
  const int32_t* GetArray() const { return m_piValue; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  uint32_t m_uiSize = 0;
  int32_t* m_piValue = nullptr;
};

// An opaque byte block the object owns.
class NiBinaryExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  NiBinaryExtraData() = default;
  NiBinaryExtraData(uint32_t size, const uint8_t* bytes) { SetValue(size, bytes); }
  ~NiBinaryExtraData() override;
  static NiObject* CreateObject();
  // Replaces the whole block with a copy; a size of 0 or null bytes empties it.
  void SetValue(uint32_t size, const uint8_t* bytes);
  uint32_t GetSize() const { return m_uiSize; }
  const uint8_t* GetValue() const { return m_pcBinaryData; }
  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  // The byte count, which is also the element count since each element is one byte.
  uint32_t m_uiSize = 0;
  uint8_t* m_pcBinaryData = nullptr;
};

// A kind old files carry that holds nothing and reads nothing; its owner
// drops it once the file is linked.
class NiVertWeightsExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  // The class adds no comparison or viewer output, so both come from the base class.
  static NiObject* CreateObject();
  NiObject* CreateClone(NiCloningContext& context) override;
  // Overridden to keep the base class from reading its own data for this kind.
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
};
