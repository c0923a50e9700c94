#include "tools/lib/demo_level.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/disk_file.h"
#include "platform/paths.h"
#include "tools/lib/ide_archive_writer.h"
#include "tools/lib/ipb_writer.h"
#include "tools/lib/level_file_writer.h"
#include "tools/lib/panim_def_writer.h"
#include "tools/lib/rail_beam_writer.h"
#include "tools/lib/audio_config_writer.h"
#include "tools/lib/sound_bank_writer.h"
#include "tools/lib/world_data_writer.h"

namespace {
struct Place {
  float x, y, z, heading;
};
// Model indices of the demo's definitions.
constexpr int32_t kYardModel = 600;
constexpr int32_t kTowerModel = 601;
constexpr int32_t kPropModel = 602;
constexpr int32_t kShedModel = 603;
constexpr int32_t kWalkableModel = 604;
constexpr int32_t kBikeModel = 605;
constexpr int32_t kPedModel = 606;
constexpr int32_t kCarModel = 607;
constexpr int32_t kCarWheelModel = 608;
// The ambient population's two models and the walkable ground of its loop.
constexpr int32_t kNerdModel = 640;
constexpr int32_t kStudentModel = 641;
// The player's sling: the one weapon model, which the weapon selector lists.
constexpr int32_t kSlingModel = 643;
// The ball a civilian picks up in the props row: a weapon model, so it can be held.
constexpr int32_t kBallModel = 645;
constexpr int32_t kWalkableLoopModel = 642;
// The pickups of the demo's pickups row: a coin, a bag of marbles (thrown), a comic.
constexpr int32_t kFirstPickupModel = 609;
constexpr int32_t kLastPickupModel = 611;
// The far block on the skyline, placed by the demo as a big building.
constexpr int32_t kFarBlockModel = 639;
// The record the clothing builder loads the player's parts through.
constexpr int32_t kGenericClothModel = 644;
// The street lamp north of the yard, with its light effect.
constexpr int32_t kLampModel = 650;
// The lawn row's ride-on mower; its name is the one the lawn job knows a mower by.
constexpr int32_t kMowerModel = 651;
// The bin in the yard's south-west corner: a prop-anim the player may use.
constexpr int32_t kBinModel = 652;
// The notice board east of the bin, facing south, and the prop read in its place: a proxy
// prop-anim, drawn never, whose description's "Sign" socket places the card it shows.
constexpr int32_t kSignModel = 653;
constexpr int32_t kBoardModel = 654;
// A stretch of wall east of the board, facing south, and the small tag spot on its face: a proxy
// prop-anim turned to face out of the wall, whose "TagLocation" socket places the tag.
constexpr int32_t kTagWallModel = 655;
constexpr int32_t kTagSpotModel = 656;
// The garage's door, made at its trigger on the ground north-east of the road loop.
constexpr int32_t kGarageDoorModel = 657;
// The rail prop's model.
constexpr int32_t kRailModel = 10082;

struct Placed {
  int32_t model;
  Place at;
  float area;
};
// The west yard round the start (north-west of the grid's centre), the shed
// far to the south-east, and the boys' dormitory (area 14) inside.
constexpr Placed kWest[] = {{kYardModel, {-30.0f, 10.0f, 0.0f, 0.0f}, 0.0f},
                            {kTowerModel, {0.0f, 0.0f, 0.0f, 0.5f}, 0.0f},
                            {kPropModel, {25.0f, 25.0f, 0.0f, 0.0f}, 0.0f},
                            {kPropModel, {-50.0f, 75.0f, 1.0f, 2.0f}, 0.0f},
                            {kWalkableModel, {-10.0f, -4.0f, 0.0f, 0.0f}, 0.0f},
                            {kWalkableLoopModel, {-43.5f, -3.5f, 0.0f, 0.0f}, 0.0f},
                            {kLampModel, {-22.5f, 39.5f, 0.0f, 0.0f}, 0.0f},
                            {kBinModel, {-45.0f, -12.0f, 0.0f, 0.0f}, 0.0f},
                            {kBoardModel, {-38.0f, -12.0f, 0.0f, 0.0f}, 0.0f},
                            {kSignModel, {-38.0f, -12.0f, 0.0f, 0.0f}, 0.0f},
                            {kTagWallModel, {-31.0f, -12.0f, 0.0f, 0.0f}, 0.0f},
                            {kTagSpotModel, {-31.0f, -12.05f, 0.0f, 3.14159265f}, 0.0f}};
constexpr Placed kEast[] = {{kShedModel, {310.0f, -75.0f, 2.0f, 1.5f}, 0.0f},
                            {kPropModel, {330.0f, -60.0f, 0.0f, 1.0f}, 0.0f}};
constexpr Placed kDorm[] = {{kYardModel, {-20.0f, 20.0f, 0.0f, 0.0f}, 14.0f},
                            {kPropModel, {-30.0f, 10.0f, 0.0f, 3.0f}, 14.0f}};

IpbInstance At(int32_t model, const Place& p) {
  IpbInstance r;
  r.modelIndex = model;
  r.x = p.x, r.y = p.y, r.z = p.z;
  r.qz = std::sin(p.heading / 2.0f);
  r.qw = std::cos(p.heading / 2.0f);
  return r;
}

bool Write(const std::string& path, const std::string& text) {
  return plat::WriteFileAtomic(path, text.data(), text.size());
}

// The dormitory's walk-in door west of the start: a 4 x 4 trigger and the
// point list of the same name leading inside (area 14), facing north.
bool WriteDemoDoors(const std::string& root) {
  DatTriggerSpec door;
  door.name = "SV_DormDoor";
  door.position[0] = -12.0f;
  door.position[1] = -2.0f;
  DatPerimeterSpec outline;
  outline.points = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  outline.triggers = {door};
  DatPointSpec inside;
  inside.position[0] = -20.0f;
  inside.position[1] = 15.0f;
  inside.position[2] = 1.0f;
  inside.heading = 90.0f;
  DatPointListSpec leads;
  leads.name = "SV_DormDoor";
  leads.areaCode = 14;
  leads.points = {inside};
  // Where the yard mission's student walks to.
  DatPointSpec goal;
  goal.position[0] = -5.0f;
  goal.position[1] = 10.0f;
  goal.position[2] = 1.0f;
  DatPointListSpec walk;
  walk.name = "DemoWalkGoal";
  walk.points = {goal};
  // A patrol round the open side of the yard, north of its wall, kept by a
  // student (the demo has no prefect's model).
  DatPathSpec patrol;
  patrol.name = "YardPatrol";
  patrol.areaCode = 0;
  patrol.patrolType = 6;
  const float corners[4][2] = {{-7.0f, 5.0f}, {7.0f, 5.0f}, {7.0f, 14.0f}, {-7.0f, 14.0f}};
  for (int32_t i = 0; i < 4; ++i) {
    DatPathPointSpec p;
    p.position[0] = corners[i][0];
    p.position[1] = corners[i][1];
    p.position[2] = 1.0f;
    p.unid = i + 1;
    p.waitTime = i == 0 ? 2.0f : 0.0f;
    patrol.points.push_back(p);
  }
  // The race course: the road loop round the yard, from its north-east corner clockwise, its
  // last node the start and finish line on the north side.
  DatPathSpec course;
  course.name = "DemoRaceCourse";
  course.areaCode = 0;
  const float road[][2] = {{8, 38},    {8, 18},    {8, -2},    {8, -22},   {8, -42},
                           {-12, -42}, {-32, -42}, {-50, -42}, {-50, -22}, {-50, -2},
                           {-50, 18},  {-50, 38},  {-32, 38},  {-12, 38}};
  for (int32_t i = 0; i < static_cast<int32_t>(sizeof road / sizeof road[0]); ++i) {
    DatPathPointSpec p;
    p.position[0] = road[i][0];
    p.position[1] = road[i][1];
    p.position[2] = 1.0f;
    p.unid = i + 1;
    course.points.push_back(p);
  }
  // The yard's sounds: a trigger over the whole yard that its ambience bed
  // plays in, a humming machine by the tower's north-west corner, and a square
  // north of it where the town clock is heard.
  DatTriggerSpec yard;
  yard.name = kDemoYardAmbienceTrigger;
  yard.position[0] = -40.0f;
  yard.position[1] = -30.0f;
  DatPerimeterSpec yardOutline;
  yardOutline.points = {{0, 0}, {80, 0}, {80, 80}, {0, 80}};
  yardOutline.triggers = {yard};
  DatTriggerSpec business;
  business.name = kDemoTownClockTrigger;
  business.position[0] = -6.0f;
  business.position[1] = 28.0f;
  DatPerimeterSpec businessOutline;
  businessOutline.points = {{0, 0}, {6, 0}, {6, 6}, {0, 6}};
  businessOutline.triggers = {business};
  DatPointSpec machine;
  machine.position[0] = -10.0f;
  machine.position[1] = 24.0f;
  machine.position[2] = 1.0f;
  machine.sfx = kDemoMachineHumSound;
  machine.volume = 1.0f;
  machine.sml = 1;
  DatPointListSpec sounds;
  sounds.name = "SP_MainMap";
  sounds.points = {machine};
  // The yard's points of interest: a bench and a hang-out for passers-by, and
  // a brawl the pickups row starts, marked by its own radius over the yard.
  DatPOISpec bench;
  bench.name = "DemoBench";
  bench.type = "Sitting_Spot";
  bench.max = 2;
  bench.position[0] = 6.0f, bench.position[1] = 12.0f, bench.position[2] = 1.0f;
  bench.heading = 180.0f;
  DatPOISpec hangOut;
  hangOut.name = "DemoHangOut";
  hangOut.type = "Hang_Out";
  hangOut.position[0] = -6.0f, hangOut.position[1] = 12.0f, hangOut.position[2] = 1.0f;
  DatPOISpec brawl;
  brawl.name = "DemoBrawl";
  brawl.type = "Brawl";
  brawl.max = 4;
  brawl.position[0] = 0.0f, brawl.position[1] = 10.0f, brawl.position[2] = 1.0f;
  brawl.periods = {"MORNING", "EARLYCLASS",    "LUNCH", "LATECLASS", "AFTERNOON",
                   "EVENING", "SLIGHTLYTIRED", "TIRED", "MORETIRED", "TOOTIRED"};
  brawl.useRadius = true;
  brawl.radius = 200.0f;
  DatPOIListSpec yardPOIs;
  yardPOIs.name = "DemoYardPOIs";
  yardPOIs.pois = {bench, hangOut, brawl};
  // The dodgeball court on the yard's open ground south of the centre: 10 along x from its
  // near corner at (-5, -15), 10 deep towards +y; at the height peds stand at (their
  // positions lie 0.1 above the court's points).
  const auto point = [](const char* name, float x, float y) {
    DatPointListSpec l;
    l.name = name;
    DatPointSpec p;
    p.position[0] = x, p.position[1] = y, p.position[2] = 0.9f;
    l.points = {p};
    return l;
  };
  // The garage north-east of the road loop, on the ground the traffic row lays there: its
  // trigger makes the "BikeGar" door prop, whose model's box is the garage's box; the list
  // holds its two spots, facing the door to the south.
  DatTriggerSpec garage;
  garage.name = kDemoGarageTrigger;
  garage.position[0] = kDemoGarageAt[0];
  garage.position[1] = kDemoGarageAt[1];
  DatPerimeterSpec garageOutline;
  garageOutline.placement = "BikeGar";
  garageOutline.points = {{-2, -3}, {2, -3}, {2, 3}, {-2, 3}};
  garageOutline.triggers = {garage};
  DatPointListSpec garageSpots;
  garageSpots.name = kDemoGarageSpots;
  for (float dx : {-1.0f, 1.0f}) {
    DatPointSpec spot;
    spot.position[0] = kDemoGarageAt[0] + dx;
    spot.position[1] = kDemoGarageAt[1] + 0.5f;
    spot.position[2] = 0.6f;
    spot.heading = 180.0f;
    garageSpots.points.push_back(spot);
  }
  DatFileSpec spec;
  spec.perimeters = {outline, yardOutline, businessOutline, garageOutline};
  spec.paths = {patrol, course};
  spec.pointLists = {leads,
                     walk,
                     sounds,
                     point("DODGEBALL_CORNER1", 5.0f, -15.0f),
                     point("DODGEBALL_CORNER2", -5.0f, -15.0f),
                     point("DODGEBALL_CENTER", 0.0f, -10.0f),
                     garageSpots};
  spec.poiLists = {yardPOIs};
  return plat::EnsureFolder(root + "/Dat") &&
         WriteTriggerArchive(root, {{"demo_doors.dat", WriteDatText(spec)}});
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
  world.Line("SKY_DOME", "demo_sky");
  world.Exit();

  IdeObjectRecord yard, tower, prop, shed, walkable;
  yard.index = kYardModel, yard.name = "demo_box", yard.txd = "demo_box", yard.distances = {300.0f};
  tower.kind = 4, tower.index = kTowerModel, tower.name = "demo_tower", tower.txd = "demo_box";
  tower.distances = {500.0f, 900.0f, 1500.0f};
  prop.index = kPropModel, prop.name = "nogo_demo_marker", prop.txd = "demo_box";
  prop.distances = {80.0f};
  shed.index = kShedModel, shed.name = "demo_shed", shed.txd = "demo_box";
  shed.distances = {250.0f};
  walkable.index = kWalkableModel, walkable.name = "walkable_demo_yard", walkable.txd = "demo_box";
  walkable.distances = {300.0f};
  IdeBlockWriter defs;
  defs.Objects({yard, tower, prop, shed, walkable}, false, kYardModel, kWalkableModel);
  // The bicycle the demo rides, on the handling table's bike line.
  IdeVehicleRecord bike;
  bike.index = kBikeModel, bike.name = "bike", bike.txd = "demo_box", bike.type = "bike";
  bike.handling = "BMXRACE", bike.gameName = "BIKE", bike.vclass = "BIKE";
  bike.wheelScale = 0.6f;
  bike.ambientLimit = 1;
  defs.Vehicles({bike}, kBikeModel, kBikeModel);
  // The road car the demo drives, on the handling table's car line.
  IdeVehicleRecord car;
  car.index = kCarModel, car.name = "car", car.txd = "demo_box", car.type = "car";
  car.handling = "SEDAN", car.gameName = "CAR", car.vclass = "CAR";
  car.wheelScale = 0.7f;
  car.ambientLimit = 2;
  car.wheelModel = kCarWheelModel;
  defs.Vehicles({car}, kCarModel, kCarModel);
  // The mower: a small car on the car's wheels, never ambient.
  IdeVehicleRecord mower;
  mower.index = kMowerModel, mower.name = "Mower", mower.txd = "demo_box", mower.type = "car";
  mower.handling = "MOWER", mower.gameName = "MOWER", mower.vclass = "null";
  mower.wheelScale = 0.4f;
  mower.wheelModel = kCarWheelModel;
  defs.Vehicles({mower}, kMowerModel, kMowerModel);
  IdeObjectRecord loop;
  loop.index = kWalkableLoopModel, loop.name = "walkable_demo_loop", loop.txd = "demo_box";
  loop.distances = {300.0f};
  defs.Objects({loop}, false, kWalkableLoopModel, kWalkableLoopModel);
  IdeObjectRecord wheel;
  wheel.index = kCarWheelModel, wheel.name = "car_wheel", wheel.txd = "demo_box";
  wheel.distances = {100.0f};
  defs.Objects({wheel}, false, kCarWheelModel, kCarWheelModel);
  std::vector<IdeObjectRecord> pickups;
  for (const char* name : {"demo_coin", "demo_marbles", "demo_comic"}) {
    IdeObjectRecord p;
    p.index = kFirstPickupModel + static_cast<int32_t>(pickups.size());
    p.name = name, p.txd = "demo_box", p.distances = {100.0f};
    pickups.push_back(p);
  }
  defs.Objects(pickups, false, kFirstPickupModel, kLastPickupModel);
  IdeObjectRecord farBlock;
  farBlock.index = kFarBlockModel, farBlock.name = "demo_far_block", farBlock.txd = "demo_box";
  farBlock.distances = {1500.0f};
  defs.Objects({farBlock}, false, kFarBlockModel, kFarBlockModel);
  // The body the player and the civilians are built on.
  IdePedRecord ped;
  ped.index = kPedModel, ped.name = "demo_ped";
  defs.Peds({ped}, kPedModel, kPedModel);
  IdeObjectRecord generic;
  generic.index = kGenericClothModel, generic.name = "generic", generic.txd = "generic";
  defs.Named("clth", {generic}, kGenericClothModel, kGenericClothModel);
  // The ambient nerds and students: they walk with the peds' tree and think
  // with the AI tree.
  auto ambient = [](int32_t index, const char* name, const char* faction) {
    IdePedRecord r;
    r.index = index, r.name = name, r.faction = faction, r.stats = "STAT_CIVILIAN";
    r.actionTreeA[0] = "/Global/PedLoco", r.actionTreeA[1] = "Act/PedLoco.act";
    r.actionTreeB[0] = "/Global/AI", r.actionTreeB[1] = "Act/AI.act";
    return r;
  };
  defs.Peds(
      {ambient(kNerdModel, "demo_nerd", "NERD"), ambient(kStudentModel, "demo_student", "STUDENT")},
      kNerdModel, kStudentModel);
  // The lamp's light: always on, a warm corona 3 up seen from 60 away, and a point light
  // reaching 8 that the street-light factor turns up at night.
  IdeObjectRecord lamp;
  lamp.index = kLampModel, lamp.name = "demo_lamp", lamp.txd = "demo_box";
  lamp.distances = {150.0f};
  defs.Objects({lamp}, false, kLampModel, kLampModel);
  Ide2dEffectRecord light;
  light.index = kLampModel;
  light.z = 3.0f;
  light.colour[0] = 255, light.colour[1] = 214, light.colour[2] = 150;
  light.tex1 = "corona";
  light.ranges[0] = 60.0f, light.ranges[1] = 8.0f, light.ranges[2] = 0.7f;
  defs.Effects({light});
  IdeWeaponRecord sling;
  sling.index = kSlingModel, sling.name = "demo_sling", sling.txd = "demo_box";
  defs.Weapons({sling}, kSlingModel, kSlingModel);
  IdeWeaponRecord ball;
  ball.index = kBallModel, ball.name = "demo_handball", ball.txd = "demo_box";
  defs.Weapons({ball}, kBallModel, kBallModel);
  IdePAnimRecord bin;
  bin.index = kBinModel, bin.name = "demo_bin", bin.txd = "demo_box";
  IdeObjectRecord board;
  board.index = kBoardModel, board.name = "demo_board", board.txd = "demo_box";
  board.distances = {120.0f};
  IdeObjectRecord tagWall;
  tagWall.index = kTagWallModel, tagWall.name = "demo_tag_wall", tagWall.txd = "demo_box";
  tagWall.distances = {120.0f};
  defs.Objects({board, tagWall}, false, kBoardModel, kTagWallModel);
  IdePAnimRecord sign;
  sign.index = kSignModel, sign.name = "px2DSign", sign.txd = "demo_box";
  IdePAnimRecord tagSpot;
  tagSpot.index = kTagSpotModel, tagSpot.name = "pxTagSML", tagSpot.txd = "demo_box";
  IdePAnimRecord garageDoor;
  garageDoor.index = kGarageDoorModel, garageDoor.name = "BikeGar", garageDoor.txd = "demo_box";
  WritePAnimSection(defs, {bin, sign, tagSpot, garageDoor}, kBinModel, kGarageDoorModel);
  // The model every placed rail is a prop of.
  IdePAnimRecord rail;
  rail.index = kRailModel, rail.name = "demo_rail", rail.txd = "demo_box";
  WritePAnimSection(defs, {rail}, kRailModel, kRailModel);

  return WriteDemoDoors(root) && Write(root + "/Config/Dat/default.dat", defaults.Text()) &&
         Write(root + "/Config/world.dat", world.Text()) &&
         WriteIdeArchive(root + "/Config/Dat/demo", {defs.Block()});
}

namespace {
// A wall-sized occlusion volume: centre x, y, base z, then length, width,
// height and angle in degrees.
struct Occluder {
  float x, y, z, length, width, height, angle;
};
// Behind the tower, west of the yard.
constexpr Occluder kWestOccluders[] = {{-90.0f, 0.0f, 0.0f, 40.0f, 2.0f, 12.0f, 90.0f}};

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

std::vector<uint8_t> Placement(const Placed* begin, const Placed* end,
                               const Occluder* occBegin = nullptr, const Occluder* occEnd = nullptr,
                               const std::vector<RailSpec>& rails = {}) {
  IpbWriter w;
  w.BeginSection("inst");
  for (const Placed* p = begin; p != end; ++p) {
    IpbInstance r = At(p->model, p->at);
    r.area = p->area;
    w.Instance(r);
  }
  w.EndSection();
  if (occBegin != occEnd) {
    w.BeginSection("occl");
    for (const Occluder* o = occBegin; o != occEnd; ++o) {
      const uint32_t position[3] = {Bits(o->x), Bits(o->y), Bits(o->z)};
      const uint32_t volume[4] = {Bits(o->length), Bits(o->width), Bits(o->height), Bits(o->angle)};
      w.Occlusion(position, volume);
    }
    w.EndSection();
  }
  WriteRailSection(w, rails);
  return w.Bytes();
}
}  // namespace

std::vector<DemoStreamItem> DemoPlacementItems() {
  return {
      {"demo_west.ipb", Placement(std::begin(kWest), std::end(kWest), std::begin(kWestOccluders),
                                  std::end(kWestOccluders), {DemoYardRail()})},
      {"demo_east.ipb", Placement(std::begin(kEast), std::end(kEast))},
      {"demo_dorm.ipb", Placement(std::begin(kDorm), std::end(kDorm))}};
}
