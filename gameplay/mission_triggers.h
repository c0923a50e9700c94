#pragma once
// The mission character triggers: people standing in the world who start a
// conversation (and through it, most often, a mission) when the player walks
// up to them and presses the talk button. The manager keeps up to 24 of them
// with their radar blips, makes and removes their peds as the camera comes and
// goes, and raises the talk prompt for the nearest one that would talk.
// Main thread only.
#include <cstdint>

#include "app/core/vector.h"

constexpr int32_t kMaxCharacterTriggers = 24;
// Gift kinds that stand for money.
constexpr int32_t kGiftMoney100 = 22;
constexpr int32_t kGiftMoney500 = 23;
constexpr int32_t kGiftMoney1000 = 24;

struct CharacterTrigger {
  int32_t model = -1;
  int32_t area = 0;
  CVector position;
  float heading = 0.0f;  // radians, wrapped
  float radius = 0.0f;
  char nodePath[64] = {};
  char treeFile[64] = {};
  int32_t attitudeValue = 0;
  // 0 equal, 1 not equal, 2 less, 3 greater, 4 less or equal, 5 greater or equal.
  int32_t attitudeOperator = 5;
  int32_t blip = -1;
  bool needsGift = false;
  int32_t giftKind = 0;
  char giftPrompt[24] = {};
  char noGiftPrompt[24] = {};
  bool strict = true;
  int32_t mission = -1;  // -1: a trigger of no mission
  int32_t blipIcon = 3;
  bool movePeds = true;
  int32_t weaponModel = -1;
  const void* pedNode = nullptr;
  uint8_t blipOption = 0;
  int32_t ped = -1;  // script handle
  bool giftReceived = false;
};

// A character trigger as the script command gives it: no mission, attitude
// at least 0, no blip, no gift, no weapon and no node.
struct ScriptCharacterTrigger {
  int32_t character = 0;
  uint8_t areaCode = 0;  // the point list's
  CVector position;
  float heading = 0.0f;  // wrapped, radians
  float radius = 0.0f;
  char name1[64] = {};  // the conversation's node path
  char name2[64] = {};  // its tree file
};

class CMissionTriggerMgr {
 public:
  // False when a trigger of that model stands at the same x and y, ped
  // production is stopped, or all 24 are taken. The heading is wrapped; the
  // prompts are kept only for a gift trigger; a blip icon other than -1
  // makes the blip at once.
  static bool AddTrigger(const CharacterTrigger& trigger);
  static bool AddScriptTrigger(const ScriptCharacterTrigger& trigger);
  // The first trigger of that area code at the same x and y: its ped and
  // blip go, and the later triggers move up.
  static void RemoveTrigger(int32_t area, const CVector& position);
  static bool IsTriggerPed(int32_t pedHandle);
  // At restart: every blip and ped goes.
  static void Reset();
  // Once a frame.
  static void Update();
  // The HUD's talk prompt, while the player may talk to the best trigger.
  static void PostTalkPrompt();

  static int32_t Count();
  static const CharacterTrigger* Get(int32_t index);
  static bool TalkPromptReady();
  static bool GiftPromptShown();
  static uint64_t HashState(uint64_t hash);
};

// Forgets every trigger without touching blips or peds (the state reset).
void ResetMissionTriggersState();

// Attitude against a value under one of the six operators (equality within
// 0.00001).
bool CompareAttitude(float attitude, int32_t op, float value);
// The money a gift kind stands for; 0 for an item kind.
int32_t GiftMoney(int32_t kind);
