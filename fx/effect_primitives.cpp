/*
 * Runs the spawned-effect, heat-haze and sound primitives, and the pool of haze sources that the
 * haze primitives feed. Start sets the first state, Update works from the owner's placement, and
 * End marks the primitive finished and gives back what it holds. A spawned effect is created
 * through the global manager and watched through the primitive's proxy. A haze primitive keeps
 * just a slot number; HeatHazeSources owns the particles and moves them in its own Step.
 */
#include "fx/effect_primitives.h"

#include <algorithm>
#include <cmath>

#include "fx/particle_system.h"
#include "platform/crand.h"

HeatHazeSources g_heatHazeSources;

namespace {
// The random factor runs from 8/23 to 23/23, so the size is about 35% to 100% of the intensity
// before the limit cuts it.
float HazeSize(float intensity, float limit) {
  const float s = static_cast<float>((plat::CRand() & 15) + 8) / 23.0f * intensity;
  return std::min(s, limit);
}
float Local(const EffectPrimitive& p) { return p.start.Elapsed() - p.definition->StartTime; }
}  // namespace

// --- Spawned effects ----------------------------------------------------------------------

bool SpawnEffectPrimitive::Start(const SpawnEffectDefinition* def) {
  definition = def;
  offset = direction = kNoCurveInstance;
  if (!value_over_time::Instantiate(&offset, def->offset) ||
      !value_over_time::Instantiate(&direction, def->direction))
    return false;
  // One step left, so the first Update counts down to zero and creates the effect at once.
  countdown = 1;
  EffectPrimitive::Start();
  return true;
}

// Draws a wait of 1 to 255 steps: a delay of 2 seconds and a random 0.5 give 30. Without a delay
// the countdown stays 0, so Update keeps ending up here and the effect is not started again.
void SpawnEffectPrimitive::Reschedule() {
  const float delay = Definition()->respawnDelay;
  if (delay <= 0.0f) return;
  const int32_t steps = static_cast<int32_t>(g_effectRandom.NextFloat() * delay * 30.0f);
  countdown = static_cast<uint8_t>(std::clamp(steps, 1, 255));
}

void SpawnEffectPrimitive::UpdateLocation(const EffectPlacement& placement, float t) {
  float o[3] = {}, d[3] = {};
  value_over_time::Evaluate(&offset, o, t);
  value_over_time::Evaluate(&direction, d, t);
  EffectPlacement local;
  OrientTransformAlong(local, CVector(d[0], d[1], d[2]));
  local.translation = CVector(o[0], o[1], o[2]);
  // The owner's placement composed with the local one.
  EffectPlacement world;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) sum += placement.rotation[r][k] * local.rotation[k][c];
      world.rotation[r][c] = sum;
    }
  world.translation = placement.Apply(local.translation);
  world.scale = placement.scale * local.scale;
  proxy.SetTransform(world);
}

void SpawnEffectPrimitive::Update(const EffectPlacement& placement) {
  const float t = Local(*this);
  if (proxy.GetHandle()) {
    UpdateLocation(placement, t);
    return;
  }
  // Zero without a handle means the effect ended or could not be created. A wait drawn here starts
  // counting on the next step.
  if (countdown == 0) {
    Reschedule();
    return;
  }
  if (--countdown != 0) return;
  const char* name = Definition()->effectName;
  if (name[0]) {
    const EffectId id = g_effectDefinitionManager.FindDefinition(name);
    g_effectManager.CreateEffect(&id, &proxy, 0);
  }
  if (proxy.GetHandle())
    UpdateLocation(placement, t);
  else
    Reschedule();
}

void SpawnEffectPrimitive::End() {
  Finish();
  value_over_time::Release(&offset);
  value_over_time::Release(&direction);
  // Must come before the destructor call, since it needs the handle. That call ends the proxy's
  // lifetime, so End may run once per constructed record.
  if (proxy.GetHandle()) proxy.SlowKill(0.1f);
  // The record goes back to its pool: the proxy lets its effect run on
  // unowned.
  proxy.~EffectSpawnProxy();
}

// --- Heat haze ---------------------------------------------------------------------------

bool HeatHazePrimitive::Start(const HeatHazeDefinition* def) {
  definition = def;
  slot = -1;
  if (!value_over_time::Instantiate(&intensity, def->intensity)) return false;
  EffectPrimitive::Start();
  return true;
}

void HeatHazePrimitive::Update(const EffectPlacement& placement) {
  const HeatHazeDefinition* def = Definition();
  const float detail = owner ? owner->detail : 0.0f;
  // Too little detail gives the slot back; with slot at -1 the source is added afresh once detail
  // recovers.
  if (def->minimumDetail > detail) {
    if (slot != -1) g_heatHazeSources.Remove(slot);
    slot = -1;
    return;
  }
  const float v = value_over_time::Evaluate1(&intensity, Local(*this));
  if (slot == -1 && v > 0.0f) {
    const CVector up =
        def->followPlacement
            ? CVector(placement.rotation[0][2], placement.rotation[1][2], placement.rotation[2][2])
            : CVector(0.0f, 0.0f, 1.0f);
    // Position and direction are read just here, so the source stays put when the placement moves
    // later. If the pool is full, slot stays -1 and the next Update tries again.
    slot = g_heatHazeSources.Add(placement.translation, up, def->sizeLimit, v);
  } else if (slot != -1 && v > 0.0f) {
    g_heatHazeSources.SetIntensity(slot, v);
  } else if (slot != -1) {
    g_heatHazeSources.Remove(slot);
    slot = -1;
  }
}

void HeatHazePrimitive::End() {
  if (slot != -1) g_heatHazeSources.Remove(slot);
  slot = -1;
  Finish();
  value_over_time::Release(&intensity);
}

// --- Sound -------------------------------------------------------------------------------

bool SoundPrimitive::Start(const PlaySoundDefinition* def) {
  definition = def;
  state = 0;
  repeats = def->period > 0.0f ? 1 : 0;
  negativePeriod = def->period < 0.0f ? 1 : 0;
  phase = 6666666.0f;
  EffectPrimitive::Start();
  return true;
}

void SoundPrimitive::Update(const EffectPlacement& placement) {
  position = placement.translation;
  if (!repeats) return;
  const float period = Definition()->period;
  const float x = Local(*this) / period;
  // Floor keeps the phase within one period, even before the start time: with period 2, a local
  // time of 5 gives 1 and -0.5 gives 1.5.
  phase = period * (x - std::floor(x));
}

// --- Heat-haze sources -------------------------------------------------------------------

int32_t HeatHazeSources::Add(const CVector& position, const CVector& direction, float sizeLimit,
                             float intensity) {
  for (int32_t i = 0; i < kSources; ++i) {
    Source& s = sources_[i];
    if (s.count != 0) continue;
    s.position = position;
    s.intensity = intensity;
    s.direction = direction;
    s.direction.Normalise();
    // For a unit direction the jitter is widest across it and zero along it: (0, 0, 1) gives (2,
    // 2, 0).
    s.spread =
        CVector((1.0f - std::fabs(direction.x)) * 2.0f, (1.0f - std::fabs(direction.y)) * 2.0f,
                (1.0f - std::fabs(direction.z)) * 2.0f);
    s.sizeLimit = sizeLimit;
    s.created = 128;
    // The count doubles as the in-use mark, so it must not be 0: intensity 0.25 gives 5 particles,
    // 0.1 is raised to 4.
    s.count = std::clamp(static_cast<int32_t>(intensity * 20.0f), 4, kParticles);
    for (int32_t k = 0; k < s.count; ++k) {
      s.particles[k] = position;
      s.sizes[k] = HazeSize(intensity, sizeLimit);
    }
    ++inUse_;
    return i;
  }
  return -1;
}

void HeatHazeSources::Remove(int32_t slot) {
  // Refusing a free slot keeps a second removal from lowering inUse_ again, which would make Step
  // stop before it reached the last sources.
  if (slot < 0 || slot >= kSources || sources_[slot].count == 0) return;
  sources_[slot].count = 0;
  --inUse_;
}

void HeatHazeSources::SetIntensity(int32_t slot, float value) {
  if (slot >= 0 && slot < kSources) sources_[slot].intensity = value;
}

void HeatHazeSources::Clear() {
  for (Source& s : sources_) s.count = 0;
  inUse_ = 0;
}

void HeatHazeSources::Step() {
  int32_t seen = 0, stepped = 0;
  for (Source& s : sources_) {
    // Stops once every used slot was seen or four were stepped. Slots go in order, so with more
    // than four in view the later ones stand still; sources out of view don't use up the four.
    if (seen >= inUse_ || stepped >= 4) break;
    if (s.count == 0) continue;
    ++seen;
    if (!EffectCameraSees(s.position, 0.0f)) continue;
    ++stepped;
    const float L = s.sizeLimit, I = s.intensity;
    for (int32_t k = 0; k < s.count; ++k) {
      CVector& p = s.particles[k];
      float& size = s.sizes[k];
      // Size is also the distance moved per step, so a particle slows as it shrinks. From size 1
      // it drops below 0.01 after about 90 steps, unless it passes the limit radius first.
      p += s.direction * size;
      const float jitter[3] = {
          (static_cast<float>(plat::CRand() & 63) / 63.0f - 0.5f) * I * 0.25f * L * s.spread.x,
          (static_cast<float>(plat::CRand() & 63) / 63.0f - 0.5f) * I * 0.25f * L * s.spread.y,
          (static_cast<float>(plat::CRand() & 63) / 63.0f - 0.5f) * I * 0.25f * L * s.spread.z};
      p += CVector(jitter[0], jitter[1], jitter[2]);
      size *= 0.95f;
      if (Distance3D(p, s.position) > L || size < 0.01f) {
        p = s.position;
        size = HazeSize(I, L);
      }
    }
  }
}
