#pragma once
// Line and swept-sphere tests against one model placed by a matrix: the
// query moves into the model's space, is culled by the model's box, runs over
// the chosen parts (triangles through the tree when there is one) and the
// result comes back in world space.
#include <cstdint>

#include "app/core/matrix.h"
#include "world/collision/col_model.h"

// Query flags.
constexpr uint32_t kColIgnoreSeeThrough = 0x40;
constexpr uint32_t kColIgnoreShootThrough = 0x100;
constexpr uint32_t kColWalkableOnly = 0x200;
// Part selection.
constexpr uint32_t kColPartSpheres = 1;
constexpr uint32_t kColPartBoxes = 2;
constexpr uint32_t kColPartTriangles = 8;

// Whether a part of this surface is skipped under the flags.
bool IsSurfaceFiltered(uint8_t surface, uint32_t flags, bool ignoreInvisible);

bool TestLineOfSightModel(const CColLine& line, const CMatrix& matrix, const CColModel& model,
                          uint32_t flags, bool ignoreInvisible);
bool ProcessLineOfSightModel(const CColLine& line, const CMatrix& matrix, const CColModel& model,
                             CColContact& contact, float& fraction, uint32_t flags,
                             bool ignoreInvisible);
bool ProcessLineOfSightModelWithTriangle(const CColLine& line, const CMatrix& matrix,
                                         const CColModel& model, CColContact& contact,
                                         float& fraction, uint32_t flags, uint32_t parts,
                                         CColTriangleHit* triangleHit);
// The running best is the contact's depth (a fraction of start -> end).
bool SweepSphereModel(const CVector& start, const CVector& end, float radius, const CMatrix& matrix,
                      const CColModel& model, CColContact& contact, float& fraction, uint32_t flags,
                      uint32_t parts, bool useHitNormal);
