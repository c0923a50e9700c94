/*
 * Works out which entities a camera sees and draws them. A scan walks the map sectors under the
 * view, classifies each entity found there once, and puts it on the visible list, the near list or
 * one of the distance-keyed lists for fading, underwater and early drawing; big buildings come
 * from a global list of their own. PreRenderEntities and DrawWorldLists then use these lists in
 * the same frame. The lists hold plain entity pointers, so they must not be used after the world
 * has dropped an entity. Fading runs through a model's visibilityByte, which all entities of that
 * model share.
 */
#include "render/world_render_lists.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "anim/am_manager.h"
#include "anim/am_renobj.h"
#include "app/core/frame_timer.h"
#include "gameplay/game_clock.h"
#include "platform/call_record.h"
#include "render/light_manager.h"
#include "render/objects/render_states.h"
#include "render/point_lights.h"
#include "render/objects/rw_objects.h"
#include "render/reflection_manager.h"
#include "render/rw_camera.h"
#include "services/action_tree_service.h"
#include "services/camera_service.h"
#include "services/gameplay_service.h"
#include "services/ped_service.h"
#include "services/story_service.h"
#include "services/vehicle_service.h"
#include "services/world_service.h"
#include "world/entities/entity.h"
#include "world/entities/occlusion.h"
#include "world/entities/rides.h"
#include "world/entities/sectors.h"
#include "world/entities/world.h"
#include "world/models/model_info.h"
#include "world/models/panim_model_info.h"
#include "world/models/simple_model_info.h"
#include "world/models/weapon_model_info.h"
#include "world/streaming/streaming.h"

namespace {
// Model flags the scan and the sorted drawing read.
constexpr uint32_t kMfNotDrawnFromVisible = 1u << 2;
// Drops both the fade close to the camera and the fading margin past the range. The model is asked
// for up to 30 units past its range instead of 50.
constexpr uint32_t kMfNoNearFadeOut = 1u << 5;
// Sends the entity through the sorted fading list even at full strength, with kEfDistanceFade off
// so that it is drawn unfaded.
constexpr uint32_t kMfAlwaysFaded = 1u << 6;
constexpr uint32_t kMfNoFadeIn = 1u << 7;
// Read by DrawSortedList alone, and there just for models of the simple kind.
constexpr uint32_t kMfNoDepthWriteSorted = 1u << 10;
constexpr uint32_t kMfDrawEarly = 1u << 18;
constexpr uint32_t kMfNeverDrawn = 1u << 24;
constexpr uint32_t kMfHiddenAboveInVehicle = 1u << 25;

constexpr float kLodRange = 300.0f;
// Beyond it a model is never taken as inside its range.
constexpr float kFarestInRange = 330.0f;
constexpr float kCellsPerUnit = 1.0f / kSectorSize;
constexpr float kCellOffset = 18.0f;

// There is one set of lists for all cameras. BuildForCamera empties it first, so a second scan in
// a frame replaces the result of the first.
struct ScanState {
  CEntity* visible[CWorldRenderLists::kVisibleCapacity] = {};
  int32_t visibleCount = 0;
  CEntity* nearList[CWorldRenderLists::kNearCapacity] = {};
  int32_t nearCount = 0;
  uint16_t stamp = 0;
  CVector camera;
  bool priorityRequest = false;
  int32_t classified = 0;
  uint64_t classifiedTotal = 0;
  uint32_t scanFrame = 0;
  bool scanned = false;
  // The last scan's list sizes, kept past the lists' release.
  int32_t lastVisible = 0;
  int32_t lastFading = 0;
  int32_t bigVisible = 0;
  int32_t bigWalked = 0;
  int32_t lastBig = 0;
  int32_t lastBigWalked = 0;
};
ScanState g_scan;

// What the atomic render callbacks read of the frame's camera.
struct CameraValues {
  RwCamera* camera = nullptr;
  const CVector* position = nullptr;
  float nearCutOff = 0.0f;
  float distanceCutOff = 0.0f;
};
CameraValues g_cameraValues;
// Both cut-offs are kept squared, to be compared with squared distances: 75 units become 5625.
constexpr float kNearCutOff = 75.0f * 75.0f;
constexpr float kDistanceCutOffPerFactor = 60.0f;

bool InMirrorPass() { return g_ReflectionManager.IsRenderingMirror(); }

// These lists have no room until InitSortedLists or FindBigBuildings gives them a capacity; a
// capacity of 0 on the fading list is what shows that this has not happened.
CSortedEntityList g_fading;
CSortedEntityList g_underwater;
CSortedEntityList g_early;
CSortedEntityList g_vehicleParts;
CSortedEntityList g_vehicleDistance;

// A time model is a simple model with hours added, so the cast holds for both kinds. Others give
// null, and through ModelFlags no flags at all.
CSimpleModelInfo* SimpleModel(CBaseModelInfo* mi) {
  return mi && (mi->kind == kModelInfoSimple || mi->kind == kModelInfoTime)
             ? static_cast<CSimpleModelInfo*>(mi)
             : nullptr;
}

uint32_t ModelFlags(const CEntity* e) {
  const CSimpleModelInfo* s = SimpleModel(e->GetModelInfo());
  return s ? s->flags : 0;
}

// Advanced once a scan; at the top every entity's stamp goes back to 0 first.
void AdvanceStamp() {
  // Stamp 0 means not scanned. After 65535 scans the 16-bit number would repeat, and an entity
  // last stamped long ago would pass for one already seen; clearing all the stamps first prevents
  // that. It also happens on the first scan after a reset.
  if (g_scan.stamp == 0xffff || g_scan.stamp == 0) {
    CWorld::ClearRenderStamps();
    g_scan.stamp = 0;
  }
  ++g_scan.stamp;
}

// The occluders are the main camera's: the mirror's view takes none.
bool InView(const CEntity* e) {
  return e->IsVisibleInCamera() && (InMirrorPass() || !COcclusion::IsOccluded(e));
}

bool IsInCurrentArea(const CEntity* e) {
  const int32_t area = svc::World().CurrentArea();
  // An entity with area code 1 belongs to every area.
  if (e->areaCode == area || e->areaCode == 1) return true;
  const int32_t second = svc::World().SecondArea();
  return second >= 0 && e->areaCode == second;
}

bool ChapterShows(const CBaseModelInfo* mi) {
  const int32_t chapter = svc::Gameplay().CurrentChapter();
  if (chapter < 0 || chapter > 7) return true;
  // One bit for each chapter: chapter 3 tests the mask 0x08. Chapters outside 0..7 show
  // everything.
  return (mi->chapterMask >> chapter) & 1u;
}

// For a time model: whether its hours hold now; `keepModel` false when out
// of hours but its other model is not there yet to take over.
enum class Hours { InRange, Released, KeepDrawing };
// Two models can share a place and trade by the hour. Out of hours the entity gives up its render
// object once its partner is loaded, or when it has none; until then it goes on being drawn, so
// that no hole shows.
Hours CheckTimeModel(CEntity* e, CTimeModelInfo* tm) {
  const int32_t other = tm->GetOtherModel();
  const bool otherLoaded = other >= 0 && CStreaming::HasModelLoaded(other);
  if (CGameClock::IsTimeInRange(tm->GetTimeOn(), 0, tm->GetTimeOff(), 0)) {
    // With the partner loaded this model takes over at full strength, as a fade-in would show a
    // gap between the two.
    if (otherLoaded) tm->visibilityByte = 255;
    return Hours::InRange;
  }
  if (other < 0 || otherLoaded) {
    e->DeleteRwObject();
    return Hours::Released;
  }
  return Hours::KeepDrawing;
}

bool EnsureRwObject(CEntity* e) {
  // Creation can fail, for instance while the model is not there, so callers test the result or
  // the pointer.
  if (!e->rwObject) e->CreateRwObject(1);
  return e->rwObject != nullptr;
}

// A prop's animation group stays while the prop is near: each frame one more
// reference whose release is put off 20 seconds (the earlier one goes then).
// A group not there yet is asked for once, not again while it is on its way.
void KeepPropAnimGroup(int32_t group) {
  const CStreamingInfo* info = CStreaming::GetInfo(group);
  if (!info) return;
  // A request under way is left alone.
  if (info->loadState == STREAMSTATE_REQUESTED || info->loadState == STREAMSTATE_READING) return;
  if (info->loadState != STREAMSTATE_LOADED)
    CStreaming::RequestModel(group, STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY);
  int32_t local = -1;
  AM_Hierarchy* package = CStreaming::GetAnimGroupPackage(group, &local);
  if (!package || local < 0) return;
  AM_Manager::AddAnimGroupRef(package, local);
  package->SetGroupReleaseTime(static_cast<uint32_t>(local), 20);
}

// Props have no fade: they are visible, near but not drawn, or not drawn. A missing model is asked
// for here at once with priority, rather than by returning kScanModelWanted.
int32_t ClassifyPropAnim(CEntity* e, CPAnimModelInfo* mi, float d) {
  const int32_t group = mi->GetAnimGroupId();
  // 299.29 is 17.3 squared.
  if (group != -1 && !svc::Peds().PlayerInVehicleAboveLevel() && d * d < 299.29f)
    KeepPropAnimGroup(group);
  if (svc::ActionTrees().PropAnimNonSolid(e->modelIndex)) return kScanNotDrawn;
  // A proxy makes no render object: asking for one every frame would only reset its tree.
  if (mi->IsProxy()) return kScanNotDrawn;
  if (mi->GetRwObject()) {
    if (!EnsureRwObject(e)) return kScanNotDrawn;
    if (e->IsVisibleInCameraLoose() && (InMirrorPass() || !COcclusion::IsOccluded(e))) {
      // Clears a flag left from elsewhere, which would make the sorted drawing fade the prop.
      e->SetFlag(kEfDistanceFade, false);
      return kScanVisible;
    }
    return kScanNearNotDrawn;
  }
  if (d - 30.0f < mi->GetDrawDistance() && CStreaming::GetInfo(e->modelIndex))
    CStreaming::RequestModel(e->modelIndex, STREAMFLAGS_FORCE | STREAMFLAGS_PRIORITY);
  return kScanNearNotDrawn;
}

// Out of range: the second area's preload may still want the model.
int32_t SecondAreaWants(const CEntity* e, CSimpleModelInfo* mi) {
  const int32_t second = svc::World().SecondArea();
  if (second < 0 || e->areaCode != second || !svc::World().SecondAreaRequestsModels())
    return kScanNotDrawn;
  // Set in advance so that the model, once loaded, shows whole instead of fading in.
  mi->visibilityByte = 255;
  return kScanModelWanted;
}

// Sorts by the distance against the model's range D and the entity's near limit. Anything put on
// the fading or early list mostly returns kScanNotDrawn, which here means not for the visible
// list; the sorted list draws it.
int32_t ClassifySimple(CEntity* e, CSimpleModelInfo* mi, float d, bool wanted) {
  const uint32_t flags = mi->flags;
  if (!IsInCurrentArea(e) || (flags & kMfNeverDrawn)) return kScanNotDrawn;
  const float D = mi->GetLodDistance();
  // Between 330 and the range the distance is taken as D itself, so the entity counts as out of
  // range but inside the margin. With D = 500 and d = 400 it goes on the fading list with key 500,
  // where DrawEntityFaded gets (500 - 480) / 20 = 1 and does not thin it.
  const float eff = (d > kFarestInRange && d < D) ? D : d;
  const bool inRange = D > eff;
  if (eff < e->fadeNearDistance) {
    if (!inRange || (flags & kMfNoNearFadeOut) || mi->visibilityByte == 0) return kScanNotDrawn;
    // Closer than the near limit the model loses strength at each scan, and stays on the fading
    // list until its byte reaches 0.
    mi->DecreaseAlpha();
    CWorldRenderLists::AddToFadingList(e, eff);
    e->SetFlag(kEfDistanceFade, true);
    return kScanNotDrawn;
  }
  if (inRange) {
    if (!EnsureRwObject(e)) return kScanNotDrawn;
    if (flags & kMfNoFadeIn)
      mi->visibilityByte = 255;
    else
      mi->IncreaseAlpha();
    if (!InView(e)) {
      // Out of view the fade is finished at once, so turning the camera shows the model whole
      // instead of fading in.
      mi->visibilityByte = 255;
      return kScanNearNotDrawn;
    }
    // Still fading in: the sorted list draws it with its partial strength.
    if (mi->visibilityByte != 255) {
      CWorldRenderLists::AddToFadingList(e, eff);
      e->SetFlag(kEfDistanceFade, true);
      return kScanNotDrawn;
    }
    if ((flags & kMfAlwaysFaded) || e->GetFlag(kEfDrawLast)) {
      CWorldRenderLists::AddToFadingList(e, eff);
      // Sorted by distance but not faded, so the flag is cleared and DrawSortedList takes the
      // plain path.
      e->SetFlag(kEfDistanceFade, false);
      return kScanNotDrawn;
    }
    if (flags & kMfDrawEarly) {
      CWorldRenderLists::AddToEarlyList(e, eff);
      return kScanNotDrawn;
    }
    return kScanVisible;
  }
  const bool aboveInVehicle =
      (flags & kMfHiddenAboveInVehicle) && svc::Peds().PlayerInVehicleAboveLevel();
  if (flags & kMfNoNearFadeOut) {
    if (aboveInVehicle) return kScanNotDrawn;
    // `wanted` is false for a time model outside its hours, which may go on being drawn but is not
    // to be loaded.
    if (eff - 30.0f < D && wanted) return kScanModelWanted;
    return SecondAreaWants(e, mi);
  }
  // The 20-unit margin past the range fades the model out.
  if (D > eff - 20.0f) {
    if (!EnsureRwObject(e)) return kScanNotDrawn;
    mi->IncreaseAlpha();
    if (InView(e)) {
      CWorldRenderLists::AddToFadingList(e, eff);
      e->SetFlag(kEfDistanceFade, true);
      return kScanNearNotDrawn;
    }
    mi->visibilityByte = 255;
    return kScanNotDrawn;
  }
  // With D = 100 the model fades out up to 120 and is asked for up to 150, so it has time to load
  // before it comes into range.
  if (eff - 50.0f < D && wanted) return aboveInVehicle ? kScanNotDrawn : kScanModelWanted;
  return SecondAreaWants(e, mi);
}

void AddNear(CEntity* e) {
  // One place at the end stays unused. A full list drops the entity without notice, which costs it
  // its PreRender.
  if (g_scan.nearCount < CWorldRenderLists::kNearCapacity - 1)
    g_scan.nearList[g_scan.nearCount++] = e;
}

void AddVisible(CEntity* e) {
  // Entities past the capacity are dropped for this frame.
  if (g_scan.visibleCount < CWorldRenderLists::kVisibleCapacity)
    g_scan.visible[g_scan.visibleCount++] = e;
}

bool CastsShadowHere(const CEntity* e) {
  if (!e->rwObject || e->rwObject->type != RwObjectType::Atomic) return false;
  // Leaves at least one place, so the AddVisible that follows a true result cannot fail.
  if (g_scan.visibleCount >= CWorldRenderLists::kVisibleCapacity - 1) return false;
  const auto* atomic = static_cast<const RwMeshInstance*>(e->rwObject);
  NiBound bound;
  // The geometry's own bound is preferred; without geometry a sphere of the atomic's radius around
  // the entity's position has to do.
  if (atomic->object) {
    bound = atomic->object->GetWorldBound();
  } else {
    const CVector& at = e->GetPosition();
    bound = NiBound(NiPoint3(at.x, at.y, at.z), atomic->boundingSphere.radius);
  }
  return LightManager::Get().IsBoundInShadowFrustum(bound);
}

void RequestModel(const CEntity* e, bool nearSweep) {
  if (CStreaming::s_frontEndFlag) return;
  // Models made in place have no streaming record: nothing to ask for.
  if (!CStreaming::GetInfo(e->modelIndex)) return;
  if (nearSweep) {
    CStreaming::RequestModel(e->modelIndex, 0);
    // A missing model in the near sweep sets a flag for the rest of the scan: from then on the
    // wide sweep adds no requests while ten or more are waiting, so the near ones are not held up.
    if (!CStreaming::HasModelLoaded(e->modelIndex)) g_scan.priorityRequest = true;
    return;
  }
  if (g_scan.priorityRequest && CStreaming::GetRequestedCount() >= 10) return;
  CStreaming::RequestModel(e->modelIndex, 0);
}

// Most sectors a walk crosses hold nothing: one test of all their lists.
bool HoldsNothing(const CSector* sector) {
  uintptr_t held = 0;
#pragma GCC unroll 8
  // The bits of all the heads are gathered and tested once: the result is 0 exactly when every
  // list is empty.
  for (const PtrNode* head : sector->lists) held |= reinterpret_cast<uintptr_t>(head);
  return held == 0;
}

[[gnu::noinline]] void ScanHeldSector(CSector* sector, bool nearSweep) {
  for (PtrNode* head : sector->lists) {
    // The next node is read after the entity has been handled, so nothing called in this loop may
    // unlink it from its list.
    for (PtrNode* n = head; n; n = GetNextPtrNode(n)) {
      CEntity* e = GetPtrNodeEntity(n);
      // An entity can be listed in several sectors. The stamp lets the first visit count and
      // passes over the rest, including the wide sweep after the near one.
      if (!e || e->renderStamp == g_scan.stamp) continue;
      e->renderStamp = g_scan.stamp;
      ++g_scan.classified;
      // Read before the flags are cleared, since the pose update below depends on where the entity
      // was in the last scan.
      const bool wasOffscreen = e->GetFlag(kEfOffScreen);
      e->SetFlag(kEfOffScreen, false);
      e->SetFlag(kEfWasOffscreenNowOnscreen, false);
      bool fadedIn = false;
      // For a ped the service claims, ClassifyEntity is not called: faded in it is visible,
      // otherwise it just gets the pose update below.
      int32_t result = e->IsPed() && svc::Peds().ShownOnlyFadedIn(e, fadedIn)
                           ? (fadedIn ? kScanVisible : kScanPreRenderOnly)
                           : CWorldRenderLists::ClassifyEntity(e);
      // The mirror's view keeps to the heights its window allows.
      if (!nearSweep && InMirrorPass()) {
        const MirrorInfo* mirror = g_ReflectionManager.GetRenderedMirror();
        // The mirror's limits are relative to the camera's height, not to the world's zero.
        const float height = e->GetPosition().z - g_scan.camera.z;
        if (!mirror || height < mirror->heightLow || height > mirror->heightHigh)
          result = kScanNotDrawn;
      }
      switch (result) {
        case kScanVisible:
          AddVisible(e);
          [[fallthrough]];
        case kScanPreRenderOnly:
          if (wasOffscreen) {
            e->SetFlag(kEfWasOffscreenNowOnscreen, true);
            // Back on screen: its pose is brought up to date before it is drawn.
            if (e->animModel && e->animModel->poseHierarchy) {
              // Near, a bike's pose is brought down by its lean.
              const float lean =
                  nearSweep && e->IsVehicle() ? svc::Vehicles().BikeLeanHeight(e) : 0.0f;
              const CVector offset(0.0f, 0.0f, -lean);
              AM_Manager::UpdatePose(e->animModel, 0.0f, lean != 0.0f ? &offset : nullptr, true,
                                     true);
            }
          }
          break;
        case kScanNearNotDrawn: {
          // In a mirror pass the flag stays clear; the main view decides what counts as off
          // screen.
          e->SetFlag(kEfOffScreen, !InMirrorPass());
          const CVector& at = e->GetPosition();
          // A square of 60 units around the camera, height ignored. Entities outside it go on no
          // list.
          if (std::fabs(at.x - g_scan.camera.x) < 30.0f &&
              std::fabs(at.y - g_scan.camera.y) < 30.0f) {
            // Out of view but lit by a shadow spot: drawn, for its shadow.
            if (CastsShadowHere(e))
              AddVisible(e);
            else
              AddNear(e);
          }
          break;
        }
        case kScanModelWanted:
          RequestModel(e, nearSweep);
          break;
        default:
          break;
      }
    }
  }
}

// The test of an empty sector stays with the caller: the scan's own set-up
// is paid only where there is something to scan.
inline void ScanSector(CSector* sector, bool nearSweep) {
  // Both sweeps and the single-sector calls pass through here, and a null sector is allowed.
  if (sector && !HoldsNothing(sector)) ScanHeldSector(sector, nearSweep);
}

// One side of a polygon, with what each row's band asks of it worked once.
struct RowEdge {
  float ax, ay, bx, by;
  float low, high;  // the side's extent in y
  float slope;      // x per y; unused on a level side
  bool level;
};

// The cells a polygon covers, row by row: one span of columns a row, rows
// in order. Nothing is walked when a point is far off the grid (or not a
// number), as the walk could be endless.
template <class Span>
void ForEachRowSpan(const float* points, int32_t count, const Span& span) {
  // Points are pairs of x and y in cells, not world units. At least one is needed, as the first is
  // read before the loop.
  float minY = points[1], maxY = points[1];
  for (int32_t i = 0; i < count; ++i) {
    const float x = points[2 * i], y = points[2 * i + 1];
    // Negated so that a value that is not a number fails as well.
    if (!(std::fabs(x) < 1.0e6f) || !(std::fabs(y) < 1.0e6f)) return;
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  const int32_t rowFirst = std::max(0, static_cast<int32_t>(minY));
  const int32_t rowLast = std::min(kSectorsY - 1, static_cast<int32_t>(maxY));
  if (rowFirst > rowLast) return;
  constexpr int32_t kKeptEdges = 8;
  // Up to eight sides fit on the stack, so the triangles of the camera walk allocate nothing.
  RowEdge kept[kKeptEdges];
  std::vector<RowEdge> more;
  RowEdge* edges = kept;
  if (count > kKeptEdges) {
    more.resize(size_t(count));
    edges = more.data();
  }
  for (int32_t i = 0; i < count; ++i) {
    RowEdge& e = edges[i];
    // The last point joins back to the first, closing the polygon.
    const int32_t j = (i + 1) % count;
    e.ax = points[2 * i];
    e.ay = points[2 * i + 1];
    e.bx = points[2 * j];
    e.by = points[2 * j + 1];
    e.low = std::min(e.ay, e.by);
    e.high = std::max(e.ay, e.by);
    e.level = e.ay == e.by;
    e.slope = e.level ? 0.0f : (e.bx - e.ax) / (e.by - e.ay);
  }
  for (int32_t row = rowFirst; row <= rowLast; ++row) {
    // The polygon's extent in x over the row's band [row, row + 1].
    const float bandLow = std::max(static_cast<float>(row), minY);
    const float bandHigh = std::min(static_cast<float>(row + 1), maxY);
    // Starts inside out, so a row that no side touches keeps left > right and is skipped below.
    float left = 9999.0f, right = -9999.0f;
    for (int32_t i = 0; i < count; ++i) {
      const RowEdge& e = edges[i];
      // Cuts the side to the row's band. A side from (2, 0.5) to (6, 2.5) has slope 2; in row 1 it
      // runs from y 1 to 2, so x goes from 3 to 5 and columns 3 to 5 are covered.
      const float lo = std::max(e.low, bandLow);
      const float hi = std::min(e.high, bandHigh);
      if (lo > hi) continue;
      if (e.level) {
        // A level side has no usable slope, so both its ends count.
        left = std::min({left, e.ax, e.bx});
        right = std::max({right, e.ax, e.bx});
        continue;
      }
      const float x0 = e.ax + (lo - e.ay) * e.slope, x1 = e.ax + (hi - e.ay) * e.slope;
      left = std::min({left, x0, x1});
      right = std::max({right, x0, x1});
    }
    if (left > right) continue;
    const int32_t first = std::max(0, static_cast<int32_t>(left));
    const int32_t last = std::min(kSectorsX - 1, static_cast<int32_t>(right));
    if (first <= last) span(row, first, last);
  }
}

// The columns a camera walk has scanned in each row. A second visit of a
// sector in the same walk would find every entity there stamped already (a
// scan adds no entity to a sector), so the walk passes such sectors over.
struct WalkedSpans {
  int32_t first[kSectorsY];
  int32_t last[kSectorsY];
  WalkedSpans() {
    std::fill(std::begin(first), std::end(first), 0);
    // A last column below the first marks a row with nothing walked yet.
    std::fill(std::begin(last), std::end(last), -1);
  }
  bool Holds(int32_t x, int32_t row) const { return x >= first[row] && x <= last[row]; }
  // Kept as one span a row: the walks' spans in a row meet or overlap (the
  // triangles share the camera's corner and widen away from it); where they
  // would not, the span is left as it was, which only walks more.
  void Add(int32_t row, int32_t a, int32_t b) {
    if (last[row] < first[row]) {
      first[row] = a;
      // With 3..5 held, adding 6..8 gives 3..8, while 8..9 would leave a hole and is not recorded.
      last[row] = b;
    } else if (a <= last[row] + 1 && b >= first[row] - 1) {
      first[row] = std::min(first[row], a);
      last[row] = std::max(last[row], b);
    }
  }
};

// World units to cells; world 0 lies at cell 18.
float Cell(float c) { return c * kCellsPerUnit + kCellOffset; }

// Scans the triangle's sectors not in `walked`, and adds its spans there.
void WalkTriangle(const CVector& a, const CVector& b, const CVector& c, bool nearSweep,
                  WalkedSpans& walked) {
  const float points[6] = {Cell(a.x), Cell(a.y), Cell(b.x), Cell(b.y), Cell(c.x), Cell(c.y)};
  ForEachRowSpan(points, 3, [&](int32_t row, int32_t first, int32_t last) {
    // Left to right: the columns before the row's scanned span, then those
    // after it.
    const int32_t heldFirst = walked.first[row], heldLast = walked.last[row];
    if (heldLast < heldFirst) {
      for (int32_t x = first; x <= last; ++x) ScanSector(GetSector(x, row), nearSweep);
    } else {
      // With columns 4..6 held and 2..9 asked for, this loop scans 2 and 3 and the next one 7 to
      // 9.
      for (int32_t x = first, end = std::min(last, heldFirst - 1); x <= end; ++x)
        ScanSector(GetSector(x, row), nearSweep);
      for (int32_t x = std::max(first, heldLast + 1); x <= last; ++x)
        ScanSector(GetSector(x, row), nearSweep);
    }
    walked.Add(row, first, last);
  });
}

CVector ToWorld(const WorldScanCamera& c, float x, float y, float z) {
  // The scan camera's x axis points left, so negative x lies to the right.
  return c.position + c.left * x + c.up * y + c.ahead * z;
}

int32_t CellIndex(float c) {
  const float v = Cell(c);
  // Catches values that are not a number as well. Converting a float outside int range is
  // undefined, so far values become -1000 or 1000, which callers find off the grid or clamp.
  if (!(v > -1000.0f)) return -1000;
  if (v > 1000.0f) return 1000;
  return static_cast<int32_t>(v);
}

uint8_t RenderObjectAlpha(const CEntity* e) {
  // Without a render object, or with one of another type, the entity counts as opaque.
  if (!e->rwObject) return 255;
  if (e->rwObject->type == RwObjectType::Atomic)
    return static_cast<uint8_t>(static_cast<const RwMeshInstance*>(e->rwObject)->alpha);
  if (e->rwObject->type == RwObjectType::Clump)
    return static_cast<uint8_t>(static_cast<const RwClumpModel*>(e->rwObject)->alpha);
  return 255;
}

float DistanceTo(const CEntity* e) { return (e->GetPosition() - g_scan.camera).Magnitude(); }

// The mirror's room: the cells of its two corners and, where they differ,
// the other corners of the rectangle they span, each once.
void ScanMirrorRoom() {
  const MirrorInfo* mirror = g_ReflectionManager.GetRenderedMirror();
  if (!mirror) return;
  const int32_t x0 = CellIndex(mirror->roomMin.x), y0 = CellIndex(mirror->roomMin.y);
  const int32_t x1 = CellIndex(mirror->roomMax.x), y1 = CellIndex(mirror->roomMax.y);
  auto scan = [](int32_t x, int32_t y) {
    // The corners may lie off the map, and CellIndex can return -1000 or 1000.
    if (x >= 0 && x < kSectorsX && y >= 0 && y < kSectorsY)
      CWorldRenderLists::ScanSectorLists(GetSector(x, y));
  };
  scan(x0, y0);
  if (x1 == x0 && y1 == y0) return;
  scan(x1, y1);
  scan(x0, y1);
  if (x1 != x0 && y1 != y0) scan(x1, y0);
}

bool DrawnAndInCamera(const CEntity* e) { return e->rwObject && e->IsVisibleInCamera(); }

bool BigBuildingInView(const CEntity* e) {
  // The mirror pass skips the occluders, as InView does.
  return DrawnAndInCamera(e) && e->IsBoxInCameraFrustum() &&
         (InMirrorPass() || !COcclusion::IsOccluded(e));
}

// Close up, a big building gives way to its detailed model once that is
// drawn whole (or its time partner is there); with none it is not drawn.
bool DetailedModelTakesOver(const CSimpleModelInfo& mi) {
  const CSimpleModelInfo* detail =
      mi.relatedModel >= 0 ? SimpleModel(CModelInfo::GetModelInfo(mi.relatedModel)) : nullptr;
  if (!detail) return true;
  // Loaded is not enough: while the detailed model is still fading in the big building stays, so
  // the place never looks empty.
  if (CStreaming::HasModelLoaded(mi.relatedModel) && detail->visibilityByte == 255) return true;
  if (detail->kind == kModelInfoTime) {
    const int32_t other = static_cast<const CTimeModelInfo*>(detail)->GetOtherModel();
    if (other >= 0 && CStreaming::HasModelLoaded(other)) return true;
  }
  return false;
}

// Within the range and the 20-unit margin past it: in view, the model
// fades in (through the fading list) or is drawn.
int32_t ClassifyBigBuildingInRange(CEntity* e, CSimpleModelInfo* mi, float d, bool margin) {
  // The result can be ignored, because BigBuildingInView tests the render object itself.
  EnsureRwObject(e);
  mi->IncreaseAlpha();
  if (!BigBuildingInView(e)) {
    // As for simple models, a fade out of view is finished at once.
    mi->visibilityByte = 255;
    return kScanNotDrawn;
  }
  // The margin uses the same path as a fade-in; DrawEntityFaded works out the thinning from the
  // key.
  if (margin || mi->visibilityByte != 255) {
    CWorldRenderLists::AddToFadingList(e, d);
    e->SetFlag(kEfDistanceFade, true);
    return kScanNotDrawn;
  }
  if (mi->flags & kMfAlwaysFaded) {
    CWorldRenderLists::AddToFadingList(e, d);
    e->SetFlag(kEfDistanceFade, false);
    return kScanNotDrawn;
  }
  if (mi->flags & kMfDrawEarly) {
    CWorldRenderLists::AddToEarlyList(e, d);
    return kScanNotDrawn;
  }
  return kScanVisible;
}
}  // namespace

void CWorldRenderLists::InitSortedLists() {
  g_vehicleParts.Init(kVehiclePartCapacity);
  g_fading.Init(kFadingCapacity);
  g_underwater.Init(kUnderwaterCapacity);
  g_early.Init(kEarlyCapacity);
}

// Reorders each sector's building list so that the big buildings come first, by relinking the
// nodes in place. Order within each group is kept and nothing is allocated for the nodes. Also the
// one place that gives the vehicle distance list its room.
void CWorldRenderLists::FindBigBuildings() {
  if (g_fading.Capacity() == 0) InitSortedLists();
  g_vehicleDistance.Init(kVehicleDistanceCapacity);
  for (int32_t i = 0; i < kSectorCount; ++i) {
    CSector* sector = GetSectorByIndex(i);
    if (!sector) continue;
    PtrNode*& head = sector->lists[kSectorListBuildings];
    // Two chains in list order, the big buildings' then the others'.
    PtrNode *bigFirst = nullptr, *bigLast = nullptr, *restFirst = nullptr, *restLast = nullptr;
    for (PtrNode* n = head; n;) {
      // Read before the node is joined to its chain, as the next step of that chain changes links.
      PtrNode* next = GetNextPtrNode(n);
      const CEntity* e = GetPtrNodeEntity(n);
      const bool big = e && e->GetFlag(kEfBackground);
      PtrNode*& first = big ? bigFirst : restFirst;
      PtrNode*& last = big ? bigLast : restLast;
      if (last)
        last->SetNextIndex(static_cast<uint32_t>(GetPtrNodeIndex(n)));
      else
        first = n;
      last = n;
      n = next;
    }
    // Without big buildings the second chain is the old list in its old order, so nothing needs
    // joining.
    if (!bigFirst) continue;
    // The last of the others may still point at a big building that has moved to the front, which
    // would make the list run in a circle.
    if (restLast) restLast->SetNextIndex(PtrNode::kEndIndex);
    bigLast->SetNextIndex(restFirst ? static_cast<uint32_t>(GetPtrNodeIndex(restFirst))
                                    : PtrNode::kEndIndex);
    head = bigFirst;
  }
}

void CWorldRenderLists::Shutdown() {
  g_vehicleDistance.Release();
  g_vehicleParts.Release();
  g_fading.Release();
  g_underwater.Release();
  g_early.Release();
  g_scan.visibleCount = 0;
  g_scan.nearCount = 0;
  // Makes the drawing functions that test it refuse the old lists until the next scan.
  g_scan.scanned = false;
}

void CWorldRenderLists::Reset() {
  Shutdown();
  // Stamp 0 makes the next scan clear the stamps of all entities first.
  g_scan.stamp = 0;
  g_scan.classified = 0;
  g_scan.classifiedTotal = 0;
  g_scan.scanFrame = 0;
  g_scan.priorityRequest = false;
  g_scan.camera = CVector();
  g_scan.lastVisible = 0;
  g_scan.lastFading = 0;
  g_scan.bigVisible = 0;
  g_scan.bigWalked = 0;
  g_scan.lastBig = 0;
  g_scan.lastBigWalked = 0;
  g_cameraValues = CameraValues{};
}

bool CWorldRenderLists::AddToFadingList(CEntity* entity, float key) {
  // A full underwater list falls back to the ordinary fading list. False means neither had room,
  // and the entity is then not drawn unless the caller does it.
  if (entity->GetFlag(kEfUnderwater) && g_underwater.Insert(entity, key)) return true;
  return g_fading.Insert(entity, key) != nullptr;
}

CSortedEntityList::Node* CWorldRenderLists::AddToEarlyList(CEntity* entity, float key) {
  return g_early.Insert(entity, key);
}

void CWorldRenderLists::BuildForCamera() {
  // Comes before the scan, whose view tests ask the occluders.
  COcclusion::ProcessOccluders();
  OcclusionCamera view;
  if (!svc::Camera().OcclusionView(view)) {
    // Without a view the lists are emptied and the frame is still marked as scanned, so that
    // drawing goes ahead with nothing instead of with old entities.
    g_scan.visibleCount = 0;
    g_scan.nearCount = 0;
    g_fading.Clear();
    g_underwater.Clear();
    g_early.Clear();
    g_scan.scanFrame = CFrameTimer::m_frameCounter;
    g_scan.scanned = true;
    return;
  }
  WorldScanCamera camera;
  camera.position = view.position;
  // Turned round to suit ToWorld, where x counts to the left.
  camera.left = view.right * -1.0f;
  camera.up = view.up;
  camera.ahead = view.forward;
  if (g_pMainCamera) {
    const float far = RwCamera::GetFarClipPlane(g_pMainCamera);
    // Values of 0 or less are ignored and leave the scan camera's defaults in place.
    if (far > 0.0f) camera.farClip = far;
    const float* window = RwCamera::GetViewWindow(g_pMainCamera);
    if (window[0] > 0.0f && window[1] > 0.0f) {
      camera.windowX = window[0];
      camera.windowY = window[1];
    }
  }
  BuildForCamera(camera);
}

void CWorldRenderLists::BuildForCamera(const WorldScanCamera& camera) {
  if (g_fading.Capacity() == 0) InitSortedLists();
  g_scan.visibleCount = 0;
  g_scan.nearCount = 0;
  g_scan.camera = camera.position;
  g_scan.scanFrame = CFrameTimer::m_frameCounter;
  g_scan.scanned = true;
  ScanCamera(camera);
}

// Starts the sorted lists afresh, then picks one of three walks: the mirror's room, triangles over
// the ground, or a rectangle when looking steeply down. The visible and near lists are not emptied
// here; BuildForCamera does that.
void CWorldRenderLists::ScanCamera(const WorldScanCamera& camera) {
  g_scan.classified = 0;
  g_fading.Clear();
  g_underwater.Clear();
  g_early.Clear();
  const float f = camera.farClip;
  // The window gives half sizes at depth 1: a windowX of 0.5 with a far plane at 400 puts the far
  // corners 200 to either side.
  const float wx = camera.windowX * f, wy = camera.windowY * f;
  const CVector far[4] = {{-wx, wy, f}, {wx, wy, f}, {wx, -wy, f}, {-wx, -wy, f}};
  const float m = camera.ahead.z;
  const float s = kLodRange / f;
  // Takes the two far corners whose rays run closest to level, the upper pair when looking down
  // and the lower pair when looking up, since these reach furthest over the ground. They are then
  // scaled to depth 300: with a far plane at 600, s is 0.5.
  const CVector lod0 = (m <= 0.0f ? far[0] : far[3]) * s;
  const CVector lod1 = (m <= 0.0f ? far[1] : far[2]) * s;
  // A wedge a fifth as wide around the middle of the view, to the same depth.
  const CVector pri0(0.2f * lod0.x, 0.2f * lod0.y, lod0.z);
  const CVector pri1(0.2f * lod1.x, 0.2f * lod1.y, lod1.z);

  const CVector p0 = camera.position;
  CVector w[4];
  for (int i = 0; i < 4; ++i) w[i] = ToWorld(camera, far[i].x, far[i].y, far[i].z);
  const CVector p5 = ToWorld(camera, lod0.x, lod0.y, lod0.z);
  const CVector p6 = ToWorld(camera, lod1.x, lod1.y, lod1.z);
  const CVector p7 = ToWorld(camera, pri0.x, pri0.y, pri0.z);
  const CVector p8 = ToWorld(camera, pri1.x, pri1.y, pri1.z);

  // One stamp serves all the walks below, so an entity met by the near sweep is not classified
  // again.
  AdvanceStamp();
  g_scan.priorityRequest = false;

  if (InMirrorPass()) {
    ScanMirrorRoom();
  } else if (m > -0.95f) {
    WalkedSpans walked;
    if (f > kLodRange) {
      // The narrow wedge goes first, so the models straight ahead are asked for before the rest
      // and can hold back the wide sweep's requests.
      WalkTriangle(p0, p7, p8, true, walked);
      WalkTriangle(p0, p5, p6, false, walked);
    } else {
      WalkTriangle(p0, w[0], w[1], false, walked);
    }
    CVector player;
    if (!svc::Story().CutsceneRunning() && svc::Peds().PlayerPosition(player)) {
      const int32_t x = CellIndex(player.x), y = CellIndex(player.y);
      // The player's sector is scanned even when out of view, unless a walk has covered it or a
      // cutscene runs.
      if (x >= 0 && x < kSectorsX && y >= 0 && y < kSectorsY && !walked.Holds(x, y))
        ScanSectorLists(GetSector(x, y));
    }
  } else {
    // Looking steeply down: the ground rectangle the far corners reach.
    float minX = 1000000.0f, minY = 1000000.0f, maxX = -1000000.0f, maxY = -1000000.0f;
    for (const CVector& corner : w) {
      const float dz = corner.z - p0.z;
      // Follows the ray to the far corner down to height -100. From z 50 to a corner at z -350, t
      // is -150 / -400 = 0.375. A level ray would never get there, so the camera's own place is
      // used.
      const float t = dz != 0.0f ? (-100.0f - p0.z) / dz : 0.0f;
      const CVector g = p0 + (corner - p0) * t;
      minX = std::min(minX, g.x);
      maxX = std::max(maxX, g.x);
      minY = std::min(minY, g.y);
      maxY = std::max(maxY, g.y);
    }
    // Clamping both ends keeps at least one cell, so a view wholly off the map scans the cells at
    // its edge.
    const int32_t x0 = std::clamp(CellIndex(minX), 0, kSectorsX - 1);
    const int32_t x1 = std::clamp(CellIndex(maxX), 0, kSectorsX - 1);
    const int32_t y0 = std::clamp(CellIndex(minY), 0, kSectorsY - 1);
    const int32_t y1 = std::clamp(CellIndex(maxY), 0, kSectorsY - 1);
    for (int32_t x = x0; x <= x1; ++x)
      for (int32_t y = y0; y <= y1; ++y) ScanSectorLists(GetSector(x, y));
  }
  // The current level is always the generic one, level 0.
  g_scan.bigVisible = 0;
  g_scan.bigWalked = 0;
  // Runs in each of the three cases. These entities carry no stamp test and are counted apart from
  // the sector ones.
  ScanBigBuildingList(CWorld::ms_globalList);
  g_scan.lastBig = g_scan.bigVisible;
  g_scan.lastBigWalked = g_scan.bigWalked;
  g_scan.classifiedTotal += static_cast<uint64_t>(g_scan.classified);
  g_scan.lastVisible = g_scan.visibleCount;
  g_scan.lastFading = g_fading.Count() + g_underwater.Count();
}

void CWorldRenderLists::ForEachCellInPolygon(const float* points, int32_t count,
                                             void (*visit)(CSector*)) {
  // An empty polygon has to be stopped here, because the walk reads the first point without
  // asking.
  if (!points || count < 1 || !visit) return;
  ForEachRowSpan(points, count, [visit](int32_t row, int32_t first, int32_t last) {
    for (int32_t x = first; x <= last; ++x) visit(GetSector(x, row));
  });
}

void CWorldRenderLists::ScanSectorLists(CSector* sector) { ScanSector(sector, false); }
void CWorldRenderLists::ScanSectorListsNear(CSector* sector) { ScanSector(sector, true); }

int32_t CWorldRenderLists::ClassifyEntity(CEntity* entity) {
  CBaseModelInfo* mi = entity->GetModelInfo();
  if (!mi) return kScanNotDrawn;
  if (!ChapterShows(mi)) {
    // An entity outside its chapter gives up its render object; peds keep theirs.
    if (!entity->IsPed()) entity->DeleteRwObject();
    return kScanNotDrawn;
  }
  if (entity->GetFlag(kEfInvisible)) return kScanNotDrawn;
  const float d = DistanceTo(entity);
  bool wanted = true;
  switch (mi->kind) {
    case kModelInfoTime:
      switch (CheckTimeModel(entity, static_cast<CTimeModelInfo*>(mi))) {
        case Hours::Released:
          return kScanNotDrawn;
        case Hours::KeepDrawing:
          // Out of hours with the partner still missing: drawn if it can be, but its own model is
          // not asked for.
          wanted = false;
          break;
        case Hours::InRange:
          break;
      }
      return ClassifySimple(entity, static_cast<CSimpleModelInfo*>(mi), d, wanted);
    case kModelInfoSimple:
      return ClassifySimple(entity, static_cast<CSimpleModelInfo*>(mi), d, wanted);
    case kModelInfoWeapon: {
      // Weapons, like the kinds after the switch, are drawn with the object they have; the scan
      // creates none for them.
      if (!entity->rwObject) return kScanNotDrawn;
      if (!InView(entity)) return kScanNearNotDrawn;
      const float near = static_cast<CWeaponModelInfo*>(mi)->drawDistance;
      if (d * d < near * near) return kScanNearNotDrawn;
      if (entity->GetFlag(kEfDrawLast)) {
        AddToFadingList(entity, d);
        entity->SetFlag(kEfDistanceFade, false);
        return kScanNotDrawn;
      }
      return kScanVisible;
    }
    case kModelInfoPAnim:
      return ClassifyPropAnim(entity, static_cast<CPAnimModelInfo*>(mi), d);
    default:
      break;
  }
  if (!entity->rwObject) return kScanNotDrawn;
  if (!InView(entity)) return kScanNearNotDrawn;
  if (entity->GetFlag(kEfDrawLast)) {
    AddToFadingList(entity, d);
    entity->SetFlag(kEfDistanceFade, false);
    return kScanNotDrawn;
  }
  return kScanVisible;
}

void CWorldRenderLists::ScanBigBuildingList(PtrNode* list) {
  // Spreads the tests over time. A building that was visible is taken as visible again without a
  // test in one frame of four: with salt 6 the slot is 2, so frame 10 (10 & 3 = 2) skips it and
  // frame 11 tests it.
  const uint32_t slot = CFrameTimer::m_frameCounter & 3u;
  for (PtrNode* n = list; n; n = GetNextPtrNode(n)) {
    CEntity* e = GetPtrNodeEntity(n);
    if (!e) continue;
    ++g_scan.bigWalked;
    if (!e->GetFlag(kEfOffScreen) && (e->salt & 3u) == slot) {
      AddVisible(e);
      ++g_scan.bigVisible;
      continue;
    }
    // Set before the test and cleared only for a visible result, so fading or hidden buildings are
    // tested in each scan.
    e->SetFlag(kEfOffScreen, true);
    const int32_t result = ClassifyBigBuilding(e);
    if (result == kScanVisible) {
      AddVisible(e);
      ++g_scan.bigVisible;
      e->SetFlag(kEfOffScreen, false);
    } else if (result == kScanModelWanted && !CStreaming::s_frontEndFlag &&
               CStreaming::GetInfo(e->modelIndex)) {
      CStreaming::RequestModel(e->modelIndex, 0);
    }
  }
}

int32_t CWorldRenderLists::ClassifyBigBuilding(CEntity* entity) {
  CBaseModelInfo* base = entity->GetModelInfo();
  if (!base || !IsInCurrentArea(entity) || !ChapterShows(base)) return kScanNotDrawn;
  // Vehicles on this list have no range or fade; being in the camera's view is enough.
  if (base->kind == kModelInfoVehicle)
    return DrawnAndInCamera(entity) ? kScanVisible : kScanNotDrawn;
  CSimpleModelInfo* mi = SimpleModel(base);
  if (!mi || (mi->flags & kMfNeverDrawn)) return kScanNotDrawn;
  bool wanted = true;
  if (mi->kind == kModelInfoTime) {
    const Hours hours = CheckTimeModel(entity, static_cast<CTimeModelInfo*>(mi));
    if (hours == Hours::Released) return kScanNotDrawn;
    wanted = hours != Hours::KeepDrawing;
  }
  const float d = DistanceTo(entity);
  const float D = mi->GetLodDistance();
  // Past 330 units the detailed model is not considered, and the big building goes on to the range
  // tests.
  if (d < D && d < kFarestInRange && DetailedModelTakesOver(*mi)) return kScanNotDrawn;
  if (D > d) return ClassifyBigBuildingInRange(entity, mi, d, false);
  // With D = 1000 the building is drawn to 1000, fades to 1020 and, with kEfBackground16, is asked
  // for up to 1050 while in view. Beyond that its render object is given up.
  if (D > d - 20.0f) return ClassifyBigBuildingInRange(entity, mi, d, true);
  if (entity->GetFlag(kEfBackground16) && d - 50.0f < D && wanted)
    return entity->IsVisibleInCamera() ? kScanModelWanted : kScanNotDrawn;
  entity->DeleteRwObject();
  return kScanNotDrawn;
}

void CWorldRenderLists::PreRenderEntities() {
  // The lists are used in the frame of their scan alone; later an entity on them may be gone.
  if (!g_scan.scanned || g_scan.scanFrame != CFrameTimer::m_frameCounter) return;
  for (int32_t i = 0; i < g_scan.visibleCount; ++i) g_scan.visible[i]->PreRender();
  for (int32_t i = 0; i < g_scan.nearCount; ++i) g_scan.nearList[i]->PreRender();
  for (CSortedEntityList::Node* n = g_fading.First(); n; n = g_fading.Next(n))
    static_cast<CEntity*>(n->item)->PreRender();
}

void CWorldRenderLists::DrawSortedList(CSortedEntityList& list) {
  for (CSortedEntityList::Node* n = list.Last(); n; n = list.Previous(n)) {
    auto* e = static_cast<CEntity*>(n->item);
    if (!e->rwObject) continue;
    CBaseModelInfo* mi = e->GetModelInfo();
    const bool noDepthWrite =
        mi && mi->kind == kModelInfoSimple && (ModelFlags(e) & kMfNoDepthWriteSorted);
    // Depth writing is switched back on afterwards, not restored, so the list expects it to be on
    // at the start.
    if (noDepthWrite) RwSetRenderState(kRsZWrite, 0);
    // The scan leaves this flag on for entities to be thinned by distance and off for those that
    // are just sorted. The key is the distance it stored.
    if (e->GetFlag(kEfDistanceFade))
      DrawEntityFaded(e, n->key);
    else
      DrawEntity(e);
    if (noDepthWrite) RwSetRenderState(kRsZWrite, 1);
  }
}

void CWorldRenderLists::DrawEarlyList() {
  if (!g_scan.scanned || g_scan.scanFrame != CFrameTimer::m_frameCounter) return;
  for (CSortedEntityList::Node* n = g_early.Last(); n; n = g_early.Previous(n)) {
    auto* e = static_cast<CEntity*>(n->item);
    if (e->rwObject) DrawEntity(e);
  }
}

void CWorldRenderLists::DrawVisibleEntities() {
  // Emptied before any entity is drawn, so DrawSortedVehicles finds just what was added since.
  g_vehicleDistance.Clear();
  // A list from an earlier frame may name entities the world has dropped since.
  if (!g_scan.scanned || g_scan.scanFrame != CFrameTimer::m_frameCounter) {
    g_scan.visibleCount = 0;
    return;
  }
  for (int32_t i = 0; i < g_scan.visibleCount; ++i) {
    CEntity* e = g_scan.visible[i];
    // Such buildings still get their PreRender, but this pass leaves them undrawn.
    if (e->IsBuilding() && (ModelFlags(e) & kMfNotDrawnFromVisible)) continue;
    if (e->IsVehicle() || (e->IsPed() && RenderObjectAlpha(e) != 255)) {
      const float d = DistanceTo(e);
      // Vehicles and see-through peds wait for the fading list, so DrawFadingList has to come
      // later. With no room there the entity is drawn at once rather than lost.
      if (!AddToFadingList(e, d)) DrawEntity(e);
      continue;
    }
    DrawEntity(e);
  }
}

void CWorldRenderLists::DrawSortedVehicles() {
  for (CSortedEntityList::Node* n = g_vehicleDistance.Last(); n; n = g_vehicleDistance.Previous(n))
    DrawEntity(static_cast<CEntity*>(n->item));
}

void CWorldRenderLists::DrawUnderwaterFadingList() {
  if (g_scan.scanFrame != CFrameTimer::m_frameCounter) return;
  RwSetRenderState(kRsFog, 1);
  DrawSortedList(g_underwater);
}

void CWorldRenderLists::DrawFadingList() {
  if (g_scan.scanFrame != CFrameTimer::m_frameCounter) return;
  RwSetRenderState(kRsFog, 1);
  DrawSortedList(g_fading);
}

void CWorldRenderLists::DrawEntity(CEntity* entity) {
  if (!entity) return;
  // The parts list is shared, so each vehicle starts with it empty and does not meet the parts of
  // the one before.
  if (entity->IsVehicle()) g_vehicleParts.Clear();
  entity->SetupLighting();
  entity->Render();
  // The lighting is put back after each entity, so that it does not carry over to the next.
  CEntityLighting::Reset();
}

void CWorldRenderLists::DrawEntityFaded(CEntity* entity, float distance) {
  if (!entity || entity->GetFlag(kEfInvisible)) return;
  CSimpleModelInfo* mi = SimpleModel(entity->GetModelInfo());
  const uint8_t level = mi ? mi->visibilityByte : 255;
  const float D = mi ? mi->GetLodDistance() : 0.0f;
  // Full up to the range, then thinning over 20 units: with D = 100 and distance 110, f is (100 -
  // 90) / 20 = 0.5, and a level of 200 gives an alpha of 100.
  const float f = std::min(1.0f, (D - (distance - 20.0f)) / 20.0f);
  if (!(f > 0.0f)) return;
  const int32_t a = static_cast<int32_t>(f * static_cast<float>(level));
  // At 32 or less the entity is skipped, so a fade starts and ends with a small step.
  if (a <= 32) return;
  entity->SetAlpha(static_cast<uint8_t>(a));
  entity->SetupLighting();
  entity->Render();
  CEntityLighting::Reset();
  // Back to opaque, since other paths draw the entity without setting its alpha.
  entity->SetAlpha(255);
}

// Applies the scan's area, chapter, hour and range rules to any point, without changing an alpha,
// a list or a render object. With D = 100 the answer is true below 150 units, or below 130 for a
// model with kMfNoNearFadeOut.
bool CWorldRenderLists::IsModelNeededAt(const CEntity* entity, const CVector& point) {
  if (!entity || !IsInCurrentArea(entity)) return false;
  CBaseModelInfo* mi = entity->GetModelInfo();
  if (!mi || !ChapterShows(mi)) return false;
  CSimpleModelInfo* simple = SimpleModel(mi);
  if (!simple) return false;
  if (mi->kind == kModelInfoTime) {
    auto* tm = static_cast<CTimeModelInfo*>(mi);
    if (!CGameClock::IsTimeInRange(tm->GetTimeOn(), 0, tm->GetTimeOff(), 0)) return false;
  }
  const float d = (entity->GetPosition() - point).Magnitude();
  const float D = simple->GetLodDistance();
  return D > d - ((simple->flags & kMfNoNearFadeOut) ? 30.0f : 50.0f);
}

int32_t CWorldRenderLists::GetVisibleCount() { return g_scan.visibleCount; }
CEntity* CWorldRenderLists::GetVisible(int32_t index) {
  // Indices outside the list give null, also once DrawVisibleEntities has emptied an outdated
  // list.
  return index >= 0 && index < g_scan.visibleCount ? g_scan.visible[index] : nullptr;
}
int32_t CWorldRenderLists::GetNearCount() { return g_scan.nearCount; }
CEntity* CWorldRenderLists::GetNear(int32_t index) {
  return index >= 0 && index < g_scan.nearCount ? g_scan.nearList[index] : nullptr;
}
CSortedEntityList& CWorldRenderLists::FadingList() { return g_fading; }
CSortedEntityList& CWorldRenderLists::UnderwaterFadingList() { return g_underwater; }
CSortedEntityList& CWorldRenderLists::EarlyList() { return g_early; }
CSortedEntityList& CWorldRenderLists::VehicleDistanceList() { return g_vehicleDistance; }
int32_t CWorldRenderLists::GetClassifiedCount() { return g_scan.classified; }
uint64_t CWorldRenderLists::GetClassifiedTotal() { return g_scan.classifiedTotal; }
int32_t CWorldRenderLists::GetLastScanVisible() { return g_scan.lastVisible; }
int32_t CWorldRenderLists::GetLastScanBigBuildings() { return g_scan.lastBig; }
int32_t CWorldRenderLists::GetLastScanBigBuildingsWalked() { return g_scan.lastBigWalked; }
int32_t CWorldRenderLists::GetLastScanFading() { return g_scan.lastFading; }
uint32_t CWorldRenderLists::GetScanFrame() { return g_scan.scanFrame; }
const CVector& CWorldRenderLists::GetCameraPosition() { return g_scan.camera; }

// The order matters: DrawVisibleEntities moves vehicles and see-through peds to the fading lists,
// which are therefore drawn after it, over the opaque entities. The underwater list goes before
// the ordinary one.
void CWorldRenderLists::DrawWorldLists() {
  RwSetRenderState(kRsFog, 1);
  DrawEarlyList();
  DrawVisibleEntities();
  CRides::RenderMissed();
  DrawSortedVehicles();
  DrawUnderwaterFadingList();
  DrawFadingList();
}

void CWorldRenderLists::SetCameraValues(RwCamera* camera) {
  g_cameraValues.camera = camera;
  RwTransformFrame* frame = camera ? RwCamera::GetFrame(camera) : nullptr;
  // Keeps a pointer into the camera's frame, not a copy, so it holds just as long as that frame
  // does; it is null without one.
  g_cameraValues.position =
      frame ? &RwTransformFrame::GetWorldTransform(frame).translation : nullptr;
  g_cameraValues.nearCutOff = kNearCutOff;
  // A multiplier of 1.5 gives 90 units, kept as 8100.
  const float cutOff = svc::Camera().LodDistanceMultiplier() * kDistanceCutOffPerFactor;
  g_cameraValues.distanceCutOff = cutOff * cutOff;
}

RwCamera* CWorldRenderLists::GetValuesCamera() { return g_cameraValues.camera; }
const CVector* CWorldRenderLists::GetValuesCameraPosition() { return g_cameraValues.position; }
float CWorldRenderLists::GetNearCutOff() { return g_cameraValues.nearCutOff; }
float CWorldRenderLists::GetDistanceCutOff() { return g_cameraValues.distanceCutOff; }
