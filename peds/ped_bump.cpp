/*
 * Decides whether two peds bump and what follows from it. ProcessBump filters the pair by flags,
 * allegiance and minigame state, then runs TestBump once in each direction, since only a player
 * with the other ped in front can deal a hit. TestBump weighs that player's speed against the
 * pair's thresholds and applies the damage. The two results are merged so that speech and hit
 * voice are each requested at most once per call.
 */
#include "peds/ped_bump.h"

#include "peds/ped.h"
#include "services/action_tree_service.h"
#include "services/ai_service.h"
#include "services/audio_service.h"
#include "services/minigame_service.h"
#include "services/story_service.h"

void PedBumpThresholds(bool board, bool alliesOrMinigame, float& slight, float& shove) {
  if (board) {
    slight = 0.06f;
    shove = 0.09f;
  } else if (alliesOrMinigame) {
    slight = shove = 0.1f;
  } else {
    slight = 0.2f;
    shove = 0.28f;
  }
}

void CPed::TestBump(CPed* a, CPed* b, PedBumpResult& out) {
  if (!a || !b || !a->IsPlayer()) return;
  CVector forward;
  a->GetForward(forward);
  const CVector towards = b->GetPosition() - a->GetPosition();
  if (!(DotProduct(forward, towards) > 0.0f)) return;
  if (svc::ActionTrees().IsBumpProof(b)) return;
  const bool board = a->GetPedFlag(kPedFlagBoardPhysics) != 0;
  const bool calm = svc::AI().InAllyChain(a, b) || svc::Minigames().MinigameRunning();
  float slight = 0.0f, shove = 0.0f;
  PedBumpThresholds(board, calm, slight, shove);
  const float speed = board ? a->moveSpeed.Magnitude() : a->ownVelocity.Magnitude();
  out.female = svc::Story().HasFemaleVoice(b);
  if (speed < slight) return;
  // The push runs from the point 0.4 of the way along a's forward towards b.
  const CVector from = a->GetPosition() + forward * (0.4f * DotProduct(forward, towards));
  // With b 1.0 straight ahead, from lies 0.4 along the way and push is 0.6 long; a sideways offset
  // is kept whole.
  const CVector push = b->GetPosition() - from;
  PedHitArgs hit;
  hit.push = &push;
  // At thresholds 0.2 and 0.28 a speed of 0.25 is a slight bump; where both are 0.1, every speed
  // that gets here is a shove.
  hit.nodeName = speed >= shove ? "BUMPSHOVE" : "SLIGHTBUMP";
  b->ApplyDamage(hit);
  out.voice = true;
  if (speed >= shove) {
    svc::AI().NoteShove(a, b);
    out.shoved = true;
  }
}

void CPed::ProcessBump(CPed* other) {
  if (!other) return;
  const bool special = svc::AI().IsSpecialBumpPair(this, other);
  const bool mission = svc::Story().IsMissionBumpPair(this, other);
  const bool minigame = svc::Minigames().MinigameRunning();
  const bool allowed = svc::AI().FollowsPlayer(other) || minigame;
  bool bumps;
  if (GetPedFlag(kPedFlagBumpEnabled) && other->GetPedFlag(kPedFlagBumpEnabled)) {
    if (GetPedFlag(kPedFlagHoldingHands) && other->GetPedFlag(kPedFlagHoldingHands))
      bumps = minigame;
    else if (special || mission)
      bumps = allowed;
    else
      bumps = true;
  } else {
    bumps = allowed;
  }
  if (!bumps) return;
  svc::AI().AddBumpStimulus(this, other);
  PedBumpResult r;
  TestBump(this, other, r);
  PedBumpResult back;
  TestBump(other, this, back);
  r.shoved |= back.shoved;
  r.voice |= back.voice;
  // The voice is that of the ped who was shoved, so the reverse test's answer counts only if it
  // shoved.
  if (back.shoved) r.female = back.female;
  if (r.voice) svc::Story().BumpSpeech(this, other);
  if (r.shoved) {
    const CPed* at = IsPlayer() ? other : this;
    svc::Audio().PlayHitVoice(r.female ? "FemaleHitVox" : "MaleHitVox", at);
  }
}
