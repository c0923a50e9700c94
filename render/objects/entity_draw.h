// The drawing of an entity's render object: an atomic takes the entity's
// transform, a clump places its objects from its frames, and each is drawn
// through its render callback (by default into the application's "Lit
// Objects"). Each draw is also recorded with what it was asked (render
// object, world transform, sway). Wind and entity effects answer "none" here
// until the weather and effects are built.
#pragma once
#include <cstdint>

#include "app/core/vector.h"
#include "render/objects/rw_objects.h"

struct RecordedEntityDraw {
  const RwBaseObject* object = nullptr;
  CVector position;
  float swayX = 0.0f, swayY = 0.0f;
  uint8_t alpha = 255;
};
void RenderAtomicEntity(RwMeshInstance* atomic, const RwTransform& world, float swayX, float swayY);
void RenderClumpEntity(RwClumpModel* clump);
// The two clump preparations, chosen by a flag of the clump.
void PrepareClumpForRender(RwClumpModel* clump, bool alternate);
void ProcessEntityEffects(const void* entity, int32_t modelIndex);
float GetWindStrength();
float GetWindFactor();
// The next value of a model's sway random walk.
int8_t SwayRandomWalk(int8_t value, int8_t amplitude);

// Forgets the recorded draws.
void ResetEntityDrawState();
