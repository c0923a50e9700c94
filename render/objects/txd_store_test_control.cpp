/*
 * Keeps a copy of the list, replacing any earlier one for that name.
 */
#include "render/objects/txd_store_test_control.h"

#include "render/objects/txd_store_state.h"

void SetInterimDictionaryFile(const char* file, const std::vector<RwTexture>& textures) {
  g_txdDictionaryFiles[FoldTxdFileName(file)] = textures;
}
