#include "ai/objectives/objective_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/objectives/combat_objectives.h"
#include "ai/objectives/movement_objectives.h"
#include "tests/support/case_names.h"
#include "world/entities/object.h"
#include "world/entities/pools.h"
#include "world/entities/safe_ref.h"
#include "world/entities/world.h"

namespace {

// An objective whose completion the test sets.
class TestObjective : public Objective {
 public:
  // The kind is free, so one class can stand for whichever kind a case needs. It carries no
  // entity, so attacks and prop breaks, which are compared by target, are built as their real
  // classes.
  explicit TestObjective(int32_t kind, bool done = false) : Objective(nullptr, kind), done(done) {}
  bool IsComplete() override { return done; }
  bool done;
};

// Ties each case to a balance: whatever it hands to the queue must be gone by the end of TearDown,
// or the live count differs from the baseline.
class ObjectiveQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    removed.clear();
    // Taken before the case makes anything, so the final check is a difference and does not depend
    // on objectives alive elsewhere.
    baseline = LiveObjectiveCount();
    // The middle member, the release hook, stays null because `removed` belongs to the fixture and
    // must not be freed along with the callback.
    queue.SetRemovalCallback({[](void* data, int32_t kind) {
                                static_cast<std::vector<int32_t>*>(data)->push_back(kind);
                              },
                              nullptr, &removed});
  }
  void TearDown() override {
    // The callback goes first, so that the clearing below adds nothing to `removed`. The default
    // is held apart from the queued items and is let go of by its own call before the count is
    // compared.
    queue.SetRemovalCallback({});
    queue.SetDefaultObjective(nullptr);
    queue.Clear();
    EXPECT_EQ(LiveObjectiveCount(), baseline);
  }
  // Listed from the head, index 0, to the tail, so an expected list reads in the order the
  // objectives would be carried out.
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> k;
    for (uint32_t i = 0; i < queue.count; ++i) k.push_back(queue.items[i]->kind);
    return k;
  }
  std::vector<int32_t> removed;
  int32_t baseline = 0;
  ObjectiveQueue queue{nullptr};
};

TEST_F(ObjectiveQueueTest, EmptyQueueAnswersWithTheDefaultAndKeepsIt) {
  EXPECT_EQ(queue.GetCurrentObjective(), nullptr);
  auto* wander = new WanderObjective(nullptr, 0.3f);
  queue.SetDefaultObjective(wander);
  EXPECT_EQ(queue.GetCurrentObjective(), wander);
  // A new objective starts with no references; the queue's own is the one counted here.
  EXPECT_EQ(wander->references, 1);
  // With only a default there is nothing queued to remove, so the call reports false and the
  // default goes on answering.
  EXPECT_FALSE(queue.RemoveCurrent());
  EXPECT_EQ(queue.GetCurrentObjective(), wander);
  // A queued objective stands in front of the default.
  auto* face = new TestObjective(kObjectiveFaceHeading);
  EXPECT_TRUE(queue.AddObjective(face));
  EXPECT_EQ(queue.GetCurrentObjective(), face);
  // Replacing the default announces the one that leaves.
  queue.SetDefaultObjective(new IdleObjective(nullptr));
  EXPECT_EQ(removed, std::vector<int32_t>({kObjectiveWander}));
  // Handing the default back in keeps it.
  Objective* idle = queue.defaultObjective;
  // Releasing the old default before referencing the new one would free it here, as both are the
  // same object with a single reference. The count must come out at 1, neither 0 nor 2.
  queue.SetDefaultObjective(idle);
  EXPECT_EQ(queue.defaultObjective, idle);
  EXPECT_EQ(idle->references, 1);
}

// Removal runs from the head and stops at the first unfinished objective. MoveToEntity is complete
// too, yet it stays because the unfinished FaceHeading stands before it.
TEST_F(ObjectiveQueueTest, CompletedHeadsLeaveTogetherAndACompleteDefaultStays) {
  auto* def = new TestObjective(kObjectiveIdle, true);
  queue.SetDefaultObjective(def);
  queue.RemoveCompleted();
  EXPECT_EQ(queue.GetCurrentObjective(), def);
  queue.AddObjective(new TestObjective(kObjectiveMoveToPos, true));
  queue.AddObjective(new TestObjective(kObjectiveMoveToStimulus, true));
  queue.AddObjective(new TestObjective(kObjectiveFaceHeading, false));
  queue.AddObjective(new TestObjective(kObjectiveMoveToEntity, true));
  queue.RemoveCompleted();
  EXPECT_EQ(removed, std::vector<int32_t>({kObjectiveMoveToPos, kObjectiveMoveToStimulus}));
  EXPECT_EQ(Kinds(), std::vector<int32_t>({kObjectiveFaceHeading, kObjectiveMoveToEntity}));
}

TEST_F(ObjectiveQueueTest, TheTwentyFirstObjectiveIsRefusedAndDestroyed) {
  for (uint32_t i = 0; i < ObjectiveQueue::kCapacity; ++i)
    ASSERT_TRUE(queue.AddObjective(new TestObjective(kObjectiveIdle)));
  // Both Add calls own what they are given even when they refuse it, so the count must be the same
  // after two failed calls. A caller must not touch the objective after a refusal.
  const int32_t before = LiveObjectiveCount();
  EXPECT_FALSE(queue.AddObjective(new TestObjective(kObjectiveWander)));
  EXPECT_FALSE(queue.AddObjectiveAtFront(new TestObjective(kObjectiveWander)));
  EXPECT_EQ(LiveObjectiveCount(), before);
  // InsertAt takes no reference when it refuses: the caller still owns it.
  IdleObjective kept(nullptr);
  // `kept` lives on the stack, so a reference taken and released again inside the refusal would
  // try to delete it.
  EXPECT_FALSE(queue.InsertAt(&kept, 3));
  EXPECT_EQ(kept.references, 0);
  // Kind 9 is kObjectiveIdle, which filled the queue; neither refusal may push out or overwrite an
  // entry.
  for (uint32_t i = 0; i < ObjectiveQueue::kCapacity; ++i) EXPECT_EQ(queue.items[i]->kind, 9);
}

// One row of the repeat rule. Two objectives are queued before the third is offered, so a wanted
// count of 2 means it was folded away and 3 means it was queued.
struct DuplicateCase {
  const char* name;
  bool front;         // AddObjectiveAtFront rather than AddObjective
  int32_t firstKind;  // the objective compared with
  bool sameEntity;
  uint32_t wantCount;
};

class ObjectiveDuplicateTest : public ObjectiveQueueTest,
                               public ::testing::WithParamInterface<DuplicateCase> {
 protected:
  void SetUp() override {
    ObjectiveQueueTest::SetUp();
    // The entities are made last, once the pools, the reference table and the world are up.
    CPools::Initialise();
    InitSafeReferences();
    CWorld::Initialise();
    a = new CObject;
    b = new CObject;
  }
  void TearDown() override {
    // The queue is emptied first, while the entities its objectives refer to still exist; the
    // world and pools go only after both entities are deleted.
    ObjectiveQueueTest::TearDown();
    delete a;
    delete b;
    CWorld::ShutDown();
    CPools::ShutDown();
  }
  // Only the attack and prop-break classes carry `e`; for other kinds it is ignored.
  Objective* Make(int32_t kind, CEntity* e) {
    if (kind == kObjectiveAttackPed) return new AttackPedObjective(nullptr, e, 0);
    if (kind == kObjectiveBreakProp) return new BreakPropObjective(nullptr, e, 0, CVector());
    return new TestObjective(kind);
  }
  CEntity* a = nullptr;
  CEntity* b = nullptr;
};

TEST_P(ObjectiveDuplicateTest, RepeatAgainstTheSameEntityIsFolded) {
  const DuplicateCase& c = GetParam();
  // The compared end holds `firstKind` on a; the other end something else.
  queue.AddObjective(Make(c.front ? c.firstKind : kObjectiveIdle, a));
  queue.AddObjective(Make(c.front ? kObjectiveIdle : c.firstKind, a));
  // A prop break is offered against a prop break; every other row offers an attack, so its first
  // kind decides whether there is anything to match.
  const int32_t kind =
      c.firstKind == kObjectiveBreakProp ? kObjectiveBreakProp : kObjectiveAttackPed;
  Objective* added = Make(kind, c.sameEntity ? a : b);
  // True comes back for a folded repeat as well, so the result tells that the request was met, not
  // that the queue grew.
  EXPECT_TRUE(c.front ? queue.AddObjectiveAtFront(added) : queue.AddObjective(added));
  EXPECT_EQ(queue.count, c.wantCount);
  // Folding is not a removal and sends no notice. The live count at teardown shows that the folded
  // objective was freed.
  EXPECT_TRUE(removed.empty());
}

// With AttackSameTargetAtTail the queue is Idle, Attack on a; another Attack on a leaves 2.
// FrontComparesTheHead has Attack on a, then Idle, and adding at the front compares with the head
// instead, again leaving 2.
INSTANTIATE_TEST_SUITE_P(
    Table, ObjectiveDuplicateTest,
    ::testing::Values(DuplicateCase{"AttackSameTargetAtTail", false, kObjectiveAttackPed, true, 2},
                      DuplicateCase{"AttackOtherTarget", false, kObjectiveAttackPed, false, 3},
                      DuplicateCase{"TailNotAttack", false, kObjectiveIdle, true, 3},
                      DuplicateCase{"BreakSameProp", false, kObjectiveBreakProp, true, 2},
                      DuplicateCase{"BreakOtherProp", false, kObjectiveBreakProp, false, 3},
                      DuplicateCase{"FrontComparesTheHead", true, kObjectiveAttackPed, true, 2},
                      DuplicateCase{"CoverIsNeverFolded", false, kObjectiveCover, true, 3}),
    CaseName());

TEST_F(ObjectiveQueueTest, RemovingByKindPredicateIndexAndIdentity) {
  // Inserting skips the repeat rule, so two attacks stand side by side.
  for (int32_t k : {7, 7, 2, 7, 3, 9}) {
    Objective* o = k == kObjectiveAttackPed
                       ? static_cast<Objective*>(new AttackPedObjective(nullptr, nullptr, 0))
                       : new TestObjective(k);
    // An index equal to the count appends.
    queue.InsertAt(o, queue.count);
  }
  queue.RemoveAllOfKind(kObjectiveAttackPed);
  EXPECT_EQ(Kinds(), std::vector<int32_t>({2, 3, 9}));
  EXPECT_EQ(removed, std::vector<int32_t>({7, 7, 7}));
  queue.RemoveIf([](Objective* o, void*) { return o->kind == 3; }, nullptr);
  EXPECT_EQ(Kinds(), std::vector<int32_t>({2, 9}));
  queue.RemoveIfNot([](Objective* o, void*) { return o->kind == 9; }, nullptr);
  EXPECT_EQ(Kinds(), std::vector<int32_t>({9}));
  // One objective is left, so index 1 is already out of range for removing, though the next line
  // may insert there.
  EXPECT_FALSE(queue.RemoveAt(1));
  EXPECT_TRUE(queue.InsertAt(new TestObjective(4), 1));
  TestObjective beyond(5);
  // The count is 2, so 3 would leave a gap and is refused; `beyond` is on the stack and must not
  // be kept.
  EXPECT_FALSE(queue.InsertAt(&beyond, 3));
  EXPECT_EQ(Kinds(), std::vector<int32_t>({9, 4}));
  Objective* four = queue.items[1];
  queue.RemoveObjective(four);
  EXPECT_EQ(Kinds(), std::vector<int32_t>({9}));
}

TEST_F(ObjectiveQueueTest, MoveToFrontOfTheHeadNotifiesOnceAndKeepsOrder) {
  for (int32_t k : {2, 3, 4}) queue.AddObjective(new TestObjective(k));
  Objective* head = queue.items[0];
  queue.MoveToFront(head);
  EXPECT_EQ(Kinds(), std::vector<int32_t>({2, 3, 4}));
  // Moving the head changes no order, yet the callback hears of it as a removal, so a notice does
  // not prove that the objective has left the queue for good.
  EXPECT_EQ(removed, std::vector<int32_t>({2}));
  EXPECT_EQ(head->references, 1);
  queue.MoveToFront(queue.items[2]);
  EXPECT_EQ(Kinds(), std::vector<int32_t>({4, 2, 3}));
  // Not queued, or null: nothing.
  TestObjective outside(5);
  // Holding a reference keeps a stray take-and-release from reaching zero and deleting a stack
  // object.
  outside.AddRef();
  queue.MoveToFront(&outside);
  queue.MoveToFront(nullptr);
  EXPECT_EQ(Kinds(), std::vector<int32_t>({4, 2, 3}));
}

TEST_F(ObjectiveQueueTest, FindsQueuedFirstThenTheDefault) {
  queue.SetDefaultObjective(new TestObjective(kObjectiveJump));
  EXPECT_EQ(queue.FindJumpObjective(), queue.defaultObjective);
  // The search by kind looks at queued objectives alone, while FindJumpObjective falls back on the
  // default.
  EXPECT_EQ(queue.FindObjectiveOfKind(kObjectiveJump), nullptr);
  EXPECT_EQ(queue.FindFollowPathObjective(), nullptr);
  queue.AddObjective(new TestObjective(kObjectiveJump));
  EXPECT_EQ(queue.FindJumpObjective(), queue.items[0]);
}

// The queue lives in an inner block so that its destructor runs before the checks, and the lists
// it writes to are declared outside to outlive it.
TEST(ObjectiveQueueLife, DestroyingTheQueueAnnouncesQueuedButNotTheDefault) {
  std::vector<int32_t> removed;
  int32_t released = 0;
  {
    ObjectiveQueue q(nullptr);
    q.SetRemovalCallback(
        {[](void* d, int32_t k) { static_cast<std::vector<int32_t>*>(d)->push_back(k); }, nullptr,
         &removed});
    q.SetDefaultObjective(new WanderObjective(nullptr, 0.3f));
    q.AddObjective(new TestObjective(kObjectiveFlee));
    q.AddObjective(new TestObjective(kObjectivePickup));
    ObjectiveRemovedCallback counted;
    counted.call = [](void*, int32_t) {};
    counted.release = [](void* d) { ++*static_cast<int32_t*>(d); };
    counted.data = &released;
    // Swapping callbacks releases the old one (it had no release).
    q.SetRemovalCallback(counted);
    // Replacing `counted` calls its release once with its data, which takes `released` from 0 to
    // 1.
    q.SetRemovalCallback(
        {[](void* d, int32_t k) { static_cast<std::vector<int32_t>*>(d)->push_back(k); }, nullptr,
         &removed});
  }
  EXPECT_EQ(removed, std::vector<int32_t>({kObjectiveFlee, kObjectivePickup}));
  EXPECT_EQ(released, 1);
}

TEST(ObjectiveKinds, NamesAndClassNumbers) {
  // Names exist for 0 to 33; a number on either side of that range gives a fixed text instead of
  // reading past the table.
  EXPECT_STREQ(GetObjectiveKindName(0), "MoveToPos");
  EXPECT_STREQ(GetObjectiveKindName(10), "Wander");
  EXPECT_STREQ(GetObjectiveKindName(33), "BikeBrawl");
  EXPECT_STREQ(GetObjectiveKindName(34), "Unknown");
  EXPECT_STREQ(GetObjectiveKindName(-1), "Unknown");
  WanderObjective w(nullptr, 0.3f);
  IdleObjective idle(nullptr);
  // IsA accepts the object's own class and its base, but not a sibling derived from the same base.
  EXPECT_TRUE(w.IsA(WanderObjective::GetTypeId()));
  EXPECT_TRUE(w.IsA(Objective::GetTypeId()));
  EXPECT_FALSE(idle.IsA(WanderObjective::GetTypeId()));
  EXPECT_TRUE(idle.IsA(Objective::GetTypeId()));
  EXPECT_NE(WanderObjective::GetTypeId(), BreakPropObjective::GetTypeId());
}

}  // namespace

namespace {

// An objective whose check clears its own queue, as an arrival callback that
// stops its own ped does; it notes whether it was freed inside the check.
class SelfStoppingObjective : public Objective {
 public:
  SelfStoppingObjective(ObjectiveQueue* q, bool* freedInCheck)
      : Objective(nullptr, kObjectiveMoveToPos), queue(q), freed(freedInCheck) {}
  ~SelfStoppingObjective() override {
    // The flag is static, so IsComplete can reset it after Clear without writing into the object,
    // even if that object were already freed.
    if (checking) *freed = true;
  }
  bool IsComplete() override {
    checking = true;
    queue->Clear();
    checking = false;
    return true;
  }
  ObjectiveQueue* queue;
  bool* freed;
  inline static bool checking = false;
};

TEST_F(ObjectiveQueueTest, AnObjectiveThatClearsItsQueueInItsCheckOutlivesTheCheck) {
  bool freedInCheck = false;
  queue.AddObjective(new SelfStoppingObjective(&queue, &freedInCheck));
  queue.AddObjective(new TestObjective(kObjectiveFaceHeading, true));
  // Clear runs in the middle of the head's check, so the queue must hold its own reference across
  // the call. Both kinds are announced once, and nothing is removed a second time when the check
  // returns true.
  queue.RemoveCompleted();
  EXPECT_FALSE(freedInCheck);
  EXPECT_EQ(queue.count, 0u);
  EXPECT_EQ(removed, std::vector<int32_t>({kObjectiveMoveToPos, kObjectiveFaceHeading}));
}

// A removal notice that edits the same queue sees it whole, and each
// objective leaves once.
TEST_F(ObjectiveQueueTest, ARemovalNoticeThatEditsItsQueueReleasesEachObjectiveOnce) {
  struct Notice {
    ObjectiveQueue* queue;
    std::vector<int32_t> kinds;
  } notice{&queue, {}};
  // Each notice calls Clear again, so they nest: removing MoveToPos clears FaceHeading, whose
  // notice clears Idle. An objective must be out of the queue before its notice is sent, or the
  // nested Clear would find it again.
  queue.SetRemovalCallback({[](void* data, int32_t kind) {
                              auto* n = static_cast<Notice*>(data);
                              n->kinds.push_back(kind);
                              n->queue->Clear();
                            },
                            nullptr, &notice});
  queue.AddObjective(new TestObjective(kObjectiveMoveToPos));
  queue.AddObjective(new TestObjective(kObjectiveFaceHeading));
  queue.AddObjective(new TestObjective(kObjectiveIdle));
  EXPECT_TRUE(queue.RemoveCurrent());
  EXPECT_EQ(queue.count, 0u);
  EXPECT_EQ(notice.kinds,
            std::vector<int32_t>({kObjectiveMoveToPos, kObjectiveFaceHeading, kObjectiveIdle}));
  EXPECT_EQ(LiveObjectiveCount(), baseline);
}

}  // namespace
