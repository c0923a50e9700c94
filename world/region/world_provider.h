#pragma once
// The answers the world's upper folders give the rest of the game.
#include "services/world_service.h"

class WorldProvider : public WorldService {
 public:
  // The world's entities ask of the collision models and the collision store:
  bool ColModelBoundsOf(const CColModel* model, ColModelBounds& out) override;
  bool ColModelCollides(const CColModel* model) override;
  bool IsSharedEmptyColModel(const CColModel* model) override;
  bool ColModelHasWalkable(const CColModel* model) override;
  CEntity* ColModelEntity(const CColModel* model) override;
  void SetColModelEntity(CColModel* model, CEntity* entity) override;
  void GrowColStoreRect(const CColModel* model, const CRect& rect) override;
};
