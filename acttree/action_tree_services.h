#pragma once
// Services of the action-tree subsystem that start-up, the game update and
// shutdown call.
#include <cstdint>

struct ConditionList {
  int32_t count = 0;
};
// The global condition list the game clears on set-up and shutdown.
extern ConditionList g_GlobalConditionList;
void ClearConditionList(ConditionList* list);

void InitialiseActionTrees();
void InitialiseActionNodeNames();
void LoadGlobalButes();
void BindGlobalActionBanks();
void ShutdownActionTrees();
