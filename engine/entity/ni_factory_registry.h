#pragma once
// Creators by name: create functions, and shared instances with the
// function that releases each. Names are copied and compared exactly.
#include "engine/core/ni_ref_object.h"
#include "engine/core/ni_tmap.h"

class NiFactoryRegistry : public NiRefObject {
 public:
  // A new object (its count 0) or null. What it is depends on the registry:
  // an entity or component registry's functions hand out the object's
  // property interface, a handler registry's the handler.
  using CreateFunction = void* (*)();
  using ReleaseFunction = void (*)(void* instance);
  static constexpr uint32_t kBuckets = 37;

  NiFactoryRegistry();
  // Empties the create functions, then hands every shared instance, bucket
  // by bucket, to the release function kept under its name.
  ~NiFactoryRegistry() override;

  // Stores or replaces.
  void RegisterCreateFunction(const char* name, CreateFunction create);
  bool GetCreateFunction(const char* name, CreateFunction& create) const;
  void RegisterSharedInstance(const char* name, void* instance, ReleaseFunction release);
  void* GetSharedInstance(const char* name) const;
  uint32_t GetCreateFunctionCount() const { return m_kCreate.GetCount(); }

 private:
  NiTStringMap<CreateFunction> m_kCreate{kBuckets};
  NiTStringMap<void*> m_kShared{kBuckets};
  NiTStringMap<ReleaseFunction> m_kRelease{kBuckets};
};
