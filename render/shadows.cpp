/*
 * Stores flat shadow rectangles, cuts them to fit the building collision below and draws the
 * pieces. A store call either refreshes the slot that already holds its id or takes a free slot
 * and clips the rectangle, drawing polygons from one shared free list. Rendering batches the
 * slots, and the per-frame update hands back the polygons of slots that no store has refreshed.
 * Slots, pool and textures sit in one file-level state, where a polygon belongs either to the free
 * list or to one slot, and a slot counts as free exactly while its polygon list is empty.
 */
#include "render/shadows.h"

#include <algorithm>
#include <cmath>

#include "app/core/frame_timer.h"
#include "app/core/pool.h"
#include "render/im3d.h"
#include "render/im3d_scratch.h"
#include "render/objects/render_states.h"
#include "render/objects/txd_store.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/collision/col_model.h"
#include "world/entities/entity.h"
#include "world/entities/pools.h"
#include "world/entities/ptr_node.h"
#include "world/entities/sectors.h"
#include "world/models/model_info.h"

namespace {
constexpr const char* kTextureNames[6] = {"shad_car", "shad_ped",  "shad_bike",
                                          "shad_exp", "headlight", "lamp_shad_64"};
constexpr int32_t kShadExp = 3;
constexpr int32_t kHeadlight = 4;
// Triangles fanning out from vertex 0, each winding against the order of the clipped polygon. A
// polygon of n vertices uses the first 3n - 6 entries, so a pentagon uses 9.
constexpr uint16_t kFan[CShadows::kFanIndices] = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4,
                                                  0, 6, 5, 0, 7, 6, 0, 8, 7, 0, 9, 8};
constexpr float kVehicleDrawDistance = 27.0f;
constexpr float kLiftAboveSurface = 0.03f;
constexpr uint32_t kKeepMs = 5000;
constexpr int32_t kClipCapacity = 10;

struct State {
  CShadows::Shadow slots[CShadows::kShadowSlots];
  CShadows::Polygon pool[CShadows::kPolygonPool];
  CShadows::Polygon* free = nullptr;
  NiTexture* textures[6] = {};
  uint32_t generations = 0;
  int32_t lastDrawn = 0;
  bool initialised = false;
};
State g;

// Rebuilds the free list over the whole pool and blanks the slots in the same step. One without
// the other would leave slots pointing at polygons that the free list also hands out.
void ThreadPool() {
  for (int32_t i = 0; i < CShadows::kPolygonPool; ++i) {
    g.pool[i] = CShadows::Polygon{};
    g.pool[i].next = i + 1 < CShadows::kPolygonPool ? &g.pool[i + 1] : nullptr;
  }
  g.free = &g.pool[0];
  for (CShadows::Shadow& s : g.slots) s = CShadows::Shadow{};
}

void EnsureInitialised() {
  if (!g.initialised) {
    ThreadPool();
    g.initialised = true;
  }
}

float HorizontalDistanceToCamera(const CVector& p) {
  CVector camera;
  // Without a camera position the distance counts as 0, so range tests pass and nothing fades.
  if (!svc::Camera().CameraPosition(camera)) return 0.0f;
  return std::sqrt((p.x - camera.x) * (p.x - camera.x) + (p.y - camera.y) * (p.y - camera.y));
}

// World coordinate 0 falls in cell 18 of the 36 along an axis. Positions beyond the grid are
// clamped to the border cell.
int32_t CellOf(float c) { return std::clamp(static_cast<int32_t>(c / kSectorSize + 18.0f), 0, 35); }

// Clipping works in the plane, so z carries nothing; the height is worked out from the triangle
// afterwards.
struct ClipVertex {
  float x, y, z;
  float u, v;
};

// Keeps the part of the polygon on the inner side of the edge a -> b (the
// 2D cross product of the edge with the point's offset at most 0).
int32_t ClipAgainstEdge(const ClipVertex* in, int32_t n, float ax, float ay, float bx, float by,
                        ClipVertex* out) {
  int32_t m = 0;
  auto side = [&](const ClipVertex& p) { return (bx - ax) * (p.y - ay) - (by - ay) * (p.x - ax); };
  for (int32_t i = 0; i < n && m < kClipCapacity; ++i) {
    const ClipVertex& p = in[i];
    const ClipVertex& q = in[(i + 1) % n];
    const float sp = side(p), sq = side(q);
    if (sp <= 0.0f) out[m++] = p;
    if ((sp <= 0.0f) != (sq <= 0.0f) && m < kClipCapacity) {
      // One side is at most 0 and the other above it, so the divisor is not 0. With sp = -1 and sq
      // = 3, t is 0.25: the new vertex lies a quarter of the way from p to q.
      const float t = sp / (sp - sq);
      out[m++] = ClipVertex{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0.0f,
                            p.u + (q.u - p.u) * t, p.v + (q.v - p.v) * t};
    }
  }
  return m;
}

// Packs a texture coordinate at 200 steps per unit: 1.0 becomes 200, and rendering multiplies by
// 0.005 to get 1.0 back. Coordinates above 1.275 stick at 255 and negative ones become 0.
uint8_t TextureByte(float t) {
  const float scaled = std::round(std::clamp(t, 0.0f, 1.275f) * 200.0f);
  return static_cast<uint8_t>(std::min(scaled, 255.0f));
}
}  // namespace

// The slots are cleared before the old textures are released, so no slot still points at one that
// has been given back.
void CShadows::Init() {
  ThreadPool();
  g.initialised = true;
  const int32_t slot = CTxdStore::FindSlot("particle");
  const TexDictionary* dictionary = slot >= 0 ? CTxdStore::GetDictionary(slot) : nullptr;
  for (int32_t i = 0; i < 6; ++i) {
    RwReleaseTexture(g.textures[i]);
    g.textures[i] = dictionary ? RwFindTextureInDictionary(dictionary, kTextureNames[i]) : nullptr;
  }
}

NiTexture* CShadows::VehicleTexture() { return g.textures[kShadExp]; }
NiTexture* CShadows::HeadlightTexture() { return g.textures[kHeadlight]; }

void CShadows::StoreShadowForVehicle(const CEntity* vehicle, int32_t index, NiTexture* texture,
                                     const CVector& position, float frontX, float frontY,
                                     float sideX, float sideY, uint8_t red, uint8_t green,
                                     uint8_t blue) {
  // A cutscene skips these range and view tests, but StoreProjectedShadow still turns the shadow
  // away at the same 27 units.
  if (!svc::Story().CutsceneRunning()) {
    if (HorizontalDistanceToCamera(position) >= kVehicleDrawDistance) return;
    const float radius =
        std::max(std::fabs(frontY) + std::fabs(sideY), std::fabs(frontX) + std::fabs(sideX));
    if (!svc::Camera().IsSphereVisible(position, radius)) return;
  }
  // The vehicle's address plus the index forms the id, so one vehicle can own several shadows
  // under separate indices.
  StoreProjectedShadow(reinterpret_cast<uintptr_t>(vehicle) + static_cast<uintptr_t>(index),
                       kTypeAdditive, texture, position, frontX, frontY, sideX, sideY, 128, red,
                       green, blue, 6.0f, 1.0f, kVehicleDrawDistance, false, 0.4f);
}

// Also returns true when the shadow is out of range or no slot is free, so true does not prove
// that polygons exist. An out-of-range call leaves the slot unrefreshed, and a later update can
// then free it.
bool CShadows::StoreProjectedShadow(uintptr_t id, uint8_t type, NiTexture* texture,
                                    const CVector& position, float frontX, float frontY,
                                    float sideX, float sideY, int16_t intensity, uint8_t red,
                                    uint8_t green, uint8_t blue, float depth, float textureScale,
                                    float drawDistance, bool keepFiveSeconds, float moveTolerance) {
  EnsureInitialised();
  const float d = HorizontalDistanceToCamera(position);
  if (d >= drawDistance) return true;
  // Fades over the last quarter of the range. With a range of 27 the fade starts at 20.25, and at
  // 23.625 the factor is 1 - 3.375 * 4 / 27 = 0.5.
  if (d >= 0.75f * drawDistance) {
    const float u = 1.0f - (d - 0.75f * drawDistance) * 4.0f / drawDistance;
    intensity = static_cast<int16_t>(static_cast<float>(intensity) * u);
    red = static_cast<uint8_t>(static_cast<float>(red) * u);
    green = static_cast<uint8_t>(static_cast<float>(green) * u);
    blue = static_cast<uint8_t>(static_cast<float>(blue) * u);
  }
  auto lift = [](uint8_t c) { return static_cast<uint8_t>(c >= 128 ? 255 : 2 * c); };
  red = lift(red), green = lift(green), blue = lift(blue);

  for (int32_t i = 0; i < kShadowSlots; ++i) {
    Shadow& s = g.slots[i];
    if (s.id != id || !s.polygons) continue;
    // s.position is where the polygons were cut, not the last position reported, so small steps
    // add up until they reach the tolerance.
    const bool beyondTolerance = std::fabs(s.position.x - position.x) >= moveTolerance ||
                                 std::fabs(s.position.y - position.y) >= moveTolerance;
    const bool moved = std::fabs(s.position.x - position.x) >= 0.02f ||
                       std::fabs(s.position.y - position.y) >= 0.02f ||
                       std::fabs(s.position.z - position.z) >= 0.05f || s.frontX != frontX ||
                       s.frontY != frontY || s.sideX != sideX || s.sideY != sideY;
    // Both tests must hold. With a tolerance of 0.4 the position alone decides, and turning on the
    // spot keeps the old polygons; a tolerance of 0 leaves it to the finer test, which also
    // compares height and direction.
    if (beyondTolerance && moved) {
      FreePolygons(i);
      break;
    }
    s.type = type, s.depth = depth, s.texture = texture, s.textureScale = textureScale;
    s.intensity = intensity, s.red = red, s.green = green, s.blue = blue;
    s.storedMs = CFrameTimer::m_gameTimeMs;
    s.keepFiveSeconds = keepFiveSeconds;
    s.refreshed = true;
    return true;
  }
  int32_t slot = -1;
  for (int32_t i = 0; i < kShadowSlots && slot < 0; ++i)
    if (!g.slots[i].polygons) slot = i;
  if (slot < 0) return true;
  Shadow& s = g.slots[slot];
  s.id = id;
  s.storedMs = CFrameTimer::m_gameTimeMs;
  s.position = position;
  s.frontX = frontX, s.frontY = frontY, s.sideX = sideX, s.sideY = sideY;
  s.depth = depth, s.textureScale = textureScale, s.texture = texture;
  s.intensity = intensity, s.type = type, s.red = red, s.green = green, s.blue = blue;
  s.refreshed = true;
  s.keepFiveSeconds = keepFiveSeconds;
  // Reads its input from the slot, so the fields must be filled first. If no building catches the
  // shadow, the list stays empty and the slot remains free.
  GeneratePolygons(slot);
  return s.polygons != nullptr;
}

// Adds to the slot's list without emptying it, so the caller frees an old set first.
void CShadows::GeneratePolygons(int32_t slot) {
  if (slot < 0 || slot >= kShadowSlots) return;
  Shadow& s = g.slots[slot];
  ++g.generations;
  Params p;
  p.position = s.position;
  p.frontX = s.frontX, p.frontY = s.frontY, p.sideX = s.sideX, p.sideY = s.sideY;
  p.depth = s.depth;
  p.textureScale = s.textureScale;
  const float halfX = std::fabs(s.frontX) + std::fabs(s.sideX);
  const float halfY = std::fabs(s.frontY) + std::fabs(s.sideY);
  p.minX = s.position.x - halfX, p.maxX = s.position.x + halfX;
  p.minY = s.position.y - halfY, p.maxY = s.position.y + halfY;
  const int32_t x0 = CellOf(p.minX), x1 = CellOf(p.maxX);
  const int32_t y0 = CellOf(p.minY), y1 = CellOf(p.maxY);
  // Advanced once for the whole search, not per sector, so that a building listed in several
  // sectors can be recognised by its stamp and is not cut twice.
  AdvanceQueryStamp();
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x)
      if (CSector* sector = GetSector(x, y))
        CastOnSectorList(sector->lists[kSectorListBuildings], p, &s.polygons);
}

void CShadows::CastOnSectorList(PtrNode* list, const Params& p, Polygon** out) {
  const int32_t chapter = svc::Gameplay().CurrentChapter();
  for (PtrNode* n = list; n; n = GetNextPtrNode(n)) {
    CEntity* e = GetPtrNodeEntity(n);
    if (!e || !StampEntity(e)) continue;
    if (!e->GetFlag(kEfUsesCollision)) continue;
    const CBaseModelInfo* mi = e->GetModelInfo();
    // Chapters 0 to 7 each have a bit in the mask: chapter 3 needs bit 3, value 8. Another chapter
    // number switches the test off.
    if (!mi || (chapter >= 0 && chapter <= 7 && !((mi->chapterMask >> chapter) & 1u))) continue;
    const int32_t area = svc::World().CurrentArea();
    const int32_t second = svc::World().SecondArea();
    if (e->areaCode != area && e->areaCode != 1 && !(second >= 0 && e->areaCode == second))
      continue;
    CRect rect;
    e->GetBoundRect(rect);
    if (!(rect.left < p.maxX && rect.right > p.minX && rect.bottom < p.maxY && rect.top > p.minY))
      continue;
    const CColModel* col = e->GetColModel();
    if (!col) continue;
    const float z = e->GetPosition().z;
    // The building's height range must overlap the slab reaching from the shadow's position down
    // by depth: position 10 and depth 6 give 4 to 10.
    if (!(p.position.z - p.depth < z + col->boundingMax.z && p.position.z > z + col->boundingMin.z))
      continue;
    CastOnEntity(e, p, out);
  }
}

// Brings the rectangle into the building's own frame, cuts it by the triangles there and turns the
// pieces back into world space. Only the horizontal parts of right and forward count on the way
// in, so the building is taken to stand upright.
void CShadows::CastOnEntity(CEntity* entity, const Params& p, Polygon** out) {
  const CColModel* col = entity ? entity->GetColModel() : nullptr;
  const CColData* data = col ? col->data : nullptr;
  if (!data || data->numTriangles <= 0 || !data->triangles || !data->vertices) return;
  CVector right, forward;
  entity->GetRight(right);
  entity->GetForward(forward);
  const CVector& at = entity->GetPosition();
  // The shadow in the entity's horizontal frame.
  const float rx = p.position.x - at.x, ry = p.position.y - at.y;
  const float px = rx * right.x + ry * right.y, py = rx * forward.x + ry * forward.y;
  const float fx = p.frontX * right.x + p.frontY * right.y;
  const float fy = p.frontX * forward.x + p.frontY * forward.y;
  const float sx = p.sideX * right.x + p.sideY * right.y;
  const float sy = p.sideX * forward.x + p.sideY * forward.y;
  const float pz = p.position.z - at.z;
  const ClipVertex quad[4] = {{px + fx - sx, py + fy - sy, 0.0f, 0.0f, 0.0f},
                              {px + fx + sx, py + fy + sy, 0.0f, 1.0f, 0.0f},
                              {px - fx + sx, py - fy + sy, 0.0f, 1.0f, 1.0f},
                              {px - fx - sx, py - fy - sy, 0.0f, 0.0f, 1.0f}};
  float left = quad[0].x, rightEdge = quad[0].x, low = quad[0].y, high = quad[0].y;
  for (const ClipVertex& q : quad) {
    left = std::min(left, q.x), rightEdge = std::max(rightEdge, q.x);
    low = std::min(low, q.y), high = std::max(high, q.y);
  }
  ClipVertex buffers[2][kClipCapacity];
  for (int32_t t = 0; t < data->numTriangles; ++t) {
    const CColTriangle& tri = data->triangles[t];
    if (tri.a >= data->vertexCount || tri.b >= data->vertexCount || tri.c >= data->vertexCount)
      continue;
    const CVector a = data->GetVertex(tri.a), b = data->GetVertex(tri.b),
                  c = data->GetVertex(tri.c);
    CVector normal = CrossProduct(b - a, c - a);
    normal.Normalise();
    // Leaves out walls and other steep faces, and keeps the later division by normal.z away from
    // 0. The absolute value accepts either winding.
    if (!(std::fabs(normal.z) > 0.1f)) continue;
    const CVector v[3] = {a, b, c};
    // Each flag asks whether at least one corner lies inward of one limit, so a triangle wholly
    // beyond one side is dropped cheaply. Height is tested only here; the cut itself does not trim
    // pieces at the top or bottom of the slab.
    bool rightOfLeft = false, leftOfRight = false, aboveLow = false, belowHigh = false;
    bool belowTop = false, aboveBottom = false;
    for (const CVector& q : v) {
      rightOfLeft |= q.x > left, leftOfRight |= q.x < rightEdge;
      aboveLow |= q.y > low, belowHigh |= q.y < high;
      belowTop |= q.z<pz, aboveBottom |= q.z> pz - p.depth;
    }
    if (!(rightOfLeft && leftOfRight && aboveLow && belowHigh && belowTop && aboveBottom)) continue;
    // Inside lies to the right of each edge as the triangle winds; a
    // triangle wound the other way is walked backwards.
    const bool clockwise = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 0.0f;
    const CVector* order[3] = {&v[0], clockwise ? &v[1] : &v[2], clockwise ? &v[2] : &v[1]};
    int32_t n = 4;
    std::copy(quad, quad + 4, buffers[0]);
    int32_t current = 0;
    // The buffers swap roles after each edge, and current ends up naming the result. An edge adds
    // at most one vertex to a convex polygon, so 4 grow to no more than 7, the size of
    // kPolygonVertices.
    for (int32_t e = 0; e < 3 && n >= 3; ++e) {
      const CVector& s = *order[e];
      const CVector& f = *order[(e + 1) % 3];
      n = ClipAgainstEdge(buffers[current], n, s.x, s.y, f.x, f.y, buffers[1 - current]);
      current = 1 - current;
    }
    if (n < 3) continue;
    Polygon* polygon = g.free;
    // With the pool empty, the pieces cut so far stay and the shadow is drawn incomplete.
    if (!polygon) return;
    g.free = polygon->next;
    polygon->next = *out;
    *out = polygon;
    polygon->count = static_cast<uint16_t>(std::min<int32_t>(n, kPolygonVertices));
    const float na = DotProduct(normal, a);
    for (int32_t i = 0; i < polygon->count; ++i) {
      const ClipVertex& q = buffers[current][i];
      // Solves the triangle's plane for z. With normal (0.6, 0, 0.8) through (0, 0, 1), na is 0.8
      // and a point at x = 1 gets height 0.25.
      const float z = -((q.x * normal.x + q.y * normal.y) - na) / normal.z;
      polygon->vertices[i] = CVector(right.x * q.x + forward.x * q.y + at.x,
                                     right.y * q.x + forward.y * q.y + at.y, z + at.z);
      polygon->u[i] = TextureByte(q.u * p.textureScale);
      polygon->v[i] = TextureByte(q.v * p.textureScale);
    }
  }
}

void CShadows::FreePolygons(int32_t slot) {
  if (slot < 0 || slot >= kShadowSlots) return;
  Shadow& s = g.slots[slot];
  while (Polygon* polygon = s.polygons) {
    s.polygons = polygon->next;
    polygon->next = g.free;
    g.free = polygon;
  }
}

// A shadow survives if a store reached it since the previous call; clearing the flags at the end
// starts the next round. A kept one stored at 10000 ms is spared at 14999 and freed at 15000.
void CShadows::UpdateProjectedShadows() {
  EnsureInitialised();
  for (int32_t i = 0; i < kShadowSlots; ++i) {
    Shadow& s = g.slots[i];
    if (!s.polygons || s.refreshed) continue;
    if (s.keepFiveSeconds && CFrameTimer::m_gameTimeMs - s.storedMs < kKeepMs) continue;
    FreePolygons(i);
    s.id = 0;
  }
  for (Shadow& s : g.slots) s.refreshed = false;
}

void CShadows::StoreVehicleShadows() {
  CPool* pool = CPools::GetVehiclePool();
  if (!pool) return;
  for (int32_t i = 0; i < pool->GetSize(); ++i) {
    auto* vehicle = static_cast<CEntity*>(pool->GetSlot(i, true));
    VehicleShadowRequest r;
    if (!vehicle || !svc::Vehicles().VehicleShadow(vehicle, r)) continue;
    StoreShadowForVehicle(vehicle, 0, VehicleTexture(), CVector(r.x, r.y, r.z), r.frontX, r.frontY,
                          r.sideX, r.sideY, r.red, r.green, r.blue);
  }
}

// The first undrawn slot opens a batch and sweeps in the later slots of the same type and texture,
// so states change once per batch. The drawn marks stop a swept slot from opening another.
void CShadows::RenderProjectedShadows() {
  EnsureInitialised();
  g.lastDrawn = 0;
  RwSetRenderState(kRsZWrite, 0);
  RwSetRenderState(kRsZTest, 1);
  RwSetRenderState(kRsVertexAlpha, 1);
  RwSetRenderState(kRsFog, 0);
  for (Shadow& s : g.slots) s.drawn = false;
  SkyTimeCycle sky;
  svc::Gameplay().TimeCycleSky(sky);
  for (int32_t i = 0; i < kShadowSlots; ++i) {
    const Shadow& first = g.slots[i];
    if (!first.polygons || first.drawn) continue;
    static constexpr int kBlend[4][2] = {{5, 6}, {5, 6}, {2, 2}, {1, 4}};
    const int type = first.type <= 3 ? first.type : 0;
    RwSetRenderState(kRsSrcBlend, kBlend[type][0]);
    RwSetRenderState(kRsDestBlend, kBlend[type][1]);
    RwSetRenderStateRaster(first.texture ? RwGetTextureRaster(first.texture) : nullptr);
    ResetIm3DScratch();
    for (int32_t j = i; j < kShadowSlots; ++j) {
      Shadow& s = g.slots[j];
      if (!s.polygons || s.drawn || s.type != first.type || s.texture != first.texture) continue;
      s.drawn = true;
      ++g.lastDrawn;
      // Full fog halves the strength: intensity 128 gives 96 at fog 0.5 and 64 at fog 1.
      const float alpha = static_cast<float>(s.intensity) * (1.0f - sky.fogAmount * 0.5f);
      const uint8_t a = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 255.0f));
      for (const Polygon* polygon = s.polygons; polygon; polygon = polygon->next) {
        if (polygon->count < 3 || polygon->count > kPolygonVertices) continue;
        const auto n = static_cast<uint32_t>(polygon->count);
        uint16_t* indices = nullptr;
        RwIm3DVertex* vertices = nullptr;
        uint32_t base = 0;
        if (!ReserveIm3DScratch(3 * n - 6, n, &indices, &vertices, &base)) continue;
        for (uint32_t k = 0; k < n; ++k) {
          RwIm3DVertex& out = vertices[k];
          out = RwIm3DVertex{};
          out.x = polygon->vertices[k].x;
          out.y = polygon->vertices[k].y;
          // The lift keeps the piece from fighting in the depth test with the surface it was cut
          // from.
          out.z = polygon->vertices[k].z + kLiftAboveSurface;
          out.nz = 1.0f;
          out.colour[0] = s.blue, out.colour[1] = s.green, out.colour[2] = s.red;
          out.colour[3] = a;
          out.u = polygon->u[k] * 0.005f;
          out.v = polygon->v[k] * 0.005f;
        }
        for (uint32_t k = 0; k < 3 * n - 6; ++k) indices[k] = static_cast<uint16_t>(kFan[k] + base);
      }
    }
    FlushIm3DScratch();
  }
  RwSetRenderState(kRsVertexAlpha, 0);
  RwSetRenderState(kRsZWrite, 1);
}

const CShadows::Shadow& CShadows::GetShadow(int32_t slot) {
  return g.slots[std::clamp(slot, 0, kShadowSlots - 1)];
}

int32_t CShadows::FreePolygonCount() {
  EnsureInitialised();
  int32_t n = 0;
  for (const Polygon* p = g.free; p; p = p->next) ++n;
  return n;
}

int32_t CShadows::PolygonCount(int32_t slot) {
  int32_t n = 0;
  for (const Polygon* p = GetShadow(slot).polygons; p; p = p->next) ++n;
  return n;
}

uint32_t CShadows::GetGenerations() { return g.generations; }
int32_t CShadows::GetLastDrawn() { return g.lastDrawn; }

void CShadows::ReleaseTextures() {
  for (NiTexture*& t : g.textures) {
    RwReleaseTexture(t);
    t = nullptr;
  }
}

// The textures stay null until Init looks them up again.
void CShadows::Reset() {
  ThreadPool();
  ReleaseTextures();
  g.generations = 0;
  g.lastDrawn = 0;
  g.initialised = true;
}
