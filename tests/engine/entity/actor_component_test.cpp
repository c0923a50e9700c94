/*
 * Drives an actor component by property name against a small demo actor written into a temporary
 * data root. The fixture makes that root before each test and deletes it afterwards. A test puts
 * the component into an entity beside a transformation, sets properties, then calls Update on the
 * entity with an error reporter and an asset manager. That update is where a path turns into an
 * actor manager, so the checks on the manager, its sequences and the reports follow it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/entity/ni_actor_component.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_transformation_component.h"
#include "platform/paths_control.h"
#include "tests/engine/entity/entity_fixture.h"
#include "tools/lib/demo_actor.h"

namespace {

NiFixedString N(const char* text) { return NiFixedString(text); }
const char* kPath = "models\\demo_actor.kfm";

class ActorComponentTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zgame_actor_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    ASSERT_TRUE(BuildDemoActor(root_));
  }
  void TearDown() override {
    plat::SetDataRoot("");
    // With an error_code, remove_all reports a failed delete without throwing, so the base
    // teardown still runs.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    EntityTest::TearDown();
  }
  std::string root_;
};

struct Actor {
  Held<NiGeneralEntity> entity;
  Held<NiTransformationComponent> place;
  Held<NiActorComponent> actor;
  // A test can hand in its own component, such as a clone; otherwise each Actor gets a new one.
  // The Held members keep all three objects alive as long as the Actor.
  explicit Actor(NiActorComponent* component = new NiActorComponent) {
    entity = new NiGeneralEntity(N("Walker"), NiUniqueID{}, 2);
    place = new NiTransformationComponent;
    actor = component;
    entity->AddComponent(place, false);
    entity->AddComponent(actor, false);
  }
};

TEST_F(ActorComponentTest, BuildsItsActorPlacesItAndListsTheFilesSequences) {
  NiDefaultAssetManager assets;
  Actor a;
  // Starts at 9 so that the zero below must have been written by the call.
  uint32_t count = 9;
  ASSERT_TRUE(a.actor->GetElementCount(N("Sequence IDs"), count));
  EXPECT_EQ(count, 0u);
  uint32_t id = 0;
  ASSERT_TRUE(a.actor->GetValue(N("Active Sequence ID"), id));
  EXPECT_EQ(id, NiActorComponent::NO_SEQUENCE);
  ASSERT_TRUE(a.actor->SetValue(N("KFM File Path"), N(kPath)));
  // Set before any manager exists: the component has to keep the id and pass it on when the update
  // builds the actor.
  ASSERT_TRUE(a.actor->SetValue(N("Active Sequence ID"), kDemoActorWalk));
  ASSERT_TRUE(a.place->SetValue(N("Translation"), NiPoint3(3, 4, 0)));
  KeptErrors errors;
  a.entity->Update(nullptr, 0.0f, &errors, &assets);
  EXPECT_TRUE(errors.reports.empty());
  NiActorManager* manager = a.actor->GetActorManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->GetDesiredSequence(), kDemoActorWalk);
  NiObject* root = nullptr;
  ASSERT_TRUE(a.actor->GetValue(N("Scene Root Pointer"), root));
  ASSERT_EQ(root, manager->GetModelRoot());
  EXPECT_EQ(manager->GetModelRoot()->GetWorldTranslate(), NiPoint3(3, 4, 0));
  ASSERT_TRUE(a.actor->GetElementCount(N("Sequence Names"), count));
  EXPECT_EQ(count, 3u);
  // Names and ids are parallel lists: the id at index i must lead to the sequence whose name is at
  // index i.
  for (uint32_t i = 0; i < count; ++i) {
    NiFixedString name;
    ASSERT_TRUE(a.actor->GetValue(N("Sequence Names"), name, i));
    ASSERT_TRUE(a.actor->GetValue(N("Sequence IDs"), id, i));
    EXPECT_EQ(manager->GetSequence(id)->GetName(), name);
  }
  // With three sequences the valid indices are 0 to 2, so 3 is refused.
  EXPECT_FALSE(a.actor->GetValue(N("Sequence IDs"), id, count));
  // An id the manager does not know leaves its target; -2 always goes.
  ASSERT_TRUE(a.actor->SetValue(N("Active Sequence ID"), 77u));
  EXPECT_EQ(manager->GetDesiredSequence(), kDemoActorWalk);
  ASSERT_TRUE(a.actor->SetValue(N("Active Sequence ID"), NiActorComponent::NO_SEQUENCE));
  EXPECT_EQ(manager->GetDesiredSequence(), NiActorComponent::NO_SEQUENCE);
  // The same path keeps the manager.
  ASSERT_TRUE(a.actor->SetValue(N("KFM File Path"), N(kPath)));
  EXPECT_EQ(a.actor->GetActorManager(), manager);
  a.entity->Update(nullptr, 0.5f, &errors, &assets);
  a.entity->Update(nullptr, 1.0f, &errors, &assets);
  EXPECT_EQ(a.actor->GetActorManager(), manager);
}

TEST_F(ActorComponentTest, AFileThatBuildsNoActorIsReportedOnce) {
  NiDefaultAssetManager assets;
  Actor a;
  ASSERT_TRUE(a.actor->SetValue(N("KFM File Path"), N("models\\nothing.kfm")));
  KeptErrors errors;
  a.entity->Update(nullptr, 0.0f, &errors, &assets);
  // The second update meets the same bad path and must not add another report; BUILD_FAILED is
  // still set afterwards.
  a.entity->Update(nullptr, 0.0f, &errors, &assets);
  uint32_t failures = 0;
  for (const auto& r : errors.reports)
    if (r.message == "The actor manager could not be created from the specified KFM file.") {
      ++failures;
      EXPECT_EQ(r.description, "models\\nothing.kfm");
      EXPECT_EQ(r.entity, "Walker");
      EXPECT_EQ(r.property, "KFM File Path");
    }
  EXPECT_EQ(failures, 1u);
  EXPECT_TRUE(a.actor->GetFlags() & NiActorComponent::BUILD_FAILED);
  // Loading disabled: no actor and nothing said.
  struct Off : NiDefaultAssetManager {
    bool IsLoadingEnabled() override { return false; }
  } off;
  Actor b;
  ASSERT_TRUE(b.actor->SetValue(N("KFM File Path"), N(kPath)));
  KeptErrors quiet;
  b.entity->Update(nullptr, 0.0f, &quiet, &off);
  EXPECT_TRUE(quiet.reports.empty());
  EXPECT_EQ(b.actor->GetActorManager(), nullptr);
}

TEST_F(ActorComponentTest, AnInheritingCloneFollowsItsMastersPathUntilOverridden) {
  NiDefaultAssetManager assets;
  Held<NiActorComponent> master = new NiActorComponent;
  ASSERT_TRUE(master->SetValue(N("KFM File Path"), N("models\\other.kfm")));
  auto* clone = static_cast<NiActorComponent*>(master->Clone(true));
  Actor a(clone);
  NiFixedString path;
  ASSERT_TRUE(clone->GetValue(N("KFM File Path"), path));
  EXPECT_TRUE(path.Equals("models\\other.kfm"));
  bool flag = true;
  // The flag starts out true, so false is the call's own answer: a clone does not save a value it
  // inherits.
  ASSERT_TRUE(clone->IsPropertySerializable(N("Active Sequence ID"), flag));
  EXPECT_FALSE(flag);
  KeptErrors errors;
  a.entity->Update(nullptr, 0.0f, &errors, &assets);
  EXPECT_EQ(clone->GetActorManager(), nullptr);
  // The master's new path makes the clone rebuild.
  ASSERT_TRUE(master->SetValue(N("KFM File Path"), N(kPath)));
  a.entity->Update(nullptr, 0.0f, &errors, &assets);
  ASSERT_NE(clone->GetActorManager(), nullptr);
  bool made = false;
  // From here the clone owns its path, so the master's next change no longer reaches it.
  ASSERT_TRUE(clone->MakePropertyUnique(N("KFM File Path"), made));
  EXPECT_TRUE(made);
  ASSERT_TRUE(master->SetValue(N("KFM File Path"), N("models\\other.kfm")));
  ASSERT_TRUE(clone->GetValue(N("KFM File Path"), path));
  EXPECT_TRUE(path.Equals(kPath));
  // Resetting drops the clone's own value and shows the master's current path, not the one it had
  // when the clone broke away.
  ASSERT_TRUE(clone->ResetProperty(N("KFM File Path")));
  ASSERT_TRUE(clone->GetValue(N("KFM File Path"), path));
  EXPECT_TRUE(path.Equals("models\\other.kfm"));
  // The call succeeds because the property is known, but made comes back false: the sequence list
  // cannot be overridden.
  ASSERT_TRUE(clone->MakePropertyUnique(N("Sequence IDs"), made));
  EXPECT_FALSE(made);
}

}  // namespace
