// The action-tree archive: start-up, loading by name, shared and private
// references, unloading, the streaming converter and shutdown.
#include <gtest/gtest.h>

#include "acttree/action_tree_provider.h"
#include "acttree/action_tree_services.h"
#include "services/script_service.h"
#include "services/shell_service.h"
#include "app/core/binary_table.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/scoped_service.h"
#include "tests/support/temp_data_root.h"
#include "platform/call_record.h"
#include "app/core/archive_dir.h"
#include "tools/lib/img_archive_writer.h"
#include "world/streaming/streaming.h"
#include "world/streaming/streaming_kinds.h"

namespace {
// Writes small tree files with ActTreeWriter, packs them into an archive in a temporary data
// folder, and drives start-up, loading, unloading, streaming and shutdown over them. A tree
// reaches the loader from the archive, from a memory buffer or through the streaming convert
// handler, and in each case hangs under gGlobalBank, whose child count and order the tests use as
// evidence. The archive has to be written before StartActionTrees. The trees, registries and
// CurrentTreeKey are global state, so the fixture shuts everything down after each test.
HashID Key(const char* name) { return ComputeNameHash(name); }

// Player.cat references Shared.act twice (shared) and Private.act once
// (private); Private.cat names nodes by raw keys and plays a derived template.
std::vector<uint8_t> PlayerTree() {
  ActTreeWriter w;
  const int no = w.AddCondition("False");
  const int group = w.AddRawCondition(Key("Grp"), {0, 0, 0, 0, 0, 0, 0, 0});
  w.AddConditionListGroup({no}, {{group, 4}});
  // A and B name the same file through differently written directories, and both must still reach
  // one copy. C carries the condition group and holds the private reference.
  w.SetRoot(ActNodeSpec::Bank("Player")
                .Add(ActNodeSpec::Bank("A").Add(ActNodeSpec::SharedRef("Shared.act", "x\\Act\\")))
                .Add(ActNodeSpec::Bank("B").Add(ActNodeSpec::SharedRef("Shared.act", "Act/")))
                .Add(ActNodeSpec::Bank("C").When(group).Add(
                    ActNodeSpec::InlineRef("Private.act", "Act/"))));
  return w.Build();
}

std::vector<uint8_t> SharedTree() {
  ActTreeWriter w;
  w.SetRoot(ActNodeSpec::Bank("SharedRoot").Add(ActNodeSpec::Leaf("SharedLeaf")));
  return w.Build();
}

std::vector<uint8_t> PrivateTree() {
  ActTreeWriter w;
  // The base gives a start time of 1.0 and a text. The derived template changes only the time, so
  // a track made from it should show 3.0 together with the inherited "../A".
  const int base = w.AddTemplate("Sequence", {ActPatch::F32(12, 1.0f), ActPatch::Text(32, "../A")});
  const int derived = w.AddTemplate("", {ActPatch::F32(12, 3.0f)}, base);
  // The root has the raw key 77 and no name. The load test later finds this number in
  // CurrentTreeKey.
  w.SetRoot(ActNodeSpec::Bank("").Raw(77).Add(
      ActNodeSpec::Playable("").Raw(0x1234).Plays(derived).Add(ActNodeSpec::Leaf("Inner"))));
  return w.Build();
}

class ActArchiveTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    TempDataRootTest::SetUp();
    // The base SetUp comes first because WriteArchive builds its file names from root_.
    WriteArchive({{"Player.cat", PlayerTree()},
                  {"Shared.cat", SharedTree()},
                  {"Private.cat", PrivateTree()}});
  }
  void TearDown() override {
    // The trees go first, while the streaming handlers and the data folder are still in place.
    ShutdownActionTrees();
    ResetStreamedKindHandlers();
    TempDataRootTest::TearDown();
  }
  // A failed ASSERT leaves only this helper, not the test that called it. Called again before
  // start-up, it gives a test its own set of entries in place of the three default ones.
  void WriteArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items) {
    ImgArchiveWriter w;
    for (const auto& [name, bytes] : items) ASSERT_TRUE(w.AddItem(name, bytes));
    ASSERT_TRUE(w.WriteFiles(root_ + "/Act/Act.DIR", root_ + "/Act/Act.IMG"));
  }
};
}  // namespace

TEST_F(ActArchiveTest, StartUpPreloadsWhatTheArchiveHolds) {
  StartActionTrees();
  ASSERT_NE(gGlobalBank, nullptr);
  EXPECT_EQ(gGlobalBank->NameKey(), Key("Global"));
  EXPECT_EQ(gUnnamedNodeKey, Key("ActionNode"));
  EXPECT_EQ(gTypeKey_SequenceTrack, Key("Sequence"));
  // Player is the only preload name in the archive; its shared reference
  // made a host bank named after the file.
  ActionNode* player = FindActionNode("/Global/Player", nullptr);
  ASSERT_NE(player, nullptr);
  ActionNode* host = FindActionNode("/Global/Shared.act", nullptr);
  ASSERT_NE(host, nullptr);
  // These are Player and the host bank. The private tree hangs below its reference in C, so it
  // adds no child here.
  EXPECT_EQ(gGlobalBank->GetChildCount(), 2);
  // Zero shows that the nested loads have given back all they took from the shared header buffer.
  EXPECT_EQ(ActTreeHeaderFillLevel(), 0u);

  // Both shared references reach the one shared copy.
  ActionNode* viaA = FindActionNode("/Global/Player/A/SharedRoot/SharedLeaf", nullptr);
  ActionNode* viaB = FindActionNode("/Global/Player/B/SharedRoot/SharedLeaf", nullptr);
  ASSERT_NE(viaA, nullptr);
  EXPECT_EQ(viaA, viaB);
  auto* m = static_cast<ActionNodeMultiParentReference*>(host->GetChild(0));
  ASSERT_TRUE(m->IsA(ActionNodeMultiParentReference::GetTypeId()));
  EXPECT_EQ(m->ParentCount(), 2);  // the host and Player (one entry per tree key)
  // ".." out of the shared tree leads back into the tree that entered it.
  CurrentTreeKey = static_cast<int32_t>(Key("Player"));
  // One step up from the leaf gives the multi-parent reference itself, which stands in for the
  // shared root.
  EXPECT_EQ(FindActionNode("..", viaA), m);
  // The leaf was found by way of A, but two steps up lead to B. One parent is kept for each tree
  // key, and B's reference was bound after A's.
  EXPECT_EQ(FindActionNode("../..", viaA)->NameKey(), Key("B"));
  // The key is global, so it is put back before the look-ups that follow.
  CurrentTreeKey = -1;

  // The private copy, named by raw keys, with a base-template chain.
  ActionNode* inner = FindActionNode("/Global/Player/C", nullptr);
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->GetChildCount(), 1);
  // The first GetChild gives the reference. The second already gives a child of the private root,
  // because a bound reference answers with its target's children.
  ActionNode* playable = inner->GetChild(0)->GetChild(0);
  ASSERT_NE(playable, nullptr);
  EXPECT_EQ(playable->NameKey(), 0x1234u);
  Track* t = playable->CreateTrack(0);
  ASSERT_NE(t, nullptr);
  // The time comes from the derived template, and the text checked next comes from its base.
  EXPECT_EQ(t->StartTime(), 3.0f);
  EXPECT_STREQ(t->TextField(32), "../A");
  // The caller owns a track returned by CreateTrack.
  delete t;
  EXPECT_EQ(FindActionNode("Inner", nullptr), nullptr);  // name searches stay out of references
}

TEST_F(ActArchiveTest, LoadByNameWithOrWithoutALeadingSlash) {
  StartActionTrees();
  // New trees are appended to the global bank, so the old count is also the index of the next one
  // loaded.
  const int before = gGlobalBank->GetChildCount();
  ActionNodeBankWithCompressedData* a = LoadActionTreeFile("Act/Private.act", nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(gGlobalBank->GetChild(before), a);
  // Loading leaves the key of the loaded root behind as the current tree key.
  EXPECT_EQ(CurrentTreeKey, 77);
  ActionNodeBankWithCompressedData* b = LoadActionTreeFile("/Act/Private.act", nullptr);
  ASSERT_NE(b, nullptr);
  // A second load of the same file builds another tree and does not return the first one.
  EXPECT_NE(a, b);
  EXPECT_EQ(gGlobalBank->GetChild(before + 1), b);
  EXPECT_EQ(b->Body().Size(), a->Body().Size());
  // The bodies match byte for byte, so a body holds nothing that belongs to one particular load.
  EXPECT_EQ(std::memcmp(a->Body().Data(), b->Body().Data(), a->Body().Size()), 0);

  EXPECT_EQ(LoadActionTreeFile("Act/Missing.act", nullptr), nullptr);
  // A name without any slash is refused before the archive matters, and the log says why.
  EXPECT_EQ(LoadActionTreeFile("act", nullptr), nullptr);
  EXPECT_TRUE(LogMentions("not a path"));
  std::string longPath(300, 'a');
  EXPECT_EQ(LoadActionTreeFile(longPath.c_str(), nullptr), nullptr);

  // The loaded root goes by its raw key 77, so a path made from the file name does not reach it.
  UnloadActionTree("/Global/Private.act");  // no such node: nothing
  DeleteActionTree(a);
  // Deleting the first copy closes the gap, and the second moves into its index.
  EXPECT_EQ(gGlobalBank->GetChild(before), b);
}

TEST_F(ActArchiveTest, DeletingAPrivateTargetUnbindsItsReference) {
  StartActionTrees();
  ActionNode* c = FindActionNode("/Global/Player/C", nullptr);
  ASSERT_NE(c, nullptr);
  auto* ref = static_cast<ActionNodeFileReference*>(c->GetChild(0));
  ASSERT_NE(ref->GetTarget(), nullptr);
  DeleteActionTree(ref->GetTarget());
  // The reference forgets its target when that is deleted, so later walks through C do not meet a
  // freed tree.
  EXPECT_EQ(ref->GetTarget(), nullptr);
  // A node inside a tree is not deletable on its own.
  DeleteActionTree(c);
  EXPECT_EQ(FindActionNode("/Global/Player/C", nullptr), c);
  // Keeping the node itself keeps its tree.
  ActionNode* player = FindActionNode("/Global/Player", nullptr);
  // The node to keep is the node itself, which lies inside the tree, so the whole of Player stays.
  DeleteTopTreeUnlessContains(c, c, nullptr);
  EXPECT_EQ(FindActionNode("/Global/Player", nullptr), player);
  // With nothing to keep, the top tree above the given node is deleted, not just the node. From
  // here on c, ref and player point to freed nodes and may only be compared, not read.
  DeleteTopTreeUnlessContains(c, nullptr, nullptr);
  EXPECT_EQ(FindActionNode("/Global/Player", nullptr), nullptr);
}

TEST_F(ActArchiveTest, SharedTreesStayWhileReferencesMayPointIntoThem) {
  StartActionTrees();
  ActionNode* host = FindActionNode("/Global/Shared.act", nullptr);
  ASSERT_NE(host, nullptr);
  auto* m = static_cast<ActionNodeMultiParentReference*>(host->GetChild(0));
  ActionNode* shared = m->GetTarget();
  ASSERT_NE(shared, nullptr);
  // Three ways of removing the shared copy are tried: by its root, by the reference that holds it
  // and by the host bank's path. Each is refused and the pointers stay as they were.
  DeleteActionTree(shared);
  DeleteActionTree(m);
  UnloadActionTree("/Global/Shared.act");
  EXPECT_EQ(m->GetTarget(), shared);
  EXPECT_EQ(FindActionNode("/Global/Shared.act", nullptr), host);
  EXPECT_TRUE(LogMentions("shared tree stays"));
  // Deleting the tree that refers to it leaves the shared copy whole.
  UnloadActionTree("/Global/Player");
  EXPECT_EQ(FindActionNode("/Global/Player", nullptr), nullptr);
  // The shared copy belongs to the host bank, so it keeps its one leaf even after the tree that
  // referred to it has gone.
  EXPECT_EQ(m->GetTarget()->GetChildCount(), 1);
}

TEST_F(ActArchiveTest, ArchiveFaultsGiveNull) {
  // A tree whose sizes overrun its archive entry, and one whose header does
  // not fit the shared work buffer.
  std::vector<uint8_t> overrun = SharedTree();
  // The first size field now claims 4096 bytes, far more than this two-node tree has in the
  // archive.
  Put32At(&overrun, 0, 4096);
  ActTreeWriter big;
  ActNodeSpec root = ActNodeSpec::Bank("Big");
  for (int i = 0; i < 14000; ++i) root.Add(ActNodeSpec::Leaf("").Raw(static_cast<HashID>(i)));
  big.SetRoot(std::move(root));
  const std::vector<uint8_t> bigBytes = big.Build();
  // This checks the test's own premise. If the buffer grew beyond this header, the refusal
  // expected below would no longer be exercised.
  ASSERT_GT(big.HeaderSize(), kSharedFileBufferSize);
  WriteArchive({{"Overrun.cat", overrun}, {"Big.cat", bigBytes}});
  StartActionTrees();
  EXPECT_EQ(LoadActionTreeFile("Act/Overrun.act", nullptr), nullptr);
  EXPECT_TRUE(LogMentions("do not fit"));
  EXPECT_EQ(LoadActionTreeFile("Act/Big.act", nullptr), nullptr);
  EXPECT_TRUE(LogMentions("work buffer"));
  // A refused load has to leave the buffer empty too, or later loads would find less room.
  EXPECT_EQ(ActTreeHeaderFillLevel(), 0u);
  // The same bytes from memory need no work buffer.
  ActionNodeBankWithCompressedData* fromMemory =
      LoadActionTreeFromBuffer(static_cast<uint32_t>(bigBytes.size()), bigBytes.data(), nullptr);
  ASSERT_NE(fromMemory, nullptr);
  // The full count shows that the tree itself was sound, and that only the work buffer stood in
  // its way.
  EXPECT_EQ(fromMemory->GetChildCount(), 14000);
}

TEST_F(ActArchiveTest, StreamedTreesConvertAndGo) {
  StartActionTrees();
  const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::ActionTree);
  ASSERT_NE(h.convert, nullptr);
  const std::vector<uint8_t> bytes = SharedTree();
  const int before = gGlobalBank->GetChildCount();
  // Twenty bytes are fewer than the tree needs. The count checked after the next conversion is
  // only one higher, so this failed attempt left no node behind.
  EXPECT_FALSE(h.convert(3, bytes.data(), 20));  // cut short
  ASSERT_TRUE(h.convert(3, bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(gGlobalBank->GetChildCount(), before + 1);
  // The slot remembers the root of the tree it loaded, and removal clears that entry along with
  // the tree.
  EXPECT_EQ(CStreaming::GetActionTreeBank(3), gGlobalBank->GetChild(before));
  h.remove(3);
  EXPECT_EQ(CStreaming::GetActionTreeBank(3), nullptr);
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);
}

// Props register a node inside the tree as the slot's bank; removal still
// takes the loaded tree down, and leaves alone one that already went.
TEST_F(ActArchiveTest, RemovingAStreamedTreeTakesItsRootWhateverTheSlotHolds) {
  StartActionTrees();
  const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::ActionTree);
  const std::vector<uint8_t> bytes = SharedTree();
  const int before = gGlobalBank->GetChildCount();
  ASSERT_TRUE(h.convert(4, bytes.data(), static_cast<uint32_t>(bytes.size())));
  ActionNode* root = gGlobalBank->GetChild(before);
  ASSERT_NE(root->GetChild(0), nullptr);
  // The slot now holds an inner node. Removal has to work from the tree that was loaded, or it
  // would be handed a node that cannot be deleted on its own.
  CStreaming::SetActionTreeBank(4, root->GetChild(0));
  h.remove(4);
  EXPECT_EQ(CStreaming::GetActionTreeBank(4), nullptr);
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);

  ASSERT_TRUE(h.convert(4, bytes.data(), static_cast<uint32_t>(bytes.size())));
  // The tree is deleted without telling the streaming side, whose later removal must notice that
  // it has gone.
  DeleteActionTree(gGlobalBank->GetChild(before));
  ASSERT_EQ(gGlobalBank->GetChildCount(), before);
  h.remove(4);  // the root is gone already: nothing to free twice
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);
  // Valid slots end one below this count, so the first index past them is refused.
  EXPECT_FALSE(
      h.convert(kStreamActionTreeCount, bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// A script's unloaded branch leaves the hierarchy, so loading its file again
// holds one copy; a streamed tree goes whole and its slot forgets it.
TEST_F(ActArchiveTest, AnUnloadedBankLeavesTheHierarchy) {
  StartActionTrees();
  ActionTreeProvider trees;
  const int before = gGlobalBank->GetChildCount();
  ActionNode* loaded = LoadActionTreeFile("Act/Private.act", nullptr);
  ASSERT_NE(loaded, nullptr);
  trees.UnloadBank(loaded);
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);
  loaded = LoadActionTreeFile("Act/Private.act", nullptr);
  ASSERT_NE(loaded, nullptr);
  // The count is up by one and not by two, so the first copy really left before the second was
  // loaded.
  EXPECT_EQ(gGlobalBank->GetChildCount(), before + 1);

  ASSERT_NE(loaded->GetChild(0), nullptr);
  trees.UnloadBank(loaded->GetChild(0));  // inside a loaded tree: refused, said
  EXPECT_EQ(gGlobalBank->GetChildCount(), before + 1);
  EXPECT_TRUE(LogMentions("only whole trees"));

  const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::ActionTree);
  const std::vector<uint8_t> bytes = SharedTree();
  ASSERT_TRUE(h.convert(6, bytes.data(), static_cast<uint32_t>(bytes.size())));
  // The file loaded above still holds the index before, so the streamed tree comes right after it.
  ActionNode* streamed = gGlobalBank->GetChild(before + 1);
  ASSERT_NE(streamed->GetChild(0), nullptr);
  // The same kind of inner node was refused for the tree loaded from a file. For a streamed tree
  // it is accepted and the whole tree goes, because a slot may hold a node below the root.
  trees.UnloadBank(streamed->GetChild(0));
  EXPECT_EQ(CStreaming::GetActionTreeBank(6), nullptr);
  EXPECT_EQ(gGlobalBank->GetChildCount(), before + 1);
  h.remove(6);  // streaming's own removal after: nothing twice
  EXPECT_EQ(gGlobalBank->GetChildCount(), before + 1);
  // A null bank is accepted and does nothing.
  trees.UnloadBank(nullptr);
}

TEST_F(ActArchiveTest, UnlinkingTakesAStreamedTreeOffGlobalAndNothingElse) {
  StartActionTrees();
  const StreamedKindHandler& h = GetStreamedKindHandler(StreamingKind::ActionTree);
  const std::vector<uint8_t> bytes = SharedTree();
  const int before = gGlobalBank->GetChildCount();
  ASSERT_GT(before, 0);  // the preloaded trees
  ActionNode* preloaded = gGlobalBank->GetChild(0);
  // A preloaded tree belongs to no streaming slot, so the call answers false and leaves it linked.
  EXPECT_FALSE(UnlinkActionTreeBank(preloaded));
  EXPECT_FALSE(UnlinkActionTreeBank(nullptr));
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);

  // Given a node inside the streamed tree, as props register it.
  ASSERT_TRUE(h.convert(5, bytes.data(), static_cast<uint32_t>(bytes.size())));
  ActionNode* root = gGlobalBank->GetChild(before);
  ASSERT_NE(root->GetChild(0), nullptr);
  // The call climbs from the inner node to the streamed root, takes that off the global bank and
  // clears the slot.
  EXPECT_TRUE(UnlinkActionTreeBank(root->GetChild(0)));
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);
  EXPECT_EQ(gGlobalBank->GetChild(0), preloaded);
  EXPECT_EQ(CStreaming::GetActionTreeBank(5), nullptr);
  h.remove(5);  // streaming's removal finds nothing left to free
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);
}

TEST_F(ActArchiveTest, ShutdownLeavesNothingAndStartsAgain) {
  StartActionTrees();
  ShutdownActionTrees();
  EXPECT_EQ(gGlobalBank, nullptr);
  EXPECT_EQ(gActDirectory, nullptr);
  // Empty registries matter because the second start-up below registers the tracks and conditions
  // again.
  EXPECT_EQ(gTrackRegistry.Count(), 0u);
  EXPECT_EQ(gConditionRegistry.Count(), 0u);
  // Nothing is built with nowhere to hang it.
  const std::vector<uint8_t> bytes = SharedTree();
  // The bytes are valid. The load gives null only because there is no global bank to hang the tree
  // from.
  EXPECT_EQ(LoadActionTreeFromBuffer(static_cast<uint32_t>(bytes.size()), bytes.data(), nullptr),
            nullptr);
  EXPECT_EQ(LoadActionTreeFile("Act/Shared.act", nullptr), nullptr);
  StartActionTrees();
  // This path runs through a shared reference, so finding it shows that the second start also
  // bound the references and not just loaded Player.
  EXPECT_NE(FindActionNode("/Global/Player/A/SharedRoot", nullptr), nullptr);
}

namespace {
// A class defined inside a function cannot use that function's local variables, so the list its
// method fills is kept out here.
std::vector<std::string> g_loadingSteps;
}  // namespace

TEST_F(ActArchiveTest, AStreamedTreeIsRequestedAndGivesNullAtOnce) {
  StartActionTrees();
  // Once the name is in the streaming pool, loading the file turns into a request. Without this
  // entry the same call would build the tree directly, as in the tests above.
  const int32_t slot = ActTreeRefPoolAdd("Private");
  ASSERT_GE(slot, 0);
  const int before = gGlobalBank->GetChildCount();
  g_loadingSteps.clear();
  struct Loading : ShellService {
    bool LoadingScreenUp() override { return true; }
    void ShowLoadingStep(const char* title, const char* message) override {
      g_loadingSteps.push_back(std::string(title) + "|" + message);
    }
  } loading;
  {
    ScopedService<ShellService> loadingGuard{&loading};
    EXPECT_EQ(LoadActionTreeFile("Act/Private.act", nullptr), nullptr);
  }
  // Null here does not mean failure: the request has gone out, but no tree has been added yet.
  EXPECT_EQ(gGlobalBank->GetChildCount(), before);
  // The tree goes to streaming, which is told to load what is requested now.
  EXPECT_EQ(g_loadingSteps,
            (std::vector<std::string>{
                "Loading the Game|Loading Act/Private.act",
                "CompressedActionTree::load()|CStreaming::LoadAllRequestedModels()"}));
}

TEST_F(ActArchiveTest, AFullDirectoryKeepsItsFirstEntriesAndGoesOn) {
  ImgArchiveWriter w;
  ASSERT_TRUE(w.AddItem("Player.cat", PlayerTree()));
  ASSERT_TRUE(w.AddItem("Shared.cat", SharedTree()));
  ASSERT_TRUE(w.AddItem("Private.cat", PrivateTree()));
  const std::vector<uint8_t> filler(16, 0);
  // The count starts at 3 for the three real trees already added. The archive ends up with five
  // entries more than the directory can hold.
  for (int i = 3; i < kActDirectoryCapacity + 5; ++i)
    ASSERT_TRUE(w.AddItem("F" + std::to_string(i) + ".cat", filler));
  ASSERT_TRUE(w.WriteFiles(root_ + "/Act/Act.DIR", root_ + "/Act/Act.IMG"));
  StartActionTrees();
  EXPECT_EQ(gActDirectory->GetCount(), kActDirectoryCapacity);
  EXPECT_TRUE(LogMentions("full at 800 entries"));
  // The real trees were written first and so are among the entries kept. Start-up still loads
  // Player and binds its references.
  EXPECT_NE(FindActionNode("/Global/Player/A/SharedRoot", nullptr), nullptr);
}

namespace {
std::vector<std::string> g_steps;
std::vector<std::pair<std::string, int>> g_branches;
}  // namespace

TEST_F(ActArchiveTest, HooksHearOfLoadedBranchesAndLoadingSteps) {
  g_steps.clear();
  g_branches.clear();
  struct Script : ScriptService {
    void TreeBranchLoaded(const char* name, ActionNode*, int flag) override {
      g_branches.emplace_back(name, flag);
    }
  } script;
  struct Loading : ShellService {
    bool LoadingScreenUp() override { return true; }
    void ShowLoadingStep(const char* title, const char* message) override {
      g_steps.push_back(std::string(title) + "|" + message);
    }
  } loading;
  {
    ScopedService<ScriptService> scriptGuard{&script};
    ScopedService<ShellService> loadingGuard{&loading};
    // Start-up runs inside the guards' scope, so the two local services hear all of it and are
    // unregistered before the results are checked.
    StartActionTrees();
  }
  EXPECT_EQ(g_steps.size(), kActPreloadCount + 2u);  // the list, then the two references it binds
  EXPECT_EQ(g_steps[0], "Loading the Game|Loading Act/Globals.act");
  // References are loaded and reported before the tree that contains them, so Player comes last.
  // They carry flag 1 and a bare file name, while the tree loaded by name has 0 and its path.
  // Shared.act appears once although it is referenced twice, since the second reference finds the
  // copy already there.
  const std::vector<std::pair<std::string, int>> expected = {
      {"Shared.act", 1}, {"Private.act", 1}, {"Act/Player.act", 0}};
  EXPECT_EQ(g_branches, expected);
}

TEST_F(ActArchiveTest, RefreshingSharedParentsRegistersEveryTopTree) {
  StartActionTrees();
  ActionNode* host = FindActionNode("/Global/Shared.act", nullptr);
  auto* m = static_cast<ActionNodeMultiParentReference*>(host->GetChild(0));
  // B is the parent kept for Player's key, so taking it out leaves only the host.
  m->RemoveParent(FindActionNode("/Global/Player/B", nullptr));
  EXPECT_EQ(m->ParentCount(), 1);
  // The refresh goes through the trees and enters their shared references again. It also leaves
  // the current tree key at -1, so no tree stays selected by accident.
  RefreshSharedParentsOfAllTrees();
  EXPECT_EQ(m->ParentCount(), 2);
  EXPECT_EQ(CurrentTreeKey, -1);
  // B is the parent for Player again and not A, just as after the first load, since one key keeps
  // one parent.
  EXPECT_EQ(m->GetParent(static_cast<int>(Key("Player"))),
            FindActionNode("/Global/Player/B", nullptr));
  // With -1 no tree is chosen, and the answer is the host bank that owns the shared copy.
  EXPECT_EQ(m->GetParent(-1), host);
}
