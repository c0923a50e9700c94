#pragma once
// The answers the world's upper folders give the rest of the game.
#include "services/world_service.h"

class WorldProvider : public WorldService {
 public:
  // The conditions' world queries.
  bool SweptSphere(const SphereSweep& sweep, bool* hit) override;
  bool LineHit(const CVector& a, const CVector& b, uint32_t lists, bool* hit) override;
  bool VerticalLine(const CVector& from, float toZ, uint32_t lists, bool* hit, float* z) override;
  bool GroundHeightBelow(const CVector& at, uint32_t lists, float* height) override;
  bool Socket(CEntity* e, HashID key, CMatrix* out) override;
  bool MoveSpeed(CEntity* e, CVector* out) override;
  // The model table, for the conditions.
  int32_t WeaponModelIndex(const char* name) override;
  bool ModelHasName(int32_t model, HashID key) override;
  void MakeRoomInMainHeap(uint32_t bytes) override;

  bool IsAreaTransitionRunning() override;
  // The world's entities ask of the collision models and the collision store:
  bool ColModelBoundsOf(const CColModel* model, ColModelBounds& out) override;
  bool ColModelCollides(const CColModel* model) override;
  bool IsSharedEmptyColModel(const CColModel* model) override;
  bool ColModelHasWalkable(const CColModel* model) override;
  CEntity* ColModelEntity(const CColModel* model) override;
  void SetColModelEntity(CColModel* model, CEntity* entity) override;
  void GrowColStoreRect(const CColModel* model, const CRect& rect) override;

  // The action-tree conditions ask, of the places a ped stands in:
  int32_t FindPointList(const char* name) override;
  bool FirstPointOfList(int32_t index, CVector* at) override;
  int32_t FindTrigger(const char* name) override;
  bool InTrigger(int32_t index, const CVector& at) override;
};
