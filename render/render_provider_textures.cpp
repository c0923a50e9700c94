/*
 * Hands the level files' image path and dictionary names, unchanged, to CTxdStore's class-wide
 * state.
 */
#include "render/objects/txd_store.h"
#include "render/render_provider.h"

void RenderProvider::SetImagePath(const char* path) { CTxdStore::SetImagePath(path); }

void RenderProvider::AddTexDictionary(const char* name) { CTxdStore::AddLevelDictionary(name); }
