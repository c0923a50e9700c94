#pragma once
// The model facts streaming reads and the few model operations it calls, in
// one place: everything streaming knows about the model table goes through
// here.
#include <cstdint>

#include "world/models/model_kind.h"

namespace stream_models {
bool Exists(int32_t index);
int32_t IndexByName(const char* name);  // -1 when no model has the name
uint8_t Kind(int32_t index);            // 0 for no model
uint32_t NameKey(int32_t index);        // 0 for no model
int32_t TxdSlot(int32_t index);         // -1 for none
// The animation-group ids a model needs (its animation file and three extra
// groups), -1 where none.
void AnimGroupIds(int32_t index, int32_t out[4]);
int32_t RefCount(int32_t index);
uint32_t Flags(int32_t index);  // simple and time models; 0 otherwise
bool IsSimpleOrTime(int32_t index);
void SetVisibility(int32_t index, uint8_t value);
uint8_t GetVisibility(int32_t index);
void DeleteRwObject(int32_t index);
// A prop-anim model's action-tree index (after resolving it), -1 for none.
int32_t ActionTreeIndex(int32_t index);
// Prop-anim models that use tree `tree` lose their hold on its bank.
void ClearActionTreeBank(int32_t tree);
// Prop-anim models that use tree `tree` take their nodes from it.
void BindActionTreeBank(int32_t tree);
// Calls fn(index) for every model of the ped range with a record.
void ForEachPedModel(void (*fn)(int32_t index));
// A ped model looks its seasonal texture dictionary up (the dictionaries are
// all named by now); nothing for other models.
void ResolvePedAltTxd(int32_t index);
// The first special ped model, -1 until the definitions name one.
int32_t FirstSpecialModel();
}  // namespace stream_models
