/*
 * Exercises the scene graph component from property metadata through file loading, placement,
 * inheritance and culling. A path written to the component takes effect on the next Update, which
 * asks the asset source for the file and copies the entity's transformation onto the loaded root.
 * Fake assets map paths to nodes and count loads, while an error collector keeps the reports
 * across updates. The inheritance test updates a clone directly, without an entity, and the
 * culling test needs an update first because gathering does not load the file.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/ni_camera.h"
#include "engine/core/ni_culling_process.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_time_controller.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_entity_rendering_context.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_scene_graph_component.h"
#include "engine/entity/ni_transformation_component.h"
#include "tests/engine/entity/entity_fixture.h"
#include "tests/engine/entity/fake_assets.h"

namespace {

using SceneGraphComponentTest = EntityTest;

// Returns a reference to one static string that is assigned again on every call, so its text does
// not depend on the first call alone.
const NiFixedString& PathName() {
  static NiFixedString n;
  n = "NIF File Path";
  return n;
}

// An entity with a scene graph component and, unless told otherwise, a transformation. With
// withTransform false, place is never given a component, so such a test must not use it.
struct Placed {
  Held<NiGeneralEntity> entity;
  Held<NiSceneGraphComponent> graph;
  Held<NiTransformationComponent> place;
  explicit Placed(bool withTransform = true) {
    entity = new NiGeneralEntity(NiFixedString("Crate"), NiUniqueID{}, 2);
    graph = new NiSceneGraphComponent;
    if (withTransform) {
      place = new NiTransformationComponent;
      entity->AddComponent(place, false);
    }
    entity->AddComponent(graph, false);
  }
};

TEST_F(SceneGraphComponentTest, ListsItsTwoPropertiesWithTheirMetadata) {
  Held<NiSceneGraphComponent> c = new NiSceneGraphComponent;
  NiFixedStringSet names;
  c->GetPropertyNames(names);
  // The order matters as well as the count: the checks below use index 0 for the path and index 1
  // for the root pointer.
  ASSERT_EQ(names.GetSize(), 2u);
  EXPECT_TRUE(names.GetAt(0).Equals("NIF File Path"));
  EXPECT_TRUE(names.GetAt(1).Equals("Scene Root Pointer"));
  NiFixedString text;
  bool flag = false;
  ASSERT_TRUE(c->GetSemanticType(PathName(), text));
  EXPECT_TRUE(text.Equals("NIF Filename"));
  ASSERT_TRUE(c->GetCategory(names.GetAt(1), text));
  EXPECT_TRUE(text.Equals("Scene Graph"));
  ASSERT_TRUE(c->GetDisplayName(names.GetAt(1), text));
  // The call succeeds with an empty string. Since text still held "Scene Graph" from the category
  // call, the getter must have overwritten it.
  EXPECT_FALSE(text.Exists());
  ASSERT_TRUE(c->GetDescription(names.GetAt(1), text));
  EXPECT_FALSE(text.Exists());
  ASSERT_TRUE(c->IsAssetPath(PathName(), 0, flag));
  EXPECT_TRUE(flag);
  // flag is true from the call before, so false here is a real answer; the root pointer is not
  // saved, while the path is.
  ASSERT_TRUE(c->IsPropertySerializable(names.GetAt(1), flag));
  EXPECT_FALSE(flag);
  ASSERT_TRUE(c->IsPropertySerializable(PathName(), flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(c->GetTemplateID().m_aucValue[0], 0xA8);
  EXPECT_EQ(c->GetTemplateID().m_aucValue[15], 0xBD);
  EXPECT_FALSE(c->SetName(NiFixedString("x")));
  NiFixedStringSet required;
  c->GetRequiredPropertyNames(required);
  ASSERT_EQ(required.GetSize(), 3u);
  EXPECT_TRUE(required.GetAt(2).Equals("Scale"));
}

TEST_F(SceneGraphComponentTest, LoadsItsFilePlacesTheRootAndKeepsAFailureUntilThePathChanges) {
  FakeAssets assets;
  NiPointer<NiNode> root = new NiNode;
  assets.roots["crate.nif"] = root.Get();
  Placed p;
  KeptErrors errors;
  ASSERT_TRUE(p.place->SetValue(NiFixedString("Translation"), NiPoint3(1, 2, 3)));
  // A negative scale is used to show that the sign is dropped on the way to the root: -2 becomes
  // 2.
  ASSERT_TRUE(p.place->SetValue(NiFixedString("Scale"), -2.0f));
  ASSERT_TRUE(p.graph->SetValue(PathName(), NiFixedString("missing.nif")));
  p.entity->Update(nullptr, 0.0f, &errors, &assets);
  // The path has no entry in the fake assets, so the load fails. The transformation is present, so
  // this is the sole report.
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].message, "NIF file load failed.");
  EXPECT_EQ(errors.reports[0].description, "missing.nif");
  EXPECT_EQ(errors.reports[0].entity, "Crate");
  EXPECT_EQ(errors.reports[0].property, "NIF File Path");
  // No retry for the same path.
  p.entity->Update(nullptr, 0.0f, &errors, &assets);
  // The count stays at 1 after a second update, so the failure is remembered with its path.
  EXPECT_EQ(assets.loads, 1);
  // Setting the same path changes nothing either.
  ASSERT_TRUE(p.graph->SetValue(PathName(), NiFixedString("missing.nif")));
  p.entity->Update(nullptr, 0.0f, &errors, &assets);
  EXPECT_EQ(assets.loads, 1);

  // A different path clears the remembered failure, and the next update loads again.
  ASSERT_TRUE(p.graph->SetValue(PathName(), NiFixedString("crate.nif")));
  p.entity->Update(nullptr, 0.5f, &errors, &assets);
  // The collector still holds the first failure, so an unchanged size means that this load added
  // no report.
  EXPECT_EQ(errors.reports.size(), 1u);
  NiObject* got = nullptr;
  ASSERT_TRUE(p.graph->GetValue(NiFixedString("Scene Root Pointer"), got));
  EXPECT_EQ(got, root.Get());
  EXPECT_EQ(root->GetTranslate(), NiPoint3(1, 2, 3));
  EXPECT_EQ(root->GetScale(), 2.0f);  // the absolute value
  // The root has no parent, so its world position equals its local one once the update has run.
  EXPECT_EQ(root->GetWorldTranslate(), NiPoint3(1, 2, 3));
  EXPECT_FALSE(p.graph->IsAnimated());
}

TEST_F(SceneGraphComponentTest, WithoutATransformationEachUpdateReportsTheThreeNames) {
  FakeAssets assets;
  NiPointer<NiNode> root = new NiNode;
  root->SetTranslate(NiPoint3(5, 5, 5));
  assets.roots["a.nif"] = root.Get();
  Placed p(false);
  KeptErrors errors;
  ASSERT_TRUE(p.graph->SetValue(PathName(), NiFixedString("a.nif")));
  p.entity->Update(nullptr, 0.0f, &errors, &assets);
  p.entity->Update(nullptr, 0.0f, &errors, &assets);
  // Three names over two updates make 6 reports. Indices 0 to 2 belong to the first update, in the
  // order Translation, Rotation, Scale.
  ASSERT_EQ(errors.reports.size(), 6u);
  EXPECT_EQ(errors.reports[0].message, "Translation property not found.");
  EXPECT_EQ(errors.reports[1].property, "Rotation");
  EXPECT_EQ(errors.reports[2].message, "Scale property not found.");
  // Missing properties leave the root's own placement as it was instead of resetting it to
  // defaults.
  EXPECT_EQ(root->GetTranslate(), NiPoint3(5, 5, 5));
}

TEST_F(SceneGraphComponentTest, AnInheritingCloneFollowsItsMasterUntilMadeUnique) {
  FakeAssets assets;
  assets.roots["one.nif"] = new NiNode;
  assets.roots["two.nif"] = new NiNode;
  Held<NiSceneGraphComponent> master = new NiSceneGraphComponent;
  ASSERT_TRUE(master->SetValue(PathName(), NiFixedString("one.nif")));
  Held<NiEntityComponentInterface> clone = master->Clone(true);
  // clone owns the component; c is a borrowed pointer for calls that need the concrete type.
  auto* c = static_cast<NiSceneGraphComponent*>(clone.Get());
  NiFixedString path;
  bool flag = true;
  ASSERT_TRUE(c->GetValue(PathName(), path));
  EXPECT_TRUE(path.Equals("one.nif"));
  ASSERT_TRUE(c->IsPropertySerializable(PathName(), flag));
  // An inherited path is not saved with the clone, unlike a path the component holds itself.
  EXPECT_FALSE(flag);
  KeptErrors errors;
  // The update loads through the inherited path, although the clone has no path of its own.
  c->Update(nullptr, 0.0f, &errors, &assets);
  EXPECT_TRUE(c->GetSceneRoot());
  // Setting the inherited value changes nothing.
  ASSERT_TRUE(c->SetValue(PathName(), NiFixedString("one.nif")));
  ASSERT_TRUE(c->IsPropertyUnique(PathName(), flag));
  EXPECT_FALSE(flag);
  bool made = false;
  // Gives the clone its own copy of the current value, "one.nif", so the master's change to
  // "two.nif" below does not reach it.
  ASSERT_TRUE(c->MakePropertyUnique(PathName(), made));
  EXPECT_TRUE(made);
  ASSERT_TRUE(master->SetValue(PathName(), NiFixedString("two.nif")));
  ASSERT_TRUE(c->GetValue(PathName(), path));
  EXPECT_TRUE(path.Equals("one.nif"));
  // Drops the clone's own value, so reads go to the master again and return the newer "two.nif".
  ASSERT_TRUE(c->ResetProperty(PathName()));
  ASSERT_TRUE(c->GetValue(PathName(), path));
  EXPECT_TRUE(path.Equals("two.nif"));
  // A ring, or a master of another class, is refused.
  master->SetMasterComponent(c);
  EXPECT_EQ(master->GetMasterComponent(), nullptr);
  Held<NiTransformationComponent> other = new NiTransformationComponent;
  c->SetMasterComponent(other);
  // The refused call leaves the earlier master in place rather than clearing it.
  EXPECT_EQ(c->GetMasterComponent(), master.Get());
  // Dropping the master keeps the inherited path as its own.
  c->SetMasterComponent(nullptr);
  ASSERT_TRUE(c->GetValue(PathName(), path));
  EXPECT_TRUE(path.Equals("two.nif"));
}

TEST_F(SceneGraphComponentTest, GatherVisibleCullsTheRootOnlyWhenThereIsOne) {
  FakeAssets assets;
  NiPointer<NiNode> root = new NiNode;
  assets.roots["a.nif"] = root.Get();
  Placed p;
  // Declared before the culler that receives its address, so it is destroyed after the culler.
  NiVisibleArray visible;
  // Counts each object handed to the culler, then passes it to the base class so that culling goes
  // on as usual.
  struct Counting : NiCullingProcess {
    using NiCullingProcess::NiCullingProcess;
    int tests = 0;
    void TestObject(NiAVObject* object) override {
      ++tests;
      NiCullingProcess::TestObject(object);
    }
  };
  NiPointer<Counting> culler = new Counting(&visible);
  NiPointer<NiCamera> camera = new NiCamera;
  NiEntityRenderingContext context;
  context.m_pkCamera = camera;
  context.m_pkCullingProcess = culler;
  p.graph->GatherVisible(&context, nullptr);
  // No update has loaded a root yet, so nothing is handed to the culler.
  EXPECT_EQ(culler->tests, 0);
  ASSERT_TRUE(p.graph->SetValue(PathName(), NiFixedString("a.nif")));
  p.entity->Update(nullptr, 0.0f, nullptr, &assets);
  p.graph->GatherVisible(&context, nullptr);
  // The loaded root is a bare node without children, so one gather makes exactly one test.
  EXPECT_EQ(culler->tests, 1);
}

}  // namespace
