#include "tools/lib/demo_level.h"

#include <cmath>
#include <vector>

#include "platform/disk_file.h"
#include "platform/paths.h"
#include "tools/lib/ide_archive_writer.h"
#include "tools/lib/ipb_writer.h"
#include "tools/lib/level_file_writer.h"

namespace {
struct Place {
  float x, y, z, heading;
};
// Model indices of the demo's definitions.
constexpr int32_t kYardModel = 100;
constexpr int32_t kTowerModel = 101;
constexpr int32_t kPropModel = 102;

constexpr Place kBuildings[] = {{-120.0f, 40.0f, 0.0f, 0.0f},
                                {0.0f, 0.0f, 0.0f, 0.5f},
                                {310.0f, -75.0f, 2.0f, 1.5f},
                                {-860.0f, 880.0f, 0.0f, 3.0f}};
constexpr Place kDummies[] = {
    {25.0f, 25.0f, 0.0f, 0.0f}, {-50.0f, 75.0f, 1.0f, 2.0f}, {600.0f, 600.0f, 0.0f, 1.0f}};

IpbInstance At(int32_t model, const Place& p) {
  IpbInstance r;
  r.modelIndex = model;
  r.x = p.x, r.y = p.y, r.z = p.z;
  r.qz = std::sin(p.heading / 2.0f);
  r.qw = std::cos(p.heading / 2.0f);
  return r;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}
bool Write(const std::string& path, const std::string& text) {
  return plat::WriteFileAtomic(path, text.data(), text.size());
}
}  // namespace

bool BuildDemoLevel(const std::string& root) {
  if (!plat::EnsureFolder(root + "/Config") || !plat::EnsureFolder(root + "/Config/Dat"))
    return false;
  LevelFileWriter defaults;
  defaults.Comment("defaults of every level");
  defaults.Line("IMAGEPATH", "TXD\\ls");
  defaults.Exit();

  LevelFileWriter world;
  world.Comment("the demo yard");
  world.Line("IMGIDE", "Config\\Dat\\demo");
  world.Line("COLFILE", "0 Stream\\demo_yard.col");
  world.Exit();

  IdeObjectRecord yard, tower, prop;
  yard.index = kYardModel, yard.name = "demo_box", yard.txd = "demo_box", yard.distances = {300.0f};
  tower.kind = 4, tower.index = kTowerModel, tower.name = "demo_tower", tower.txd = "demo_box";
  tower.distances = {500.0f, 900.0f, 1500.0f};
  prop.index = kPropModel, prop.name = "nogo_demo_marker", prop.txd = "demo_box";
  prop.distances = {80.0f};
  IdeBlockWriter defs;
  defs.Objects({yard, tower, prop}, false, kYardModel, kPropModel);

  IpbWriter buildings;
  buildings.BeginSection("inst");
  for (size_t i = 0; i < std::size(kBuildings); ++i)
    buildings.Instance(At(i % 2 ? kTowerModel : kYardModel, kBuildings[i]));
  buildings.EndSection();
  IpbWriter dummies;
  dummies.BeginSection("inst");
  for (const Place& p : kDummies) dummies.Instance(At(kPropModel, p));
  dummies.EndSection();

  return Write(root + "/Config/Dat/default.dat", defaults.Text()) &&
         Write(root + "/Config/world.dat", world.Text()) &&
         WriteIdeArchive(root + "/Config/Dat/demo", {defs.Block()}) &&
         Write(root + "/Config/Dat/demo_yard.ipb", buildings.Bytes()) &&
         Write(root + "/Config/Dat/demo_props.ipb", dummies.Bytes());
}
