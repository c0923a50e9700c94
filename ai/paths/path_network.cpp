/*
 * Holds the road and sidewalk graph in fixed static tables, loads it from a grid file and answers
 * nearest-node, wandering, route and spawn-point queries on it. Road nodes come first in the node
 * table and sidewalk nodes follow, and a node owns a run of consecutive link slots with neighbour,
 * link id and length. Loading depends on order: nodes claim slots and write link ids, links then
 * find their two slots by id and fill in the ends, and lengths come last. Route searches keep
 * their costs and list links in the nodes themselves and reset them afterwards, so two searches
 * must not overlap.
 */
#include "ai/paths/path_network.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "ai/navigation/walkable_mesh_service.h"
#include "ai/paths/excluder_manager.h"
#include "ai/perception/ped_ai_state.h"
#include "app/core/file_mgr.h"
#include "app/core/random_generator.h"
#include "peds/ped.h"
#include "platform/crand.h"
#include "platform/log.h"
#include "world/entities/pools.h"
#include "world/models/vehicle_model_info.h"
#include "world/region/triggers.h"

CPathNode CPathNetwork::s_nodes[kMaxPathNodes];
CRoadLinkInfo CPathNetwork::s_roadLinkInfo[kMaxRoadLinks];
CPathNode CPathNetwork::s_buckets[kRouteBucketCount];
// Nodes whose route cost the current search has set, kept so that the reset at its end need not go
// through the whole node table.
CPathNode* CPathNetwork::s_visited[kRouteVisitedMax];
int32_t CPathNetwork::s_visitedCount = 0;
uint16_t CPathNetwork::s_linkTargets[kMaxLinkSlots];
uint8_t CPathNetwork::s_linkLengths[kMaxLinkSlots];
// Link id per slot, -1 when unclaimed. A link's id stands in two slots, one for either end, and
// that is how CPathLink finds them.
int16_t CPathNetwork::s_linkIds[kMaxLinkSlots] = {};
int32_t CPathNetwork::s_totalNodes = 0;
int32_t CPathNetwork::s_roadNodes = 0;
int32_t CPathNetwork::s_sidewalkNodes = 0;
// Next unclaimed link slot during a load. A node takes its run from here and moves it on, so node
// order decides slot order.
int16_t CPathNetwork::s_linkCursor = 0;
int32_t CPathNetwork::s_roadLinks = 0;
int32_t CPathNetwork::s_sidewalkLinks = 0;
// Load methods return nothing, so a refusal travels through this text. Loops stop once it is set,
// and LoadGrids then logs it and clears the tables.
const char* CPathNetwork::s_loadFault = nullptr;

namespace {

// The low 14 bits of a link target are the node index; the top two bits are dropped when a
// neighbour is looked up.
constexpr uint16_t kTargetMask = 0x3fff;
// The cosine of 100 degrees: a wanderer's next road node may turn at most this far.
constexpr float kTurnLimitCos = -0.173648f;

// Runs Construct during static initialisation, after the tables defined above, so that link ids
// are -1 even before a grid file is loaded.
const bool g_constructed = [] {
  CPathNetwork::Construct();
  return true;
}();

// World units to the nodes' eighths, truncated towards zero to 16 bits; a
// value no 32-bit integer holds reads as 0.
int16_t ToEighths(float v) {
  // 10.3 becomes 82.4, is stored as 82 and reads back as 10.25. Values of 4096 and above wrap:
  // 5000 gives 40000, stored as -25536. The negated test also sends NaN to 0.
  const double scaled = static_cast<double>(v) * 8.0;
  if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return 0;
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(scaled))));
}

CVector Flat(CVector v) {
  v.z = 0.0f;
  v.Normalise();
  return v;
}

// Sums the axis distances and counts height three times, which favours nodes on the same level: 10
// across, 5 along and 2 up gives 21.
float Metric(const CPathNode& n, float x, float y, float z) {
  const CVector p = n.GetPosition();
  return std::fabs(p.x - x) + std::fabs(p.y - y) + 3.0f * std::fabs(p.z - z);
}

float Horizontal(const CVector& a, const CVector& b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

// With 100 road and 50 sidewalk nodes, grid 1 gives 100 up to but not including 150. An unknown
// grid gives an empty range, so searches over it find nothing.
void GridRange(int32_t grid, int32_t& first, int32_t& end) {
  first = end = 0;
  if (grid == 0) {
    end = CPathNetwork::RoadNodeCount();
  } else if (grid == 1) {
    first = CPathNetwork::RoadNodeCount();
    end = CPathNetwork::TotalNodes();
  }
}

bool Excluded(CEntity* entity, const CPathNode& n) {
  return entity && CExcluderManager::IsExcluded(entity, n.GetPosition(), false);
}

bool AreaClear(const CVector& at) { return IsAreaClear(at, 1.0f, -1, nullptr); }

// The first two flags are allowances, but water must match exactly: a search with water set skips
// land nodes, and one without it skips water nodes.
bool PassesFlags(const CPathNode& n, bool allowSwitchedOff, bool allowBetweenLevels, bool water) {
  if (n.IsSwitchedOff() && !allowSwitchedOff) return false;
  if (n.IsBetweenLevels() && !allowBetweenLevels) return false;
  return n.IsWaterNode() == water;
}

}  // namespace

// --- Road links ----------------------------------------------------------------------------------

int32_t CRoadLinkInfo::GetLanesFrom(const CPathNode* node) const {
  // Two 3-bit counts share one byte: bits 3 to 5 hold the lanes leaving the lower-numbered node,
  // bits 0 to 2 those leaving the other end. With lanes = 17, the lower node has 2 out and 1 in. A
  // node that is not the lower one is taken for the higher end without a check.
  if (!node) return 0;
  return node->GetIndex() == lowerNode ? (lanes >> 3) & 7 : lanes & 7;
}

int32_t CRoadLinkInfo::GetLanesTo(const CPathNode* node) const {
  if (!node) return 0;
  return node->GetIndex() == lowerNode ? lanes & 7 : (lanes >> 3) & 7;
}

// Direction is kept in hundredths: (60, 80) with f = 5 gives (3, 4, 0).
CVector CRoadLinkInfo::GetScaledDirection(float f) const {
  return CVector(static_cast<float>(dirX) / 100.0f * f, static_cast<float>(dirY) / 100.0f * f,
                 0.0f);
}

CVector CRoadLinkInfo::GetLanePosition(float dx, float dy, int32_t lane, float scale) const {
  // Distance from the link's midpoint, sideways along (dy, -dx). Width 40, lane 1 and scale 4 give
  // (0.5 + 0.5 + 1) * 4 = 8. The resulting point has z = 0, so height must come from elsewhere.
  const float s = (static_cast<float>(width) / 80.0f + 0.5f + static_cast<float>(lane)) * scale;
  return CVector(static_cast<float>(midX) / 8.0f + dy * s, static_cast<float>(midY) / 8.0f - dx * s,
                 0.0f);
}

CVector CRoadLinkInfo::GetLaneOffset(const CPathNode* from, const CPathNode* to) {
  if (!from || !to) return CVector();
  const int32_t toIndex = to->GetIndex();
  const CRoadLinkInfo* link = nullptr;
  for (int32_t i = 0; i < from->GetLinkCount(); ++i) {
    if (from->GetNeighbourIndex(i) == toIndex) {
      link = from->GetRoadLinkInfo(i);
      break;
    }
  }
  if (!link) return CVector();
  // q points back from `to` to `from`, and its cross product with the up axis is the sideways
  // direction. Travel along +y gives q = (0, -1, 0) and an offset along -x.
  CVector q = from->GetPosition() - to->GetPosition();
  q.Normalise();
  const int32_t total = (link->lanes & 7) + ((link->lanes >> 3) & 7);
  // A link with one lane in total gets the fixed 2.25; otherwise it is 0.75 per lane in bits 3 to
  // 5, so two such lanes give 1.5.
  const float g = total > 1 ? static_cast<float>((link->lanes >> 3) & 7) * 0.75f : 2.25f;
  return CrossProduct(q, CVector(0.0f, 0.0f, 1.0f)) * g;
}

// Needs lowerNode set and both nodes' positions loaded, which holds because a grid block reads its
// nodes before its links. The direction is cut to hundredths, so 0.7071 is kept as 70.
void CRoadLinkInfo::Init(int32_t higherNode) {
  const CVector a = CPathNetwork::GetNodePosition(lowerNode);
  const CVector b = CPathNetwork::GetNodePosition(higherNode);
  midX = ToEighths((a.x + b.x) / 2.0f);
  midY = ToEighths((a.y + b.y) / 2.0f);
  CVector d = b - a;
  d.z = 0.0f;
  d.Normalise();
  dirX = static_cast<int8_t>(static_cast<int32_t>(d.x * 100.0f));
  dirY = static_cast<int8_t>(static_cast<int32_t>(d.y * 100.0f));
}

// --- Nodes ---------------------------------------------------------------------------------------

CVector CPathNode::GetPosition() const {
  return CVector(static_cast<float>(x) * 0.125f, static_cast<float>(y) * 0.125f,
                 static_cast<float>(z) * 0.125f);
}

// Pointer distance from the table's start, so it holds just for nodes inside s_nodes. Copies and
// the bucket heads, which are also CPathNode objects, have no index.
int32_t CPathNode::GetIndex() const { return static_cast<int32_t>(this - CPathNetwork::s_nodes); }

bool CPathNode::IsRoadNode() const { return GetIndex() < CPathNetwork::s_roadNodes; }

namespace {
// The node's slot i, or -1 when i is outside its range or the table.
int32_t Slot(const CPathNode& n, int32_t i) {
  if (i < 0 || i >= n.GetLinkCount()) return -1;
  const int32_t slot = n.firstLinkSlot + i;
  return slot >= 0 && slot < kMaxLinkSlots ? slot : -1;
}
}  // namespace

int32_t CPathNode::GetNeighbourIndex(int32_t i) const {
  const int32_t slot = Slot(*this, i);
  return slot < 0 ? -1 : CPathNetwork::s_linkTargets[slot] & kTargetMask;
}

// The 14-bit mask still lets through values up to 16383, hence the check against the table size.
CPathNode* CPathNode::GetNeighbour(int32_t i) const {
  const int32_t index = GetNeighbourIndex(i);
  return index < 0 || index >= kMaxPathNodes ? nullptr : &CPathNetwork::s_nodes[index];
}

int32_t CPathNode::GetLinkId(int32_t i) const {
  const int32_t slot = Slot(*this, i);
  return slot < 0 ? -1 : CPathNetwork::s_linkIds[slot];
}

int32_t CPathNode::GetLinkLength(int32_t i) const {
  const int32_t slot = Slot(*this, i);
  return slot < 0 ? 0 : CPathNetwork::s_linkLengths[slot];
}

int32_t CPathNode::FindLinkIdTo(int32_t nodeIndex) const {
  for (int32_t i = 0; i < GetLinkCount(); ++i)
    if (GetNeighbourIndex(i) == nodeIndex) return GetLinkId(i);
  return -1;
}

// Sidewalk link ids are shifted to start at s_roadLinks during loading, so RoadLink turns them
// away and a sidewalk link gives null here.
CRoadLinkInfo* CPathNode::GetRoadLinkInfo(int32_t i) const {
  return CPathNetwork::RoadLink(GetLinkId(i));
}

void CPathNode::ComputeLinkLengths() {
  const CVector p = GetPosition();
  for (int32_t i = 0; i < GetLinkCount(); ++i) {
    const CPathNode* n = GetNeighbour(i);
    const int32_t slot = Slot(*this, i);
    if (!n || slot < 0) continue;
    // Lengths are whole units in one byte: 12.9 is stored as 12, and longer links stop at 255.
    // Route costs are sums of these values.
    float d = (n->GetPosition() - p).Magnitude();
    if (d > 255.0f) d = 255.0f;
    CPathNetwork::s_linkLengths[slot] = static_cast<uint8_t>(d);
  }
}

void CPathNode::Load(Archive& a) {
  CVector p;
  a.ReadVector(&p, "Position");
  x = ToEighths(p.x);
  y = ToEighths(p.y);
  z = ToEighths(p.z);
  int32_t v = 0;
  a.ReadInt(&v, "NLINKS");
  const int32_t count = v & kNodeLinkCountMask;
  const int32_t first = CPathNetwork::s_linkCursor;
  // Tested before the slots are touched, so a node that asks for too many leaves the link tables
  // and cursor as they were.
  if (first + count > kMaxLinkSlots) {
    CPathNetwork::s_loadFault = "more link slots than 3750";
    return;
  }
  // The link count shares flags1 with the flag bits, so just its own bits are replaced.
  flags1 = static_cast<uint8_t>((flags1 & ~kNodeLinkCountMask) | count);
  firstLinkSlot = static_cast<int16_t>(first);
  CPathNetwork::s_linkCursor = static_cast<int16_t>(first + count);
  for (int32_t i = 0; i < count; ++i) {
    int32_t id = 0;
    a.ReadInt(&id, "LINKID");
    CPathNetwork::s_linkIds[first + i] = static_cast<int16_t>(id);
  }
  a.ReadInt(&v, "WIDTH");
  width = static_cast<uint8_t>(v);
  // Only the lowest bit of the value counts, and 0 clears the flag, so a node loaded again keeps
  // no stale flag.
  auto bit = [&](const char* key, uint8_t& flags, uint8_t mask) {
    int32_t b = 0;
    a.ReadInt(&b, key);
    flags = static_cast<uint8_t>((b & 1) ? flags | mask : flags & ~mask);
  };
  bit("ONDEADEND", flags1, kNodeOnDeadEnd);
  bit("SWITCHEDOFF", flags1, kNodeSwitchedOff);
  bit("BETWEENLEVELS", flags1, kNodeBetweenLevels);
  bit("WATERNODE", flags2, kNodeWater);
  bit("UNDERBRIDGE", flags2, kNodeUnderBridge);
  a.ReadInt(&v, "SPEED");
  // Speed takes two bits, 4 and 5, beside the water and bridge flags; density below takes four.
  // Larger values lose their upper bits: density 18 is stored as 2.
  flags2 = static_cast<uint8_t>((flags2 & ~0x30) | ((v & 3) << 4));
  a.ReadInt(&v, "DENSITY");
  flags3 = static_cast<uint8_t>((flags3 & ~0x0f) | (v & 0x0f));
}

void CPathNode::Save(Archive& a) {
  // Writes the stored eighths, so a position read as 10.3 comes out as 10.25.
  a.WriteVector(GetPosition(), "Position");
  a.WriteInt(GetLinkCount(), "NLINKS");
  for (int32_t i = 0; i < GetLinkCount(); ++i) a.WriteInt(GetLinkId(i), "LINKID");
  a.WriteInt(width, "WIDTH");
  a.WriteInt((flags1 >> 4) & 1, "ONDEADEND");
  a.WriteInt((flags1 >> 5) & 1, "SWITCHEDOFF");
  a.WriteInt((flags1 >> 7) & 1, "BETWEENLEVELS");
  a.WriteInt((flags2 >> 1) & 1, "WATERNODE");
  a.WriteInt((flags2 >> 2) & 1, "UNDERBRIDGE");
  a.WriteInt(GetSpeed(), "SPEED");
  a.WriteInt(GetDensity(), "DENSITY");
}

CPathNode* CPathNode::ChooseNextNode(const CPathNode* previous, CEntity* entity) {
  const int32_t count = GetLinkCount();
  if (count == 0) return nullptr;
  // At a dead end the one neighbour is returned untested, even if it is the previous node or is
  // switched off.
  if (count == 1) return GetNeighbour(0);
  // A random first link gives variety, while the loop still goes round the whole set of links
  // once.
  const int32_t start = plat::CRand() % count;
  const bool road = IsRoadNode();
  const bool directional = previous && road;
  const CVector here = GetPosition();
  const CVector heading = directional ? Flat(here - previous->GetPosition()) : CVector();
  CPathNode* best = nullptr;
  float bestDot = -1e11f;
  for (int32_t k = 0; k < count; ++k) {
    const int32_t i = (start + k) % count;
    CPathNode* n = GetNeighbour(i);
    if (!n || n == previous || n->IsSwitchedOff()) continue;
    if (road) {
      const CRoadLinkInfo* link = GetRoadLinkInfo(i);
      // A road link with no lanes leaving this node would lead against the traffic.
      if (!link || link->GetLanesFrom(this) == 0) continue;
    }
    if (Excluded(entity, *n)) continue;
    // On sidewalks, or with no previous node, there is no heading to keep, so the first acceptable
    // neighbour is taken.
    if (!directional) return n;
    const float dot = DotProduct(Flat(n->GetPosition() - here), heading);
    if (dot > kTurnLimitCos) return n;
    // Sharper turns are remembered as a fallback, used when no neighbour lies within the turn
    // limit; the least sharp one wins.
    if (dot > bestDot) {
      bestDot = dot;
      best = n;
    }
  }
  // With nothing acceptable the walker turns back. The result is null if there is no previous node
  // either.
  return best ? best : const_cast<CPathNode*>(previous);
}

CPathNode* CPathNode::ChooseNeighbourAwayFrom(const CVector& position, CPathNode* avoid) {
  const int32_t count = GetLinkCount();
  if (count == 0) return nullptr;
  if (count == 1) return GetNeighbour(0);
  const CVector here = GetPosition();
  CVector v = position - here;
  v.Normalise();
  CPathNode* best = avoid;
  float bestDot = 1.0f;
  for (int32_t i = 0; i < count; ++i) {
    CPathNode* n = GetNeighbour(i);
    if (!n || n == avoid) continue;
    CVector d = n->GetPosition() - here;
    d.Normalise();
    // The neighbour whose direction differs most from that of `position` wins. With the position
    // due north, neighbours to the north, east and south score 1, 0 and -1, so south is chosen.
    const float dot = DotProduct(d, v);
    if (dot < bestDot) {
      best = n;
      bestDot = dot;
    }
  }
  // Still `avoid` when no other neighbour scored below 1, so the node to be avoided can be
  // returned.
  return best;
}

// --- The file ------------------------------------------------------------------------------------

// One link of a grid block: its two slots get each other's end.
class CPathLink : public IArchivable {
 public:
  CPathLink(int32_t id, bool road) : id_(id), road_(road) {}
  void Load(Archive& a) override {
    float dist = 0.0f;
    a.ReadFloat(&dist, "Dist");
    int32_t d = 0, s = 0;
    a.ReadInt(&d, "DEST");
    a.ReadInt(&s, "SRC");
    if (!road_) {
      // Sidewalk blocks number their nodes from 0, while the table puts them after the roads: with
      // 100 road nodes, node 3 becomes 103.
      d += CPathNetwork::s_roadNodes;
      s += CPathNetwork::s_roadNodes;
    }
    const int32_t high = d > s ? d : s;
    const int32_t low = d > s ? s : d;
    const int16_t id = static_cast<int16_t>(id_);
    int32_t slot = 0;
    // Nodes claim slots in ascending order, so the first slot with this id belongs to the lower
    // node and gets the higher index as its target. The search for the second slot goes on from
    // there and gets the lower one.
    for (; slot < kMaxLinkSlots; ++slot) {
      if (CPathNetwork::s_linkIds[slot] == id) {
        CPathNetwork::s_linkTargets[slot] = static_cast<uint16_t>(high);
        break;
      }
    }
    for (++slot; slot < kMaxLinkSlots; ++slot) {
      if (CPathNetwork::s_linkIds[slot] == id) {
        CPathNetwork::s_linkTargets[slot] = static_cast<uint16_t>(low);
        break;
      }
    }
    if (!road_) return;
    CRoadLinkInfo& info = CPathNetwork::s_roadLinkInfo[id_];
    int32_t to = 0, fro = 0, width = 0;
    a.ReadInt(&to, "LANESTO");
    a.ReadInt(&fro, "LANESFRO");
    to &= 7;
    fro &= 7;
    const bool destHigh = d >= s;
    // For source 4, destination 9, LANESTO 2 and LANESFRO 1 the byte is 2 | 1 << 3 = 10, so
    // GetLanesFrom gives 1 for node 4 and 2 for node 9.
    info.lanes = static_cast<uint8_t>(destHigh ? (to | fro << 3) : (fro | to << 3));
    a.ReadInt(&width, "WIDTH");
    info.width = static_cast<uint8_t>(width);
    info.lowerNode = static_cast<int16_t>(low);
    // Comes after lowerNode is stored, since Init reads that end's position through it.
    info.Init(high);
  }
  void Save(Archive&) override {}

 private:
  int32_t id_;
  bool road_;
};

// One grid block: its nodes, then its links.
class CArchivablePath : public IArchivable {
 public:
  CArchivablePath(int32_t first, const char* nodeKey, const char* linkKey, bool road)
      : first_(first), nodeKey_(nodeKey), linkKey_(linkKey), road_(road) {}
  void Load(Archive& a) override {
    int32_t n = 0;
    a.ReadInt(&n, nodeKey_);
    // Compares with the room left after first_, so sidewalks cannot run past the table behind the
    // road nodes.
    if (n < 0 || n > kMaxPathNodes - first_) {
      CPathNetwork::s_loadFault = "more nodes than 1750";
      return;
    }
    for (int32_t i = 0; i < n && !CPathNetwork::s_loadFault; ++i) {
      // The file's node id is read and dropped; a node's place in the block decides its index.
      a.ReadInt(nullptr, "NODEID");
      a.LoadObject(&CPathNetwork::s_nodes[first_ + i], "NODE");
    }
    if (CPathNetwork::s_loadFault) return;
    int32_t m = 0;
    a.ReadInt(&m, linkKey_);
    for (int32_t i = 0; i < m && !CPathNetwork::s_loadFault; ++i) {
      int32_t id = 0;
      a.ReadInt(&id, "LINKID");
      // Road ids index s_roadLinkInfo directly and must be in range. Sidewalk ids are just
      // compared with the slots' ids.
      if (road_ && (id < 0 || id >= kMaxRoadLinks)) {
        CPathNetwork::s_loadFault = "a road link id outside 0..549";
        return;
      }
      CPathLink link(id, road_);
      // A missing LINK block ends the list without raising a fault, so what was loaded before it
      // is kept.
      if (!a.LoadObject(&link, "LINK")) break;
    }
  }
  void Save(Archive&) override {}

 private:
  int32_t first_;
  const char* nodeKey_;
  const char* linkKey_;
  bool road_;
};

// --- The network ---------------------------------------------------------------------------------

void CPathNetwork::Construct() {
  for (CPathNode& n : s_nodes) n = CPathNode();
  for (CPathNode& b : s_buckets) b = CPathNode();
  for (CRoadLinkInfo& r : s_roadLinkInfo) r = CRoadLinkInfo();
  std::memset(s_linkTargets, 0, sizeof s_linkTargets);
  std::memset(s_linkLengths, 0, sizeof s_linkLengths);
  // 0 is a valid link id, so unclaimed slots need -1 to keep links from matching them.
  for (int16_t& id : s_linkIds) id = -1;
  s_visitedCount = 0;
  s_totalNodes = s_roadNodes = s_sidewalkNodes = 0;
  s_linkCursor = 0;
  s_roadLinks = s_sidewalkLinks = 0;
  s_loadFault = nullptr;
}

// Lighter than Construct: it zeroes the totals and link counts and resets route costs, but leaves
// node positions, link slots and the separate road and sidewalk node counts in place.
void CPathNetwork::Reset() {
  s_totalNodes = 0;
  s_linkCursor = 0;
  s_roadLinks = 0;
  s_sidewalkLinks = 0;
  for (CPathNode& n : s_nodes) n.routeCost = kNoRouteCost;
}

void CPathNetwork::LoadGrids(const char* name) {
  char path[33];
  // The buffer leaves 25 characters for the name after the folder. snprintf returns the length it
  // wanted, so a cut name shows up as a result of 33 or more.
  const int written = std::snprintf(path, sizeof path, "CONFIG\\%s", name ? name : "");
  if (written < 0 || written >= static_cast<int>(sizeof path)) {
    plat::Log("paths: the grid file name is too long");
    return;
  }
  FileHandle file = FileOpen(path, "rb");
  // A file that cannot be opened leaves the present network in place, because the tables are
  // cleared after this test.
  if (!file) return;
  // A load starts from fresh tables, so nothing of an earlier file can pair with this one.
  Construct();
  TextFileArchive a(file, TextFileArchive::kModeRead, true);
  int32_t carNodes = 0, pedNodes = 0, carLinks = 0, pedLinks = 0;
  a.ReadInt(&carNodes, "NCARGRIDNODES");
  a.ReadInt(&pedNodes, "NPEDGRIDNODES ");
  a.ReadInt(&carLinks, "NCARGRIDLINKS ");
  a.ReadInt(&pedLinks, "NPEDGRIDLINKS ");
  a.ReadInt(nullptr, "NPEDCOLLISIONAVOIDANCEGRIDS");
  a.ReadInt(nullptr, "NGRIDLINKSINSECTORS");
  a.ReadInt(nullptr, "NSECTORGRIDLINKKEYS");
  // Counts are checked before anything is stored. The sidewalk limit is written as a subtraction
  // so that adding two large counts cannot overflow. A link takes two slots, so 550 road links
  // leave room for 1325 sidewalk links.
  if (carNodes < 0 || pedNodes < 0 || carNodes > kMaxPathNodes ||
      pedNodes > kMaxPathNodes - carNodes) {
    s_loadFault = "more nodes than 1750";
  } else if (carLinks < 0 || carLinks > kMaxRoadLinks) {
    s_loadFault = "more road links than 550";
  } else if (pedLinks < 0 || 2 * (carLinks + pedLinks) > kMaxLinkSlots) {
    s_loadFault = "more link slots than 3750";
  }
  if (!s_loadFault) {
    s_roadNodes = carNodes;
    s_sidewalkNodes = pedNodes;
    s_totalNodes = carNodes + pedNodes;
    s_roadLinks = carLinks;
    s_sidewalkLinks = pedLinks;
    // Sidewalks are read first but stored behind the road slots, so the cursor starts past the two
    // slots reserved for every road link.
    s_linkCursor = static_cast<int16_t>(2 * carLinks);
    CArchivablePath sidewalks(carNodes, "NSIDEWALKNODES", "NSIDEWALKLINKS", false);
    a.LoadObject(&sidewalks, "PEDGRID");
  }
  if (!s_loadFault) {
    // Both grids number their links from 0. With 300 road links, sidewalk link 0 becomes 300 here.
    // It must happen after the sidewalk links have matched their slots and before the road links
    // look for theirs, or equal ids would be confused.
    for (int32_t slot = 2 * s_roadLinks; slot < s_linkCursor; ++slot)
      s_linkIds[slot] = static_cast<int16_t>(s_linkIds[slot] + s_roadLinks);
    // Road nodes now claim their slots from the start of the table.
    s_linkCursor = 0;
    CArchivablePath roads(0, "NROADNODES", "NROADLINKS", true);
    a.LoadObject(&roads, "CARGRID");
  }
  if (s_loadFault) {
    plat::Log("paths: %s refused: %s", path, s_loadFault);
    // A refused file leaves an empty network, not a half-filled one.
    Construct();
    return;
  }
  s_linkCursor = static_cast<int16_t>(2 * (s_roadLinks + s_sidewalkLinks));
  // Waits until both grids are in, as a length needs the neighbour's index and position.
  for (int32_t i = 0; i < s_totalNodes; ++i) s_nodes[i].ComputeLinkLengths();
}

// The trigger switch-off has a bit of its own, so clearing it does not touch the switch-off read
// from the file.
void CPathNetwork::ClearTriggerSwitchOffs() {
  for (CPathNode& n : s_nodes) n.flags1 = static_cast<uint8_t>(n.flags1 & ~kNodeTriggerOff);
}

// `on` refers to the switch-off: true sets the bit and turns the nodes off. There is one bit per
// node, so where two triggers overlap, releasing one also releases the shared nodes. Height is
// ignored.
void CPathNetwork::SetNodesSwitchedOffInTrigger(const Trigger* trigger, bool on) {
  if (!trigger) return;
  for (int32_t i = 0; i < s_totalNodes; ++i) {
    CPathNode& n = s_nodes[i];
    const CVector p = n.GetPosition();
    if (!trigger->IsPointInside2D(p)) continue;
    n.flags1 = static_cast<uint8_t>(on ? n.flags1 | kNodeTriggerOff : n.flags1 & ~kNodeTriggerOff);
  }
}

void CPathNetwork::SwitchOnSidewalkNodesInRadius(const CVector& position, float radius) {
  // Starts behind the road nodes, so roads keep their state. A switch-off set by a trigger also
  // stays.
  for (int32_t i = s_roadNodes; i < s_totalNodes; ++i) {
    CPathNode& n = s_nodes[i];
    if ((n.GetPosition() - position).Magnitude() < radius)
      n.flags1 = static_cast<uint8_t>(n.flags1 & ~kNodeSwitchedOff);
  }
}

CVector CPathNetwork::RandomPointNearNode(const CPathNode* node, uint16_t r16) {
  if (!node) return CVector();
  // The low byte gives the angle and the high byte the radius, with node width in tenths of a
  // unit. For 0x4040 and width 20 that is a quarter turn and about 0.5 * 2 = 1 unit. The square
  // root spreads points evenly over the disc instead of crowding the middle.
  const float angle = static_cast<float>(r16 & 0xff) / 256.0f * 6.2831855f;
  const float radius = std::sqrt(static_cast<float>((r16 >> 8) & 0xff) / 255.0f) *
                       static_cast<float>(node->width) * 0.1f;
  const CVector p = node->GetPosition();
  return CVector(p.x + std::cos(angle) * radius, p.y + std::sin(angle) * radius, p.z);
}

bool CPathNetwork::IsVehicleOnHeldLink(const uint8_t typeStatus,
                                       const int32_t (&autopilotNodes)[3]) {
  // The status is in the upper five bits of the byte; the lower three are shifted out.
  const int32_t status = typeStatus >> 3;
  if (status != 2 && status != 3) return false;
  const CPathNode* first = Node(autopilotNodes[0]);
  if (!first) return false;
  // Entry 0 is the shared end: its links to entries 1 and 2 are tested, and one held link is
  // enough.
  for (int32_t k = 1; k < 3; ++k) {
    const int32_t other = autopilotNodes[k];
    if (!Node(other)) continue;
    const CRoadLinkInfo* link = RoadLink(first->FindLinkIdTo(other));
    if (link && (link->holdFlags & 3)) return true;
  }
  return false;
}

CVector CPathNetwork::GetNodePosition(int32_t nodeIndex) {
  const CPathNode* n = Node(nodeIndex);
  return n ? n->GetPosition() : CVector();
}

// The bound is the table size, not the loaded count, so an index past the loaded nodes gives a
// default node instead of null.
CPathNode* CPathNetwork::Node(int32_t index) {
  return index >= 0 && index < kMaxPathNodes ? &s_nodes[index] : nullptr;
}

CRoadLinkInfo* CPathNetwork::RoadLink(int32_t linkId) {
  return linkId >= 0 && linkId < s_roadLinks && linkId < kMaxRoadLinks ? &s_roadLinkInfo[linkId]
                                                                       : nullptr;
}

uint64_t CPathNetwork::Hash(uint64_t h) {
  auto mix = [&h](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<uint64_t>(s_roadNodes) | static_cast<uint64_t>(s_sidewalkNodes) << 16 |
      static_cast<uint64_t>(s_roadLinks) << 32 | static_cast<uint64_t>(s_sidewalkLinks) << 48);
  for (int32_t i = 0; i < s_totalNodes; ++i) {
    const CPathNode& n = s_nodes[i];
    // Packs a node into 64 bits. Coordinates go through uint16_t first, or a negative one would
    // spread its sign bits over the fields above it. flags1 is included, so switching nodes on or
    // off changes the hash.
    mix(static_cast<uint64_t>(static_cast<uint16_t>(n.x)) |
        static_cast<uint64_t>(static_cast<uint16_t>(n.y)) << 16 |
        static_cast<uint64_t>(static_cast<uint16_t>(n.z)) << 32 |
        static_cast<uint64_t>(n.flags1) << 48 | static_cast<uint64_t>(n.width) << 56);
  }
  return h;
}

// --- Searches ------------------------------------------------------------------------------------

CPathNode* CPathNetwork::FindNearestNode(CEntity* entity, float x, float y, float z, int32_t grid,
                                         float maxDistance, bool allowSwitchedOff,
                                         bool allowBetweenLevels, bool water) {
  int32_t first = 0, end = 0;
  GridRange(grid, first, end);
  // Also a ceiling: nodes scoring 10000 or more are not found, however large maxDistance is.
  // FindRoute's 999999.875 therefore means anything below 10000.
  float best = 10000.0f;
  CPathNode* result = nullptr;
  for (int32_t i = first; i < end; ++i) {
    CPathNode& n = s_nodes[i];
    if (!PassesFlags(n, allowSwitchedOff, allowBetweenLevels, water)) continue;
    // Nodes with fewer than two links are dead ends or isolated and are passed over.
    if (n.GetLinkCount() < 2) continue;
    const float d = Metric(n, x, y, z);
    if (!(d < best)) continue;
    // These tests come after the distance check, so they run just for nodes that would improve the
    // result. A node failing them leaves `best` alone and does not hide a farther one.
    if (Excluded(entity, n) || !AreaClear(n.GetPosition())) continue;
    best = d;
    result = &n;
  }
  return maxDistance > best ? result : nullptr;
}

CPathNode* CPathNetwork::FindNearestNodeAhead(CEntity* entity, const CVector& position,
                                              const CVector& direction, float angle, int32_t grid,
                                              float maxDistance, bool allowSwitchedOff,
                                              bool allowBetweenLevels, bool water) {
  if (direction.MagnitudeSqr() - 0.000001f < 0.0f) return nullptr;
  const float c = std::cos(angle);
  // Starts at the caller's limit and accepts equality, so a node exactly at maxDistance counts
  // here, while FindNearestNode rejects it.
  float best = maxDistance;
  CPathNode* result = nullptr;
  int32_t first = 0, end = 0;
  GridRange(grid, first, end);
  for (int32_t i = first; i < end; ++i) {
    CPathNode& n = s_nodes[i];
    if (!PassesFlags(n, allowSwitchedOff, allowBetweenLevels, water)) continue;
    const CVector p = n.GetPosition();
    if (DotProduct(p - position, direction) < c) continue;
    if (n.GetLinkCount() < 2) continue;
    const float d = Metric(n, position.x, position.y, position.z);
    if (!(d <= best) || Excluded(entity, n) || !AreaClear(p)) continue;
    best = d;
    result = &n;
  }
  return result;
}

CPathNode* CPathNetwork::FindNearestNodeFacing(float x, float y, float z, int32_t grid,
                                               float headingX, float headingY) {
  const CVector h = Flat(CVector(headingX, headingY, 0.0f));
  const CVector at(x, y, z);
  float best = 10000.0f;
  CPathNode* result = nullptr;
  int32_t first = 0, end = 0;
  GridRange(grid, first, end);
  for (int32_t i = first; i < end; ++i) {
    CPathNode& n = s_nodes[i];
    const float d = Metric(n, x, y, z);
    if (!(d < best)) continue;
    const CVector v = Flat(n.GetPosition() - at);
    // Adds nothing for a node straight ahead, 20 for one to the side and 40 for one behind: 30
    // away in front scores 30 and beats 5 away behind at 45. The penalty does not go below zero,
    // so the distance test above can drop nodes early.
    const float score = d - (DotProduct(v, h) - 1.0f) * 20.0f;
    if (score < best) {
      best = score;
      result = &n;
    }
  }
  return result;
}

namespace {
// A route-search list index: -1 none, 0-511 a bucket, 512 + node index.
CPathNode* ListElement(CPathNode* buckets, CPathNode* nodes, int16_t index) {
  if (index < 0) return nullptr;
  if (index < kRouteBucketCount) return &buckets[index];
  const int32_t node = index - kRouteBucketCount;
  return node < kMaxPathNodes ? &nodes[node] : nullptr;
}
}  // namespace

// Files the node at the head of the list for cost % 512, so cost 700 goes to bucket 188. The
// bucket head is itself a list element, so prevIndex can name it and removal needs no separate
// case for the first node.
void CPathNetwork::AddToBucket(CPathNode* node, int16_t cost) {
  node->routeCost = cost;
  const int16_t bucket = static_cast<int16_t>(cost % kRouteBucketCount);
  CPathNode& head = s_buckets[bucket];
  const int16_t self = static_cast<int16_t>(kRouteBucketCount + node->GetIndex());
  node->prevIndex = bucket;
  node->nextIndex = head.nextIndex;
  if (CPathNode* next = ListElement(s_buckets, s_nodes, head.nextIndex)) next->prevIndex = self;
  head.nextIndex = self;
}

// Joins the neighbours to each other but leaves the node's own indices and cost. The cost must
// stay, as the search compares against it and the trace back reads it.
void CPathNetwork::RemoveFromBucket(CPathNode* node) {
  if (CPathNode* prev = ListElement(s_buckets, s_nodes, node->prevIndex))
    prev->nextIndex = node->nextIndex;
  if (CPathNode* next = ListElement(s_buckets, s_nodes, node->nextIndex))
    next->prevIndex = node->prevIndex;
}

void CPathNetwork::FindRoute(int32_t grid, const CVector& from, int32_t fromNode, const CVector& to,
                             int32_t toNode, float toMaxDistance, CEntity* driver,
                             CPathNode** outList, int16_t* outCount, int16_t maxCount,
                             float* outCost) {
  auto fail = [&] {
    if (outCount) *outCount = 0;
    if (outCost) *outCost = 100000.0f;
  };
  // The search runs backwards: it starts at the destination and ends at the start, so following
  // falling costs from `goal` lists the route in travel order.
  CPathNode* origin = nullptr;
  if (toNode >= 0) {
    origin = toNode < kMaxPathNodes ? &s_nodes[toNode] : nullptr;
  } else {
    origin = FindNearestNode(driver, to.x, to.y, to.z, grid, toMaxDistance, true, true, false);
  }
  CPathNode* goal = nullptr;
  if (fromNode >= 0) {
    goal = fromNode < kMaxPathNodes ? &s_nodes[fromNode] : nullptr;
  } else {
    goal = FindNearestNode(driver, from.x, from.y, from.z, grid, 999999.875f, true, true, false);
  }
  if (!origin || !goal) return fail();
  // Already there: a count of 0 with cost 0, where a failure gives a count of 0 with cost 100000.
  if (origin == goal) {
    if (outCount) *outCount = 0;
    if (outCost) *outCost = 0.0f;
    return;
  }
  const CVector o = origin->GetPosition(), g = goal->GetPosition();
  const float dx = o.x - g.x, dy = o.y - g.y;
  // Ends more than 1000 units apart on the ground are not searched.
  if (dx * dx + dy * dy > 1000000.0f) return fail();

  // Bucket heads are emptied here, but node costs are not; they rely on the reset at the end of
  // the previous search.
  for (CPathNode& b : s_buckets) b.prevIndex = b.nextIndex = -1;
  s_visitedCount = 0;
  AddToBucket(origin, 0);
  s_visited[s_visitedCount++] = origin;
  bool goalMet = false;
  bool found = false;
  for (;;) {
    bool changed = false;
    // One pass goes through the buckets in order. Costs wrap round, so a node at cost 520 sits in
    // bucket 8 and may wait for the next pass. When the goal turns up, the rest of its bucket is
    // still worked through before the loop ends.
    for (int32_t h = 0; h < kRouteBucketCount && !goalMet; ++h) {
      CPathNode* e = ListElement(s_buckets, s_nodes, s_buckets[h].nextIndex);
      while (e) {
        if (e == goal) goalMet = true;
        for (int32_t i = 0; i < e->GetLinkCount(); ++i) {
          CPathNode* n = e->GetNeighbour(i);
          if (!n) continue;
          if (grid == 0) {
            const CRoadLinkInfo* link = e->GetRoadLinkInfo(i);
            // As the search runs backwards, a driver would go from n to e, so it is n that needs
            // an outgoing lane.
            if (!link || link->GetLanesFrom(n) == 0) continue;
          }
          const int32_t cost = e->routeCost + e->GetLinkLength(i);
          if (cost >= n->routeCost) continue;
          if (n->routeCost != kNoRouteCost) {
            // A node reached again more cheaply changes bucket. It was recorded as visited the
            // first time and is not added twice.
            RemoveFromBucket(n);
          } else if (s_visitedCount < kRouteVisitedMax) {
            s_visited[s_visitedCount++] = n;
          }
          AddToBucket(n, static_cast<int16_t>(cost));
          changed = true;
        }
        // Read after the neighbours are handled, because moving one of them can change which node
        // follows e. Nodes added at the head of this bucket meanwhile are left for the next pass.
        const int16_t next = e->nextIndex;
        RemoveFromBucket(e);
        e = ListElement(s_buckets, s_nodes, next);
      }
    }
    if (goalMet) {
      found = true;
      break;
    }
    if (!changed) break;
  }
  if (found) {
    int16_t count = 0;
    CPathNode* current = goal;
    if (maxCount > 0 && outList) outList[count++] = goal;
    // The cost of the whole route, even when maxCount cuts the list short.
    if (outCost) *outCost = static_cast<float>(goal->routeCost);
    while (outList && count < maxCount && current != origin) {
      CPathNode* step = nullptr;
      for (int32_t i = 0; i < current->GetLinkCount(); ++i) {
        CPathNode* n = current->GetNeighbour(i);
        // The next step is a neighbour whose cost is lower by exactly the link's length: from cost
        // 30 over a link of 12, a neighbour at 18.
        if (n && n->routeCost == current->routeCost - current->GetLinkLength(i)) {
          step = n;
          break;
        }
      }
      if (!step) break;
      outList[count++] = step;
      current = step;
    }
    if (outCount) *outCount = count;
  } else {
    fail();
  }
  // Puts the touched nodes back to their unsearched state, after failures too. A leftover cost
  // would make the next search skip a node as already reached.
  for (int32_t i = 0; i < s_visitedCount; ++i) {
    s_visited[i]->routeCost = kNoRouteCost;
    s_visited[i]->prevIndex = s_visited[i]->nextIndex = -1;
  }
  s_visitedCount = 0;
}

void CPathNetwork::TrimRouteStart(float x, float y, CPathNode** list, int16_t* count) {
  if (!list || !count || *count < 2 || !list[0] || !list[1]) return;
  const CVector a = list[0]->GetPosition(), b = list[1]->GetPosition();
  // A negative product means the first two nodes lie on opposite sides of the position, so the
  // first is already behind. At x = 0 with nodes at -5 and 20 it is -100 and the first is dropped.
  if ((a.x - x) * (b.x - x) + (a.y - y) * (b.y - y) >= 0.0f) return;
  for (int32_t i = 1; i < *count; ++i) list[i - 1] = list[i];
  --*count;
}

bool CPathNetwork::FindRoadSpawnPoint(const CVector& position, const CVector& heading, float radius,
                                      float threshold, bool above, CVector* outPoint,
                                      CPathNode** outA, CPathNode** outB, float* outFraction,
                                      bool allowSwitchedOff, bool linkDirection) {
  if (s_roadNodes <= 0) return false;
  // The fixed margin rules up to a radius of 100 and the factor beyond it: 50 gives 120, 200 gives
  // 340.
  const float range = std::max(radius + 70.0f, radius * 1.7f);
  auto usable = [&](const CPathNode& n) {
    return (!n.IsSwitchedOff() || allowSwitchedOff) && n.GetLinkCount() >= 2;
  };
  const int32_t start = plat::CRand() % s_roadNodes;
  int32_t index = start;
  // Starts after a random node and looks at 500 nodes at most, or goes once round the road nodes,
  // with the starting node last.
  for (int32_t visits = 0; visits < 500; ++visits) {
    index = (index + 1) % s_roadNodes;
    CPathNode& a = s_nodes[index];
    if (usable(a)) {
      const CVector pa = a.GetPosition();
      const float dA = Horizontal(pa, position);
      if (dA <= range) {
        for (int32_t i = 0; i < a.GetLinkCount(); ++i) {
          CPathNode* b = a.GetNeighbour(i);
          if (!b || !usable(*b)) continue;
          const CRoadLinkInfo* link = a.GetRoadLinkInfo(i);
          if (!link || link->GetLanesFrom(&a) == 0) continue;
          const float l = a.IsWaterNode() ? radius * 1.5f : radius;
          const CVector pb = b->GetPosition();
          const float m = dA - l, k = Horizontal(pb, position) - l;
          // Opposite signs mean that one end is inside the circle and the other outside, so the
          // link crosses the rim. Water links use a circle half as large again.
          if (!(k * m < 0.0f)) continue;
          // With a 10 inside and b 30 outside, t is 0.25 and the point lies a quarter of the way
          // from a to b.
          const float t = std::fabs(m) / (std::fabs(m) + std::fabs(k));
          // Written before the direction test, so it can change even when the search returns
          // false. The other outputs are set on success alone.
          if (outFraction) *outFraction = t;
          const CVector p = pb * t + pa * (1.0f - t);
          const CVector v = p - position;
          float dot = 0.0f;
          if (linkDirection) {
            // Compares the way outward from the position with the link's direction of travel:
            // positive for traffic leaving, negative for traffic approaching.
            dot = DotProduct(Flat(v), Flat(pb - pa));
          } else {
            if (v.x * v.x + v.y * v.y > radius * radius) return false;
            dot = DotProduct(Flat(v), heading);
          }
          if (above ? dot > threshold : dot <= threshold) {
            if (outPoint) *outPoint = p;
            if (outA) *outA = &a;
            if (outB) *outB = b;
            return true;
          }
        }
      }
    }
    if (index == start) break;
  }
  return false;
}

void CPathNetwork::GatherNodesInRing(const CVector& position, float maxDistance, float minDistance,
                                     float maxHeightDifference, int32_t grid, int32_t maxCount,
                                     CPathNode** outNodes, int32_t* outCount) {
  if (maxCount <= 0 || !outNodes || !outCount) return;
  for (int32_t i = 0; i < maxCount; ++i) outNodes[i] = nullptr;
  *outCount = 0;
  int32_t first = 0, end = 0;
  GridRange(grid, first, end);
  // Stops when the list is full, so it gives the first matches in table order, not the nearest
  // ones.
  for (int32_t i = first; i < end && *outCount < maxCount; ++i) {
    const CVector p = s_nodes[i].GetPosition();
    const float h = Horizontal(p, position);
    if (h >= minDistance && h <= maxDistance && std::fabs(p.z - position.z) < maxHeightDifference)
      outNodes[(*outCount)++] = &s_nodes[i];
  }
}

bool CPathNetwork::IsSidewalkLinkUncrowded(const CPathNode* a, const CPathNode* b) {
  if (!a || !b) return true;
  if (a->IsSwitchedOff() || b->IsSwitchedOff()) return false;
  // The low four bits of the widths serve as capacity, averaged and rounded down: 5 and 8 allow 6
  // pedestrians.
  const int32_t capacity = ((a->width & 0x0f) + (b->width & 0x0f)) / 2;
  if (capacity == 0) return false;
  const CVector pa = a->GetPosition(), pb = b->GetPosition();
  const CVector d = Flat(pb - pa);
  CVector n = CrossProduct(d, CVector(0.0f, 0.0f, 1.0f));
  n.Normalise();
  n *= 2.0f;
  // Opposite corners of a box around the link, used as a cheap first test. A link from (0, 0) to
  // (10, 0) gives x from 0 to 10 and y from -2 to 2. For slanted links the box is rough, so the
  // distance test below decides.
  const CVector c1 = pb + n, c2 = pa - n;
  const float minX = std::min(c1.x, c2.x), maxX = std::max(c1.x, c2.x);
  const float minY = std::min(c1.y, c2.y), maxY = std::max(c1.y, c2.y);
  CVector seg = pb - pa;
  const float segLen2 = seg.MagnitudeSqr();
  int32_t count = 0;
  CPool* pool = CPools::GetPedPool();
  // Slots past the pool's own capacity read as free, so its capacity bounds the walk.
  const int32_t slots = pool ? pool->GetCapacity() : 0;
  for (int32_t slot = 0; slot < slots; ++slot) {
    const auto* ped = static_cast<const CPed*>(pool->GetAt(slot));
    if (!ped || ped->IsPlayerType()) continue;
    const CVector p = ped->GetPosition();
    if (std::fabs(p.z - pa.z) > 1.5f || std::fabs(p.z - pb.z) > 1.5f) continue;
    if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
    // Position along the link from 0 to 1; a link of zero length uses 0 to avoid the division.
    const float t = segLen2 > 0.0f ? DotProduct(p - pa, seg) / segLen2 : 0.0f;
    if (t < 0.0f || t > 1.0f) continue;
    if ((p - (pa + seg * t)).Magnitude() > 2.0f) continue;
    ++count;
  }
  return count < capacity;
}

bool CPathNetwork::FindSidewalkSpawnPoint(int32_t stepCount, CVector* outPoint, int32_t* outError,
                                          CPathNode* const* candidates, int32_t candidateCount,
                                          SpawnPointAccept accept, void* data, bool walkable,
                                          CPathNode** outNeighbour) {
  // Tells the failures apart: -2 no sidewalk nodes, -3 no candidates, -4 an empty entry, -5 a node
  // switched off, -6 a node without links, and -1 when no point was accepted.
  auto error = [&](int32_t code) {
    if (outError) *outError = code;
    return false;
  };
  if (s_sidewalkNodes <= 0) return error(-2);
  if (candidateCount <= 0 || !candidates) return error(-3);
  const int32_t pick = plat::CRand() * (candidateCount - 1) / plat::kCRandMax;
  CPathNode* candidate = candidates[pick];
  if (!candidate) return error(-4);
  if (candidate->IsSwitchedOff()) return error(-5);
  const int32_t links = candidate->GetLinkCount();
  if (links == 0) return error(-6);
  int32_t firstLink = RandomInRange(0, links);
  if (firstLink < 0 || firstLink >= links) firstLink = 0;
  const CVector pc = candidate->GetPosition();
  for (int32_t k = 0; k < links; ++k) {
    CPathNode* n = candidate->GetNeighbour((firstLink + k) % links);
    if (!n || n->IsSwitchedOff() || !IsSidewalkLinkUncrowded(candidate, n)) continue;
    // Set as soon as a link is tried, so it may hold a node even when the result is -1.
    if (outNeighbour) *outNeighbour = n;
    const CVector pn = n->GetPosition();
    float t = RandomFloatInRange(0.0f, 1.0f);
    for (int32_t s = 0; s < stepCount; ++s) {
      const CVector p = pc + (pn - pc) * t;
      // Steps evenly from a random start and wraps at 1: four steps from 0.6 try 0.6, 0.85, 0.1
      // and 0.35.
      t += 1.0f / static_cast<float>(stepCount);
      if (t >= 1.0f) t -= 1.0f;
      if (walkable) {
        WalkableLocation at;
        // With `walkable` set, the point must lie on a mesh and on a triangle that is not blocked.
        // A miss moves on to the next step.
        if (!CWalkableMeshQueryService::LocateWalkable(p, at, nullptr, nullptr) || !at.mesh ||
            IsTriangleBlocked(*at.mesh, at.triangle))
          continue;
      }
      if (!AreaClear(p)) continue;
      // The caller's own test runs last, on points that passed the others; `data` is handed to it
      // unchanged.
      if (accept && !accept(p, data)) continue;
      if (outPoint) *outPoint = p;
      return true;
    }
  }
  return error(-1);
}

float CPathNetwork::GetRoadDensity(float x, float y) {
  float sum = 0.0f;
  for (int32_t i = 0; i < s_roadNodes; ++i) {
    const CPathNode& n = s_nodes[i];
    const CVector p = n.GetPosition();
    if (!(std::fabs(p.x - x) < 80.0f && std::fabs(p.y - y) < 80.0f)) continue;
    for (int32_t k = 0; k < n.GetLinkCount(); ++k) {
      const CPathNode* m = n.GetNeighbour(k);
      const CRoadLinkInfo* link = n.GetRoadLinkInfo(k);
      if (!m || !link) continue;
      const float lanes = static_cast<float>((link->lanes & 7) + ((link->lanes >> 3) & 7));
      // Road length times lanes in both directions, for nodes in a square reaching 80 units each
      // way. A link with both ends inside is added from either end: 50 long with two lanes adds
      // 200, or 0.08 after the division.
      sum += Horizontal(p, m->GetPosition()) * lanes;
    }
  }
  return sum / 2500.0f;
}
