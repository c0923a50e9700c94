#pragma once
// Streaming as the world's sectors see it: which placed entities' models are
// asked for around a position, the synchronous scene load, the sweeps that
// take render objects from far regions or from every entity, the big
// buildings, and the restart and season sweeps. These walk entities and
// sectors, so they sit above them; the streaming core below asks for its
// sweeps and per-frame world step through the world service.
#include <cstdint>
#include <string>
#include <vector>

class CVector;
struct PtrNode;

class CWorldStreaming {
 public:
  // --- Memory ---------------------------------------------------------------------------
  // Takes render objects from the sectors ahead of and behind the camera until
  // `bytes` fit for item `id`; forced, it sweeps the far side regardless.
  static void DeleteModelsFromSectors(uint32_t bytes, int32_t id, bool force);
  static void RemoveAllUnusedModels(bool drawProgress);

  // --- Restart and shutdown sweeps --------------------------------------------------------
  static void ShutDownForRestart();
  static void RemoveAllStreamedModels();
  static void RestartCleanUp();
  static void RequestWheelModels();
  static void RequestBigBuildings();
  // The debug listing of the request list and every item in memory, one
  // line each; the file name is formatted by the caller but never opened,
  // the lines are kept until the next listing.
  static void DumpStreamingInfo(const char* fileName);
  static void SetLoadedListListing(bool on);
  static const std::vector<std::string>& GetStreamingInfoListing();

  // --- Scene loading and region streaming ------------------------------------------------
  static void LoadScene(const CVector& position);
  static void AddModelsToRequestList(const CVector& position, uint8_t flags);
  static void RequestModelsOfList(PtrNode* list, uint8_t flags);
  static void RequestModelsOfListNear(PtrNode* list, const CVector& position, float radius,
                                      uint8_t flags);
  static void DeleteFarAwayRwObjects(const CVector& cameraPosition);
  // Buildings, objects and dummies of every sector; with allLists the
  // vehicles and peds too.
  static void DeleteAllRwObjects(bool allLists = false);
  static void DeleteRwObjectsNotNear(const CVector& position);
  // Render objects of other areas than `area` and area 1.
  static void DeleteRwObjectsNotInArea(int32_t area);
  // With `all`, every placed entity loses its render object and unused
  // models go.
  static void FlushStreamingContents(bool all);
  static void RemoveUnusedModelsInLoadedList();
  static void DeleteRwObjectsOfList(PtrNode* list);
  // True once a model was removed and, unforced, memory is enough.
  static bool DeleteRwObjectsInList(PtrNode* list, uint32_t bytes, int32_t id, bool force);
  static bool DeleteRwObjectsInListGently(PtrNode* list, uint32_t bytes, int32_t id);
  static void OnChapterChange();
  static void RequestSpecialModel(int32_t model, const char* name, uint8_t flags);
  static void RequestSpecialModelByDirectoryIndex(int32_t model, int32_t extraIndex, uint8_t flags);
  // Set by the visibility scan and the persistent-entity loader: requests by
  // position stop once more than 5 items are pending.
  static void SetRequestLimit(bool on);
  static bool GetRequestLimit();
  static void GetRegionSector(int32_t* column, int32_t* row);
};

// Step 2 of the streaming update: requests and removals around the camera and
// the player, collision and IPLs around the player.
void UpdateWorldStreaming();
