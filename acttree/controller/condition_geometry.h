#pragma once
// Where the entities of a condition stand and what a ped is, shared by the
// condition families that measure or search around the ped.
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/vector.h"

class CEntity;
class CPed;
struct PedConditionFacts;

namespace cond {
// The ped as a world entity; null when the peds cannot say.
CEntity* EntityOf(CPed* ped);
// The entity as a ped; null for other entities.
CPed* PedOf(CEntity* e);
PedConditionFacts* FactsOf(CPed* ped);
bool PositionOf(CEntity* e, CVector* out);
bool PositionOf(CPed* ped, CVector* out);
// The entity's position; the origin when there is none.
CVector PositionOf(CEntity* e);
// v flat and of unit length; zero stays zero.
CVector Unit2D(CVector v);
// Matrix rows, or the heading's axes for a placeable without a matrix.
bool AxesOf(CEntity* e, CVector* right, CVector* forward, CVector* up);
bool MatrixOf(CEntity* e, CMatrix* out);
float Distance2D(const CVector& a, const CVector& b);
float Distance3D(const CVector& a, const CVector& b);
// The bearing of the unit direction u from the forward axis towards the
// right one, in [0, 2 pi).
float Bearing(const CVector& forward, const CVector& right, const CVector& u);
bool PedFlag(CPed* ped, int32_t flag);
int32_t FactionOf(CPed* ped);  // -1 when unknown
uint32_t NowMs();
}  // namespace cond
