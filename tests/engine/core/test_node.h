/*
 * Gives tests an object whose children can be any streamable object, null entries included.
 * Loading takes two passes: LoadFromStream reads the value and queues the link IDs, and
 * LinkFromStream later turns those IDs into pointers in the same order. Saving runs the other way:
 * RegisterForSave walks the children first, then SaveToStream writes value, count and links.
 */
#pragma once
// A test-only named object: a value and links to child objects, streamed,
// cloned and compared like any engine class.
#include <vector>

#include "engine/core/ni_extra_data.h"
#include "engine/core/ni_object_net.h"
#include "engine/core/ni_stream.h"

class TestNode : public NiObjectNET {
  NiDeclareRTTI;

 public:
  static NiObject* CreateObject() { return new TestNode; }
  static void Register() { NiStream::RegisterLoader("TestNode", &CreateObject); }

  uint32_t value = 0;
  std::vector<NiObjectPtr> children;

  NiObject* CreateClone(NiCloningContext& context) override {
    auto* clone = new TestNode;
    CopyMembers(clone, context);
    clone->value = value;
    // Null entries are pushed too, so an index means the same child in the original and the clone.
    for (const NiObjectPtr& c : children)
      clone->children.push_back(c ? c->GetOrCreateClone(context) : nullptr);
    return clone;
  }
  void LoadFromStream(NiStream& stream) override {
    NiObjectNET::LoadFromStream(stream);
    stream.LoadValue(value);
    stream.ReadLinkIDList();
  }
  void LinkFromStream(NiStream& stream) override {
    NiObjectNET::LinkFromStream(stream);
    const uint32_t n = stream.GetLinkIDCount();
    for (uint32_t i = 0; i < n; ++i) children.push_back(stream.GetObjectFromLinkID());
  }
  bool RegisterForSave(NiStream& stream) override {
    // A false from the base ends the walk here, before any child is visited.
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
  bool IsEqualTo(const NiObject* other) const override {
    if (!NiObjectNET::IsEqualTo(other)) return false;
    const auto* o = static_cast<const TestNode*>(other);
    if (o->value != value || o->children.size() != children.size()) return false;
    for (size_t i = 0; i < children.size(); ++i) {
      // A null child matches only a null at the same index; two nulls count as equal.
      if (!children[i] || !o->children[i]) {
        if (children[i] != o->children[i]) return false;
      } else if (!children[i]->IsEqualTo(o->children[i])) {
        return false;
      }
    }
    return true;
  }
};
