#pragma once
// One model against another, each placed by its matrix: A's spheres and
// lines at rest against everything of B, A's lines alone, and A's spheres
// swept along the step against B's parts. Tests run in B's space; contacts
// come back in world space.
#include <cstdint>

#include "app/core/matrix.h"
#include "world/collision/col_model.h"

constexpr int32_t kColMaxContacts = 32;
constexpr int32_t kColMaxLines = 8;
constexpr int32_t kColMaxListedSpheres = 48;
constexpr int32_t kColMaxListedBoxes = 32;
constexpr int32_t kColMaxListedTriangles = 32;

// `contacts` holds `capacity` records (at most 32 are used); `lineContacts`
// and `lineFractions` one per line of A (at most 8). Returns the sphere
// contacts added after `count`, which it advances.
int32_t ProcessColModels(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                         const CColModel& modelB, CColContact* contacts, int32_t capacity,
                         CColContact* lineContacts, float* lineFractions, int32_t& count);
int32_t ProcessColModels(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                         const CColModel& modelB, CColContact* contacts, int32_t capacity,
                         CColContact* lineContacts, float* lineFractions);
// ProcessColModels in two halves, so a caller makes its contact records
// only for a pair that may touch: the first lists the parts of each model
// that may meet and is false when none can; the second tests the pair listed
// last, as ProcessColModels does.
bool ListColModelPair(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                      const CColModel& modelB);
int32_t ProcessListedColModels(CColContact* contacts, int32_t capacity, CColContact* lineContacts,
                               float* lineFractions, int32_t& count);
// How many of A's spheres the pair listed last holds (0 when it was turned
// away): from a count of 0, ProcessListedColModels touches no record past
// this many, plus one for the mark after the last.
int32_t ListedSphereCount();
bool ProcessLinesOfModel(const CMatrix& matrixA, const CColModel& modelA, const CMatrix& matrixB,
                         const CColModel& modelB, CColContact* lineContacts, float* lineFractions);

struct CColHitRecord {
  uint8_t kind = 0;  // 1 face, 0 edge or vertex
  uint8_t moreThanOne = 0;
  uint8_t valid = 0;
  CVector normal;
};

struct CollideColModelsOptions {
  bool firstSphereOnly = false;
  bool perSphereMovement = false;
  bool stopAtFirstHit = false;
  bool reportInsideBox = false;
  bool skipPieceSpheres = false;
  uint32_t parts = 1 | 2 | 8;
  bool useHitNormal = false;
};

bool CollideColModels(const CMatrix& aStart, const CMatrix& aEnd, const CColModel& modelA,
                      const CMatrix& bStart, const CMatrix& bEnd, const CColModel& modelB,
                      CColContact* contact, const CollideColModelsOptions& options,
                      CColHitRecord* hitRecord);
