#pragma once
// The player's noise and the program-wide alertness it raises. Each frame
// the noise is worked out from how the player moves and what it walks on;
// the alertness rises with the noise and with the stimuli the player makes,
// and decays over time. Peds read the noise to hear footsteps.
#include <cstdint>

class CPed;

// The awareness attribute set's values (defaults when the tree has none).
struct PlayerAwarenessValues {
  float decayRate = 0.3f;
  float decayPeriod = 3.0f;
  float alertnessScale = 5.0f;
  int32_t combatCheckFrames = 15;
  float sneakSlow = 0.2f;
  float sneakFast = 0.4f;
  float walkMin = 0.4f;
  float walkMax = 1.0f;
};
// The default awareness set, or the defaults above without one.
PlayerAwarenessValues ReadPlayerAwareness();

// How far sound carries on a ground surface: its own factor for kinds 1..65,
// the base factor for any other; 1 while the tree has no surface set.
float SurfaceSoundRange(int32_t surface);

// How the player moves this frame, as the noise reads it.
struct PlayerMoveFacts {
  int32_t surface = 0;
  float desiredSpeed = 0.0f;
  bool sneaking = false;
  // The player hides (makes no noise at all).
  bool hidden = false;
};
PlayerMoveFacts ReadPlayerMoveFacts(const CPed* player);
// The noise for the facts and the surface's factor.
float PlayerNoiseFor(const PlayerMoveFacts& move, const PlayerAwarenessValues& v,
                     float surfaceFactor);

float GetPlayerNoise();
float GetAlertness();
// Raises the alertness to amount / scale when that is higher (kept to 0..1).
void RaiseAlertness(float amount);
// Whether a non-player ped targeted the player while fighting at the last check.
bool PlayerTargetedInCombat();

// The frame step: decay, the noise, the rise it brings, and every
// combat-check period the look for peds fighting the player.
void UpdatePlayerAlertness();
void ResetPlayerAlertness();
