#include "ai/paths/path_manager.h"

#include "platform/call_record.h"

namespace {
bool g_pathManagerExists = false;
}  // namespace

void PathManager::Create() {
  plat::RecordCall("PathManager::Create");
  g_pathManagerExists = true;
}
bool PathManager::Exists() { return g_pathManagerExists; }
void PathManager::Delete() {
  plat::RecordCall("PathManager::Delete");
  g_pathManagerExists = false;
}
