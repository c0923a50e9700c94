/*
 * Checks asset parameters and the handlers that load NIF, KF and KFM files, first alone and then
 * through the default asset manager. A parameter object carries the path in and the result out:
 * LoadAsset reads the file, RetrieveAsset puts an object into the parameters, and a getter takes
 * it from there. What is handed out depends on who still holds earlier results, so the tests
 * control references closely and some compare the engine's total object count before and after.
 * The handler fixture writes good and bad files into a temporary data root.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/animation/ni_actor_manager.h"
#include "engine/animation/ni_controller_sequence.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_render_state_properties.h"
#include "engine/core/ni_stream.h"
#include "engine/entity/ni_asset_handlers.h"
#include "platform/paths_control.h"
#include "tests/engine/entity/entity_fixture.h"
#include "tests/support/log_lines.h"
#include "tools/lib/demo_actor.h"
#include "tools/lib/demo_scenes.h"

namespace {

// ---- Parameters ----

using AssetParamsTest = EntityTest;

struct PathCase {
  const char* path;
  bool accepted;
};

TEST_F(AssetParamsTest, OnlyDataNamesInTheStandardFormAreAccepted) {
  // Accepted names are relative, use single backslashes and never step upwards. In C++ escapes the
  // fourth backslash case, models\\\\box.nif, is a name with two separators in a row.
  const PathCase cases[] = {
      {"models\\box.nif", true},
      {"box.nif", true},
      {"models/box.nif", false},
      {"models\\..\\box.nif", false},
      {"..\\box.nif", false},
      {"C:\\models\\box.nif", false},
      {"C:box.nif", false},
      {"\\models\\box.nif", false},
      {"\\\\server\\share\\box.nif", false},
      {"models\\\\box.nif", false},
      {"", false},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.path);
    NiParamsNIF params;
    // A known path goes in first to show that a refusal changes nothing: models/box.nif returns
    // false and the parameters still say kept.nif.
    params.SetAssetPath(NiFixedString("kept.nif"));
    EXPECT_EQ(params.SetAssetPath(NiFixedString(c.path)), c.accepted);
    EXPECT_TRUE(params.GetAssetPath().Equals(c.accepted ? c.path : "kept.nif"));
  }
  NiParamsNIF nif;
  // A default-constructed string is refused just as the empty one in the table is.
  EXPECT_FALSE(nif.SetAssetPath(NiFixedString()));
}

TEST_F(AssetParamsTest, FreshParametersHoldNothingAndTellTheirKindApart) {
  NiParamsNIF nif;
  NiAVObject* root = nullptr;
  EXPECT_FALSE(nif.GetSceneRoot(root));
  NiParamsKF kf;
  // Any non-null address will do here, and it is never dereferenced. It shows that GetSequence
  // overwrites the pointer with null and still returns true, unlike GetSceneRoot above, which
  // returns false when there is no root.
  NiControllerSequence* sequence = reinterpret_cast<NiControllerSequence*>(&kf);
  EXPECT_TRUE(kf.GetSequence(sequence));
  EXPECT_EQ(sequence, nullptr);
  NiParamsKFM kfm(true);
  EXPECT_TRUE(kfm.GetAccumulateTransforms());
  EXPECT_EQ(kfm.GetActorManager(), nullptr);
  EXPECT_TRUE(kfm.IsKindOf(&NiExternalAssetParams::ms_RTTI));
  EXPECT_TRUE(kf.IsKindOf(&NiExternalAssetParams::ms_RTTI));
  // KF and KFM parameters share a base but are siblings, so neither may pass for the other.
  EXPECT_FALSE(kfm.IsKindOf(&NiParamsKF::ms_RTTI));
  EXPECT_FALSE(kf.IsKindOf(&NiParamsKFM::ms_RTTI));
}

// ---- Handlers, over files in a temporary data root ----

struct NifAt : NiParamsNIF {
  // The result of SetAssetPath is dropped here, so callers must give a path in the accepted form.
  explicit NifAt(const char* path) { SetAssetPath(NiFixedString(path)); }
};

class AssetHandlerTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    char tmpl[] = "/tmp/zgame_entity_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    plat::SetDataRoot(root_);
    // Files are written with forward slashes but asked for with backslashes: models/scene.nif on
    // disk is models\\scene.nif to a handler.
    Put("models/scene.nif", BuildDemoSceneBytes(1, 2, 1));
    Put("models/broken.nif", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'n', 'i', 'f'});
    // Builds a well-formed file whose only root is a property. It gets past the reader and fails
    // later, when the root turns out not to be an NiAVObject.
    NiStream stream;
    stream.InsertObject(new NiAlphaProperty);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(stream.SaveToBuffer(bytes, size));
    // The vector copies the bytes, so the buffer from SaveToBuffer can be freed right after.
    Put("models/property.nif", std::vector<uint8_t>(bytes, bytes + size));
    NiMemFree(bytes);
  }
  void TearDown() override {
    plat::SetDataRoot("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    EntityTest::TearDown();
  }
  // Creates the parent directories first, because ofstream does not make them.
  void Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void Remove(const std::string& rel) {
    std::filesystem::remove(std::filesystem::path(root_) / rel);
  }
  std::string root_;
};

TEST_F(AssetHandlerTest, OneReadTwoClonesAndUnloadingLeavesNoObjectBehind) {
  // The inner block destroys the handler, the parameters and the held pointers before the count is
  // compared, so a leaked reference shows up as a higher total.
  const uint32_t before = NiRefObject::GetTotalObjectCount();
  {
    NiPointer<NiAssetHandler> handler = new NiNIFAssetHandler;
    NifAt params("models\\scene.nif");
    ASSERT_TRUE(handler->RegisterAsset(&params));
    ASSERT_TRUE(handler->LoadAsset(&params, nullptr, nullptr));
    Remove("models/scene.nif");  // the next asks never read the file
    std::vector<NiPointer<NiAVObject>> held;
    // Pass 0 gets the root that was read from the file. Passes 1 and 2 find it still held and get
    // clones, which gives the one loaded asset and two clones counted below.
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(handler->LoadAsset(&params, nullptr, nullptr));
      ASSERT_TRUE(handler->RetrieveAsset(&params));
      NiAVObject* root = nullptr;
      ASSERT_TRUE(params.GetSceneRoot(root));
      held.push_back(root);
    }
    // The parameters still refer to the last root they received. Without this they would keep it
    // in use after held is cleared, and the unload could not drop the asset.
    params.SetSceneRoot(nullptr);
    EXPECT_NE(held[0], held[1]);
    EXPECT_NE(held[1], held[2]);
    uint32_t loaded = 0, clones = 0;
    handler->CountAssets(loaded, clones);
    EXPECT_EQ(loaded, 1u);
    EXPECT_EQ(clones, 2u);
    // While the holders keep them, nothing goes.
    ASSERT_TRUE(handler->UnloadUnusedAssets(nullptr, nullptr));
    EXPECT_EQ(handler->GetRegisteredAssetCount(&params), 1u);
    held.clear();
    ASSERT_TRUE(handler->UnloadUnusedAssets(nullptr, nullptr));
    EXPECT_EQ(handler->GetRegisteredAssetCount(&params), 0u);
  }
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

TEST_F(AssetHandlerTest, ThePristineRootGoesOutAgainOnceItsHolderLetsGo) {
  NiPointer<NiAssetHandler> handler = new NiNIFAssetHandler;
  NifAt params("models\\scene.nif");
  ASSERT_TRUE(handler->LoadAsset(&params, nullptr, nullptr));
  NiAVObject* first = nullptr;
  ASSERT_TRUE(handler->RetrieveAsset(&params) && params.GetSceneRoot(first));
  // Keeps the first root in use, so the next retrieval has to answer with a clone.
  NiPointer<NiAVObject> hold = first;
  NifAt second("models\\scene.nif");
  NiAVObject* clone = nullptr;
  ASSERT_TRUE(handler->RetrieveAsset(&second) && second.GetSceneRoot(clone));
  EXPECT_NE(clone, first);
  second.SetSceneRoot(nullptr);
  // The first root has two holders, this pointer and params. Both must let go before the handler
  // can give the same object out again.
  hold = nullptr;
  params.SetSceneRoot(nullptr);
  NiAVObject* again = nullptr;
  ASSERT_TRUE(handler->RetrieveAsset(&second) && second.GetSceneRoot(again));
  EXPECT_EQ(again, first);
}

TEST_F(AssetHandlerTest, CloneFromPristineHandsOutANewCloneEachTimeAndIsSetOnlyWhenEmpty) {
  NiPointer<NiAssetHandler> handler = new NiNIFAssetHandler;
  NifAt params("models\\scene.nif");
  ASSERT_TRUE(handler->SetCloneFromPristine(true, nullptr));
  ASSERT_TRUE(handler->LoadAsset(&params, nullptr, nullptr));
  // The mode can be chosen only while the handler has no assets; after the load the change is
  // refused and the old setting stays.
  EXPECT_FALSE(handler->SetCloneFromPristine(false, nullptr));
  EXPECT_TRUE(handler->GetCloneFromPristine(nullptr));
  NiAVObject* a = nullptr;
  NiAVObject* b = nullptr;
  ASSERT_TRUE(handler->RetrieveAsset(&params) && params.GetSceneRoot(a));
  NiPointer<NiAVObject> holdA = a;
  ASSERT_TRUE(handler->RetrieveAsset(&params) && params.GetSceneRoot(b));
  EXPECT_NE(a, b);
  uint32_t loaded = 0, clones = 0;
  handler->CountAssets(loaded, clones);
  // Two retrievals make two clones, as even the first does not get the loaded root. In the default
  // mode the same steps would count one.
  EXPECT_EQ(clones, 2u);
}

struct BadFileCase {
  const char* path;
  const char* message;
};

TEST_F(AssetHandlerTest, AMissingOrBadFileAnswersNoneWithOneReportAndOneLogLine) {
  const BadFileCase cases[] = {
      {"models\\missing.nif", "NIF file load failed."},
      {"models\\broken.nif", "NIF file load failed."},
      {"models\\property.nif", "Root object at index 0 in NIF file is not an NiAVObject."},
  };
  for (const BadFileCase& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case starts with an empty log and a new handler, so a message or a registered path left
    // by the previous case cannot satisfy the checks.
    plat::ClearLog();
    NiPointer<NiAssetHandler> handler = new NiNIFAssetHandler;
    NifAt params(c.path);
    KeptErrors errors;
    EXPECT_FALSE(handler->LoadAsset(&params, &errors, nullptr));
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].message, c.message);
    EXPECT_EQ(errors.reports[0].description, c.path);
    EXPECT_TRUE(LogMentions(c.message));
    EXPECT_FALSE(handler->RetrieveAsset(&params));
    // The path stays known without an asset; loading them all tries it again.
    EXPECT_EQ(handler->GetRegisteredAssetCount(&params), 1u);
    // Fails again because the file on disk is still missing or bad.
    EXPECT_FALSE(handler->LoadAllAssets(nullptr, nullptr, nullptr));
    EXPECT_FALSE(handler->LoadAsset(&params, nullptr, nullptr));  // a null reporter is fine
  }
}

TEST_F(AssetHandlerTest, EachHandlerServesOnlyItsOwnParameters) {
  NiPointer<NiAssetHandler> nif = new NiNIFAssetHandler;
  NiPointer<NiAssetHandler> kf = new NiKFAssetHandler;
  NiPointer<NiAssetHandler> kfm = new NiKFMAssetHandler;
  NifAt pn("models\\scene.nif");
  NiParamsKF pk;
  NiParamsKFM pm;
  EXPECT_TRUE(nif->CanHandleParams(&pn));
  EXPECT_FALSE(nif->CanHandleParams(&pk));
  EXPECT_TRUE(kf->CanHandleParams(&pk));
  EXPECT_FALSE(kf->CanHandleParams(&pm));
  EXPECT_TRUE(kfm->CanHandleParams(&pm));
  // A handler turns away foreign parameters at every step, not only when asked through
  // CanHandleParams.
  EXPECT_FALSE(kfm->RegisterAsset(&pn));
  EXPECT_FALSE(kfm->LoadAsset(&pn, nullptr, nullptr));
  EXPECT_FALSE(kfm->RetrieveAsset(&pn));
  EXPECT_FALSE(kf->UnloadUnusedAssets(&pn, nullptr));
}

TEST_F(AssetHandlerTest, KFSequencesComeOutByIndexAndTheCountIsTheEnd) {
  ASSERT_TRUE(BuildDemoActor(root_));
  NiPointer<NiAssetHandler> handler = new NiKFAssetHandler;
  NiParamsKF params;
  ASSERT_TRUE(params.SetAssetPath(NiFixedString("models\\demo_actor.kf")));
  ASSERT_TRUE(handler->LoadAsset(&params, nullptr, nullptr));
  // Reading the same file directly gives the reference order and count for the handler's indices.
  NiVector<NiPointer<NiControllerSequence>> direct;
  ASSERT_TRUE(NiControllerSequence::LoadSequencesFromFile("models/demo_actor.kf", direct));
  ASSERT_GT(direct.size(), 0u);
  for (uint32_t i = 0; i < direct.size(); ++i) {
    // One load serves all the sequences; the index picks which one the next retrieval puts into
    // the parameters.
    params.SetSequenceIndex(i);
    ASSERT_TRUE(handler->RetrieveAsset(&params));
    NiControllerSequence* s = nullptr;
    ASSERT_TRUE(params.GetSequence(s));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->GetName() == direct[i]->GetName());
  }
  // An index equal to the count is one past the last sequence and fails, so a caller can step
  // upwards from 0 until a retrieval is refused.
  params.SetSequenceIndex(direct.size());
  EXPECT_FALSE(handler->RetrieveAsset(&params));
  KeptErrors errors;
  NiParamsKF missing;
  missing.SetAssetPath(NiFixedString("models\\nothing.kf"));
  EXPECT_FALSE(handler->LoadAsset(&missing, &errors, nullptr));
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].message, "KF file load failed.");
}

TEST_F(AssetHandlerTest, AnActorLoadsThroughTheManagerSharingItsModelAndClips) {
  ASSERT_TRUE(BuildDemoActor(root_));
  // Taken after the demo files are built, so that only objects made by loading are compared.
  const uint32_t before = NiRefObject::GetTotalObjectCount();
  {
    NiDefaultAssetManager assets;
    // Both name the same file and differ only in the accumulate flag, yet they are registered as
    // separate assets: each counts 1 below. Being declared after the manager, they are also
    // destroyed before it.
    NiParamsKFM plain(false), accumulated(true);
    for (NiParamsKFM* p : {&plain, &accumulated})
      ASSERT_TRUE(p->SetAssetPath(NiFixedString("models\\demo_actor.kfm")));
    ASSERT_TRUE(assets.LoadAsset(&plain, nullptr));
    ASSERT_TRUE(assets.LoadAsset(&accumulated, nullptr));
    NiAssetHandler* kfm = assets.GetHandler(&plain);
    ASSERT_NE(kfm, nullptr);
    EXPECT_EQ(kfm->GetRegisteredAssetCount(&plain), 1u);
    EXPECT_EQ(kfm->GetRegisteredAssetCount(&accumulated), 1u);
    ASSERT_TRUE(assets.RetrieveAsset(&plain));
    NiPointer<NiActorManager> actor = plain.GetActorManager();
    ASSERT_NE(actor.Get(), nullptr);
    EXPECT_NE(actor->GetSequence(kDemoActorWalk), nullptr);
    EXPECT_TRUE(actor->SetDesiredSequence(kDemoActorIdle));
    // Advancing the actor shows that the shared model and clips really work together, beyond
    // merely being found.
    actor->Update(0.5f);
    ASSERT_TRUE(assets.RetrieveAsset(&plain));
    EXPECT_NE(plain.GetActorManager(), actor.Get());  // the first is held: a clone
    uint32_t loaded = 0, clones = 0;
    assets.CountAssets(loaded, clones);
    EXPECT_EQ(loaded, 4u);  // two actors, one model, one clip file
    // The second actor's model and clips, and the second hand-out of the first.
    EXPECT_GE(clones, 3u);
    // Lets go of the first actor before the unload, so the handler no longer sees it in use.
    actor = nullptr;
    assets.UnloadUnusedAssets();
  }
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), before);
}

TEST_F(AssetHandlerTest, AnActorLoadsFromDiskWithoutAManagerAndABadFileIsReported) {
  ASSERT_TRUE(BuildDemoActor(root_));
  // Used directly, with no asset manager to supply the model and clips, the handler has to load
  // them from disk itself.
  NiPointer<NiAssetHandler> handler = new NiKFMAssetHandler;
  NiParamsKFM params;
  ASSERT_TRUE(params.SetAssetPath(NiFixedString("models\\demo_actor.kfm")));
  ASSERT_TRUE(handler->LoadAsset(&params, nullptr, nullptr));
  ASSERT_TRUE(handler->RetrieveAsset(&params));
  EXPECT_NE(params.GetActorManager(), nullptr);
  KeptErrors errors;
  NiParamsKFM bad;
  // The path is accepted because only its form is checked, not its extension; the failure comes
  // when the NIF content is read as a KFM file.
  ASSERT_TRUE(bad.SetAssetPath(NiFixedString("models\\scene.nif")));
  EXPECT_FALSE(handler->LoadAsset(&bad, &errors, nullptr));
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].message, "KFM file load failed.");
}

}  // namespace
