#pragma once
// Test control of the texture-dictionary stand-in: what loading a dictionary
// file gives, the textures it holds. A file not named here loads as an empty
// dictionary when it exists in the data tree.
#include <vector>

#include "render/objects/txd_store.h"

void SetInterimDictionaryFile(const char* file, const std::vector<RwTexture>& textures);
