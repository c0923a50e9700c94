// Stands in for the ped subsystem's services whose classes are not split out
// yet (ped types and statistics, the player look-ups, the peds' action-tree
// step) until they are built: records each call from start-up, the game
// update and shutdown, and the player's action requests that input sets or
// clears; no player unless a test makes one. Answers the action trees' ped
// hooks from the peds' own records.
#pragma once
#include <cstdint>

#include "app/core/vector.h"

class CPed;
class CPlayerPed;

void CreatePedTypeData();
void LoadPedStats();
void ReleasePedTypeData();
void ReleasePedStatsBuffer();

// The player, when one exists (none until the world can create peds).
CPlayerPed* FindPlayerPed();
// The player's (or the player's vehicle's) position as x, y, z; the origin
// while there is no player.
void FindPlayerCoors(float* xyz);

// The peds' step, once a frame: each spawned ped's control step, then its
// move at the speed its locomotion asks (in place of root motion and the
// collision pass).
void ProcessPedActionTrees(float dt);
// The player's own cycle time on its main animation channel, in
// milliseconds, after the latest frame; kept past the player's release.
uint32_t PlayerCycleTimeMs();

// The game's peds: the player and two civilians from the pool, with the
// statistics sets "STAT_PLAYER" and "STAT_CIVILIAN" and the walking tree
// "/Global/PedLoco" (from "Act/PedLoco.act"); false (and nothing made)
// without the tree or the pool.
bool SpawnDemoPeds(const CVector& playerAt);
// The demo's body for a ped without a model: the demo ped model, whose
// walking cycle's root motion moves the ped; none without it.
void GiveDemoBody(CPed* ped);
CPed* DemoCivilian(int32_t i);
// Where the player was and the name key of its main node after the latest
// frame; kept past the peds' release for the run's summary.
CVector PlayerSummaryPosition();
// The first civilian's health and the hit reactions it played, after the
// latest frame; kept past the peds' release for the run's summary.
float CivilianSummaryHealth();
uint32_t CivilianSummaryReactions();
// The scripts' first player-slot counter after the latest frame.
int32_t SlotSummaryCounter();
uint32_t PlayerSummaryNodeKey();
// Of the player and the civilians after the latest frame: the peds with a
// model and the body-part spheres found.
uint32_t BodySummaryWithModel();
uint32_t BodySummaryPartsFound();

// Back to no player.
void ResetPedState();
uint64_t HashPedState(uint64_t h);
