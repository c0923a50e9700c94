#pragma once
// Collision models: a bounding sphere and box, and optionally spheres, boxes,
// lines and a quantised triangle mesh with its spatial tree. The contact
// record every collision test fills and the surface ids live here too.
#include <cfloat>
#include <cstdint>

#include "app/core/matrix.h"
#include "app/core/memory_heap.h"
#include "app/core/vector.h"

class CEntity;
class CColTree;
class CPool;

// --- Surfaces -----------------------------------------------------------------
constexpr int32_t kSurfaceCount = 67;
enum SurfaceId : uint8_t {
  kSurfaceDefault = 0,
  kSurfaceCarPanel = 18,
  kSurfaceGlass = 15,
  kSurfaceTransparentCloth = 16,
  kSurfaceScaffoldPole = 20,
  kSurfaceMetalChainFence = 25,
  kSurfacePed = 26,
  kSurfaceTransparentStone = 52,
  kSurfaceInvisible = 65,
};
// The surface's name, or null for an id outside 0-66.
const char* GetSurfaceName(int32_t id);
// Exact, case-sensitive; -1 when absent.
int32_t GetSurfaceId(const char* name);

// --- Parts ----------------------------------------------------------------------
struct CSphere {
  CVector centre;
  float radius = 0.0f;
  void Set(float r, const CVector& c) {
    radius = r;
    centre = c;
  }
};

struct CColSphere : CSphere {
  uint8_t surface = 0;
  uint8_t piece = 0;
  void Set(float r, const CVector& c, uint8_t surf = 0, uint8_t pc = 0) {
    CSphere::Set(r, c);
    surface = surf;
    piece = pc;
  }
  // The infinite line point + t * direction (unit direction) against the
  // sphere; false when it misses.
  bool IntersectLine(const CVector& point, const CVector& direction, CVector& entry,
                     CVector& exit) const;
};

struct CColLine {
  CVector start;
  float startW = 0.0f;
  CVector end;
  float endW = 0.0f;
  CColLine() = default;
  CColLine(const CVector& s, const CVector& e) : start(s), end(e) {}
  void Set(const CVector& s, const CVector& e) {
    start = s;
    startW = 0.0f;
    end = e;
    endW = 0.0f;
  }
};

struct CColBox {
  CVector min;
  float minW = 0.0f;
  CVector max;
  float maxW = 0.0f;
  uint8_t surface = 0;
  uint8_t piece = 0;
  void Set(const CVector& mn, const CVector& mx, uint8_t surf = 0, uint8_t pc = 0) {
    min = mn;
    minW = 0.0f;
    max = mx;
    maxW = 0.0f;
    surface = surf;
    piece = pc;
  }
  // The corners (min, min, min), (max, min, min), (max, max, max),
  // (min, max, max) moved by the matrix.
  void GetCorners(const CMatrix& matrix, CVector out[4]) const;
};

// Coordinates in units of 1/128 around the model's origin.
constexpr float kColVertexScale = 1.0f / 128.0f;
struct CColVertex {
  int16_t x = 0, y = 0, z = 0;
  CVector Get() const { return {x * kColVertexScale, y * kColVertexScale, z * kColVertexScale}; }
  // Truncated toward zero; values outside the 16-bit range are clamped to it.
  void Set(const CVector& v);
};
static_assert(sizeof(CColVertex) == 6);
int16_t QuantiseColCoordinate(float value);

struct CColTriangle {
  uint16_t a = 0, b = 0, c = 0;
  uint8_t surface = 0;
  uint8_t flags = 0;
};
static_assert(sizeof(CColTriangle) == 8);

struct CColWalkableRecord {
  uint32_t words[3] = {0, 0, 0};
};
static_assert(sizeof(CColWalkableRecord) == 12);

class CColData {
 public:
  CColSphere* spheres = nullptr;
  CColLine* lines = nullptr;
  CColBox* boxes = nullptr;
  CColVertex* vertices = nullptr;
  CColTriangle* triangles = nullptr;
  CColTree* tree = nullptr;
  CColWalkableRecord* walkable = nullptr;
  int32_t vertexCount = 0;  // kept so indices can be checked
  int16_t numTriangles = 0;
  int8_t numSpheres = 0;
  int8_t numBoxes = 0;
  int8_t numLines = 0;

  CColData() = default;
  ~CColData() { Release(); }
  CColData(const CColData&) = delete;
  CColData& operator=(const CColData&) = delete;

  // Frees every part array and the tree; harmless twice.
  void Release();
  // The box of everything below `height`; false when the data has no parts.
  bool GetBoundsBelowHeight(float height, CVector& min, CVector& max) const;
  CVector GetVertex(int32_t index) const { return vertices[index].Get(); }
};

// Where the owning entity's matrix comes from; the entity layer sets it.
// Unset, or a null answer, means the model's own space.
void SetColModelEntityMatrixQuery(const CMatrix* (*query)(const CEntity* entity));

// The pool that collision models take their records from; the entity layer's
// pools set it when they are made and clear it when they go.
void SetColModelPool(CPool* pool);

class CColModel {
 public:
  CSphere boundingSphere;
  CVector boundingMin;
  CVector boundingMax;
  uint16_t colSlot = 0;
  uint16_t walkableKey = 0;
  uint8_t hasParts = 0;
  CColData* data = nullptr;
  CEntity* entity = nullptr;

  CColModel();
  ~CColModel() { RemoveData(); }
  CColModel(const CColModel&) = delete;
  CColModel& operator=(const CColModel&) = delete;

  // Records of the collision-model pool; before the pools exist (tools and
  // lower-layer tests) the general heap serves. Null when the pool is full.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  void SetBoundingBox(const CVector& min, const CVector& max) {
    boundingMin = min;
    boundingMax = max;
  }
  void RemoveData();
  void SetEntity(CEntity* owner);
  CColModel* FindWalkableModel(uint16_t key);

  CVector GetVertex(int32_t index) const { return data->GetVertex(index); }
  CVector GetVertexWorld(int32_t index) const;
  void SetVertexWorld(int32_t index, const CVector& point);
  void GetTriangleWorld(int32_t index, CVector out[3]) const;
  bool GetTriangleEdgeWorld(int32_t index, int32_t edge, CVector& p, CVector& q) const;

  static void InitialiseBuiltInModels();
};
static_assert(sizeof(CColModel) <= 64, "a collision model fits the pool's slot");

// Where and how two shapes touch. The collision routines fill this part
// alone: the entity is the world's to name.
struct CColContactHit {
  CVector point;
  CVector normal;
  int32_t partIndex = 0;
  uint8_t surfaceA = 0, pieceA = 0;
  uint8_t surfaceB = 0, pieceB = 0;
  float depth = FLT_MAX;
};

// A contact owns its entity reference: the pointer is registered with the
// entity (nulled if the entity dies) from SetEntity until it is replaced,
// cleared or the contact goes out of scope; a copy registers its own slot.
// SetEntity and ReleaseEntity live beside the safe references
// (world/entities/safe_ref.cpp). Write `entity` through SetEntity only.
struct CColContact : CColContactHit {
  CEntity* entity = nullptr;

  CColContact() = default;
  CColContact(const CColContact& o) : CColContactHit(o) {
    if (o.entity) SetEntity(o.entity);
  }
  CColContact& operator=(const CColContact& o) {
    if (this == &o) return *this;
    CColContactHit::operator=(o);
    if (entity != o.entity) SetEntity(o.entity);
    return *this;
  }
  ~CColContact() {
    if (entity) ReleaseEntity();
  }

  void SetEntity(CEntity* e);
  // Unregisters and nulls the entity.
  void ReleaseEntity();
  // Takes `o`'s hit and its entity, which `o` gives up: the copy and `o`'s
  // release in one, the registration handed over rather than made again
  // (the entity's reference list is not searched for this slot).
  void TakeFrom(CColContact& o);
  void Clear() { *this = CColContact(); }
};

struct CColTriangleHit {
  CVector4 vertices[3];
  CVector normal;
  float planeConstant = 0.0f;
  uint32_t carried[8] = {};
  uint8_t surfaceA = 0, pieceA = 0, surfaceB = 0, pieceB = 0;
  int32_t index = -1;
  uint8_t valid = 0;

  // Everything but the plane constant.
  void CopyFrom(const CColTriangleHit& other);
  // The vertical segment from `point` to height z against the recorded
  // triangle; a miss clears the record.
  bool ProbeVertical(const CVector& point, float z, CVector& out);
};
