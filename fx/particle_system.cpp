/*
 * Runs particle systems out of one shared pool of particles. Start builds a system's emitters,
 * rate and info lists, Update then moves, ages and spawns particles, and End hands everything
 * back. Particles hang in one list in spawn order, and batches in a second list in the same order,
 * each batch standing for the next count particles from the head. Expiry and per-batch movement
 * depend on that match, so new particles go on at the tail and old ones leave at the head.
 */
#include "fx/particle_system.h"

#include <cmath>
#include <initializer_list>

#include "fx/effect_element_store.h"

ParticlePool g_particlePool;
CRandomGenerator g_effectRandom;

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kUpdateSeconds = 1.0f / 30.0f;

CVector Cross(const CVector& a, const CVector& b) {
  return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
CVector Normalised(const CVector& v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector comes back unchanged, which avoids a division by zero.
  return len > 0.0f ? CVector(v.x / len, v.y / len, v.z / len) : v;
}
float Random() { return g_effectRandom.NextFloat(); }
}  // namespace

int32_t LiveParticleCount() { return g_particlePool.InUse(); }

// --- The particle pool -------------------------------------------------------------------

void ParticlePool::Reset() {
  // Threads the free list from the last slot down, so the first Take gives slot 0. No system may
  // still hold particles here, since every slot goes back on the free list.
  free_ = nullptr;
  for (int i = kCapacity - 1; i >= 0; --i) {
    particles_[i] = Particle{};
    particles_[i].next = free_;
    free_ = &particles_[i];
  }
  inUse_ = 0;
}

Particle* ParticlePool::Take() {
  Particle* p = free_;
  // An empty pool gives null, which the spawn loops in Emit skip over.
  if (!p) return nullptr;
  free_ = p->next;
  // Only the link is cleared. Position and velocity are left from the last use until InitParticle
  // sets both.
  p->next = nullptr;
  ++inUse_;
  return p;
}

void ParticlePool::Return(Particle* particle) {
  // Overwrites next, so callers walking a list must read it before returning the particle.
  particle->next = free_;
  free_ = particle;
  --inUse_;
}

// --- Emitters ----------------------------------------------------------------------------

bool AngleEmitterInstance::Bind(const AngleEmitterDefinition* def) {
  definition = def;
  if (!def) return false;
  // Stops at the first value that fails and leaves the earlier ones in place; the caller then has
  // to call Release, as Start does.
  return value_over_time::Instantiate(&Target, def->Target) &&
         value_over_time::Instantiate(&MaxAngle, def->MaxAngle) &&
         value_over_time::Instantiate(&MinAngle, def->MinAngle) &&
         value_over_time::Instantiate(&Velocity, def->Velocity) &&
         value_over_time::Instantiate(&VelocityInaccuracy, def->VelocityInaccuracy) &&
         value_over_time::Instantiate(&PositionInaccuracy, def->PositionInaccuracy);
}

void AngleEmitterInstance::Release() {
  for (ValueOverTime* v :
       {&Target, &MaxAngle, &MinAngle, &Velocity, &VelocityInaccuracy, &PositionInaccuracy})
    value_over_time::Release(v);
}

void AngleEmitterInstance::Emit(float t, CVector* position, CVector* velocity) {
  const float inaccuracy = value_over_time::Evaluate1(&PositionInaccuracy, t);
  const float r = Random();
  // With flag bit 0 the radius is spread evenly; without it, it crowds towards the outside. For an
  // inaccuracy of 2 and r = 0.5 the radius is 1 or 1.5, and the halving below makes that an offset
  // of 0.5 or 0.75.
  const float radius = (definition->flags & 1) ? r * inaccuracy : (1.0f - r * r) * inaccuracy;
  // An even z with an even angle about it gives an even spread of directions over the sphere. The
  // fabs keeps rounding from putting a negative number under the root.
  const float z = 2.0f * Random() - 1.0f;
  const float s = std::sqrt(std::fabs(1.0f - z * z));
  const float phi = Random() * 2.0f * kPi;
  const CVector u(std::cos(phi) * s, std::sin(phi) * s, z);
  *position += CVector(0.5f * radius * u.x, 0.5f * radius * u.y, 0.5f * radius * u.z);

  float target[3] = {};
  value_over_time::Evaluate(&Target, target, t);
  const CVector raw(target[0], target[1], target[2]);
  // A target shorter than 0.1 has no usable direction, so the x axis stands in.
  const CVector axis =
      DistanceSquared(raw, CVector()) < 0.01f ? CVector(1.0f, 0.0f, 0.0f) : Normalised(raw);
  const float maxA = value_over_time::Evaluate1(&MaxAngle, t) * kPi / 180.0f;
  float minA = value_over_time::Evaluate1(&MinAngle, t) * kPi / 180.0f;
  // Crossed limits collapse to the maximum, which puts every direction at that one angle from the
  // axis.
  if (minA > maxA) minA = maxA;
  const bool nearZAxis = DistanceSquared(axis, CVector(0.0f, 0.0f, 1.0f)) < 0.01f ||
                         DistanceSquared(axis, CVector(0.0f, 0.0f, -1.0f)) < 0.01f;
  // The helper must not run along the axis, or both cross products would shrink to nothing and
  // leave no sideways directions to tilt towards.
  const CVector h = nearZAxis ? CVector(1.0f, 0.0f, 0.0f) : CVector(0.0f, 0.0f, 1.0f);
  const CVector b = Cross(axis, h);
  const CVector a = Cross(axis, b);
  const float polar = minA + Random() * (maxA - minA);
  const float azimuth = Random() * 2.0f * kPi;
  const float ca = std::cos(azimuth) * std::sin(polar), sa = std::sin(azimuth) * std::sin(polar);
  const float cp = std::cos(polar);
  const CVector direction =
      Normalised(CVector(a.x * ca + b.x * sa + axis.x * cp, a.y * ca + b.y * sa + axis.y * cp,
                         a.z * ca + b.z * sa + axis.z * cp));
  // Speeds are defined per second and stored per update, at 30 updates a second. Velocity 6 with
  // inaccuracy 3 and a random 0.5 gives 0.2 + 0.05 = 0.25 units per update.
  const float speed = value_over_time::Evaluate1(&Velocity, t) / 30.0f +
                      Random() * value_over_time::Evaluate1(&VelocityInaccuracy, t) / 30.0f;
  *velocity = CVector(direction.x * speed, direction.y * speed, direction.z * speed);
}

// --- Particle systems --------------------------------------------------------------------

bool ParticleSystemInstance::Start(const ParticleSystemDefinition* def) {
  definition = def;
  sizeLevel = 63;
  for (uint8_t& c : colour) c = 255;
  head = tail = nullptr;
  particleCount = 0;
  counters = 0;
  volume = nullptr;
  batchHead = batchTail = nullptr;
  levels = 0xFF;
  renderInfos = nullptr;
  movementInfos = nullptr;
  bool ok = true;
  // Emitters come from a limited store, so either may be missing. The angle emitter is required,
  // the source emitter only when the definition names one.
  angleEmitter = g_effectElementStore.TakeAs<AngleEmitterInstance>(FxElementKind::AngleEmitter);
  if (def->emitter.source)
    sourceEmitter =
        g_effectElementStore.TakeAs<SourceEmitterInstance>(FxElementKind::SourceEmitter);
  if (!angleEmitter || !angleEmitter->Bind(def->emitter.angle) ||
      (def->emitter.source && !sourceEmitter)) {
    if (angleEmitter) {
      // Bind may have stopped halfway, so its values are released before the element goes back.
      // The pointers are then cleared so that End does not return them a second time.
      angleEmitter->Release();
      g_effectElementStore.Return(angleEmitter);
    }
    if (sourceEmitter) g_effectElementStore.Return(sourceEmitter);
    angleEmitter = nullptr;
    sourceEmitter = nullptr;
    ok = false;
  } else if (sourceEmitter) {
    sourceEmitter->definition = def->emitter.source;
  }
  // From here a failure only stops the building. What is already linked stays on the system, where
  // End can free it.
  if (ok) ok = value_over_time::Instantiate(&rate, def->rate);
  // Appending through a pointer to the last link keeps the infos in the definition's order without
  // a special case for the first.
  RenderInfo** renderTail = &renderInfos;
  for (const FxDefinition* d = def->systemRenderInfos; ok && d; d = d->link) {
    RenderInfo* info = RenderInfo::Create(d);
    if (!info) {
      ok = false;
      break;
    }
    *renderTail = info;
    renderTail = &info->next;
  }
  MovementInfo** movementTail = &movementInfos;
  for (const FxDefinition* d = def->systemMovementInfos; ok && d; d = d->link) {
    MovementInfo* info = MovementInfo::Create(d);
    if (!info) {
      ok = false;
      break;
    }
    *movementTail = info;
    movementTail = &info->next;
  }
  start.SetNow();
  flags = 0;
  return ok;
}

void ParticleSystemInstance::FreeBatch(ParticleBatch* batch) {
  // Frees the infos and the batch but not its particles. The caller must already have unlinked the
  // batch, or never linked it, as with a half-built one from MakeBatch.
  RenderInfo::FreeList(&batch->renderInfos);
  MovementInfo::FreeList(&batch->movementInfos);
  g_effectElementStore.Return(batch);
}

void ParticleSystemInstance::End() {
  if (!Finished()) Finish();
  value_over_time::Release(&rate);
  if (angleEmitter) {
    // Values are released before their holder goes back to the store, which may hand it out again.
    angleEmitter->Release();
    g_effectElementStore.Return(angleEmitter);
    angleEmitter = nullptr;
  }
  if (sourceEmitter) {
    g_effectElementStore.Return(sourceEmitter);
    sourceEmitter = nullptr;
  }
  if (volume) {
    volume->Release();
    g_effectElementStore.Return(volume);
    volume = nullptr;
  }
  RenderInfo::FreeList(&renderInfos);
  MovementInfo::FreeList(&movementInfos);
  while (ParticleBatch* batch = batchHead) {
    batchHead = batch->next;
    FreeBatch(batch);
  }
  batchTail = nullptr;
  while (Particle* p = head) {
    // The head moves on first because Return reuses the next field.
    head = p->next;
    g_particlePool.Return(p);
  }
  tail = nullptr;
  particleCount = 0;
}

void ParticleSystemInstance::SetRateLevel(float x) {
  // Expects 0 to 1 and truncates to 15 steps, so 0.5 gives 7. The mask protects the speed level in
  // the upper bits, but a value past the range wraps: 16 becomes 0.
  levels = static_cast<uint8_t>((levels & 0xF0) | (static_cast<int>(x * 15.0f) & 15));
}
void ParticleSystemInstance::SetSpeedLevel(float x) {
  levels = static_cast<uint8_t>((levels & 0x0F) | ((static_cast<int>(x * 15.0f) & 15) << 4));
}
void ParticleSystemInstance::SetSizeLevel(float x) {
  sizeLevel = static_cast<uint8_t>(static_cast<int>(x * 63.0f) & 63);
}
void ParticleSystemInstance::SetColourOverride(const uint8_t rgba[4]) {
  for (int c = 0; c < 4; ++c) colour[c] = rgba[c];
}

void ParticleSystemInstance::SetVolume(float halfWidth, float depth, int partnerCount) {
  if (!volume) {
    volume = g_effectElementStore.TakeAs<ParticleVolume>(FxElementKind::ParticleVolume);
    // With no volume to be had, the system runs on unbounded.
    if (!volume) return;
  }
  volume->halfWidth = halfWidth;
  volume->depth = depth;
  // Leaving here keeps mode and partners as they were; a volume in mode 0 simply wraps.
  if (partnerCount <= 0 || !owner || !owner->definition) return;
  const int c = owner->definition->CountPrimitives();
  const int e = c - partnerCount;
  const int i = ListPosition();
  // Gives null for a position that holds no particle system, and the volume code accepts null
  // partners.
  auto system = [this](int position) -> ParticleSystemInstance* {
    EffectPrimitive* p = owner->PrimitiveForListPosition(position);
    return p && p->Kind() == static_cast<uint8_t>(FxElementKind::ParticleSystem)
               ? static_cast<ParticleSystemInstance*>(p)
               : nullptr;
  };
  if (i < e) {
    volume->mode = 1;
    volume->partnerA = system(3 * e - 2 * i - 3);
    volume->partnerB = system(3 * e - 2 * i - 2);
  } else {
    // Secondaries follow the first e positions and go in pairs, two to a primary. With 6
    // primitives and 4 partners e is 2, so position 4 gets mode 2 and position 5 mode 3, both with
    // the system at position 1 as primary.
    volume->mode = (i - e) % 2 == 0 ? 2 : 3;
    volume->primary = system((i - e) / 2);
  }
}

Particle* ParticleSystemInstance::RandomParticle() {
  if (!head) return nullptr;
  // With 10 particles and a random 0.37 this takes 3 steps and lands on the fourth. The test on
  // next keeps the walk on the list.
  int steps = static_cast<int>(static_cast<float>(particleCount) * Random());
  Particle* p = head;
  while (steps-- > 0 && p->next) p = p->next;
  return p;
}

void ParticleSystemInstance::Update(const EffectPlacement& placement) {
  Step(placement);
  if (!Started()) {
    // The first update runs extra steps so that the system appears already under way. Moving the
    // start back by one update each time lets local time advance as it would in normal running.
    for (int i = 0; i < Definition()->UpdatesAtStart; ++i) {
      start.Rewind(kUpdateSeconds);
      Step(placement);
    }
  }
  // Set only after the extra steps, so SpawnCount adds the initial burst in each of them as well.
  counters |= 0x80;
  if (volume) volume->Step(this);
}

void ParticleSystemInstance::Step(const EffectPlacement& placement) {
  const ParticleSystemDefinition* def = Definition();
  // This flag is global and still holds the previous system's choice, so it is set before any of
  // this step's work.
  g_particleWorldCoordinates = def->Has(kPsUseWorldCoordinates);
  // Velocity is per update, so no time factor is needed. Particles spawned later in this step
  // first move in the next one.
  for (Particle* p = head; p; p = p->next) p->position += p->velocity;
  const float t = LocalTime();
  // The counter alternates between 0 and 1, so infos update on every second step, beginning with
  // the first.
  const int counter = (counters >> 5) & 3;
  if (counter != 0) {
    counters = static_cast<uint8_t>((counters & ~0x60) | ((counter - 1) << 5));
  } else {
    counters = static_cast<uint8_t>((counters & ~0x60) | (1 << 5));
    InfoUpdate(t, placement);
  }
  Emit(SpawnCount(t), t, placement);
}

void ParticleSystemInstance::InfoUpdate(float t, const EffectPlacement& placement) {
  const ParticleSystemDefinition* def = Definition();
  for (RenderInfo* info = renderInfos; info; info = info->next) info->Update(t);
  for (MovementInfo* info = movementInfos; info; info = info->next) {
    info->Update(t, placement);
    info->Apply(head, particleCount, kUpdateSeconds);
  }
  // Expiry works by batch alone: without batch infos, particles stay until End.
  if (!def->batchRenderInfos && !def->batchMovementInfos) return;
  int expired = 0;
  // The oldest batch is at the head, so the first one still young enough ends the search. With an
  // expiration time of 2 and t = 5, a batch from 2.5 goes and one from 3.5 stays.
  while (batchHead && def->ExpirationTime < t - batchHead->startTime) {
    ParticleBatch* batch = batchHead;
    batchHead = batch->next;
    expired += batch->count;
    FreeBatch(batch);
  }
  if (!batchHead) batchTail = nullptr;
  for (int i = 0; i < expired && head; ++i) {
    Particle* p = head;
    // The volume must see the particle while its position is still valid, before the pool takes it
    // back.
    if (volume) volume->Expire(p);
    head = p->next;
    g_particlePool.Return(p);
    --particleCount;
  }
  if (!head) tail = nullptr;
  for (ParticleBatch* batch = batchHead; batch; batch = batch->next) {
    // Batch infos run on the batch's own age, so each batch plays its curves from the beginning.
    const float local = t - batch->startTime;
    for (MovementInfo* info = batch->movementInfos; info; info = info->next)
      info->Update(local, placement);
    for (RenderInfo* info = batch->renderInfos; info; info = info->next) info->Update(local);
  }
  if (!def->batchMovementInfos) return;
  Particle* p = head;
  for (ParticleBatch* batch = batchHead; batch; batch = batch->next) {
    // Every info of a batch starts at the same first particle, and the end of its range is where
    // the next batch begins.
    Particle* after = p;
    for (MovementInfo* info = batch->movementInfos; info; info = info->next)
      after = info->Apply(p, batch->count, kUpdateSeconds);
    // With no info to report the end of the range, the batch's particles are counted off by hand
    // to keep the later batches aligned.
    if (!batch->movementInfos)
      for (int i = 0; i < batch->count && after; ++i) after = after->next;
    p = after;
  }
}

int ParticleSystemInstance::SpawnCount(float t) {
  const ParticleSystemDefinition* def = Definition();
  const float detail = owner ? owner->detail : 1.0f;
  const float m = def->LowDetailParticleRateMultiply;
  // Blends from the low-detail multiplier at detail 0 to 1 at full detail. A multiplier of 0.5 at
  // detail 0.5 gives 0.75, and rate level 5 cuts that to 0.25.
  float d = m + (1.0f - m) * detail;
  if (RateLevel() != 15) d = static_cast<float>(RateLevel()) * d / 15.0f;
  const float x = value_over_time::Evaluate1(&rate, t) * kUpdateSeconds * d;
  int n = static_cast<int>(x);
  // The fraction becomes a chance of one more particle, so low rates hold on average. A rate of 50
  // with d = 0.25 gives about 0.42, one particle in some 42 of 100 steps.
  if (Random() <= x - static_cast<float>(n)) ++n;
  if (!Started() && def->InitialParticleCount != 0) {
    int burst = static_cast<int>(static_cast<float>(def->InitialParticleCount) * d);
    // Scaling may thin the burst but leaves at least one particle.
    n += burst < 1 ? 1 : burst;
  }
  if (n < 0) n = 0;
  // particleCount is a single byte and Append does not check it, so this cap is what keeps it from
  // wrapping.
  if (particleCount + n > 255) n = 255 - particleCount;
  return n;
}

void ParticleSystemInstance::Append(Particle* p) {
  p->next = nullptr;
  if (tail) {
    tail->next = p;
  } else {
    head = p;
  }
  tail = p;
  ++particleCount;
}

ParticleBatch* ParticleSystemInstance::MakeBatch(float t) {
  auto* batch = g_effectElementStore.TakeAs<ParticleBatch>(FxElementKind::ParticleBatch);
  if (!batch) return nullptr;
  batch->startTime = t;
  const ParticleSystemDefinition* def = Definition();
  RenderInfo** renderTail = &batch->renderInfos;
  for (const FxDefinition* d = def->batchRenderInfos; d; d = d->link) {
    RenderInfo* info = RenderInfo::Create(d);
    if (!info) {
      // Handles a half-filled batch too, since each info is linked as soon as it is made.
      FreeBatch(batch);
      return nullptr;
    }
    *renderTail = info;
    renderTail = &info->next;
  }
  MovementInfo** movementTail = &batch->movementInfos;
  for (const FxDefinition* d = def->batchMovementInfos; d; d = d->link) {
    MovementInfo* info = MovementInfo::Create(d);
    if (!info) {
      FreeBatch(batch);
      return nullptr;
    }
    *movementTail = info;
    movementTail = &info->next;
  }
  return batch;
}

void ParticleSystemInstance::Emit(int n, float t, const EffectPlacement& placement) {
  const ParticleSystemDefinition* def = Definition();
  if (!def->batchRenderInfos && !def->batchMovementInfos) {
    for (int i = 0; i < n; ++i) {
      Particle* p = g_particlePool.Take();
      if (!p) continue;
      Append(p);
      InitParticle(p, t, placement);
    }
    return;
  }
  // The countdown spreads one batch over several steps. Starting from 4, the three following steps
  // that spawn anything join the batch, and the fourth opens a new one.
  int countdown = counters & 31;
  if (countdown != 0) --countdown;
  ParticleBatch* target = nullptr;
  bool fresh = false;
  if (n > 0 && countdown != 0 && batchTail) {
    target = batchTail;
  } else {
    target = MakeBatch(t);
    if (!target) {
      // Nothing spawns without a batch to count it. A cleared countdown makes the next step try
      // again.
      counters = static_cast<uint8_t>(counters & ~31);
      return;
    }
    fresh = true;
    const float detail = owner ? owner->detail : 1.0f;
    countdown = (def->SpawnCountDown() +
                 static_cast<int>((1.0f - detail) *
                                  static_cast<float>(def->LowDetailSpawnCountDownDifference()))) &
                31;
  }
  counters = static_cast<uint8_t>((counters & ~31) | countdown);
  int taken = 0;
  for (int i = 0; i < n; ++i) {
    Particle* p = g_particlePool.Take();
    if (!p) continue;
    Append(p);
    InitParticle(p, t, placement);
    // The particle went on at the list's tail and the target is, or will become, the last batch,
    // so counts and list order stay matched.
    ++target->count;
    ++taken;
  }
  if (!fresh) return;
  // Reached when n is 0 or the pool is empty. Dropping the batch means each linked one starts with
  // at least one particle.
  if (taken == 0) {
    FreeBatch(target);
    return;
  }
  if (batchTail) {
    batchTail->next = target;
  } else {
    batchHead = target;
  }
  batchTail = target;
}

void ParticleSystemInstance::InitParticle(Particle* p, float t, const EffectPlacement& placement) {
  const ParticleSystemDefinition* def = Definition();
  CVector position, velocity;
  angleEmitter->Emit(t, &position, &velocity);
  // The source emitter takes a start from a random particle of a sibling system.
  bool sourced = false;
  CVector sourcePosition, sourceVelocity;
  if (sourceEmitter && owner) {
    EffectPrimitive* sibling =
        owner->PrimitiveForListPosition(sourceEmitter->definition->IndexSource);
    if (sibling && sibling != this &&
        sibling->Kind() == static_cast<uint8_t>(FxElementKind::ParticleSystem)) {
      if (Particle* from = static_cast<ParticleSystemInstance*>(sibling)->RandomParticle()) {
        sourced = true;
        sourcePosition = from->position;
        if (sourceEmitter->definition->UseVelocitis) sourceVelocity = from->velocity;
      }
    }
  }
  if (def->Has(kPsUseWorldCoordinates)) {
    position = placement.Apply(position);
    velocity = placement.ApplyDirection(velocity);
    if (sourced) {
      // Takes the placement's translation out again, so the particle starts around the source
      // particle with only its rotated offset added.
      position -= placement.translation;
      position += sourcePosition;
      velocity += sourceVelocity;
    }
    if (def->Has(kPsSpreadAlongMovement) && owner && owner->Has(kInstanceStepped)) {
      // Scatters new particles along the path since the previous position, which fills the gaps
      // behind a fast effect. After a move of 3 units, r = 0.5 puts a particle 1.5 units back.
      const float r = Random();
      const CVector back(owner->previousPosition.x - owner->placement.translation.x,
                         owner->previousPosition.y - owner->placement.translation.y,
                         owner->previousPosition.z - owner->placement.translation.z);
      position += CVector(back.x * r, back.y * r, back.z * r);
    }
  } else if (sourced) {
    position += sourcePosition;
    velocity += sourceVelocity;
  }
  // Scales the inherited source velocity too, and only at birth: a later change of speed level
  // leaves living particles alone.
  velocity *= SpeedLevel();
  p->position = position;
  p->velocity = velocity;
  // A secondary shows only what its primary hands over.
  if (volume && volume->mode >= 2) {
    p->position = CVector(kParkedHeight, kParkedHeight, kParkedHeight);
    // The zero velocity matters: Step adds velocity to every particle, and any drift would end the
    // exact match that marks it as parked.
    p->velocity = CVector();
  }
}
