#pragma once
// The attribute-set records the stand-in's FindButes answers from, which its
// test control adds.
#include <vector>

#include "acttree/action_tree_services.h"

struct ButesEntry {
  HashIDPath path;
  HashID typeKey;
  void* record;
};
extern std::vector<ButesEntry> g_standInButes;
