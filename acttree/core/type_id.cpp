/*
 * Gives each slot a number on first request, counting from 0, and repeats it afterwards.
 */
#include "acttree/core/type_id.h"

namespace {
TypeId g_counter = 0;
}

TypeId TypeIdSlot::Get() {
  if (!assigned) {
    number = g_counter++;
    assigned = true;
  }
  return number;
}

TypeId TypeIdCounter() { return g_counter; }
