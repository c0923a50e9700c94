#include "tools/lib/demo_collision.h"

#include "tools/lib/walkable_mesh_writer.h"
#include "world/queries/col_file.h"

namespace {

// An n x n grid of quads over o + s u + t v (s, t in [0, 1]), facing u x v.
void AddGrid(ColFileModel& m, const CVector& o, const CVector& u, const CVector& v, int n,
             uint8_t surface) {
  const uint16_t base = static_cast<uint16_t>(m.vertices.size());
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) m.vertices.push_back(o + u * (float(i) / n) + v * (float(j) / n));
  const auto at = [&](int i, int j) { return static_cast<uint16_t>(base + j * (n + 1) + i); };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.faces.push_back({at(i, j), at(i + 1, j + 1), at(i + 1, j), surface});
      m.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), surface});
    }
}

// Walls and roof of a block standing on z = 0.
ColFileModel Building(const char* name, const CVector& mn, const CVector& mx, uint8_t wall,
                      uint8_t roof) {
  ColFileModel m;
  m.tag = kColTagCol3;
  m.versionA = 4;
  m.versionB = 1;
  m.name = name;
  const float dx = mx.x - mn.x, dy = mx.y - mn.y, dz = mx.z - mn.z;
  AddGrid(m, {mn.x, mn.y, mx.z}, {dx, 0, 0}, {0, dy, 0}, 4, roof);
  AddGrid(m, {mx.x, mn.y, mn.z}, {0, dy, 0}, {0, 0, dz}, 4, wall);
  AddGrid(m, {mn.x, mx.y, mn.z}, {0, -dy, 0}, {0, 0, dz}, 4, wall);
  AddGrid(m, {mx.x, mx.y, mn.z}, {-dx, 0, 0}, {0, 0, dz}, 4, wall);
  AddGrid(m, {mn.x, mn.y, mn.z}, {dx, 0, 0}, {0, 0, dz}, 4, wall);
  FitColBounds(m);
  AttachColTree(m);
  return m;
}

}  // namespace

std::vector<ColFileModel> DemoCollisionModels() {
  std::vector<ColFileModel> models;
  models.push_back(
      Building("demo_box", {-5, -5, 0}, {5, 5, 6}, 11, 12));  // brick walls, concrete roof
  models.push_back(Building("demo_shed", {-3, -2, 0}, {3, 2, 3}, 34, 34));  // wood
  // The yard: grass ground and two benches.
  ColFileModel yard;
  yard.tag = kColTagCol2;
  yard.versionA = 1;
  yard.name = "demo_yard";
  AddGrid(yard, {-20, -20, 0}, {40, 0, 0}, {0, 40, 0}, 8, 3);
  CColBox bench;
  bench.Set({-1.5f, 6, 0}, {1.5f, 6.6f, 0.5f}, 33, 0);
  yard.boxes.push_back(bench);
  bench.Set({-1.5f, -6.6f, 0}, {1.5f, -6, 0.5f}, 33, 0);
  yard.boxes.push_back(bench);
  FitColBounds(yard);
  AttachColTree(yard);
  models.push_back(yard);
  models.push_back(DemoWalkableYard());
  models.push_back(DemoWalkableLoop());
  models.push_back(DemoBikeCollision());
  models.push_back(DemoCarCollision());
  models.push_back(DemoMowerCollision());
  models.push_back(DemoHandballCollision());
  models.push_back(DemoGarageDoorCollision());
  return models;
}

ColFileModel DemoHandballCollision() {
  // One sphere round the ball, so a thrown one bounces and comes to rest.
  ColFileModel m;
  m.tag = kColTagCol2;
  m.versionA = 1;
  m.name = "demo_handball";
  CColSphere s;
  s.Set(0.1f, {0.0f, 0.0f, 0.0f}, 0, 0);
  m.spheres.push_back(s);
  FitColBounds(m);
  return m;
}

ColFileModel DemoGarageDoorCollision() {
  // Only a box: the garage takes its box from the door's model, and nothing in it collides.
  ColFileModel m;
  m.tag = kColTagCol2;
  m.versionA = 1;
  m.name = "BikeGar";
  m.boxMin = CVector(-2.0f, -3.0f, 0.0f);
  m.boxMax = CVector(2.0f, 3.0f, 3.0f);
  m.bounds.Set(4.0f, CVector(0.0f, 0.0f, 1.5f));
  return m;
}

ColFileModel DemoBikeCollision() {
  // Both wheels and the frame between them.
  ColFileModel m;
  m.tag = kColTagCol2;
  m.versionA = 1;
  m.name = "bike";
  CColSphere s;
  s.Set(0.22f, {0.0f, 0.6f, 0.3f}, 11, 0);
  m.spheres.push_back(s);
  s.Set(0.3f, {0.0f, 0.0f, 0.55f}, 11, 0);
  m.spheres.push_back(s);
  s.Set(0.22f, {0.0f, -0.6f, 0.3f}, 11, 0);
  m.spheres.push_back(s);
  FitColBounds(m);
  return m;
}

ColFileModel DemoCarCollision() {
  // The body, front to back, over the wheels; the wheels themselves stand on their lines.
  ColFileModel m;
  m.tag = kColTagCol2;
  m.versionA = 1;
  m.name = "car";
  // Front and rear corners carry the pieces of their wings and lamps (9-12); the middle, none.
  const struct {
    float x, y, radius;
    uint8_t piece;
  } parts[] = {{0.45f, 1.7f, 0.5f, 9}, {-0.45f, 1.7f, 0.5f, 10}, {0.0f, 0.6f, 0.8f, 0},
               {0.0f, -0.6f, 0.8f, 0}, {0.45f, -1.7f, 0.5f, 11}, {-0.45f, -1.7f, 0.5f, 12}};
  for (const auto& p : parts) {
    CColSphere s;
    s.Set(p.radius, {p.x, p.y, 0.75f}, 11, p.piece);
    m.spheres.push_back(s);
  }
  FitColBounds(m);
  return m;
}

ColFileModel DemoMowerCollision() {
  // The seat over the deck, front and back; the wheels stand on their lines.
  ColFileModel m;
  m.tag = kColTagCol2;
  m.versionA = 1;
  m.name = "Mower";
  for (float y : {0.4f, -0.4f}) {
    CColSphere s;
    s.Set(0.45f, {0.0f, y, 0.5f}, 11, 0);
    m.spheres.push_back(s);
  }
  FitColBounds(m);
  return m;
}

ColFileModel DemoWalkableYard() {
  // 20 x 20 one-unit cells from the placement, with a wall of missing cells
  // across row 6 from column 2 to 12: peds crossing it walk round its east end.
  std::vector<int32_t> wall;
  for (int32_t column = 2; column <= 12; ++column) wall.push_back(6 * 20 + column);
  ColFileModel m = MakeWalkableGrid(20, 20, 1.0f, 0.0f, wall);
  m.tag = kColTagCol2;
  m.versionA = 1;
  m.name = "walkable_demo_yard";
  AttachColTree(m);
  BuildColAdjacency(m, 1);
  return m;
}

ColFileModel DemoWalkableLoop() {
  // 26 x 26 one-unit cells under the sidewalk loop west of the start, with
  // room round it for the wanderers' spread about each node; placed half a
  // cell off the whole units, so that no walk along the loop's sides runs
  // exactly along the cells' edges.
  ColFileModel m = MakeWalkableGrid(26, 26, 1.0f, 0.0f, {});
  m.tag = kColTagCol2;
  m.versionA = 1;
  m.name = "walkable_demo_loop";
  AttachColTree(m);
  BuildColAdjacency(m, 2);
  return m;
}

std::vector<uint8_t> DemoCollisionFile() { return WriteColFile(DemoCollisionModels(), true); }

std::vector<uint8_t> DemoFarCollisionFile() {
  return WriteColFile({Building("demo_shed", {-3, -2, 0}, {3, 2, 3}, 34, 34)}, true);
}
