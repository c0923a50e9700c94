#pragma once
// The world as the frame draws it: once a frame the scan walks the sectors
// the main camera's view covers, classifies each entity once and fills the
// visible list (drawn in the world pass), the near list (close but not
// drawn: only pre-rendered) and the distance-sorted lists that are drawn
// back to front (fading, underwater fading, early, vehicles by distance).
// Every list has a fixed size and refuses entries beyond it.
#include <cstdint>

#include "app/core/vector.h"
#include "render/sorted_entity_list.h"

class CEntity;
class CSector;
struct PtrNode;
struct RwCamera;

// What the classification decides for one entity.
enum WorldScanResult : int32_t {
  kScanNotDrawn = 0,
  kScanVisible = 1,
  kScanPreRenderOnly = 2,
  kScanNearNotDrawn = 3,
  kScanModelWanted = 4,
};

// The camera the scan reads: position, rotation columns (left, up, ahead;
// the camera looks along its third column), far clip and the half extents
// of the view window at distance 1.
struct WorldScanCamera {
  CVector position;
  CVector left{-1.0f, 0.0f, 0.0f};
  CVector up{0.0f, 0.0f, 1.0f};
  CVector ahead{0.0f, 1.0f, 0.0f};
  float farClip = 300.0f;
  float windowX = 0.7f;
  float windowY = 0.525f;
};

class CWorldRenderLists {
 public:
  static constexpr int32_t kVisibleCapacity = 2000;
  static constexpr int32_t kNearCapacity = 150;
  static constexpr int32_t kFadingCapacity = 200;
  static constexpr int32_t kUnderwaterCapacity = 30;
  static constexpr int32_t kEarlyCapacity = 20;
  static constexpr int32_t kVehiclePartCapacity = 20;
  static constexpr int32_t kVehicleDistanceCapacity = 40;

  // The sorted lists, made once at start-up (again after Shutdown).
  static void InitSortedLists();
  // The vehicle distance list (made with the other lists when missing);
  // then every sector's building list gets its big buildings first.
  static void FindBigBuildings();
  // Every list's storage let go and the lists emptied.
  static void Shutdown();

  static bool AddToFadingList(CEntity* entity, float key);
  static CSortedEntityList::Node* AddToEarlyList(CEntity* entity, float key);

  // Empties the visible and near lists and scans from the main camera
  // (the camera service's view). No camera pose: the lists stay empty.
  static void BuildForCamera();
  // The same from a given camera; the occluders are the caller's to refresh.
  static void BuildForCamera(const WorldScanCamera& camera);
  static void ScanCamera(const WorldScanCamera& camera);
  // Calls visit for every cell of the 36 x 36 grid that a convex polygon
  // (count points as x, y pairs in cell units) touches, each once.
  static void ForEachCellInPolygon(const float* points, int32_t count, void (*visit)(CSector*));
  static void ScanSectorLists(CSector* sector);
  static void ScanSectorListsNear(CSector* sector);
  static int32_t ClassifyEntity(CEntity* entity);
  // The big buildings (the world's list of background entities, level 0):
  // a visible one is taken as seen without a test one frame in four.
  static void ScanBigBuildingList(PtrNode* list);
  // 0 not drawn, 1 visible, 4 model wanted.
  static int32_t ClassifyBigBuilding(CEntity* entity);

  // PreRender of the visible list, the near list, then the fading list
  // from nearest to farthest.
  static void PreRenderEntities();

  static void DrawEarlyList();
  static void DrawVisibleEntities();
  static void DrawSortedVehicles();
  static void DrawUnderwaterFadingList();
  static void DrawFadingList();
  static void DrawSortedList(CSortedEntityList& list);
  // The world pass's lists in order (fog on): early, visible, the rides
  // missed, vehicles by distance, underwater fading, fading.
  static void DrawWorldLists();
  static void DrawEntity(CEntity* entity);
  static void DrawEntityFaded(CEntity* entity, float distance);

  // The frame's camera values the atomic render callbacks read: the
  // camera, its frame's position, the near cut-off (75 squared) and the
  // distance cut-off ((draw-distance factor x 60) squared).
  static void SetCameraValues(RwCamera* camera);
  static RwCamera* GetValuesCamera();
  static const CVector* GetValuesCameraPosition();
  static float GetNearCutOff();
  static float GetDistanceCutOff();

  // Whether an entity's model is wanted when the camera is at `point`.
  static bool IsModelNeededAt(const CEntity* entity, const CVector& point);

  static int32_t GetVisibleCount();
  static CEntity* GetVisible(int32_t index);
  static int32_t GetNearCount();
  static CEntity* GetNear(int32_t index);
  static CSortedEntityList& FadingList();
  static CSortedEntityList& UnderwaterFadingList();
  static CSortedEntityList& EarlyList();
  static CSortedEntityList& VehicleDistanceList();
  // Entities classified by the last scan (each once however many sectors
  // hold it) and in all scans since the reset.
  static int32_t GetClassifiedCount();
  static uint64_t GetClassifiedTotal();
  // The visible and fading (both fading lists) entries the last scan made,
  // kept after the lists are let go.
  static int32_t GetLastScanVisible();
  static int32_t GetLastScanFading();
  // The big buildings the last scan put into the visible list, and all it
  // walked (drawn or not).
  static int32_t GetLastScanBigBuildings();
  static int32_t GetLastScanBigBuildingsWalked();
  // The frame counter at the last scan; the lists are drawn only then.
  static uint32_t GetScanFrame();
  static const CVector& GetCameraPosition();

  // Everything back to the start: lists empty, stamp and counters 0.
  static void Reset();
};
