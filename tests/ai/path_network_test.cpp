/*
 * Checks the network of road and sidewalk nodes: grid text is loaded into CPathNetwork's static
 * tables, which are then queried for nearest nodes, next nodes, routes, rings, spawn points and
 * lanes. Most tests build a GridsFile, write it as text and load it through the fixture; a
 * hand-written file pins the format and the packed fields. Road nodes come first in the tables and
 * sidewalk nodes follow, and link ids are laid out the same way, so file ids and table indices
 * differ for sidewalks. The last test reads the same tables through AIProvider.
 */
#include "ai/paths/path_network.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ai_provider.h"
#include "app/game_state.h"
#include "platform/crand.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/grids_writer.h"

namespace {

// A file written out by hand: two road nodes (3 and 7 of eight) joined by
// one road link, and a sidewalk pair joined by one sidewalk link.
const char kHandGrids[] =
    "NCARGRIDNODES 8\r\n"
    "NPEDGRIDNODES 2\r\n"
    "NCARGRIDLINKS 1\r\n"
    "NPEDGRIDLINKS 1\r\n"
    "NPEDCOLLISIONAVOIDANCEGRIDS 0\r\n"
    "NGRIDLINKSINSECTORS 0\r\n"
    "NSECTORGRIDLINKKEYS 0\r\n"
    "PEDGRID\r\n"
    "\tBEGIN\r\n"
    "\t\tNSIDEWALKNODES 2\r\n"
    "\t\tNODEID 0\r\n"
    "\t\tNODE\r\n"
    "\t\t\tBEGIN\r\n"
    "\t\t\t\tPosition 1.990000, -1.990000, 0.000000\r\n"
    "\t\t\t\tNLINKS 1\r\n"
    "\t\t\t\tLINKID 0\r\n"
    "\t\t\t\tWIDTH 20\r\n"
    "\t\t\t\tONDEADEND 1\r\n"
    "\t\t\t\tSWITCHEDOFF 0\r\n"
    "\t\t\t\tBETWEENLEVELS 0\r\n"
    "\t\t\t\tWATERNODE 0\r\n"
    "\t\t\t\tUNDERBRIDGE 1\r\n"
    "\t\t\t\tSPEED 2\r\n"
    "\t\t\t\tDENSITY 5\r\n"
    "\t\t\tEND\r\n"
    "\t\tNODEID 1\r\n"
    "\t\tNODE\r\n"
    "\t\t\tBEGIN\r\n"
    "\t\t\t\tPosition 300.000000, 0.000000, 0.000000\r\n"
    "\t\t\t\tNLINKS 1\r\n"
    "\t\t\t\tLINKID 0\r\n"
    "\t\t\tEND\r\n"
    "\t\tNSIDEWALKLINKS 1\r\n"
    "\t\tLINKID 0\r\n"
    "\t\tLINK\r\n"
    "\t\t\tBEGIN\r\n"
    "\t\t\t\tDist 0.000000\r\n"
    "\t\t\t\tDEST 0\r\n"
    "\t\t\t\tSRC 1\r\n"
    "\t\t\tEND\r\n"
    "\tEND\r\n"
    "CARGRID\r\n"
    "\tBEGIN\r\n"
    "\t\tNROADNODES 8\r\n"
    "\t\tNODEID 0\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 0, 0\r\n\t\t\tEND\r\n"
    "\t\tNODEID 1\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 0, 0\r\n\t\t\tEND\r\n"
    "\t\tNODEID 2\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 0, 0\r\n\t\t\tEND\r\n"
    "\t\tNODEID 3\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 0, 0\r\n"
    "\t\t\t\tNLINKS 1\r\n\t\t\t\tLINKID 0\r\n\t\t\tEND\r\n"
    "\t\tNODEID 4\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 0, 0\r\n\t\t\tEND\r\n"
    "\t\tNODEID 5\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 0, 0\r\n\t\t\tEND\r\n"
    "\t\tNODEID 6\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 0, 0\r\n\t\t\tEND\r\n"
    "\t\tNODEID 7\r\n\t\tNODE\r\n\t\t\tBEGIN\r\n\t\t\t\tPosition 0, 10, 0\r\n"
    "\t\t\t\tNLINKS 1\r\n\t\t\t\tLINKID 0\r\n\t\t\tEND\r\n"
    "\t\tNROADLINKS 1\r\n"
    "\t\tLINKID 0\r\n"
    "\t\tLINK\r\n"
    "\t\t\tBEGIN\r\n"
    "\t\t\t\tDist 10.0\r\n"
    "\t\t\t\tDEST 7\r\n"
    "\t\t\t\tSRC 3\r\n"
    "\t\t\t\tLANESTO 2\r\n"
    "\t\t\t\tLANESFRO 1\r\n"
    "\t\t\t\tWIDTH 40\r\n"
    "\t\t\tEND\r\n"
    "\tEND\r\n";

class PathNetworkTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    ResetAllGameState();
  }
  // Writes the text into the temporary data root and loads it by its bare name; CONFIG/ is not
  // part of what LoadGrids is given. The Reset in between clears the tables, so a test may load
  // one network after another.
  void Load(const std::string& text) {
    Put("CONFIG/GRIDS.dat", text);
    CPathNetwork::Reset();
    CPathNetwork::LoadGrids("GRIDS.dat");
  }
  // Takes a table index, not a file id: with 8 road nodes, sidewalk node 0 of the file is N(8).
  static CPathNode* N(int32_t i) { return CPathNetwork::Node(i); }
};

TEST_F(PathNetworkTest, HandWrittenFileFillsTheTables) {
  Load(kHandGrids);
  EXPECT_EQ(CPathNetwork::RoadNodeCount(), 8);
  EXPECT_EQ(CPathNetwork::TotalNodes(), 10);
  // The road link: its lower end is 3; 2 lanes leave 7 towards 3, 1 leaves 3 towards 7.
  const CRoadLinkInfo* link = CPathNetwork::RoadLink(0);
  ASSERT_NE(link, nullptr);
  // The link record is stored from its lower-numbered end, whichever way round the file gives DEST
  // and SRC. Lane counts are therefore asked for by node, and the lanes leaving 7 are the same
  // ones that arrive at 3.
  EXPECT_EQ(link->lowerNode, 3);
  EXPECT_EQ(link->GetLanesFrom(N(3)), 1);
  EXPECT_EQ(link->GetLanesFrom(N(7)), 2);
  EXPECT_EQ(link->GetLanesTo(N(3)), 2);
  EXPECT_EQ(link->width, 40);
  EXPECT_EQ(link->midY, 40);  // 5 units x 8
  // The direction is a unit vector stored in hundredths. From node 3 at y = 0 to node 7 at y = 10
  // it is (0, 1), so dirY is 100.
  EXPECT_EQ(link->dirY, 100);
  EXPECT_EQ(N(3)->GetNeighbourIndex(0), 7);
  EXPECT_EQ(N(7)->GetNeighbourIndex(0), 3);
  EXPECT_EQ(N(3)->GetLinkLength(0), 10);
  // Sidewalk nodes follow the road nodes; their link id moves above the road ids.
  const CPathNode* s = N(8);
  // Positions are kept in eighths of a unit and cut towards zero: 1.99 x 8 = 15.92 becomes 15, and
  // -15.92 becomes -15, not -16. Read back, 15 / 8 gives 1.875, so a position can shift by almost
  // an eighth.
  EXPECT_EQ(s->x, 15);
  EXPECT_EQ(s->y, -15);
  EXPECT_FLOAT_EQ(s->GetPosition().x, 1.875f);
  EXPECT_EQ(s->GetNeighbourIndex(0), 9);
  EXPECT_EQ(N(9)->GetNeighbourIndex(0), 8);
  // The file calls this link 0. One road link comes before it, so its id in the tables is 0 + 1 =
  // 1, and GetRoadLinkInfo has no record for it.
  EXPECT_EQ(s->GetLinkId(0), 1);
  EXPECT_EQ(s->GetRoadLinkInfo(0), nullptr);
  // The file gives Dist 0.000000 for this link, so the length has to come from the two node
  // positions.
  EXPECT_EQ(s->GetLinkLength(0), 255);  // 298 units, capped
  EXPECT_EQ(s->width, 20);
  // The low four bits of flags1 hold the number of links, here 1.
  EXPECT_EQ(s->flags1, 0x10 | 1);
  EXPECT_EQ(s->flags2, 0x04 | 0x20);
  EXPECT_EQ(s->GetDensity(), 5);
  EXPECT_FALSE(s->IsRoadNode());
  EXPECT_TRUE(N(7)->IsRoadNode());
  // A link takes one slot at each of its two ends, so one road link and one sidewalk link use 4
  // slots.
  EXPECT_EQ(CPathNetwork::LinkCursor(), 4);
}

TEST_F(PathNetworkTest, WriterMatchesTheHandWrittenSidewalkNode) {
  GridsFile f;
  GridsNode n;
  n.x = 1.99f;
  n.y = -1.99f;
  // Just the link id is set and no link record is added, because this file is compared as text and
  // never loaded.
  n.links = {0};
  n.width = 20;
  n.onDeadEnd = 1;
  n.underBridge = 1;
  n.speed = 2;
  n.density = 5;
  f.sidewalkNodes = {n};
  const std::string text = WriteGrids(f);
  const std::string hand = kHandGrids;
  // Cuts the text from the first NODEID 0 up to the first NODEID 1. The sidewalk grid comes before
  // the road grid in the file, so this is the sidewalk node.
  const std::string node =
      hand.substr(hand.find("\t\tNODEID 0"), hand.find("\t\tNODEID 1") - hand.find("\t\tNODEID 0"));
  EXPECT_NE(text.find(node), std::string::npos) << text;
  // rfind with start position 0 can match only at the beginning, so this tests that the text
  // starts with the two counts.
  EXPECT_EQ(text.rfind("NCARGRIDNODES 0\r\nNPEDGRIDNODES 1\r\n", 0), 0u);
}

TEST_F(PathNetworkTest, SidewalkLinkOfGridLocalEndsJoinsNodesAboveTheRoads) {
  GridsFile f;
  // A hundred road nodes make the offset visible: the sidewalk link names nodes 1 and 0 of its own
  // grid, which must become 101 and 100. Without the offset it would join two road nodes.
  f.roadNodes.resize(100);
  f.sidewalkNodes.resize(2);
  f.sidewalkNodes[1].x = 3.0f;
  AddGridsLink(f.sidewalkNodes, f.sidewalkLinks, 1, 0);
  Load(WriteGrids(f));
  EXPECT_EQ(N(100)->GetNeighbourIndex(0), 101);
  EXPECT_EQ(N(101)->GetNeighbourIndex(0), 100);
  EXPECT_EQ(N(100)->GetLinkLength(0), 3);
}

TEST_F(PathNetworkTest, SixteenLinksKeepTheLowFourBits) {
  GridsFile f;
  f.sidewalkNodes.resize(2);
  // The count is written as 17 although a single link id is listed. 17 is 0x11, whose low four
  // bits are 1, so node 0 has one link and takes one slot, and node 1 starts at slot 1.
  f.sidewalkNodes[0].nlinks = 17;
  f.sidewalkNodes[0].links = {0};
  f.sidewalkNodes[1].links = {0};
  Load(WriteGrids(f));
  EXPECT_EQ(N(0)->GetLinkCount(), 1);
  EXPECT_EQ(N(1)->firstLinkSlot, 1);
}

// The four counts claimed in the file's header and the id given to its one road link. They are set
// apart from what the file really contains.
struct RefusedCase {
  const char* name;
  int32_t carNodes, pedNodes, carLinks, pedLinks, roadLinkId;
};

// Adds only the parameter interface, since the fixture already brings the ::testing::Test base.
class PathNetworkRefusal : public PathNetworkTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(PathNetworkRefusal, FilePastTheTablesIsRefusedWhole) {
  const RefusedCase& c = GetParam();
  GridsFile f;
  f.roadNodes.resize(2);
  f.sidewalkNodes.resize(2);
  AddGridsLink(f.roadNodes, f.roadLinks, 0, 1);
  AddGridsLink(f.sidewalkNodes, f.sidewalkLinks, 0, 1);
  // The grids keep two nodes and one link each; only this id and the header counts change. What
  // gets the file refused is therefore the claimed number or the id, not the amount of data.
  f.roadLinks[0].id = c.roadLinkId;
  f.carNodes = c.carNodes;
  f.pedNodes = c.pedNodes;
  f.carLinks = c.carLinks;
  f.pedLinks = c.pedLinks;
  Load(WriteGrids(f));
  // A refused file must leave nothing half loaded: no node is counted, and a search with a radius
  // of a million units finds none.
  EXPECT_EQ(CPathNetwork::TotalNodes(), 0);
  EXPECT_EQ(CPathNetwork::RoadNodeCount(), 0);
  EXPECT_EQ(CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, 0, 1e6f, true, true, false), nullptr);
  EXPECT_TRUE(LogMentions("refused"));
}

// Each case goes past one limit. 1000 + 751 makes 1751 nodes, and 500 + 1376 links at two slots
// each make 3752 slots. The last three test the road link table by count, by an id too high and by
// a negative id.
INSTANTIATE_TEST_SUITE_P(Capacities, PathNetworkRefusal,
                         ::testing::Values(RefusedCase{"nodes_1751", 1000, 751, 1, 1, 0},
                                           RefusedCase{"slots_3752", 2, 2, 500, 1376, 0},
                                           RefusedCase{"road_links_551", 2, 2, 551, 1, 0},
                                           RefusedCase{"road_link_id_550", 2, 2, 1, 1, 550},
                                           RefusedCase{"road_link_id_negative", 2, 2, 1, 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PathNetworkTest, MissingFileLeavesTheNetworkEmpty) {
  // LoadGrids is called directly, without the fixture's Load, so there is no GRIDS.dat in the
  // temporary root to open.
  CPathNetwork::LoadGrids("GRIDS.dat");
  EXPECT_EQ(CPathNetwork::TotalNodes(), 0);
}

// A straight road of n nodes 10 units apart along x, two-way.
GridsFile Line(int32_t n, bool road) {
  // The nodes get their positions before they are joined. End nodes have one link and inner nodes
  // two, which the nearest-node and dead-end tests depend on.
  GridsFile f;
  std::vector<GridsNode>& nodes = road ? f.roadNodes : f.sidewalkNodes;
  nodes.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    nodes[static_cast<size_t>(i)].x = 10.0f * static_cast<float>(i);
    nodes[static_cast<size_t>(i)].width = 20;
  }
  for (int32_t i = 0; i + 1 < n; ++i)
    AddGridsLink(nodes, road ? f.roadLinks : f.sidewalkLinks, i, i + 1);
  return f;
}

TEST_F(PathNetworkTest, NearestNodeIsStrictAndSkipsEnds) {
  Load(WriteGrids(Line(4, true)));
  // Node 0 has one link and is never the answer; node 1 lies 10 away.
  EXPECT_EQ(CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, 0, 100.0f, false, false, false), N(1));
  // The radius is exclusive: node 1 is exactly 10 away, so a search within 10 does not find it.
  EXPECT_EQ(CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, 0, 10.0f, false, false, false),
            nullptr);
  // The 1 asks for sidewalk nodes, and this network has only road nodes.
  EXPECT_EQ(CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, 1, 100.0f, false, false, false),
            nullptr);
  EXPECT_EQ(CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, 0, 100.0f, false, false, true),
            nullptr);
  // With node 1 switched off the search goes on to node 2, 20 units away. Passing true as the
  // first flag accepts switched-off nodes, and node 1 is the answer again.
  N(1)->flags1 |= kNodeTriggerOff;
  EXPECT_EQ(CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, 0, 100.0f, false, false, false), N(2));
  EXPECT_EQ(CPathNetwork::FindNearestNode(nullptr, 0, 0, 0, 0, 100.0f, true, false, false), N(1));
  // Needed for the searches below, which expect node 1 again while leaving switched-off nodes out.
  CPathNetwork::ClearTriggerSwitchOffs();
  // Ahead along -x nothing lies ahead; along +x the node 10 units on.
  EXPECT_EQ(CPathNetwork::FindNearestNodeAhead(nullptr, CVector(15, 0, 0), CVector(-1, 0, 0), 0.5f,
                                               0, 100.0f, false, false, false),
            N(1));
  EXPECT_EQ(CPathNetwork::FindNearestNodeAhead(nullptr, CVector(15, 0, 0), CVector(1, 0, 0), 0.5f,
                                               0, 100.0f, false, false, false),
            N(2));
}

TEST_F(PathNetworkTest, RoadWalkerAtADeadEndTurnsBack) {
  Load(WriteGrids(Line(3, true)));
  // The walker stands on an end node and came from its only neighbour, so the one node it can be
  // sent to is the one it came from.
  EXPECT_EQ(N(0)->ChooseNextNode(N(1), nullptr), N(1));
  EXPECT_EQ(N(2)->ChooseNextNode(N(1), nullptr), N(1));
}

// A T junction: the walker comes from node 0 into node 1, whose forward
// branches turn by the given angles.
GridsFile Junction(float turnA, float turnB) {
  GridsFile f;
  f.roadNodes.resize(4);
  f.roadNodes[1].x = 10.0f;
  // The walker travels along +x, and both turns are measured from that direction. turnA goes to
  // the left (+y) and turnB, being negated, to the right (-y), so both are passed as positive
  // degrees.
  const float a = turnA * 3.14159265f / 180.0f, b = -turnB * 3.14159265f / 180.0f;
  f.roadNodes[2].x = 10.0f + 10.0f * std::cos(a);
  f.roadNodes[2].y = 10.0f * std::sin(a);
  f.roadNodes[3].x = 10.0f + 10.0f * std::cos(b);
  f.roadNodes[3].y = 10.0f * std::sin(b);
  AddGridsLink(f.roadNodes, f.roadLinks, 0, 1);
  AddGridsLink(f.roadNodes, f.roadLinks, 1, 2);
  AddGridsLink(f.roadNodes, f.roadLinks, 1, 3);
  return f;
}

TEST_F(PathNetworkTest, JunctionTakesTheBranchWithinOneHundredDegrees) {
  Load(WriteGrids(Junction(120.0f, 150.0f)));
  // Several seeds are tried because a junction may involve a random choice; here the answer must
  // not depend on the draw. The cosines of the turns are -0.5 for 120 degrees and about -0.87 for
  // 150, so node 2 lies less far back.
  for (uint32_t seed = 0; seed < 6; ++seed) {
    plat::CSRand(seed);
    EXPECT_EQ(N(1)->ChooseNextNode(N(0), nullptr), N(2)) << seed;
  }
}

TEST_F(PathNetworkTest, JunctionOfSharpTurnsTakesTheLargerDot) {
  Load(WriteGrids(Junction(160.0f, 150.0f)));
  for (uint32_t seed = 0; seed < 6; ++seed) {
    plat::CSRand(seed);
    // The turns are 160 and 150 degrees, with cosines of about -0.94 and -0.87. Node 3 has the
    // larger one and must win for every seed tried.
    EXPECT_EQ(N(1)->ChooseNextNode(N(0), nullptr), N(3)) << seed;
  }
}

TEST_F(PathNetworkTest, RouteRunsFromGoalToOriginAndRestoresCosts) {
  Load(WriteGrids(Line(6, true)));
  CPathNode* list[8] = {};
  int16_t count = -1;
  float cost = -1.0f;
  // Origin node 0 and goal node 5 are five links of 10 apart, hence the cost of 50. The list
  // includes both ends, which makes six nodes. count starts at -1 so that a call that wrote
  // nothing would show.
  CPathNetwork::FindRoute(0, CVector(), 0, CVector(), 5, 0.0f, nullptr, list, &count, 8, &cost);
  ASSERT_EQ(count, 6);
  EXPECT_EQ(list[0], N(0));
  EXPECT_EQ(list[5], N(5));
  EXPECT_FLOAT_EQ(cost, 50.0f);
  // With room for three nodes the route is cut at the far end: the list keeps nodes 0, 1 and 2,
  // the ones the traveller needs first.
  CPathNetwork::FindRoute(0, CVector(), 0, CVector(), 5, 0.0f, nullptr, list, &count, 3, &cost);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(list[0], N(0));
  EXPECT_EQ(list[2], N(2));
  // routeCost is stored in the nodes themselves and shared by all searches, so each search has to
  // put it back to kNoRouteCost when it is done.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(N(i)->routeCost, kNoRouteCost);
  // Origin and goal are the same node: no steps and a cost of 0. A failed search also gives a
  // count of 0 but a cost of 100000, so the cost is what tells the two apart.
  CPathNetwork::FindRoute(0, CVector(), 2, CVector(), 2, 0.0f, nullptr, list, &count, 3, &cost);
  EXPECT_EQ(count, 0);
  EXPECT_FLOAT_EQ(cost, 0.0f);
}

TEST_F(PathNetworkTest, OneWayLinkAdmitsOnlyItsDrivingSense) {
  GridsFile f = Line(2, true);
  f.roadLinks[0].lanesTo = 0;  // none leave DEST (1) towards SRC (0)
  f.roadLinks[0].lanesFro = 1;
  Load(WriteGrids(f));
  CPathNode* list[4] = {};
  int16_t count = -1;
  float cost = 0.0f;
  // A vehicle at 0 driving to 1: allowed.
  CPathNetwork::FindRoute(0, CVector(), 0, CVector(), 1, 0.0f, nullptr, list, &count, 4, &cost);
  EXPECT_EQ(count, 2);
  // The same link against its driving sense: no lane leaves node 1 towards node 0, and there is no
  // other way round, so the search fails.
  CPathNetwork::FindRoute(0, CVector(), 1, CVector(), 0, 0.0f, nullptr, list, &count, 4, &cost);
  EXPECT_EQ(count, 0);
  EXPECT_FLOAT_EQ(cost, 100000.0f);
}

TEST_F(PathNetworkTest, RouteBeyondOneThousandUnitsFails) {
  GridsFile f = Line(2, true);
  // The nodes are still joined by a two-way link, so the distance of 1001 is the only thing that
  // can make this route fail.
  f.roadNodes[1].x = 1001.0f;
  Load(WriteGrids(f));
  CPathNode* list[4] = {};
  int16_t count = -1;
  float cost = 0.0f;
  CPathNetwork::FindRoute(0, CVector(), 0, CVector(), 1, 0.0f, nullptr, list, &count, 4, &cost);
  EXPECT_EQ(count, 0);
  EXPECT_FLOAT_EQ(cost, 100000.0f);
}

TEST_F(PathNetworkTest, RingKeepsItsBoundsAndRejectsTheHeightLimit) {
  GridsFile f;
  f.sidewalkNodes.resize(4);
  f.sidewalkNodes[0].x = 20.0f;
  f.sidewalkNodes[1].x = 40.0f;
  f.sidewalkNodes[2].x = 30.0f;
  f.sidewalkNodes[2].z = 2.0f;
  f.sidewalkNodes[3].x = 41.0f;
  Load(WriteGrids(f));
  CPathNode* out[4] = {};
  int32_t count = -1;
  // The outer radius is 40, the inner radius 20 and the height limit 2. Both radii are inclusive,
  // so the nodes at exactly 20 and 40 are kept and the one at 41 is not. The height limit is
  // exclusive: the node at 30 is rejected because its z is exactly 2.
  CPathNetwork::GatherNodesInRing(CVector(), 40.0f, 20.0f, 2.0f, 1, 4, out, &count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(out[0], N(0));
  EXPECT_EQ(out[1], N(1));
}

TEST_F(PathNetworkTest, SidewalkSpawnPointErrors) {
  CVector p;
  int32_t error = 0;
  CPathNode* none = nullptr;
  // Nothing is loaded yet, and an empty network gives -2 whatever the other arguments are here.
  EXPECT_FALSE(CPathNetwork::FindSidewalkSpawnPoint(4, &p, &error, &none, 1, nullptr, nullptr,
                                                    false, nullptr));
  EXPECT_EQ(error, -2);
  GridsFile f = Line(2, false);
  // A third node with no links, switched off in the file. It is used below as a start node that
  // has to be turned down.
  f.sidewalkNodes.push_back(GridsNode());
  f.sidewalkNodes[2].switchedOff = 1;
  Load(WriteGrids(f));
  // This file has only sidewalk nodes, so asking with 0, the road kind, gives -3. With the right
  // kind, a null start node gives -4 and the switched-off node gives -5.
  EXPECT_FALSE(CPathNetwork::FindSidewalkSpawnPoint(4, &p, &error, &none, 0, nullptr, nullptr,
                                                    false, nullptr));
  EXPECT_EQ(error, -3);
  EXPECT_FALSE(CPathNetwork::FindSidewalkSpawnPoint(4, &p, &error, &none, 1, nullptr, nullptr,
                                                    false, nullptr));
  EXPECT_EQ(error, -4);
  CPathNode* off = N(2);
  EXPECT_FALSE(CPathNetwork::FindSidewalkSpawnPoint(4, &p, &error, &off, 1, nullptr, nullptr, false,
                                                    nullptr));
  EXPECT_EQ(error, -5);
  CPathNode* first = N(0);
  CPathNode* neighbour = nullptr;
  // Node 0 has a single link, so the spawn point must lie between it and node 1, at an x from 0 to
  // 10, and node 1 is reported as the neighbour.
  ASSERT_TRUE(CPathNetwork::FindSidewalkSpawnPoint(4, &p, &error, &first, 1, nullptr, nullptr,
                                                   false, &neighbour));
  EXPECT_EQ(neighbour, N(1));
  EXPECT_GE(p.x, 0.0f);
  EXPECT_LE(p.x, 10.0f);
  // A callback that refuses everything: four tries a quarter link apart, then nothing.
  std::vector<float> tried;
  // The lambda captures nothing and reaches the vector through the data pointer, which is handed
  // on with each call.
  auto refuse = [](const CVector& at, void* data) {
    static_cast<std::vector<float>*>(data)->push_back(at.x);
    return false;
  };
  EXPECT_FALSE(CPathNetwork::FindSidewalkSpawnPoint(4, &p, &error, &first, 1, refuse, &tried, false,
                                                    nullptr));
  EXPECT_EQ(error, -1);
  ASSERT_EQ(tried.size(), 4u);
  for (size_t i = 1; i < 4; ++i) {
    float step = tried[i] - tried[i - 1];
    // The first try may fall anywhere on the link, and later ones wrap round at its end. A move
    // from x = 8 to x = 0.5 is -7.5, and adding the link length of 10 gives the true step of 2.5.
    if (step < 0.0f) step += 10.0f;
    EXPECT_NEAR(step, 2.5f, 1e-3f);
  }
}

TEST_F(PathNetworkTest, LanePositionAndOffsetLieRightOfTravel) {
  Load(kHandGrids);
  const CRoadLinkInfo* link = CPathNetwork::RoadLink(0);
  ASSERT_NE(link, nullptr);
  // Width 40: half width 1; travel +y, the right-hand side is +x.
  const CVector p = link->GetLanePosition(0.0f, 1.0f, 0, 5.0f);
  EXPECT_FLOAT_EQ(p.x, 5.0f);
  // The lane position starts from the stored middle of the link, 40 eighths or y = 5, and moves
  // only sideways from there.
  EXPECT_FLOAT_EQ(p.y, 5.0f);
  const CVector off = CRoadLinkInfo::GetLaneOffset(N(3), N(7));
  // From 3 to 7 (+y): the unit from 7 back to 3 crossed with up, times the one
  // lane leaving 3 x 0.75.
  EXPECT_FLOAT_EQ(off.x, -0.75f);
  EXPECT_FLOAT_EQ(off.y, 0.0f);
  // Nodes 3 and 8 have no link in common, so there is no lane count to use and the offset is zero.
  EXPECT_EQ(CRoadLinkInfo::GetLaneOffset(N(3), N(8)).x, 0.0f);
}

TEST_F(PathNetworkTest, RandomPointStaysOnTheNodeDisc) {
  Load(WriteGrids(Line(2, false)));
  // A step of 4099 (0x1003) changes both bytes of the value each time, so the 16 samples vary in
  // both halves. Node 0 sits at the origin, so the length of p is its distance from the node.
  for (uint32_t r = 0; r < 65536; r += 4099) {
    const CVector p = CPathNetwork::RandomPointNearNode(N(0), static_cast<uint16_t>(r));
    EXPECT_LE(p.Magnitude2D(), 2.0f + 1e-4f);
  }
  // The largest high byte with a zero low byte lands on the rim of the disc, straight along +x.
  // The radius of 2 belongs to the node width of 20 set by Line.
  EXPECT_NEAR(CPathNetwork::RandomPointNearNode(N(0), 0xff00).x, 2.0f, 1e-4f);
}

TEST_F(PathNetworkTest, TheAutopilotReadsRoadNodesAndLinksByIndex) {
  Load(kHandGrids);
  // The provider is used directly, without registering it as a service; it reads the static tables
  // that Load has just filled.
  AIProvider ai;
  RoadNodeFacts n;
  ASSERT_TRUE(ai.RoadNodeRecord(7, n));
  // Node positions come out in world units, while midY of the link record below stays in stored
  // eighths: 40 stands for y = 5.
  EXPECT_FLOAT_EQ(n.y, 10.0f);
  EXPECT_EQ(n.linkCount, 1);
  EXPECT_EQ(n.flags & 0x0f, 1);
  EXPECT_EQ(n.neighbours[0], 3);
  EXPECT_EQ(n.links[0], 0);
  EXPECT_FALSE(ai.RoadNodeRecord(8, n));  // a sidewalk node
  EXPECT_FALSE(ai.RoadNodeRecord(-1, n));
  RoadLinkFacts l;
  ASSERT_TRUE(ai.RoadLinkRecord(0, l));
  EXPECT_EQ(l.lowerNode, 3);
  // Both lane counts share one value: the 2 lanes towards the lower node in the low bits and the 1
  // lane away from it from bit 3 up, so 2 + 8 = 10.
  EXPECT_EQ(l.lanes, 2 | (1 << 3));
  EXPECT_EQ(l.median, 40);
  EXPECT_EQ(l.midY, 40);
  EXPECT_EQ(l.dirY, 100);
  // Id 1 belongs to the sidewalk link, which has no road link record.
  EXPECT_FALSE(ai.RoadLinkRecord(1, l));

  Load(WriteGrids(Line(6, true)));
  int32_t route[8] = {};
  // The return value is the number of node indices written. The route has six nodes, but the room
  // given is 3, so 3 is returned with nodes 0 to 2. With no room at all the answer is 0.
  ASSERT_EQ(ai.PlanRoadRoute(CVector(), 0, CVector(), 5, 0.0f, nullptr, route, 3), 3);
  EXPECT_EQ(route[0], 0);
  EXPECT_EQ(route[2], 2);
  EXPECT_EQ(ai.PlanRoadRoute(CVector(), 0, CVector(), 5, 0.0f, nullptr, route, 0), 0);
}

}  // namespace
