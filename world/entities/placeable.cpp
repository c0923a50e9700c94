/*
 * Lets a placeable live on a bare position and heading, and lends it a full matrix from a fixed
 * pool when it needs one. Nodes move between free, temporary and permanent lists shared by all
 * placeables; Take binds a node to an owner and Release returns it. Getters and setters work on
 * the matrix while there is one and on the placement otherwise. RemoveMatrix folds the matrix back
 * into position and heading, and both eviction and a repeated Init go through it.
 */
#include "world/entities/placeable.h"

#include <cmath>

#include "platform/log.h"
#include "render/objects/rw_objects.h"

namespace {
constexpr int32_t kMaxNodes = CMatrixLinkList::kDefaultNodes;

CMatrixLink g_nodes[kMaxNodes];
int32_t g_nodeCount = 0;
// Sentinels: head and tail of each list.
CMatrixLink g_tempHead, g_tempTail, g_permHead, g_permTail, g_freeHead, g_freeTail;
bool g_initialised = false;
CMatrix g_temporary;

// Needs no null tests because a linked node has a neighbour on both sides, if only a sentinel; the
// node must be in a list.
void Unlink(CMatrixLink* l) {
  l->prev->next = l->next;
  l->next->prev = l->prev;
  l->next = l->prev = nullptr;
}
void InsertBefore(CMatrixLink* l, CMatrixLink* at) {
  l->next = at;
  l->prev = at->prev;
  at->prev->next = l;
  at->prev = l;
}
void Join(CMatrixLink& head, CMatrixLink& tail) {
  head.next = &tail;
  head.prev = nullptr;
  tail.prev = &head;
  tail.next = nullptr;
}
int32_t Count(const CMatrixLink& head, const CMatrixLink& tail) {
  int32_t n = 0;
  for (const CMatrixLink* l = head.next; l != &tail; l = l->next) ++n;
  return n;
}
}  // namespace

void CSimplePlacement::TransformPoint(CVector& out, const CSimplePlacement& placement,
                                      const CVector& point) {
  // The result is built in `p` because writing x straight to `out` would spoil the y term when
  // `out` is `point`. A heading of pi/2 turns (1, 0, 0) into about (0, 1, 0) before the offset.
  CVector p = point;
  if (placement.heading != 0.0f) {
    const float c = std::cos(placement.heading), s = std::sin(placement.heading);
    p = CVector(c * point.x - s * point.y, s * point.x + c * point.y, point.z);
  }
  out = p + placement.position;
}

void CSimplePlacement::BuildMatrix(RwTransform& out) const {
  const float c = std::cos(heading), s = std::sin(heading);
  out.rotation[0][0] = c;
  out.rotation[0][1] = -s;
  out.rotation[0][2] = 0.0f;
  out.rotation[1][0] = s;
  out.rotation[1][1] = c;
  out.rotation[1][2] = 0.0f;
  out.rotation[2][0] = 0.0f;
  out.rotation[2][1] = 0.0f;
  out.rotation[2][2] = 1.0f;
  out.translation = position;
}

void CMatrixLinkList::Init(int32_t count) {
  if (count < 1 || count > kMaxNodes) {
    plat::Log("CMatrixLinkList::Init: %d nodes asked, %d kept", count, kMaxNodes);
    count = kMaxNodes;
  }
  // Owners let go before the lists are rejoined: RemoveMatrix saves position and heading from the
  // node, which the loop below resets to identity.
  if (g_initialised) {
    for (int32_t i = 0; i < g_nodeCount; ++i)
      if (g_nodes[i].owner) g_nodes[i].owner->RemoveMatrix();
  }
  Join(g_tempHead, g_tempTail);
  Join(g_permHead, g_permTail);
  Join(g_freeHead, g_freeTail);
  g_nodeCount = count;
  for (int32_t i = 0; i < count; ++i) {
    g_nodes[i].matrix.attached = nullptr;
    g_nodes[i].matrix.SetIdentity();
    g_nodes[i].owner = nullptr;
    InsertBefore(&g_nodes[i], &g_freeTail);
  }
  g_initialised = true;
}

CMatrixLink* CMatrixLinkList::Take(CPlaceable* owner, bool permanent) {
  if (!g_initialised) Init();
  if (g_freeHead.next == &g_freeTail) {
    CMatrixLink* oldest = g_tempHead.next;
    if (oldest == &g_tempTail) {
      plat::Log("CMatrixLinkList: all %d matrices held permanently; placement kept", g_nodeCount);
      return nullptr;
    }
    // The oldest temporary node is released to the free tail, where the code below picks it up.
    // Its owner keeps position and heading but loses any tilt.
    oldest->owner->RemoveMatrix();
  }
  CMatrixLink* l = g_freeTail.prev;
  Unlink(l);
  InsertBefore(l, permanent ? &g_permTail : &g_tempTail);
  l->owner = owner;
  return l;
}

void CMatrixLinkList::MoveToPermanentTail(CMatrixLink* link) {
  Unlink(link);
  InsertBefore(link, &g_permTail);
}

// Leaves the owner's `matrix` pointer alone, so RemoveMatrix clears that first. The node goes to
// the free tail, the end Take draws from, and is therefore the next one reused.
void CMatrixLinkList::Release(CMatrixLink* link) {
  link->owner = nullptr;
  link->matrix.attached = nullptr;
  link->matrix.SetIdentity();
  Unlink(link);
  InsertBefore(link, &g_freeTail);
}

// Before Init the sentinels are not joined and Count would follow a null `next`, so the answer is
// 0.
int32_t CMatrixLinkList::CountFree() { return g_initialised ? Count(g_freeHead, g_freeTail) : 0; }
int32_t CMatrixLinkList::CountTemporary() {
  return g_initialised ? Count(g_tempHead, g_tempTail) : 0;
}
int32_t CMatrixLinkList::CountPermanent() {
  return g_initialised ? Count(g_permHead, g_permTail) : 0;
}

CMatrix& GetSharedTemporaryMatrix() { return g_temporary; }

// Without this the node would keep a dangling owner for Take or Init to call later.
CPlaceable::~CPlaceable() { RemoveMatrix(); }

// With a matrix the angle comes from atan2 and lies within -pi..pi. Without one the heading
// returns as it was set: 4.0 stays 4.0, where a matrix facing the same way gives about -2.28.
float CPlaceable::GetHeading() const {
  return matrix ? HeadingOfForward(matrix->matrix.forward) : placement.heading;
}

void CPlaceable::GetForward(CVector& out) const {
  if (matrix) {
    out = matrix->matrix.forward;
  } else {
    out = CVector(-std::sin(placement.heading), std::cos(placement.heading), 0.0f);
  }
}

void CPlaceable::GetRight(CVector& out) const {
  if (matrix)
    out = matrix->matrix.right;
  else
    GetRightFromHeading(placement, out);
}

void GetRightFromHeading(const CSimplePlacement& placement, CVector& out) {
  const CVector forward(-std::sin(placement.heading), std::cos(placement.heading), 0.0f);
  out = CrossProduct(forward, CVector(0.0f, 0.0f, 1.0f));
}

void CPlaceable::SetPositionXYZ(float x, float y, float z) {
  if (matrix) {
    matrix->matrix.position = CVector(x, y, z);
    matrix->matrix.positionW = 0.0f;
  }
  placement.position = CVector(x, y, z);
}

void CPlaceable::SetOrientation(float x, float y, float z) {
  if (matrix) {
    const CVector keep = matrix->matrix.position;
    matrix->matrix.SetEulerRotation(x, y, z);
    matrix->matrix.position = keep;
  }
  placement.heading = z;
}

const CMatrix& CPlaceable::GetMatrix() const {
  if (matrix) return matrix->matrix;
  CMatrix& m = g_temporary;
  m.SetRotationZ(placement.heading);
  m.position = placement.position;
  m.positionW = 0.0f;
  return m;
}

void CPlaceable::SetMatrix(const CMatrix& source, bool force) {
  // An upright rotation is fully described by its heading, so it takes no node unless forced. The
  // test is exact: an up.z of 0.9999 already asks for one.
  if (!matrix && source.up.z == 1.0f && !force) {
    placement.position = source.position;
    placement.heading = HeadingOfForward(source.forward);
    return;
  }
  if (!matrix && !AllocateStaticMatrix()) {
    placement.position = source.position;
    placement.heading = HeadingOfForward(source.forward);
    return;
  }
  matrix->matrix.CopyFrom(source);
  placement.position = source.position;
}

// A node already held keeps its matrix and becomes permanent, out of reach of eviction. A new one
// starts as identity, so the caller must write position and rotation before they are read.
bool CPlaceable::AllocateMatrix() {
  if (matrix) {
    CMatrixLinkList::MoveToPermanentTail(matrix);
    return true;
  }
  CMatrixLink* l = CMatrixLinkList::Take(this, true);
  if (!l) return false;
  matrix = l;
  l->matrix.SetIdentity();
  return true;
}

bool CPlaceable::AllocateStaticMatrix() {
  if (matrix) return true;
  CMatrixLink* l = CMatrixLinkList::Take(this, false);
  if (!l) return false;
  matrix = l;
  // The caller writes the matrix; start it from the placement so a reader
  // never sees a stale one.
  l->matrix.SetRotationZ(placement.heading);
  l->matrix.position = placement.position;
  return true;
}

void CPlaceable::RemoveMatrix() {
  if (!matrix) return;
  // Both values must be read before Release, which resets the matrix to identity.
  placement.position = matrix->matrix.position;
  placement.heading = HeadingOfForward(matrix->matrix.forward);
  CMatrixLink* l = matrix;
  matrix = nullptr;
  CMatrixLinkList::Release(l);
}

namespace {
// Bounds may come in either order and count as inside: Between(5, 10, 0) is true.
bool Between(float v, float a, float b) { return a <= b ? v >= a && v <= b : v >= b && v <= a; }
}  // namespace

bool CPlaceable::IsWithin2D(float x1, float y1, float x2, float y2) const {
  const CVector& p = GetPosition();
  return Between(p.x, x1, x2) && Between(p.y, y1, y2);
}

bool CPlaceable::IsWithin3D(float x1, float y1, float z1, float x2, float y2, float z2) const {
  const CVector& p = GetPosition();
  return Between(p.x, x1, x2) && Between(p.y, y1, y2) && Between(p.z, z1, z2);
}

CVector& TransformPointCopy(CVector& out, const CMatrix& m, const CVector& point) {
  out = TransformPoint(m, point);
  return out;
}
