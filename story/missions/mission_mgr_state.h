#pragma once
// Test control of the mission manager: a mission table set directly, the
// nodes owned by the manager from then on (a tree root made on the heap).
#include <vector>

#include "story/missions/mission_mgr.h"

void SetMissionTableForTest(ActionNode* ownedRoot, std::vector<ActionNode*> nodes,
                            std::vector<CMissionData> records);
