#pragma once
// The model-index list: one variable per model that game code names
// directly, holding that model's index in the model-information table, or -1
// while the model is not defined. Cleared before the model definitions load
// and filled by name as they load.
#include <cstdint>

#include "app/core/name_hash.h"

#include "world/models/model_index_list.h"

#define MODEL_INDEX_DECLARE(var, name) extern int32_t var;
MODEL_INDEX_LIST(MODEL_INDEX_DECLARE)
#undef MODEL_INDEX_DECLARE

constexpr int32_t kModelIndexVariableCount = 429;

// Every variable back to -1.
void InitModelIndices();
// The variable of the first listed name equal to `name` in any letter case,
// or null.
int32_t* FindModelIndexVariable(const char* name);
// Stores the index into the variable named by `name`, if there is one.
void SetModelIndexFromName(const char* name, int32_t index);
// The same for a caller that holds the name's key (ComputeNameHash of it)
// already: the name is not hashed again.
void SetModelIndexFromName(const char* name, HashID nameKey, int32_t index);
// True when the strings differ: each character not a lower-case letter is
// raised by 32 and the two compared up to the end of the first; a longer
// second string differs too.
bool CompareNoCase(const char* a, const char* b);

bool IsLampModel(int32_t index);
bool IsPlantModel(int32_t index);
bool IsGlassModel(int32_t index);
bool IsSlingshotModel(int32_t index);
