#include "peds/ped_bump.h"

#include "peds/ped.h"

namespace {
PedBumpHooks g_hooks;

bool Ask(bool (*f)(const CPed*, const CPed*), const CPed* a, const CPed* b) { return f && f(a, b); }
}  // namespace

void SetPedBumpHooks(const PedBumpHooks& hooks) { g_hooks = hooks; }
const PedBumpHooks& GetPedBumpHooks() { return g_hooks; }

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
  if (g_hooks.bumpProof && g_hooks.bumpProof(b)) return;
  const bool board = a->GetPedFlag(kPedFlagBoardPhysics) != 0;
  const bool calm =
      Ask(g_hooks.inAllyChain, a, b) || (g_hooks.minigameRunning && g_hooks.minigameRunning());
  float slight = 0.0f, shove = 0.0f;
  PedBumpThresholds(board, calm, slight, shove);
  const float speed = board ? a->moveSpeed.Magnitude() : a->ownVelocity.Magnitude();
  out.female = g_hooks.femaleVoice && g_hooks.femaleVoice(b);
  if (speed < slight) return;
  // The push runs from the point 0.4 of the way along a's forward towards b.
  const CVector from = a->GetPosition() + forward * (0.4f * DotProduct(forward, towards));
  const CVector push = b->GetPosition() - from;
  PedHitArgs hit;
  hit.push = &push;
  hit.nodeName = speed >= shove ? "BUMPSHOVE" : "SLIGHTBUMP";
  b->ApplyDamage(hit);
  out.voice = true;
  if (speed >= shove) {
    if (g_hooks.noteShove) g_hooks.noteShove(a, b);
    out.shoved = true;
  }
}

void CPed::ProcessBump(CPed* other) {
  if (!other) return;
  const bool special = Ask(g_hooks.specialPair, this, other);
  const bool mission = Ask(g_hooks.missionPair, this, other);
  const bool minigame = g_hooks.minigameRunning && g_hooks.minigameRunning();
  const bool allowed = (g_hooks.followsPlayer && g_hooks.followsPlayer(other)) || minigame;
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
  if (g_hooks.addBumpStimulus) g_hooks.addBumpStimulus(this, other);
  PedBumpResult r;
  TestBump(this, other, r);
  PedBumpResult back;
  TestBump(other, this, back);
  r.shoved |= back.shoved;
  r.voice |= back.voice;
  if (back.shoved) r.female = back.female;
  if (r.voice && g_hooks.bumpSpeech) g_hooks.bumpSpeech(this, other);
  if (r.shoved && g_hooks.hitVoice) {
    const CPed* at = IsPlayer() ? other : this;
    g_hooks.hitVoice(r.female ? "FemaleHitVox" : "MaleHitVox", at);
  }
}
