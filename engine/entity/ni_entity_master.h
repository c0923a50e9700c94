#pragma once
// Master chains of components that inherit values: a master is held
// counted and must be of the same class, and a chain never closes into a
// ring, so walking one always ends.
#include "engine/entity/ni_entity_interface.h"

// True when `master` may become the master of `self`: no ring results.
inline bool NiMasterKeepsChainOpen(NiEntityComponentInterface* self,
                                   NiEntityComponentInterface* master) {
  for (NiEntityComponentInterface* m = master; m; m = m->GetMasterComponent())
    if (m == self) return false;
  return true;
}
