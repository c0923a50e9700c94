/*
 * Checks how a camera component turns its properties into the view frustum of the camera it owns,
 * and how that camera follows its entity. Setting a property changes the frustum at once, while
 * position arrives only through the entity's Update. Perspective and orthographic modes use
 * different properties, so switching also changes which of them are read-only or saved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/entity/ni_camera_component.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_transformation_component.h"
#include "tests/engine/entity/entity_fixture.h"

namespace {

using CameraComponentTest = EntityTest;

NiFixedString N(const char* text) { return NiFixedString(text); }

float Get(NiCameraComponent* c, const char* name) {
  // Minus one is a value no test here expects, so a read that leaves it untouched also fails the
  // caller's comparison.
  float v = -1.0f;
  EXPECT_TRUE(c->GetValue(N(name), v)) << name;
  return v;
}

TEST_F(CameraComponentTest, ANewCameraKeepsTheEngineFrustumUntilAPropertyIsSet) {
  Held<NiCameraComponent> c = new NiCameraComponent;
  NiPointer<NiCamera> plain = new NiCamera;
  EXPECT_EQ(Get(c, "Field of View"), 90.0f);
  EXPECT_EQ(Get(c, "Aspect Ratio"), 1.33333f);
  EXPECT_EQ(Get(c, "Near Clipping Plane"), 1.0f);
  EXPECT_EQ(Get(c, "Far Clipping Plane"), 10000.0f);
  bool ortho = true;
  ASSERT_TRUE(c->GetValue(N("Orthographic"), ortho));
  EXPECT_FALSE(ortho);
  // The frustum must equal an untouched camera's: the 90 degrees reported above are not applied
  // until a property is set.
  EXPECT_EQ(c->GetCamera()->GetViewFrustum().m_fRight, plain->GetViewFrustum().m_fRight);
  NiObject* root = nullptr;
  ASSERT_TRUE(c->GetValue(N("Scene Root Pointer"), root));
  EXPECT_EQ(root, c->GetCamera());
  float v = 0;
  // The property has a single value, so only index 0 exists.
  EXPECT_FALSE(c->GetValue(N("Field of View"), v, 1));
  EXPECT_EQ(c->GetTemplateID().m_aucValue[0], 0xFD);
}

TEST_F(CameraComponentTest, TheFrustumFollowsTheSineOfHalfTheFieldOfViewOrTheWidth) {
  Held<NiCameraComponent> c = new NiCameraComponent;
  ASSERT_TRUE(c->SetValue(N("Aspect Ratio"), 1.0f));
  ASSERT_TRUE(c->SetValue(N("Field of View"), 90.0f));
  const NiFrustum& f = c->GetCamera()->GetViewFrustum();
  // Half of 90 degrees is 45, whose sine is about 0.7071, the square root of 0.5; a tangent would
  // give 1. At an aspect ratio of 1 the top matches the right.
  EXPECT_NEAR(f.m_fRight, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(f.m_fTop, std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(f.m_fLeft, -f.m_fRight);
  bool flag = false;
  ASSERT_TRUE(c->IsPropertySerializable(N("Orthographic Frustum Width"), flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(c->SetValue(N("Aspect Ratio"), 2.0f));
  ASSERT_TRUE(c->SetValue(N("Orthographic"), true));
  const NiFrustum& o = c->GetCamera()->GetViewFrustum();
  // The width is 100 without having been set, so the sides lie at 50 either way. An aspect ratio
  // of 2 halves that to 25 for top and bottom.
  EXPECT_EQ(o.m_fLeft, -50.0f);
  EXPECT_EQ(o.m_fRight, 50.0f);
  EXPECT_EQ(o.m_fTop, 25.0f);
  EXPECT_EQ(o.m_fBottom, -25.0f);
  ASSERT_TRUE(c->IsPropertyReadOnly(N("Field of View"), flag));
  EXPECT_TRUE(flag);
  ASSERT_TRUE(c->IsPropertySerializable(N("Field of View"), flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(c->IsPropertySerializable(N("Orthographic Frustum Width"), flag));
  EXPECT_TRUE(flag);
  // The camera raises a near plane below its limit.
  c->GetCamera()->SetMinNearPlaneDist(0.5f);
  ASSERT_TRUE(c->SetValue(N("Far Clipping Plane"), 100.0f));
  ASSERT_TRUE(c->SetValue(N("Near Clipping Plane"), 0.1f));
  // The property reads back what the camera accepted, 0.5, not the 0.1 that was asked for.
  EXPECT_EQ(Get(c, "Near Clipping Plane"), 0.5f);
}

TEST_F(CameraComponentTest, FollowsTheEntityAndStaysPutWithoutATransformation) {
  Held<NiGeneralEntity> e = new NiGeneralEntity(N("Eye"), NiUniqueID{}, 2);
  Held<NiCameraComponent> c = new NiCameraComponent;
  e->AddComponent(c, false);
  KeptErrors errors;
  // A missing transformation is not an error, and no asset manager is needed since a camera loads
  // no file.
  e->Update(nullptr, 0.0f, &errors, nullptr);
  EXPECT_TRUE(errors.reports.empty());
  EXPECT_EQ(c->GetCamera()->GetTranslate(), NiPoint3(0, 0, 0));
  Held<NiTransformationComponent> t = new NiTransformationComponent;
  ASSERT_TRUE(t->SetValue(N("Translation"), NiPoint3(0, -10, 2)));
  e->AddComponent(t, false);
  e->Update(nullptr, 0.0f, &errors, nullptr);
  EXPECT_EQ(c->GetCamera()->GetWorldTranslate(), NiPoint3(0, -10, 2));
  // A clone has a camera of its own with the same settings.
  Held<NiEntityComponentInterface> clone = c->Clone(false);
  // Clone returns the component interface, so the camera's own methods need the cast; the Held
  // pointer above keeps the copy alive.
  auto* copy = static_cast<NiCameraComponent*>(clone.Get());
  EXPECT_NE(copy->GetCamera(), c->GetCamera());
  EXPECT_EQ(Get(copy, "Far Clipping Plane"), 10000.0f);
  EXPECT_EQ(Get(copy, "Aspect Ratio"), 1.33333f);
}

}  // namespace
