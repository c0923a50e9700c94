#pragma once
// What the HUD's social prompts read each frame of the player and of the ped
// the player targets, asked of the peds' social logic through the AI service.
// The HUD only picks and draws from these; their rules are the peds'.
#include <cstdint>

class CPed;

constexpr int32_t kSocialActionKinds = 14;  // the action components, kinds 23 to 36

struct SocialPromptPlayerFacts {
  float position[3] = {}, forward[3] = {0.0f, 1.0f, 0.0f};
  // The camera's fade state is 2.
  bool screenFaded = false;
  // Two state words at 1 or a third non-zero.
  bool blockingState = false;
  bool inVehicle = false;
  // The action controller plays "Crouch".
  bool crouching = false;
  // The fourth state word is 1 and its entity stands at this position.
  bool stateEntityHeld = false;
  float stateEntityPosition[3] = {};
  bool socialLock = false;
  bool mascot = false;
  // The mission that lets the mascot socialise is completed, done or running.
  bool mascotMissionOpen = false;
  // Pad button 10 pressed, and the current target is none or a ped.
  bool giftButton = false;
  bool currentTargetNoneOrPed = true;
  // Armed with the kick-me weapon.
  bool holdsKickMe = false;
  int32_t punishmentPoints = 0;
  int32_t apologyThreshold = 0;
  // Any of the three apology-blocking words non-zero.
  bool apologyBlocked = false;
  // Story gates A, B, C, the fifth art class (the Flirt rule) and the first
  // art class (the Greet picture), each open when completed, done or running.
  bool gateA = false, gateB = false, gateC = false;
  bool classGate = false, artClassGate = false;
};

struct SocialPromptTargetFacts {
  CPed* ped = nullptr;
  float position[3] = {}, forward[3] = {0.0f, 1.0f, 0.0f};
  // One of the two special models of the model-index table.
  bool specialModel = false;
  bool dog = false;
  bool female = false;
  bool old = false;
  bool partnerOfPlayer = false;
  bool scenario = false;
  bool authority = false;
  int32_t faction = 12;
  int32_t statsClass = 0;
  // An exchange running, or less than 400 ms of game time since its last.
  bool exchangeInProgress = false;
  // The emotion record's blocking flag of each action, in kind order.
  uint8_t blocked[kSocialActionKinds] = {};
  // Its objective is an attack (kind 7) on the player; one of kind 22.
  bool attackingPlayer = false;
  bool objective22 = false;
  // Its social references (A to D) hold the player; the player's A holds it.
  bool refA = false, refB = false, refC = false, refD = false;
  bool playerRefA = false;
  int32_t socialState = 0;
  int32_t wantedItem = 0;
  int32_t specialWantWord = 0;
  // None of its busy states.
  bool free = false;
  bool readyToBeKissed = false;
  bool inAllyChain = false;
  bool canReceiveGift = false;
  // Gift flags 1, 2 and 3 as bits 1 to 3.
  uint8_t giftFlags = 0;
  int32_t giftState = 0, secondGiftState = 0;
  int32_t errandCount = 0;
  bool errandCheck = false;
  bool playerHoldsWanted = false;
  // The ped-side make-up case that asks for item 2.
  bool makeUpGift = false;
  bool weaponBlock = false;
  // The weapon models the items 1 and 2 need are loaded.
  bool giftWeaponLoaded = false;
  // The player is in the ped's relations 1, 2 and 3.
  bool relation1 = false, relation2 = false, relation3 = false;
  // The further emotion-record test that lets a held ped apologise; the
  // ped's action-tree context targets the player.
  bool apologyEmotionTest = false;
  bool contextTargetsPlayer = false;
  // The emotion towards the player, lower friendlier.
  int32_t emotion = 4;
  float healthFraction = 1.0f;
  // Ped stat 63 over 100.
  float humiliateHealth = 0.0f;
};
