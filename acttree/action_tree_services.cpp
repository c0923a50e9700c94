// Interim: recording least forms until the subsystem lands.
#include "acttree/action_tree_services.h"

#include "platform/call_record.h"

ConditionList g_GlobalConditionList;

void ClearConditionList(ConditionList* list) {
  plat::RecordCall("ClearConditionList");
  if (list) list->count = 0;
}

void InitialiseActionTrees() { plat::RecordCall("InitialiseActionTrees"); }
void InitialiseActionNodeNames() { plat::RecordCall("InitialiseActionNodeNames"); }
void LoadGlobalButes() { plat::RecordCall("LoadGlobalButes"); }
void BindGlobalActionBanks() { plat::RecordCall("BindGlobalActionBanks"); }
void ShutdownActionTrees() { plat::RecordCall("ShutdownActionTrees"); }
