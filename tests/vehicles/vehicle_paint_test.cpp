// A vehicle model's colour pair paints the materials of the vehicle's atomic or clump.
#include <gtest/gtest.h>

#include "engine/core/ni_init.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_tri_shape.h"
#include "render/objects/rw_objects.h"
#include "tests/support/scoped_service.h"
#include "vehicles/vehicle_provider.h"
#include "world/models/vehicle_model_info.h"

namespace {
class VehiclePaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NiInit(nullptr);
    // The colour table is static and shared by all vehicle models, so the two rows are saved here
    // and put back in TearDown.
    for (int i = 0; i < 4; ++i) {
      saved_[0][i] = CVehicleModelInfo::ms_colourTable[3][i];
      saved_[1][i] = CVehicleModelInfo::ms_colourTable[7][i];
    }
    // The trim's channels all differ, 0.2, 0.4 and 0.6 once divided by 255, so swapped channels
    // would show.
    const uint8_t body[4] = {255, 0, 0, 255}, trim[4] = {51, 102, 153, 255};
    for (int i = 0; i < 4; ++i) {
      CVehicleModelInfo::ms_colourTable[3][i] = body[i];
      CVehicleModelInfo::ms_colourTable[7][i] = trim[i];
    }
  }
  void TearDown() override {
    for (int i = 0; i < 4; ++i) {
      CVehicleModelInfo::ms_colourTable[3][i] = saved_[0][i];
      CVehicleModelInfo::ms_colourTable[7][i] = saved_[1][i];
    }
    NiShutdown();
  }
  // A shape with one material of that name; its diffuse red starts at 0.5.
  static NiTriShape* Shape(const char* material, NiMaterialProperty** out) {
    auto* shape = new NiTriShape;
    auto* m = new NiMaterialProperty;
    m->SetName(material);
    shape->AddProperty(m);
    *out = m;
    return shape;
  }
  uint8_t saved_[2][4] = {};
  ScopedProvider<VehicleService, VehicleProvider> vehicles_;
};

TEST_F(VehiclePaintTest, AnAtomicAndEveryAtomicOfAClumpTakeTheModelsColours) {
  CVehicleModelInfo info;
  NiMaterialProperty* lone = nullptr;
  RwMeshInstance* atomic = RwMeshInstance::Create();
  RwMeshInstance::SetObject(atomic, Shape("vertexcolor_01", &lone));
  // The atomic and clump calls share one rule: the material name decides the colour. Names
  // starting with vertexcolor_01 take the primary row, with or without a suffix, and
  // vertexcolor_02 takes the secondary.
  info.SetVehicleColour(3, 7, atomic);
  EXPECT_FLOAT_EQ(lone->m_diff.r, 1.0f);
  EXPECT_EQ(info.currentPrimary, 3);
  EXPECT_EQ(info.currentSecondary, 7);

  RwClumpModel* clump = RwClumpModel::Create();
  NiMaterialProperty* body = nullptr;
  NiMaterialProperty* trim = nullptr;
  NiMaterialProperty* chrome = nullptr;
  for (auto [name, out] : {std::pair{"vertexcolor_01_body", &body},
                           std::pair{"vertexcolor_02", &trim}, std::pair{"chrome", &chrome}}) {
    RwMeshInstance* a = RwMeshInstance::Create();
    RwMeshInstance::SetObject(a, Shape(name, out));
    RwClumpModel::AddAtomic(clump, a);
  }
  info.SetVehicleColour(3, 7, clump);
  EXPECT_FLOAT_EQ(body->m_diff.r, 1.0f);
  EXPECT_FLOAT_EQ(trim->m_diff.r, 51.0f / 255.0f);
  EXPECT_FLOAT_EQ(trim->m_diff.b, 153.0f / 255.0f);
  // A material with neither name keeps the diffuse red it started with.
  EXPECT_FLOAT_EQ(chrome->m_diff.r, 0.5f);
  // Both objects are destroyed before TearDown shuts the engine down.
  RwClumpModel::Destroy(clump);
  RwMeshInstance::Destroy(atomic);
}
}  // namespace
