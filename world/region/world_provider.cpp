#include "world/region/world_provider.h"

#include "world/collision/builtin_col_models.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/queries/col_store.h"

bool WorldProvider::ColModelBoundsOf(const CColModel* model, ColModelBounds& out) {
  out.boxMin = model->boundingMin;
  out.boxMax = model->boundingMax;
  out.sphereCentre = model->boundingSphere.centre;
  out.sphereRadius = model->boundingSphere.radius;
  return true;
}

bool WorldProvider::ColModelCollides(const CColModel* model) { return model->hasParts != 0; }

bool WorldProvider::IsSharedEmptyColModel(const CColModel* model) {
  return model == GetBuiltInColModel(kColModelEmpty);
}

bool WorldProvider::ColModelHasWalkable(const CColModel* model) {
  return model->data && model->data->walkable;
}

CEntity* WorldProvider::ColModelEntity(const CColModel* model) { return model->entity; }

// Through the model, so a walkable mesh registers when it gets its owner.
void WorldProvider::SetColModelEntity(CColModel* model, CEntity* entity) {
  model->SetEntity(entity);
}

// Placed entities widen the rectangle of the collision file that holds their model; "generic"
// (slot 0) is never streamed.
void WorldProvider::GrowColStoreRect(const CColModel* model, const CRect& rect) {
  if (model->colSlot > 0) CColStore::IncludeRect(model->colSlot, rect);
}
