// The stimulus type table comes from the "Stimuli" attribute sets: the set's
// type picks the entry, type 87 and types outside the table are not entered,
// and a later set of one type replaces an earlier one.
#include "ai/paths/stimulus_butes.h"

#include <gtest/gtest.h>

#include "acttree/nodes/butes_tree.h"
#include "ai/paths/stimulus_manager.h"
#include "tests/acttree/act_test_support.h"

namespace {

// TearDown calls Destroy even though the test body has already called it, so Destroy must accept a
// second call. It runs before ResetButesTree so that the manager has left the callback list when
// the tree is reset.
class StimulusButesTest : public ActTreeTest {
 protected:
  void TearDown() override {
    CBroadcastStimulusManager::Destroy();
    ResetButesTree();
    ActTreeTest::TearDown();
  }
  // Patches a set at raw byte offsets and returns the index that a leaf's Plays takes. Bytes 52
  // and 54 are set while the test expects positionFromSource 1, moving 0 and targetFirst 1, so a
  // shifted flag offset would show.
  static int Set(ActTreeWriter& w, uint32_t type, uint32_t priority, float range) {
    return w.AddTemplate("StimulusButes", {ActPatch::U32(24, type), ActPatch::U32(28, priority),
                                           ActPatch::F32(32, 1.5f), ActPatch::F32(36, range),
                                           ActPatch::F32(40, 20.0f), ActPatch::F32(44, 12.0f),
                                           ActPatch::U8(52, 1), ActPatch::U8(54, 1)});
  }
};

TEST_F(StimulusButesTest, EachSetFillsTheEntryOfItsType) {
  ActTreeWriter w;
  const int first = Set(w, 5, 1, 4.0f);
  const int skipped = Set(w, 87, 9, 9.0f);
  const int later = Set(w, 5, 3, 6.0f);
  const int outside = Set(w, 200, 9, 9.0f);
  const int other = Set(w, 0, 7, 2.0f);
  // No field is patched, so this set keeps its defaults. It is added last: were its type 0 by
  // default, it would replace priority 7 in entry 0, and another enterable type would raise the
  // count to 3.
  const int defaults = w.AddTemplate("StimulusButes", {});
  w.SetRoot(ActNodeSpec::Bank("GlobalsBank")
                .Add(ActNodeSpec::Playable("Globals").Add(
                    ActNodeSpec::Bank("Stimuli")
                        .Add(ActNodeSpec::Leaf("A").Plays(first))
                        .Add(ActNodeSpec::Leaf("B").Plays(skipped))
                        .Add(ActNodeSpec::Leaf("C").Plays(later))
                        .Add(ActNodeSpec::Leaf("D").Plays(outside))
                        .Add(ActNodeSpec::Leaf("E").Plays(other))
                        .Add(ActNodeSpec::Leaf("F").Plays(defaults)))));
  ASSERT_NE(Load(w.Build()), nullptr);
  BuildGlobalButes();

  CBroadcastStimulusManager::Create();

  // Six sets leave two entries: types 5, 5 and 0 are entered, and the second 5 reuses the first
  // one's place.
  int entered = 0;
  for (int32_t t = 0; t < kStimulusTypeCount; ++t)
    if (CBroadcastStimulusManager::GetTypeEntry(t)) ++entered;
  EXPECT_EQ(entered, 2);
  const StimulusTypeEntry* e = CBroadcastStimulusManager::GetTypeEntry(5);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->priority, 3) << "the later set of a type wins";
  EXPECT_EQ(e->duration, 1.5f);
  EXPECT_EQ(e->defaultRange, 6.0f);
  EXPECT_EQ(e->sightRange, 20.0f);
  EXPECT_EQ(e->defaultAuthorityRange, 12.0f);
  EXPECT_EQ(e->positionFromSource, 1);
  EXPECT_EQ(e->moving, 0);
  EXPECT_EQ(e->targetFirst, 1);
  ASSERT_NE(CBroadcastStimulusManager::GetTypeEntry(0), nullptr);
  EXPECT_EQ(CBroadcastStimulusManager::GetTypeEntry(0)->priority, 7);

  // The manager reads the table again when the tree asks, and stops
  // listening when it goes.
  const ButesCallback* c = ButesCallbackList();
  ASSERT_NE(c, nullptr);
  // Emptying entry 5 first means that only the callback can bring it back, which proves that the
  // table is read again.
  CBroadcastStimulusManager::SetTypeEntry(5, nullptr);
  c->function(c->data);
  ASSERT_NE(CBroadcastStimulusManager::GetTypeEntry(5), nullptr);
  EXPECT_EQ(CBroadcastStimulusManager::GetTypeEntry(5)->priority, 3);
  CBroadcastStimulusManager::Destroy();
  EXPECT_EQ(ButesCallbackList(), nullptr);
}

}  // namespace
