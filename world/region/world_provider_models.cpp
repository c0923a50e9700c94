/*
 * Looks models up by name or by name hash; a null name gives -1 before the model table is asked.
 */
#include "world/models/model_info.h"
#include "world/region/world_provider.h"

int32_t WorldProvider::FindModel(const char* name) {
  return name ? CModelInfo::GetModelIndexByName(name) : -1;
}

int32_t WorldProvider::FindModelInRange(HashID key, int32_t first, int32_t last) {
  return CModelInfo::FindModelInRange(key, first, last);
}

int32_t WorldProvider::ModelByNameInRange(const char* name, int32_t first, int32_t last) {
  return name ? CModelInfo::FindModelInRange(ComputeNameHash(name), first, last) : -1;
}
