#pragma once
// A named object with links to children, so the fuzzer reaches the link pass
// of named objects. A child link that would make a node its own ancestor is
// refused, as a scene graph must.
#include <vector>

#include "engine/core/ni_object_net.h"
#include "engine/core/ni_stream.h"

class FuzzNode : public NiObjectNET {
 public:
  static NiClassRecord ms_RTTI;
  const NiClassRecord* GetClassRecord() const override { return &ms_RTTI; }
  static NiObject* CreateObject() { return new FuzzNode; }

  uint32_t value = 0;
  std::vector<NiObjectPtr> children;

  bool Reaches(const NiObject* target) const {
    if (this == target) return true;
    for (const NiObjectPtr& c : children)
      if (auto* n = NiDynamicCast<FuzzNode>(c.Get()))
        if (n->Reaches(target)) return true;
    return false;
  }
  void LoadFromStream(NiStream& stream) override {
    NiObjectNET::LoadFromStream(stream);
    stream.LoadValue(value);
    stream.ReadLinkIDList();
  }
  void LinkFromStream(NiStream& stream) override {
    NiObjectNET::LinkFromStream(stream);
    const uint32_t n = stream.GetLinkIDCount();
    for (uint32_t i = 0; i < n; ++i) {
      NiObject* child = stream.GetObjectFromLinkID();
      auto* node = NiDynamicCast<FuzzNode>(child);
      if (node && node->Reaches(this)) child = nullptr;
      children.push_back(child);
    }
  }
  bool RegisterForSave(NiStream& stream) override {
    if (!NiObjectNET::RegisterForSave(stream)) return false;
    for (const NiObjectPtr& c : children)
      if (c) c->RegisterForSave(stream);
    return true;
  }
  void SaveToStream(NiStream& stream) override {
    NiObjectNET::SaveToStream(stream);
    stream.SaveValue(value);
    stream.SaveValue(static_cast<uint32_t>(children.size()));
    for (const NiObjectPtr& c : children) stream.SaveLinkID(c);
  }
};

inline NiClassRecord FuzzNode::ms_RTTI("FuzzNode", &NiObjectNET::ms_RTTI);
