#include "tools/lib/demo_collision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "world/queries/col_file.h"
#include "world/collision/col_model_queries.h"
#include "world/collision/col_tree.h"

namespace {

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

TEST(DemoCollision, EveryBuildingReadsBackWithItsTreeAndStandsWhereItShould) {
  const std::vector<uint8_t> file = DemoCollisionFile();
  EXPECT_EQ(file.size() % 2048, 0u);
  size_t at = 0;
  int chunks = 0;
  while (file.size() - at >= 9) {
    const uint32_t tag = Le32(&file[at]);
    if (tag != kColTagCol2 && tag != kColTagCol3) break;
    const uint32_t size = Le32(&file[at + 4]);
    ASSERT_LE(at + 8 + size, file.size());
    const uint8_t* chunk = &file[at + 8];
    uint32_t versionA = 0, versionB = 1;
    if (tag == kColTagCol2) {
      versionA = Le32(chunk);
    } else {
      versionA = chunk[0] | chunk[1] << 8;
      versionB = chunk[2] | chunk[3] << 8;
    }
    const char* name = reinterpret_cast<const char*>(chunk + 4);
    std::unique_ptr<CColModel> model(new CColModel);
    ASSERT_TRUE(ReadCollisionBody(chunk + 28, *model, size - 28, versionA, versionB)) << name;
    if (std::strcmp(name, "bike") == 0) {
      // The bike is spheres only: both wheels and the frame between them.
      ASSERT_EQ(model->data->numSpheres, 3);
      EXPECT_FLOAT_EQ(model->data->spheres[0].centre.y, 0.6f);
      EXPECT_FLOAT_EQ(model->data->spheres[2].centre.y, -0.6f);
      EXPECT_EQ(model->data->numTriangles, 0);
      at += 8 + size;
      ++chunks;
      continue;
    }
    if (std::strcmp(name, "car") == 0) {
      // The car is spheres only; its corners carry the pieces of their wings and lamps.
      ASSERT_EQ(model->data->numSpheres, 6);
      const uint8_t pieces[6] = {9, 10, 0, 0, 11, 12};
      for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(model->data->spheres[i].piece, pieces[i]) << i;
      EXPECT_EQ(model->data->numTriangles, 0);
      at += 8 + size;
      ++chunks;
      continue;
    }
    if (std::strcmp(name, "Mower") == 0) {
      // The mower is its seat over the deck, front and back.
      ASSERT_EQ(model->data->numSpheres, 2);
      EXPECT_FLOAT_EQ(model->data->spheres[0].centre.y, 0.4f);
      EXPECT_FLOAT_EQ(model->data->spheres[1].centre.y, -0.4f);
      EXPECT_EQ(model->data->numTriangles, 0);
      at += 8 + size;
      ++chunks;
      continue;
    }
    if (std::strcmp(name, "demo_handball") == 0) {
      // The handball is one sphere about its middle.
      ASSERT_EQ(model->data->numSpheres, 1);
      EXPECT_FLOAT_EQ(model->data->spheres[0].radius, 0.1f);
      EXPECT_FLOAT_EQ(model->data->spheres[0].centre.z, 0.0f);
      EXPECT_EQ(model->data->numTriangles, 0);
      at += 8 + size;
      ++chunks;
      continue;
    }
    if (std::strcmp(name, "BikeGar") == 0) {
      // The garage door's model is only the garage's box: nothing in it collides.
      EXPECT_EQ(model->data->numSpheres, 0);
      EXPECT_EQ(model->data->numBoxes, 0);
      EXPECT_EQ(model->data->numTriangles, 0);
      EXPECT_FLOAT_EQ(model->boundingMin.x, -2.0f);
      EXPECT_FLOAT_EQ(model->boundingMin.y, -3.0f);
      EXPECT_FLOAT_EQ(model->boundingMax.y, 3.0f);
      EXPECT_FLOAT_EQ(model->boundingMax.z, 3.0f);
      at += 8 + size;
      ++chunks;
      continue;
    }
    ASSERT_NE(model->data->tree, nullptr) << name;
    // A line dropped through the middle lands on the roof or the ground;
    // the walkable yard answers only walkable-mesh queries.
    CColContact c;
    float f = 1.0f;
    const CMatrix identity;
    const uint32_t flags = model->data->walkable ? kColWalkableOnly : 0u;
    ASSERT_TRUE(ProcessLineOfSightModel(CColLine({0.2f, 0.3f, 50}, {0.2f, 0.3f, -1}), identity,
                                        *model, c, f, flags, false))
        << name;
    const float top = std::strcmp(name, "demo_box") == 0
                          ? 6.0f
                          : (std::strcmp(name, "demo_shed") == 0 ? 3.0f : 0.0f);
    EXPECT_NEAR(c.point.z, top, 1.0f / 128) << name;
    EXPECT_NEAR(c.normal.z, 1.0f, 1e-4f) << name;
    at += 8 + size;
    ++chunks;
  }
  EXPECT_EQ(chunks, 10);  // the garage door's the last
}

}  // namespace
