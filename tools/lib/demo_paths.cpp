#include "tools/lib/demo_paths.h"

#include "platform/disk_file.h"
#include "tools/lib/ped_cover_writer.h"
#include "tools/lib/ped_pop_writer.h"
#include "tools/lib/vehpop_writer.h"

GridsFile DemoGrids() {
  GridsFile f;
  // The loop: 16 nodes 5 units apart on a 20 x 20 square round the building
  // at (-30, 10), counter-clockwise from its south-west corner.
  const float corners[4][2] = {{-40.0f, 0.0f}, {-20.0f, 0.0f}, {-20.0f, 20.0f}, {-40.0f, 20.0f}};
  for (int32_t side = 0; side < 4; ++side) {
    const float* a = corners[side];
    const float* b = corners[(side + 1) % 4];
    for (int32_t k = 0; k < 4; ++k) {
      GridsNode n;
      const float t = static_cast<float>(k) / 4.0f;
      n.x = a[0] + (b[0] - a[0]) * t;
      n.y = a[1] + (b[1] - a[1]) * t;
      n.width = 20;
      n.density = 3;
      f.sidewalkNodes.push_back(n);
    }
  }
  const int32_t loop = static_cast<int32_t>(f.sidewalkNodes.size());
  for (int32_t i = 0; i < loop; ++i)
    AddGridsLink(f.sidewalkNodes, f.sidewalkLinks, i, (i + 1) % loop);
  // The road: a loop round the yard, about 20 units between nodes, one lane each way; its east
  // side runs along x = 8, past the tower.
  const float road[][2] = {{8, 38},    {8, 18},    {8, -2},    {8, -22},   {8, -42},
                           {-12, -42}, {-32, -42}, {-50, -42}, {-50, -22}, {-50, -2},
                           {-50, 18},  {-50, 38},  {-32, 38},  {-12, 38}};
  const int32_t roadCount = static_cast<int32_t>(sizeof road / sizeof road[0]);
  for (int32_t i = 0; i < roadCount; ++i) {
    GridsNode n;
    n.x = road[i][0];
    n.y = road[i][1];
    n.width = 40;
    n.speed = 1;
    n.density = 2;
    f.roadNodes.push_back(n);
  }
  for (int32_t i = 0; i < roadCount; ++i)
    AddGridsLink(f.roadNodes, f.roadLinks, i, (i + 1) % roadCount);
  for (GridsLink& l : f.roadLinks) l.width = 40;
  return f;
}

PedPopText DemoPedPop() {
  PedPopText t;
  t.outdoor = {60.0f, 40.0f, 55.0f, 45.0f, 15.0f, 40.0f};
  t.heightBand = 6.0f;
  t.samplesPerLink = 4;
  t.interior = {30.0f, 10.0f, 25.0f, 35.0f, 8.0f, 20.0f};
  // The yard asks for nerds and students at every period.
  PedPopArea yard;
  yard.name = "MainMap";
  for (auto& row : yard.rows) row = {6, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  t.areas.push_back(yard);
  return t;
}

VehPopText DemoVehPop() {
  // The yard asks for two cars and a bike in every period (the demo's lunch period is of the
  // third type).
  VehPopText t;
  VehPopArea yard;
  yard.name = "MainMap";
  for (auto& row : yard.rows) row = {3, 2, 1, 0};
  t.areas.push_back(yard);
  return t;
}

bool BuildDemoPaths(const std::string& root) {
  const std::string grids = WriteGrids(DemoGrids());
  const std::string pop = WritePedPop(DemoPedPop());
  const std::string veh = WriteVehPop(DemoVehPop());
  const std::string cover = WritePedCover(DemoPedCover());
  return plat::WriteFileAtomic(root + "/Config/GRIDS.dat", grids.data(), grids.size()) &&
         plat::WriteFileAtomic(root + "/Config/Dat/PedPop.dat", pop.data(), pop.size()) &&
         plat::WriteFileAtomic(root + "/Config/Dat/VehPop.dat", veh.data(), veh.size()) &&
         plat::WriteFileAtomic(root + "/Config/Dat/PedCover.dat", cover.data(), cover.size());
}
