/*
 * Appends a record to the shared list without checking for duplicates.
 */
#include "acttree/action_tree_services_test_control.h"

#include "acttree/action_tree_services_state.h"

void InterimAddButes(const HashIDPath& path, HashID typeKey, void* record) {
  g_standInButes.push_back(ButesEntry{path, typeKey, record});
}
