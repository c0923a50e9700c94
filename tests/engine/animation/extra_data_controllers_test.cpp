/*
 * Drives extra data on a node through time controllers and checks that each value lands in the
 * named data and element. Attach builds a controller, names its data, gives it an interpolator and
 * sets the node as its target; one update per controller then writes the values. The same scene
 * goes on to serve the checks of controller IDs, pose and blend interpolators, and finally a save,
 * load and clone. Those later checks read what the update wrote, so the order of the steps
 * matters.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "engine/animation/ni_extra_data_controllers.h"
#include "engine/animation/ni_key_interpolators.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_value_extra_data.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class ExtraDataControllersTest : public EngineTest {};

// Every element starts at 0, so a 0 left after the update shows an element no controller wrote.
NiFloatsExtraData* Floats(uint32_t n) {
  std::vector<float> values(n, 0.0f);
  return new NiFloatsExtraData(n, values.data());
}

// A controller of the class on the node, driving the named extra data.
template <class C>
C* Attach(NiNode* node, const char* name, NiInterpolator* interp, int32_t index = -1) {
  auto* c = new C;
  c->SetExtraDataName(name);
  // Only the indexed controllers have an element index to set, so the call is compiled for those
  // alone.
  if constexpr (std::is_base_of_v<NiFloatsExtraDataIndexed, C>) c->SetFloatsExtraDataIndex(index);
  c->SetInterpolator(interp);
  c->SetTarget(node);
  return c;
}

TEST_F(ExtraDataControllersTest, EachWritesItsValue) {
  NiPointer<NiNode> node = new NiNode;
  auto* single = new NiFloatExtraData(1);
  auto* array = Floats(6);
  auto* colour = new NiColorExtraData;
  node->AddExtraData("glow", single);
  node->AddExtraData("weights", array);
  node->AddExtraData("tint", colour);

  auto* a = Attach<NiFloatExtraDataController>(node, "glow", new NiFloatInterpolator(3));
  auto* b = Attach<NiFloatsExtraDataController>(node, "weights", new NiFloatInterpolator(7), 2);
  auto* c = Attach<NiFloatsExtraDataPoint3Controller>(
      node, "weights", new NiPoint3Interpolator(NiPoint3(4, 5, 6)), 4);
  auto* d = Attach<NiColorExtraDataController>(node, "tint",
                                               new NiColorInterpolator(NiColorRGBA{1, 2, 3, 4}));
  auto* none = Attach<NiFloatsExtraDataController>(node, "weights", new NiFloatInterpolator(9));
  auto* missing = Attach<NiFloatExtraDataController>(node, "nothing", new NiFloatInterpolator(9));
  for (NiTimeController* ctl :
       {static_cast<NiTimeController*>(a), static_cast<NiTimeController*>(b),
        static_cast<NiTimeController*>(c), static_cast<NiTimeController*>(d),
        static_cast<NiTimeController*>(none), static_cast<NiTimeController*>(missing)})
    ctl->Update(1);
  EXPECT_EQ(single->GetValue(), 3.0f);
  // Element 2 from the floats controller; 4 and 5 from the Point3 one, whose
  // third component falls off the end; -1 writes nothing.
  const float want[] = {0, 0, 7, 0, 4, 5};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(array->GetValue(i), want[i]) << i;
  EXPECT_EQ(colour->GetValue()[3], 4.0f);
  EXPECT_EQ(colour->GetValue()[0], 1.0f);
  EXPECT_TRUE(a->AcceptsTarget(node));
  EXPECT_FALSE(missing->AcceptsTarget(node));

  EXPECT_STREQ(a->GetControllerID(), "glow");
  EXPECT_STREQ(b->GetControllerID(), "weights[2]");
  EXPECT_STREQ(c->GetControllerID(), "weights[4]");
  // The ID was already asked for with index 2, so moving to 3 must not change the string.
  b->SetFloatsExtraDataIndex(3);
  EXPECT_STREQ(b->GetControllerID(), "weights[2]");  // made once
  // With index -1 there is no element to read, so the pose is 0 and not the interpolator's 9.
  NiPointer<NiInterpolator> pose = none->MakePoseInterpolator(0);
  float v = -1;
  ASSERT_TRUE(pose->UpdateFloat(0, node, v));
  EXPECT_EQ(v, 0.0f);
  // The pose reads elements 4 and 5, which hold 4 and 5; the third component lies past the end and
  // comes back as 0.
  NiPointer<NiInterpolator> three = c->MakePoseInterpolator(0);
  NiPoint3 p;
  ASSERT_TRUE(three->UpdatePoint3(0, node, p));
  EXPECT_EQ(p, NiPoint3(4, 5, 0));
  EXPECT_TRUE(NiDynamicCast<NiBlendColorInterpolator>(
      NiPointer<NiBlendInterpolator>(d->MakeBlendInterpolator(0, true, false, 0, 2)).Get()));

  // Saved, loaded and cloned with their indices.
  NiObjectPtr loaded = LoadScene(SaveScene(node));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->IsEqualTo(node));
  NiPointer<NiNode> copy = NiDynamicCast<NiNode>(node->Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsEqualTo(node));
}

}  // namespace
