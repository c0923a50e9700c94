/*
 * Keeps creators and shared instances in maps keyed by name, with each instance's release function
 * in a map of its own under the same name.
 */
#include "engine/entity/ni_factory_registry.h"

NiFactoryRegistry::NiFactoryRegistry() = default;

NiFactoryRegistry::~NiFactoryRegistry() {
  m_kCreate.RemoveAll();
  // GetNext moves the position on, so the loop has no step of its own.
  for (auto pos = m_kShared.GetFirstPos(); pos;) {
    const char* name;
    void* instance;
    m_kShared.GetNext(pos, name, instance);
    ReleaseFunction release = nullptr;
    // An instance registered with a null release function is left alone and stays with its owner.
    if (m_kRelease.GetAt(name, release) && release) release(instance);
  }
  m_kShared.RemoveAll();
  m_kRelease.RemoveAll();
}

void NiFactoryRegistry::RegisterCreateFunction(const char* name, CreateFunction create) {
  m_kCreate.SetAt(name, create);
}

bool NiFactoryRegistry::GetCreateFunction(const char* name, CreateFunction& create) const {
  return m_kCreate.GetAt(name, create);
}

void NiFactoryRegistry::RegisterSharedInstance(const char* name, void* instance,
                                               ReleaseFunction release) {
  m_kShared.SetAt(name, instance);
  m_kRelease.SetAt(name, release);
}

// Hands out the registry's own pointer without adding a reference.
void* NiFactoryRegistry::GetSharedInstance(const char* name) const {
  void* instance = nullptr;
  return m_kShared.GetAt(name, instance) ? instance : nullptr;
}
