/*
 * Keeps one table of loaded action-tree files, whose first g_count records are in use, in the
 * order they were added. Add and Contains know a file by the hash of its last path part, so files
 * of the same name in different folders count as one. Bank lookups compare the pointer alone.
 */
#include "script/action_tree_file_list.h"

#include <cstring>

#include "app/core/name_hash.h"
#include "platform/log.h"

bool BranchRegistryHasKey(uint32_t key);

namespace {
ActionTreeFileRecord g_records[kActionTreeFileListCapacity];
int g_count = 0;
}  // namespace

uint32_t ActionTreeFileKey(const char* path) {
  if (!path) return 0;
  const char* last = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') last = p + 1;
  return ComputeNameHash(last);
}

void CActionTreeFileList::Add(const char* path, void* bank, bool onDemand) {
  if (!path) return;
  const uint32_t key = ActionTreeFileKey(path);
  for (int i = 0; i < g_count; ++i)
    if (g_records[i].key == key) return;
  if (g_count >= kActionTreeFileListCapacity) {
    plat::Log("action-tree file list full at %d; %s not listed", kActionTreeFileListCapacity, path);
    return;
  }
  ActionTreeFileRecord& r = g_records[g_count++];
  r.key = key;
  // strncpy writes no terminator when the path fills the space, so the last byte is set by hand.
  // At most 127 characters are kept, while the key comes from the whole path.
  std::strncpy(r.path, path, sizeof r.path - 1);
  r.path[sizeof r.path - 1] = 0;
  r.bank = bank;
  r.onDemand = onDemand ? 1 : 0;
}

void CActionTreeFileList::RemoveByBank(void* bank) {
  for (int i = 0; i < g_count; ++i) {
    if (g_records[i].bank != bank) continue;
    // Closes the gap so the records stay contiguous; a pointer got earlier from Get may then show
    // the next record.
    for (int j = i; j + 1 < g_count; ++j) g_records[j] = g_records[j + 1];
    --g_count;
    return;
  }
}

bool CActionTreeFileList::Contains(const char* fileName) {
  const uint32_t key = ActionTreeFileKey(fileName);
  for (int i = 0; i < g_count; ++i)
    if (g_records[i].key == key && g_records[i].onDemand) return true;
  return BranchRegistryHasKey(key);
}

bool CActionTreeFileList::HoldsBank(const void* bank) {
  for (int i = 0; i < g_count; ++i)
    if (g_records[i].bank == bank) return true;
  return false;
}

int CActionTreeFileList::GetCount() { return g_count; }
const ActionTreeFileRecord* CActionTreeFileList::Get(int i) {
  return i >= 0 && i < g_count ? &g_records[i] : nullptr;
}
void CActionTreeFileList::Reset() { g_count = 0; }
