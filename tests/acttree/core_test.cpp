// Name keys, paths, type numbers and the track base.
#include <gtest/gtest.h>

#include "acttree/core/hash_id.h"
#include "acttree/registered_kinds.h"
#include "acttree/nodes/action_node.h"
#include "acttree/nodes/compressed_tree.h"

// Checks the small pieces the action trees rest on: name hashing, key paths, type numbers and the
// base Track. No tree is loaded and no fixture is shared. Two steps depend on order: the global
// directory keys are compared only after InitialisePathKeys has run, and the bank answers one IsA
// call before the type numbers are read.
TEST(HashIdTest, GoldenKeys) {
  struct Case {
    const char* name;
    HashID key;
  } cases[] = {
      {"", 0u},
      {"A", 65u},
      {"ab", 65u * 131 + 66},  // upper-cased first
      {"aB", 65u * 131 + 66},
      {"Global", 0x026A69A7u},
      {"\xE9", 0x7FFFFFE9u},  // a byte >= 0x80 counts as signed
      {"a\xFF", (65u * 131 - 1) & 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    // Starts non-zero so that the empty name has to write 0, not merely leave the key alone. For
    // "ab" the result is 65 * 131 + 66 = 8581.
    HashID k = 1;
    AssignName(k, c.name);
    EXPECT_EQ(k, c.key) << c.name;
  }
  HashID k = 5;
  // A null name clears the key just as an empty one does: 5 becomes 0.
  AssignName(k, nullptr);
  EXPECT_EQ(k, 0u);
  // SetValue stores all 32 bits as given, whereas the hashed rows above stay within 31 bits.
  SetValue(k, -1);
  EXPECT_EQ(k, 0xFFFFFFFFu);
}

TEST(HashIdTest, PathsBorrowOrHoldTheirKeys) {
  const HashID keys[3] = {1, 2, 3};
  HashIDPath borrowed(3, keys);
  EXPECT_EQ(borrowed.keys, keys);
  HashIDPath held{4, 5};
  // A path holding its own keys must point the copy at the copy's inline array; sharing the
  // source's pointer would dangle once the source is gone.
  HashIDPath copy = held;
  EXPECT_EQ(copy.count, 2);
  EXPECT_EQ(copy.keys, copy.inlineKeys);
  EXPECT_EQ(copy.keys[1], 5u);
  // A borrowed path copies only the pointer, so the caller's array has to outlive both.
  HashIDPath copyOfBorrowed = borrowed;
  EXPECT_EQ(copyOfBorrowed.keys, keys);
  InitialisePathKeys();
  EXPECT_EQ(gParentDirKey, ComputeNameHash(".."));
  EXPECT_EQ(gCurrentDirKey, ComputeNameHash("."));
}

TEST(TypeIdTest, NumbersAreDistinctAndChainsAnswerForTheirAncestors) {
  ActionNodeBank bank;
  // Whatever the argument, the first test assigns the class a number.
  bank.IsA(0xFFFF);
  const TypeId node = ActionNode::GetTypeId(), impl = ActionNodeImplementation::GetTypeId(),
               playable = ActionNodePlayable::GetTypeId(), ref = ActionNodeReference::GetTypeId(),
               file = ActionNodeFileReference::GetTypeId(),
               multi = ActionNodeMultiParentReference::GetTypeId();
  const TypeId all[] = {node,
                        impl,
                        playable,
                        ref,
                        file,
                        multi,
                        Track::GetTypeId(),
                        Condition::GetTypeId(),
                        TrackOrCondition::GetTypeId()};
  for (size_t i = 0; i < std::size(all); ++i)
    for (size_t j = i + 1; j < std::size(all); ++j) EXPECT_NE(all[i], all[j]);
  EXPECT_TRUE(bank.IsA(impl));
  EXPECT_TRUE(bank.IsA(node));
  EXPECT_FALSE(bank.IsA(playable));
  // The multi-parent reference answers for its whole chain of file reference, reference and node,
  // but not for the implementation branch beside it.
  ActionNodeMultiParentReference m("a.act", "Act/");
  EXPECT_TRUE(m.IsA(file) && m.IsA(ref) && m.IsA(node) && m.IsA(multi));
  EXPECT_FALSE(m.IsA(impl));
  ActionNodePlayableLeafImplementation leaf;
  EXPECT_TRUE(leaf.IsA(playable) && leaf.IsA(impl));
  SequenceTrack track;
  EXPECT_TRUE(track.IsA(Track::GetTypeId()) && track.IsA(TrackOrCondition::GetTypeId()));
  EXPECT_FALSE(track.IsA(Condition::GetTypeId()));
  EXPECT_TRUE(Track::IsTypeOf(Track::GetTypeId()));
}

TEST(TrackTest, BaseTrackDefaultsAndEndsAtItsFirstUpdate) {
  Track track;
  EXPECT_EQ(track.Image().Size(), 24u);
  EXPECT_FALSE(track.KeepAlive());
  EXPECT_EQ(track.StartTime(), 0.0f);
  EXPECT_EQ(track.EndTime(), -1.0f);
  EXPECT_EQ(track.Template().body, nullptr);
  EXPECT_FALSE(track.Start(nullptr));
  EXPECT_FALSE(track.Update(0.02f));
  EXPECT_FALSE(track.End());
  // Image reads and writes outside the object are refused.
  EXPECT_FALSE(track.Image().Set<uint32_t>(22, 1));
  // In a 24-byte image the last whole uint32 starts at 20: the write at 22 would cover bytes 22 to
  // 25, and a read at 24 yields 0.
  EXPECT_EQ(track.Image().Get<uint32_t>(24), 0u);
}
