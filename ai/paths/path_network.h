#pragma once
// The road and sidewalk network: the static graph of road nodes (for
// vehicles) and sidewalk nodes (for pedestrians), filled once from GRIDS.dat
// into fixed tables, and the searches ambient traffic, wanderers and the
// population run over it. One process-wide network, main thread only; nothing
// is allocated.
#include <cstdint>

#include "app/core/text_archive.h"
#include "app/core/vector.h"

class CEntity;
class CPathNode;
class Trigger;

constexpr int32_t kMaxPathNodes = 1750;
constexpr int32_t kMaxLinkSlots = 3750;
constexpr int32_t kMaxRoadLinks = 550;
constexpr int32_t kRouteBucketCount = 512;
constexpr int32_t kRouteVisitedMax = 1752;
// A node's route cost while no route search has reached it.
constexpr int16_t kNoRouteCost = 32766;

// Flags byte 1 of a node.
constexpr uint8_t kNodeLinkCountMask = 0x0f;
constexpr uint8_t kNodeOnDeadEnd = 0x10;
constexpr uint8_t kNodeSwitchedOff = 0x20;
constexpr uint8_t kNodeTriggerOff = 0x40;
constexpr uint8_t kNodeBetweenLevels = 0x80;
// Flags byte 2.
constexpr uint8_t kNodeWater = 0x02;
constexpr uint8_t kNodeUnderBridge = 0x04;

class CRoadLinkInfo {
 public:
  int16_t midX = 0, midY = 0;  // world units x 8
  int16_t lowerNode = 0;       // end A; the other end is B
  int8_t dirX = 0, dirY = 0;   // unit A->B x 100, truncated
  uint8_t lanes = 0;           // 0-2: leaving B towards A; 3-5: leaving A towards B
  uint8_t holdFlags = 0;
  uint8_t width = 0;
  uint8_t spare = 0;

  int32_t GetLanesFrom(const CPathNode* node) const;
  int32_t GetLanesTo(const CPathNode* node) const;
  bool IsClosedFrom(const CPathNode* node) const { return GetLanesFrom(node) == 0; }
  CVector GetScaledDirection(float factor) const;
  float GetHalfWidth() const { return static_cast<float>(width) / 80.0f + 0.5f; }
  CVector GetLanePosition(float dx, float dy, int32_t lane, float scale) const;
  static CVector GetLaneOffset(const CPathNode* from, const CPathNode* to);
  void Init(int32_t higherNode);
};
static_assert(sizeof(CRoadLinkInfo) == 12);

class CPathNode : public IArchivable {
 public:
  // Route-search list indices: -1 none, 0-511 a bucket, 512 + node index.
  int16_t prevIndex = -1, nextIndex = -1;
  int16_t x = -1, y = -1, z = -1;  // world units x 8
  int16_t routeCost = kNoRouteCost;
  int16_t firstLinkSlot = -1;
  uint8_t width = 0;  // tenths of a unit
  uint8_t spare = 0;
  uint8_t flags1 = 0, flags2 = 0, flags3 = 0;

  void Load(Archive& archive) override;
  void Save(Archive& archive) override;

  CVector GetPosition() const;
  int32_t GetIndex() const;
  bool IsRoadNode() const;
  int32_t GetLinkCount() const { return flags1 & kNodeLinkCountMask; }
  bool IsSwitchedOff() const { return (flags1 & (kNodeSwitchedOff | kNodeTriggerOff)) != 0; }
  bool IsBetweenLevels() const { return (flags1 & kNodeBetweenLevels) != 0; }
  bool IsWaterNode() const { return (flags2 & kNodeWater) != 0; }
  int32_t GetDensity() const { return flags3 & 0x0f; }
  int32_t GetSpeed() const { return (flags2 >> 4) & 3; }

  int32_t GetNeighbourIndex(int32_t i) const;
  CPathNode* GetNeighbour(int32_t i) const;
  int32_t GetLinkId(int32_t i) const;
  int32_t GetLinkLength(int32_t i) const;
  int32_t FindLinkIdTo(int32_t nodeIndex) const;
  CRoadLinkInfo* GetRoadLinkInfo(int32_t i) const;
  void ComputeLinkLengths();

  CPathNode* ChooseNextNode(const CPathNode* previous, CEntity* entity);
  CPathNode* ChooseNeighbourAwayFrom(const CVector& position, CPathNode* avoid);
};

// Decides a sidewalk spawn point for the population's own rules.
using SpawnPointAccept = bool (*)(const CVector& point, void* data);

class CPathNetwork {
 public:
  // Every table back to its state at program start.
  static void Construct();
  static void Reset();
  // Reads "CONFIG\\" + name. A file past the tables' capacities is refused
  // whole: one log line and the network stays empty.
  static void LoadGrids(const char* name);
  static void ClearTriggerSwitchOffs();
  static void SetNodesSwitchedOffInTrigger(const Trigger* trigger, bool on);
  static void SwitchOnSidewalkNodesInRadius(const CVector& position, float radius);
  static CVector RandomPointNearNode(const CPathNode* node, uint16_t r16);
  static bool IsVehicleOnHeldLink(const uint8_t typeStatus, const int32_t (&autopilotNodes)[3]);
  static CVector GetNodePosition(int32_t nodeIndex);

  static CPathNode* FindNearestNode(CEntity* entity, float x, float y, float z, int32_t grid,
                                    float maxDistance, bool allowSwitchedOff,
                                    bool allowBetweenLevels, bool water);
  static CPathNode* FindNearestNodeAhead(CEntity* entity, const CVector& position,
                                         const CVector& direction, float angle, int32_t grid,
                                         float maxDistance, bool allowSwitchedOff,
                                         bool allowBetweenLevels, bool water);
  static CPathNode* FindNearestNodeFacing(float x, float y, float z, int32_t grid, float headingX,
                                          float headingY);
  static void FindRoute(int32_t grid, const CVector& from, int32_t fromNode, const CVector& to,
                        int32_t toNode, float toMaxDistance, CEntity* driver, CPathNode** outList,
                        int16_t* outCount, int16_t maxCount, float* outCost);
  static void TrimRouteStart(float x, float y, CPathNode** list, int16_t* count);
  static bool FindRoadSpawnPoint(const CVector& position, const CVector& heading, float radius,
                                 float threshold, bool above, CVector* outPoint, CPathNode** outA,
                                 CPathNode** outB, float* outFraction, bool allowSwitchedOff,
                                 bool linkDirection);
  static void GatherNodesInRing(const CVector& position, float maxDistance, float minDistance,
                                float maxHeightDifference, int32_t grid, int32_t maxCount,
                                CPathNode** outNodes, int32_t* outCount);
  static bool FindSidewalkSpawnPoint(int32_t stepCount, CVector* outPoint, int32_t* outError,
                                     CPathNode* const* candidates, int32_t candidateCount,
                                     SpawnPointAccept accept, void* data, bool walkable,
                                     CPathNode** outNeighbour);
  static float GetRoadDensity(float x, float y);
  // Fewer peds stand along the sidewalk link than its ends' widths allow.
  static bool IsSidewalkLinkUncrowded(const CPathNode* a, const CPathNode* b);

  static void AddToBucket(CPathNode* node, int16_t cost);
  static void RemoveFromBucket(CPathNode* node);

  static CPathNode* Node(int32_t index);
  static CRoadLinkInfo* RoadLink(int32_t linkId);
  static int32_t TotalNodes() { return s_totalNodes; }
  static int32_t RoadNodeCount() { return s_roadNodes; }
  static int32_t SidewalkNodeCount() { return s_sidewalkNodes; }
  static int32_t RoadLinkCount() { return s_roadLinks; }
  static int32_t SidewalkLinkCount() { return s_sidewalkLinks; }
  static int32_t LinkCursor() { return s_linkCursor; }
  // A hash of what the network holds, for the game state.
  static uint64_t Hash(uint64_t h);

  // Slot tables, read by the nodes.
  static uint16_t s_linkTargets[kMaxLinkSlots];
  static uint8_t s_linkLengths[kMaxLinkSlots];
  static int16_t s_linkIds[kMaxLinkSlots];

 private:
  friend class CPathNode;
  friend class CPathLink;
  friend class CArchivablePath;
  static CPathNode s_nodes[kMaxPathNodes];
  static CRoadLinkInfo s_roadLinkInfo[kMaxRoadLinks];
  static CPathNode s_buckets[kRouteBucketCount];
  static CPathNode* s_visited[kRouteVisitedMax];
  static int32_t s_visitedCount;
  static int32_t s_totalNodes, s_roadNodes, s_sidewalkNodes;
  static int16_t s_linkCursor;
  static int32_t s_roadLinks, s_sidewalkLinks;
  // Set while loading when the file asks for more than the tables hold.
  static const char* s_loadFault;
};
