/*
 * Declares a streamable, cloneable object identified by a pooled name, and a subclass that adds
 * one boolean. Cloning is split in two: CreateClone picks the concrete type, and the protected
 * CopyMembers fills in the shared part, so a subclass with data of its own overrides the first and
 * calls the second.
 */
#pragma once
// Named values that named objects carry, and the boolean kind.
#include "engine/core/ni_fixed_string.h"
#include "engine/core/ni_object.h"

class NiExtraData : public NiObject {
  NiDeclareRTTI;
  friend class NiCloneRestore;

 public:
  NiExtraData() = default;
  ~NiExtraData() override = default;
  static NiObject* CreateObject();

  const NiFixedString& GetName() const { return m_kName; }
  // An extra data in an owner's list must keep its name: the list is sorted by it.
  void SetName(const NiFixedString& name) { m_kName = name; }

  // Both answers default to true; a kind that must stay out of streams or clones has to override
  // them.
  virtual bool IsStreamable() const { return true; }
  virtual bool IsCloneable() const { return true; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  bool RegisterForSave(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 protected:
  void CopyMembers(NiExtraData* clone, NiCloningContext& context);

 private:
  NiFixedString m_kName;
};

class NiBooleanExtraData : public NiExtraData {
  NiDeclareRTTI;

 public:
  // The default value lets CreateObject build an instance with no arguments, before LoadFromStream
  // supplies the real value.
  explicit NiBooleanExtraData(bool value = false) : m_bValue(value) {}
  static NiObject* CreateObject();
  bool GetValue() const { return m_bValue; }
  void SetValue(bool value) { m_bValue = value; }

  NiObject* CreateClone(NiCloningContext& context) override;
  void LoadFromStream(NiStream& stream) override;
  void SaveToStream(NiStream& stream) override;
  bool IsEqualTo(const NiObject* other) const override;
  void AddDescriptionStrings(NiViewerStringsArray* strings) const override;

 private:
  bool m_bValue;
};

using NiExtraDataPtr = NiPointer<NiExtraData>;
