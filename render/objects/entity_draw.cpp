/*
 * Draws atomics and clumps for entities and keeps a bounded record of what each draw was asked.
 * Both draw functions log the call and store the record before testing for null, so a draw without
 * an object still leaves an entry. Only then is the object placed and rendered, in that order.
 */
#include "render/objects/entity_draw.h"

#include <vector>

#include "platform/call_record.h"
#include "render/objects/entity_draw_state.h"
#include "services/render_service.h"

class CEntity;

std::vector<RecordedEntityDraw> g_entityDraws;

namespace {
constexpr size_t kMaxKeptEntityDraws = 4096;
// The whole record is made at the first draw, so frames later on never
// grow it.
void KeepDraw(const RecordedEntityDraw& d) {
  // Clearing the vector keeps its capacity, so the reservation is not repeated after a reset. Once
  // 4096 draws are held, later ones are dropped from the record but still rendered.
  if (g_entityDraws.capacity() < kMaxKeptEntityDraws) g_entityDraws.reserve(kMaxKeptEntityDraws);
  if (g_entityDraws.size() < kMaxKeptEntityDraws) g_entityDraws.push_back(d);
}
}  // namespace

void RenderAtomicEntity(RwMeshInstance* atomic, const RwTransform& world, float swayX,
                        float swayY) {
  plat::RecordCall("RenderAtomic");
  RecordedEntityDraw d;
  d.object = atomic;
  d.position = world.translation;
  d.swayX = swayX;
  d.swayY = swayY;
  d.alpha = atomic ? atomic->alpha : 255;
  KeepDraw(d);
  if (!atomic) return;
  RwMeshInstance::SetObjectTransform(atomic, world);
  RwMeshInstance::Render(atomic);
}

void RenderClumpEntity(RwClumpModel* clump) {
  plat::RecordCall("RenderClump");
  RecordedEntityDraw d;
  d.object = clump;
  // This is the frame's own translation, read before PlaceObjects runs; a clump without a frame
  // records the default position.
  if (clump && clump->frame) d.position = clump->frame->transform.translation;
  d.alpha = clump ? static_cast<uint8_t>(clump->alpha) : 255;
  KeepDraw(d);
  if (!clump) return;
  RwClumpModel::PlaceObjects(clump);
  RwClumpModel::Render(clump);
}

void PrepareClumpForRender(RwClumpModel*, bool alternate) {
  plat::RecordCall(alternate ? "PrepareClumpAlternate" : "PrepareClump");
}
void ProcessEntityEffects(const void* entity, int32_t) {
  plat::RecordCall("ProcessEntityEffects");
  // The entity is the world's; its light effects are the renderer's to process.
  svc::Render().ProcessLightEffects(const_cast<CEntity*>(static_cast<const CEntity*>(entity)));
}
float GetWindStrength() { return 0.0f; }
float GetWindFactor() { return 0.0f; }
// Returns the value unchanged, so the amplitude has no effect.
int8_t SwayRandomWalk(int8_t value, int8_t) { return value; }

void ResetEntityDrawState() { g_entityDraws.clear(); }
