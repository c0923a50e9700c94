#pragma once
// The dictionary files the texture-dictionary stand-in loads from, which its
// test control fills. Keys are folded data names (FoldTxdFileName).
#include <map>
#include <string>
#include <vector>

#include "render/objects/txd_store.h"

extern std::map<std::string, std::vector<RwTexture>> g_txdDictionaryFiles;
// Data names compare with either slash and in any letter case.
std::string FoldTxdFileName(const char* name);
