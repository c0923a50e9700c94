#pragma once
// Engine objects with a name, a chain of time controllers and a list of
// extra data kept sorted by name.
#include <cstdint>

#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_object.h"

class NiExtraData;
class NiTimeController;

class NiObjectNET : public NiObject {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  NiObjectNET();
  ~NiObjectNET() override;

  const NiFixedString& GetName() const { return m_kName; }
  void SetName(const NiFixedString& name) { m_kName = name; }

  // Controllers.
  NiTimeController* GetControllers() const;
  void SetControllers(NiTimeController* controller);
  void PrependController(NiTimeController* controller);
  void RemoveController(NiTimeController* controller);
  NiTimeController* GetController(const NiClassRecord* record) const;

  // Extra data.
  bool AddExtraData(const NiFixedString& name, NiExtraData* extra);
  bool LinkExtraData(NiExtraData* extra);
  NiExtraData* GetExtraData(const NiFixedString& name) const;
  // By the plain text, with no fixed string made for the look-up.
  NiExtraData* GetExtraData(const char* name) const;
  bool RemoveExtraData(const NiFixedString& name);
  void RemoveExtraDataAt(uint32_t index);
  void RemoveAllExtraData();
  void SetExtraDataSize(uint32_t n);
  uint16_t GetExtraDataSize() const { return m_usExtraDataSize; }
  uint16_t GetExtraDataCapacity() const { return m_usMaxSize; }
  NiExtraData* GetExtraDataAt(uint32_t index) const;

  void LoadFromStream(NiStream& stream) override;
  void LinkFromStream(NiStream& stream) override;
  void PostLinkFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;
  void ProcessClone(NiCloningContext& context) override;

 protected:
  void CopyMembers(NiObjectNET* clone, NiCloningContext& context);

 private:
  bool InsertExtraData(NiExtraData* extra);
  // Index of the entry with this name, or -1.
  int32_t FindExtraData(const char* name) const;

  NiFixedString m_kName;
  NiPointer<NiTimeController> m_spControllers;
  NiPointer<NiExtraData>* m_ppkExtra = nullptr;
  uint16_t m_usExtraDataSize = 0;
  uint16_t m_usMaxSize = 0;
};
