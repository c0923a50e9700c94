#pragma once
// Peds shoving each other when they walk into one another: who may bump
// whom, and how hard the player's bump lands.
#include <cstdint>

class CPed;

// What a bump asks of the owners around the peds. Empty entries answer
// "no": no special or mission pair, no minigame, not bump-proof, male.
struct PedBumpHooks {
  // Ready to be kissed or to receive a gift, flag 13, the rat or a dog, or a
  // scenario ped, on either side.
  bool (*specialPair)(const CPed* a, const CPed* b) = nullptr;
  // The second special animal or a non-player mission ped on either side.
  bool (*missionPair)(const CPed* a, const CPed* b) = nullptr;
  // `other` follows the player, directly or up its leader chain.
  bool (*followsPlayer)(const CPed* other) = nullptr;
  bool (*minigameRunning)() = nullptr;
  bool (*inAllyChain)(const CPed* a, const CPed* b) = nullptr;
  // The ped's main controller plays one of the two bump-proof nodes.
  bool (*bumpProof)(const CPed* ped) = nullptr;
  bool (*femaleVoice)(const CPed* ped) = nullptr;
  // A bump stimulus (18) from `source`, unless one from it is held already.
  void (*addBumpStimulus)(CPed* source, CPed* target) = nullptr;
  void (*bumpSpeech)(CPed* a, CPed* b) = nullptr;
  void (*hitVoice)(const char* name, const CPed* at) = nullptr;
  void (*noteShove)(CPed* a, CPed* b) = nullptr;
};
void SetPedBumpHooks(const PedBumpHooks& hooks);
const PedBumpHooks& GetPedBumpHooks();

struct PedBumpResult {
  bool shoved = false;
  bool voice = false;
  bool female = false;
};

// The slight-bump and shove thresholds of a pair: 0.2 and 0.28; 0.1 and 0.1
// in one ally chain or while a minigame runs; 0.06 and 0.09 on a board.
void PedBumpThresholds(bool board, bool alliesOrMinigame, float& slight, float& shove);
