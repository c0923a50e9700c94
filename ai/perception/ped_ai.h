#pragma once
// The AI's records of one ped: its objective queue, sight, AI state and
// combat record. They are kept beside the ped, one per ped-pool slot, made
// the first time the AI asks about a ped and dropped when the slot holds
// another ped (or none).
#include <cstdint>

#include "ai/objectives/objective_queue.h"
#include "ai/perception/ped_ai_state.h"
#include "ai/perception/ped_combat.h"
#include "ai/perception/ped_vision.h"

class CDockLocation;
class CPed;

struct PedAI {
  explicit PedAI(CPed* ped);
  PedAI(const PedAI&) = delete;
  PedAI& operator=(const PedAI&) = delete;

  CPed* ped = nullptr;
  uint8_t slotStatus = 0;  // the pool slot's status byte when made
  ObjectiveQueue queue;
  CPedVision vision;
  CPedAIState state;
  CPedCombat combat;
  // The dock location the dock conditions chose; kept until cleared.
  CDockLocation* currentDock = nullptr;
};

// The ped's records, made on first use; null for null or a ped outside the
// ped pool. A new ambient ped starts with a Wander default at speed 0.3,
// any other with Idle.
PedAI* GetPedAI(CPed* ped);
// The records if they exist; nothing is made.
PedAI* FindPedAI(const CPed* ped);
// Drops the records of slots whose ped has gone (once a frame).
void ReapPedAI();
// Drops every record (restart, shutdown, tests).
void ReleaseAllPedAI();
int32_t CountPedAI();
