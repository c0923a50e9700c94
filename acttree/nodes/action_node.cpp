/*
 * Holds the action trees in memory and answers two questions about them: which playable node
 * passes its conditions first, and which node a path names. Banks try their children in order,
 * playables choose themselves, and references pass calls on to a target loaded from another file.
 * A shared file is loaded under one host in the global bank, and its multi-parent node keeps a
 * parent for each tree that uses it. CurrentTreeKey picks among those parents whenever a caller
 * passes -1, so it must be right before any upward walk. Changes to a child list are reported, so
 * that banks rebuild their flattened choice.
 */
#include "acttree/nodes/action_node.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <typeinfo>

#include "acttree/nodes/action_context.h"
#include "acttree/core/registry.h"
#include "services/script_service.h"
#include "acttree/nodes/action_tree_loader.h"
#include "acttree/nodes/compressed_tree.h"
#include "acttree/nodes/path_tokenizer.h"
#include "app/core/memory_heap.h"
#include "platform/log.h"

// Top-level trees are the direct children of this bank, and the name key of such a child serves as
// its tree key.
ActionNodeBank* gGlobalBank = nullptr;
// The tree that GetParent(-1) on a shared node answers for. At -1 no tree is named and the node
// gives its plain stored parent. BindShared leaves this set to the tree of the reference it bound;
// RefreshSharedParentsOfAllTrees puts it back to -1.
int32_t CurrentTreeKey = -1;

namespace {
TypeIdSlot g_nodeType, g_implType, g_playableType, g_referenceType, g_fileRefType, g_multiType;
// While this is on, a shared reference that is destroyed does not look for its host to take its
// parent entry back, since reaching the host means reading nodes that may already be gone.
bool g_tearingDown = false;

// Capacities the array behind the first child grows through; past 200 it doubles instead.
constexpr uint32_t kRestSeries[] = {3, 6, 12, 30, 70, 125, 200};
// Longest path in characters without the terminating zero, so buffers are one larger. snprintf
// returns the length it needed, so a longer path is refused rather than used cut short.
constexpr size_t kMaxHostPath = 259;
// Upward walks and reference descents stop here: shared trees that name each
// other could otherwise make them endless.
constexpr int kMaxWalk = 4096;
// Limits the recursion of FirstPlayableWithin and BindWithin. It counts levels of nodes, ordinary
// children as well as references.
constexpr int kMaxBindDepth = 256;
}  // namespace

void SetActionTreesTearingDown(bool on) { g_tearingDown = on; }

// --- NodeList -------------------------------------------------------------------------

ActionNode* NodeList::Get(int32_t i) const {
  if (i < 0 || static_cast<uint32_t>(i) >= m_count) return nullptr;
  // The first child sits in the list itself, so child i is m_rest[i - 1] and a list of one needs
  // no array.
  return i == 0 ? m_first : m_rest[i - 1];
}

// n counts the slots behind the first child. The copy bound is written i + 1 < m_count because
// m_count - 1 would wrap to a huge unsigned number on an empty list.
void NodeList::ReserveRest(uint32_t n) {
  if (n <= m_restCapacity) return;
  ActionNode** rest = new ActionNode*[n]();
  for (uint32_t i = 0; i + 1 < m_count; ++i) rest[i] = m_rest[i];
  delete[] m_rest;
  m_rest = rest;
  m_restCapacity = n;
}

void NodeList::Append(ActionNode* node) {
  ActionTreeShapeChanged();
  if (m_count == 0) {
    m_first = node;
    m_count = 1;
    return;
  }
  // Full once the first child and all m_restCapacity slots are taken. The second child finds
  // capacity 0 and gets 3 slots, enough for four children; the fifth raises it to 6. A capacity of
  // 200 has no larger step, so the next is 400.
  if (m_count == m_restCapacity + 1) {
    uint32_t next = m_restCapacity * 2;
    for (uint32_t step : kRestSeries)
      if (step > m_restCapacity) {
        next = step;
        break;
      }
    ReserveRest(next);
  }
  m_rest[m_count - 1] = node;
  ++m_count;
}

// Takes out the first match and closes the gap, so the order, which is also the order of choice,
// is kept. The node is neither destroyed nor told; that is left to the caller.
bool NodeList::Remove(ActionNode* node) {
  ActionTreeShapeChanged();
  for (uint32_t i = 0; i < m_count; ++i) {
    if (Get(static_cast<int32_t>(i)) != node) continue;
    for (uint32_t j = i; j + 1 < m_count; ++j) {
      ActionNode* later = Get(static_cast<int32_t>(j + 1));
      if (j == 0)
        m_first = later;
      else
        m_rest[j - 1] = later;
    }
    --m_count;
    return true;
  }
  return false;
}

// --- ActionNode -----------------------------------------------------------------------

ActionNode::~ActionNode() { ActionTreeShapeChanged(); }

TypeId ActionNode::GetTypeId() { return g_nodeType.Get(); }
bool ActionNode::IsA(TypeId t) const { return t == GetTypeId(); }
ActionNode* ActionNode::FindByName(const HashID*) { return nullptr; }
void ActionNode::AddChild(ActionNode*) {}
bool ActionNode::RemoveChild(ActionNode*) { return false; }
// An ordinary node has one parent in every tree, so the key is ignored; the multi-parent reference
// is where it matters.
ActionNode* ActionNode::GetParent(int) const { return m_parent; }

namespace {
// The child's first weighted-random condition, wherever it stands in its list.
Condition* WeightedCondition(const ActionNode* child, float* weight) {
  const int n = child ? child->GetConditionCount() : 0;
  for (int i = 0; i < n; ++i) {
    Condition* c = child->GetCondition(i);
    if (c && c->GetRandomWeight(weight)) return c;
  }
  return nullptr;
}
}  // namespace

// Turns the children's random weights into running thresholds. With weights 1 and 3 the total is
// 4: the first condition receives (0, 4), and the second receives whatever the first returned,
// with the same total. Children without a weighted condition add nothing and are passed over, and
// the same is then done one level down.
void ActionNode::PrepareWeights() {
  const int n = GetChildCount();
  float total = 0.0f;
  for (int i = 0; i < n; ++i) {
    float w = 0.0f;
    if (WeightedCondition(GetChild(i), &w)) total += w;
  }
  // An only child is given a total of 1 whatever its own weight, even when it has none.
  if (n == 1) total = 1.0f;
  float running = 0.0f;
  for (int i = 0; i < n; ++i) {
    float w = 0.0f;
    if (Condition* c = WeightedCondition(GetChild(i), &w))
      running = c->SetThreshold(running, total);
  }
  for (int i = 0; i < n; ++i)
    if (ActionNode* child = GetChild(i)) child->PrepareWeights();
}

void ActionNode::RefreshSharedParents() {
  const int n = GetChildCount();
  for (int i = 0; i < n; ++i)
    if (ActionNode* child = GetChild(i)) child->RefreshSharedParents();
}

// The search begins at the parent, so a node is not its own ancestor. The same treeKey goes to
// each step, which keeps the climb inside one tree when it leaves a shared subtree.
bool ActionNode::HasAncestorNamed(const HashID* key, int treeKey) const {
  if (!key) return false;
  int steps = 0;
  for (const ActionNode* n = GetParent(treeKey); n && steps < kMaxWalk;
       n = n->GetParent(treeKey), ++steps)
    if (n->NameKey() == *key) return true;
  return false;
}

bool ActionNode::HasAncestorNamedAny(const HashID* keys, int count, int treeKey) const {
  if (!keys) return false;
  int steps = 0;
  for (const ActionNode* n = GetParent(treeKey); n && steps < kMaxWalk;
       n = n->GetParent(treeKey), ++steps)
    for (int i = 0; i < count; ++i)
      if (n->NameKey() == keys[i]) return true;
  return false;
}

bool ActionNode::HasAncestor(const ActionNode* node, int treeKey) const {
  int steps = 0;
  for (const ActionNode* n = GetParent(treeKey); n && steps < kMaxWalk;
       n = n->GetParent(treeKey), ++steps)
    if (n == node) return true;
  return false;
}

// --- ActionNodeImplementation ---------------------------------------------------------

ActionNodeImplementation::~ActionNodeImplementation() { delete m_conditions; }

TypeId ActionNodeImplementation::GetTypeId() { return g_implType.Get(); }
// Each class tests its own id and then asks its base, so IsA is true for the class and everything
// it derives from.
bool ActionNodeImplementation::IsA(TypeId t) const {
  return t == GetTypeId() || ActionNode::IsA(t);
}

ActionNode* ActionNodeImplementation::FindByName(const HashID* key) {
  if (!key || *key == gUnnamedNodeKey) return nullptr;
  return *key == m_name ? this : nullptr;
}

// Sets the upward link only: this class has no child list, so the child is not reachable from
// here. Classes that hold children override this.
void ActionNodeImplementation::AddChild(ActionNode* child) {
  if (child) child->SetParent(this);
}

Condition* ActionNodeImplementation::GetCondition(int i) const {
  return m_conditions ? m_conditions->Get(i) : nullptr;
}

Condition* ActionNodeImplementation::AddCondition(Condition* condition) {
  if (!condition) return nullptr;
  ScopedMemoryTag tag(MemoryTagName::kNodeConditions);
  if (!m_conditions) m_conditions = new ConditionList;
  m_conditions->Append(condition);
  return condition;
}

void ActionNodeImplementation::ReserveConditions(int n) {
  if (n <= 0) return;
  ScopedMemoryTag tag(MemoryTagName::kNodeConditions);
  if (!m_conditions) m_conditions = new ConditionList;
  m_conditions->Reserve(n);
}

// A node without a list passes and leaves EvaluatedNode as it was. SelectPlayable on a bank
// reproduces exactly this when it reads flags directly, so the two must change together.
bool ActionNodeImplementation::ConditionsPass(ActionContext* context) {
  if (!m_conditions) return true;
  if (context) context->EvaluatedNode = this;
  return m_conditions->Evaluate(context);
}

// --- Banks ----------------------------------------------------------------------------

namespace {
// Goes depth first: everything beneath one child is searched before the next child is looked at.
ActionNode* FindAmongChildren(const NodeList& children, const HashID* key) {
  for (int32_t i = 0; i < children.Count(); ++i)
    if (ActionNode* child = children.Get(i))
      if (ActionNode* found = child->FindByName(key)) return found;
  return nullptr;
}

void DestroyHeapChildren(NodeList& children) {
  // Collected first because Remove shifts later children down, which would make a loop by index
  // skip some. Children that are not heap nodes stay in the list, and the callers' Clear then
  // drops them undestroyed.
  std::vector<ActionNode*> heap;
  for (int32_t i = 0; i < children.Count(); ++i)
    if (ActionNode* child = children.Get(i); child && child->IsHeapNode()) heap.push_back(child);
  for (ActionNode* child : heap) {
    children.Remove(child);
    DestroyNode(child);
  }
}
}  // namespace

ActionNode* ActionNodeBank::FindByName(const HashID* key) {
  if (!key || *key == gUnnamedNodeKey) return nullptr;
  if (*key == m_name) return this;
  return FindAmongChildren(m_children, key);
}

void ActionNodeBank::AddChild(ActionNode* child) {
  if (!child) return;
  child->SetParent(this);
  m_children.Append(child);
}

void ActionNodeBank::DeleteChildren() {
  DestroyHeapChildren(m_children);
  m_children.Clear();
}

void ActionNodeBank::ReserveChildren(int n) {
  // The first child needs no slot, so room for n children is n - 1 slots, and for one child none.
  if (n > 1) m_children.ReserveRest(static_cast<uint32_t>(n - 1));
}

// The plain walk: asks each child from index first on and returns the first node chosen. It
// finishes a choice whose flattened list has gone out of date midway.
ActionNode* ActionNodeBank::SelectFrom(int32_t first, ActionContext* context) {
  for (int32_t i = first; i < m_children.Count(); ++i)
    if (ActionNode* child = m_children.Get(i))
      if (ActionNode* chosen = child->SelectPlayable(context)) return chosen;
  return nullptr;
}

namespace {
// A child that chooses itself exactly when its own conditions pass.
bool ChoosesItself(const ActionNode& node) {
  // Compares exact types, since IsA would also accept a derived class whose SelectPlayable may do
  // something else. Such a class goes the long way through its own method.
  const std::type_info& t = typeid(node);
  return t == typeid(ActionNodePlayableLeafImplementation) ||
         t == typeid(ActionNodePlayableImplementation) || t == typeid(ActionNodePlayable);
}
}  // namespace

// Closes each child's run of flag indices: as an index it is past any table,
// so a run's walk stops on it without testing for its end at every member.
constexpr uint8_t kFlatRunEnd[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// Sorts the children into three kinds so that SelectPlayable can avoid most virtual calls: kChosen
// has no conditions and wins at once, kFlags needs only flags from one shared table, and kCall
// must be asked. Order is kept, because the first child that passes wins.
void ActionNodeBank::BuildFlatChoice() {
  ScopedMemoryTag tag(MemoryTagName::kActionTree);
  m_flat.clear();
  m_flatIndices.clear();
  m_flatTest = nullptr;
  // Room for every member and each run's closing entry first, so the runs
  // can be pointed at as they are written; a rebuild of an unchanged bank
  // asks the heap for nothing.
  size_t room = 0;
  for (int32_t i = 0; i < m_children.Count(); ++i)
    if (const ActionNode* child = m_children.Get(i))
      room += 1 + (child->GetConditions() ? size_t(child->GetConditions()->Count()) : 0);
  // This reserve is needed for correctness, not just speed: entries hold raw pointers into
  // m_flatIndices, and a push_back that moved the array would leave them dangling.
  m_flatIndices.reserve(room);
  m_flat.reserve(size_t(m_children.Count()));
  for (int32_t i = 0; i < m_children.Count(); ++i) {
    ActionNode* child = m_children.Get(i);
    if (!child) continue;
    // Starts as kCall, the choice that is right for any child; the tests below only move it to a
    // cheaper kind.
    FlatChild entry{child, nullptr, nullptr, i, FlatChild::kCall};
    entry.begin = m_flatIndices.data() + m_flatIndices.size();
    const ConditionList* list = ChoosesItself(*child) ? child->GetConditions() : nullptr;
    if (ChoosesItself(*child) && !list) {
      entry.kind = FlatChild::kChosen;
    } else if (list) {
      const ConditionFlagTest* test = list->FlagTestOfAll();
      // A list with nothing but null members has nothing to fail. It becomes a flag run with no
      // members, so the closing entry is met at once and the child is chosen.
      bool holesOnly = true;
      for (int32_t c = 0; c < list->Count(); ++c) holesOnly &= list->Get(c) == nullptr;
      // One bank reads one flag table. The first child with a usable test settles which, and a
      // later child that tests another table stays kCall.
      if (holesOnly || (test && (!m_flatTest || m_flatTest == test))) {
        if (test) m_flatTest = test;
        entry.kind = FlatChild::kFlags;
        // Stores where each index lies in the condition's image rather than its value, so the
        // index is read afresh at every choice. test is not touched for a list of holes, as no
        // member gets that far.
        for (int32_t c = 0; c < list->Count(); ++c)
          if (const Condition* member = list->Get(c))
            m_flatIndices.push_back(member->Image().Data() + test->indexOffset);
      }
    }
    // end points at the closing entry pushed next, not past it; SelectPlayable compares against
    // that very position.
    entry.end = m_flatIndices.data() + m_flatIndices.size();
    m_flatIndices.push_back(kFlatRunEnd);
    m_flat.push_back(entry);
  }
  m_flatStamp = ActionTreeShapeStamp();
}

ActionNode* ActionNodeBank::SelectPlayable(ActionContext* context) {
  if (!ConditionsPass(context)) return nullptr;
  // Checked after the bank's own conditions and before any child is read, because m_flat holds raw
  // child pointers that a change of shape can make stale.
  if (m_flatStamp != ActionTreeShapeStamp()) BuildFlatChoice();
  // The children's flag lists read in one loop, the flag table asked for
  // once (again after any child chosen the long way). Without a table every
  // flag test fails, as an index past a table of none does.
  ActionNode* unused = nullptr;
  ActionNode*& evaluated = context ? context->EvaluatedNode : unused;
  const int32_t* flags = nullptr;
  uint32_t flagCount = 0;
  // With no table the count is 0, so the range test in the loop fails every index before flags is
  // read.
  auto fetch = [&] {
    flags = m_flatTest ? m_flatTest->table(context) : nullptr;
    flagCount = flags ? static_cast<uint32_t>(m_flatTest->count) : 0;
  };
  fetch();
  // The node being evaluated is published once, when the walk leaves the
  // flag lists (nothing in between reads it), not once per child.
  ActionNode* last = evaluated;
  for (const FlatChild& e : m_flat) {
    if (e.kind == FlatChild::kFlags) {
      last = e.node;
      // Stops at the first failing member, or at the run's closing entry.
      const uint8_t* const* k = e.begin;
      // For a child needing flags 4 and 9 the run is three entries: 4, 9 and the closing one. If
      // flag 9 is zero the walk stops at the second, which is not end, and the next child is
      // tried. If both are set it stops at the closing entry, which reads as 0xFFFFFFFF, fails the
      // range test and equals end, so the child is chosen.
      for (;; ++k) {
        int32_t i;
        // The index is copied out bytewise because its place in the image need not be aligned for
        // an int32_t.
        std::memcpy(&i, *k, sizeof i);
        if (static_cast<uint32_t>(i) >= flagCount || flags[i] == 0) break;
      }
      if (k != e.end) continue;
      evaluated = last;
      return e.node;
    }
    // Brought up to date before other code runs. A kChosen child does not become the evaluated
    // node itself, just as ConditionsPass leaves the field alone without a list.
    evaluated = last;
    if (e.kind == FlatChild::kChosen) return e.node;
    if (ActionNode* chosen = e.node->SelectPlayable(context)) return chosen;
    // The child may have published nodes of its own; taking the value back keeps a later write of
    // last from undoing that.
    last = evaluated;
    // What it ran may have reshaped the tree: go on as the plain walk would.
    if (m_flatStamp != ActionTreeShapeStamp()) return SelectFrom(e.index + 1, context);
    fetch();
  }
  evaluated = last;
  return nullptr;
}

// --- Playables ------------------------------------------------------------------------

TypeId ActionNodePlayable::GetTypeId() { return g_playableType.Get(); }
bool ActionNodePlayable::IsA(TypeId t) const {
  return t == GetTypeId() || ActionNodeImplementation::IsA(t);
}

const TrackTemplate* ActionNodePlayable::GetTrackTemplate(int i) const {
  // The cast turns a negative index into a very large one, so a single comparison rejects both
  // ends.
  return static_cast<uint32_t>(i) < m_trackCount ? &m_templates[static_cast<uint32_t>(i)] : nullptr;
}

// Makes a new track from template i, which the caller then owns. An index out of range, an
// unreadable template, a key that makes no track or a failed patch all give null, and whatever was
// made by then is deleted first.
Track* ActionNodePlayable::CreateTrack(int i) {
  const TrackTemplate* t = GetTrackTemplate(i);
  if (!t) return nullptr;
  // Read once: its key names the kind made, its chain patches what is made.
  TrackTemplateRead read;
  if (!ReadTrackTemplate(*t, &read)) return nullptr;
  Track* track = nullptr;
  {
    ScopedMemoryTag tag(MemoryTagName::kActionTree);
    TrackOrCondition* made = gTrackRegistry.CreateTrack(read.key);
    // The registry also makes conditions, so the type is tested before the downcast.
    track = made && made->IsA(Track::GetTypeId()) ? static_cast<Track*>(made) : nullptr;
    if (made && !track) delete made;
  }
  if (!track) return nullptr;
  if (!ApplyTrackTemplate(*t, read, track)) {
    delete track;
    return nullptr;
  }
  return track;
}

ActionNode* ActionNodePlayable::SelectPlayable(ActionContext* context) {
  return ConditionsPass(context) ? this : nullptr;
}

void ActionNodePlayable::SetTrackTemplates(std::unique_ptr<TrackTemplate[]> templates,
                                           uint32_t count) {
  m_templates = std::move(templates);
  // Without an array the count is forced to 0, so GetTrackTemplate cannot index a null pointer.
  m_trackCount = m_templates ? count : 0;
}

ActionNode* ActionNodePlayableImplementation::FindByName(const HashID* key) {
  if (!key || *key == gUnnamedNodeKey) return nullptr;
  if (*key == m_name) return this;
  return FindAmongChildren(m_children, key);
}

void ActionNodePlayableImplementation::AddChild(ActionNode* child) {
  if (!child) return;
  child->SetParent(this);
  m_children.Append(child);
}

// Heap children are destroyed; the others are only forgotten, as their memory is not theirs to
// free one by one.
void ActionNodePlayableImplementation::DeleteChildren() {
  DestroyHeapChildren(m_children);
  m_children.Clear();
}

void ActionNodePlayableImplementation::ReserveChildren(int n) {
  if (n > 1) m_children.ReserveRest(static_cast<uint32_t>(n - 1));
}

// --- References -----------------------------------------------------------------------

TypeId ActionNodeReference::GetTypeId() { return g_referenceType.Get(); }
bool ActionNodeReference::IsA(TypeId t) const { return t == GetTypeId() || ActionNode::IsA(t); }

// A reference goes by its target's name, so paths pass through it as if the target stood there.
// While unbound it answers with a fixed placeholder hash.
const HashID* ActionNodeReference::GetName() const {
  static const HashID kUnresolved = ComputeNameHash("UNRESOLVED_NODE");
  return m_target ? m_target->GetName() : &kUnresolved;
}

// From here on calls are passed to the target. An unbound reference behaves as an empty node: it
// has no children, conditions or tracks, chooses nothing, and drops a child given to it.
void ActionNodeReference::AddChild(ActionNode* child) {
  if (m_target) m_target->AddChild(child);
}
void ActionNodeReference::DeleteChildren() {
  if (m_target) m_target->DeleteChildren();
}
int ActionNodeReference::GetChildCount() const { return m_target ? m_target->GetChildCount() : 0; }
ActionNode* ActionNodeReference::GetChild(int i) const {
  return m_target ? m_target->GetChild(i) : nullptr;
}
int ActionNodeReference::GetConditionCount() const {
  return m_target ? m_target->GetConditionCount() : 0;
}
Condition* ActionNodeReference::GetCondition(int i) const {
  return m_target ? m_target->GetCondition(i) : nullptr;
}
int ActionNodeReference::GetTrackCount() const { return m_target ? m_target->GetTrackCount() : 0; }
Track* ActionNodeReference::CreateTrack(int i) {
  return m_target ? m_target->CreateTrack(i) : nullptr;
}
const TrackTemplate* ActionNodeReference::GetTrackTemplate(int i) const {
  return m_target ? m_target->GetTrackTemplate(i) : nullptr;
}
ActionNode* ActionNodeReference::SelectPlayable(ActionContext* context) {
  return m_target ? m_target->SelectPlayable(context) : nullptr;
}
ConditionList* ActionNodeReference::GetConditions() const {
  return m_target ? m_target->GetConditions() : nullptr;
}

// Replaces the old target without releasing it. With adopt the target's parent becomes this
// reference, so the last of several adopting calls decides where an upward walk from the target
// leads.
void ActionNodeReference::BindTarget(ActionNode* target, int, bool adopt) {
  m_target = target;
  if (target && adopt) target->SetParent(this);
}

// --- File references ------------------------------------------------------------------

namespace {
// Counts the LoadInline calls still in progress. A private tree that led back to its own file
// would otherwise load without end.
int g_inlineDepth = 0;
constexpr int kMaxInlineDepth = 16;

// Finds the multi-parent node by way of the target's first child, whose parent BindShared set to
// that node. A target without children therefore yields null.
ActionNodeMultiParentReference* SharedHostOf(ActionNode* target) {
  if (!target || target->GetChildCount() <= 0) return nullptr;
  ActionNode* first = target->GetChild(0);
  ActionNode* parent = first ? first->GetParent(-1) : nullptr;
  // The ordinary parent field: GetParent(-1) of a child is its stored parent.
  if (parent && parent->IsA(ActionNodeMultiParentReference::GetTypeId()))
    return static_cast<ActionNodeMultiParentReference*>(parent);
  return nullptr;
}
}  // namespace

ActionNodeFileReference::~ActionNodeFileReference() { Unbind(); }

TypeId ActionNodeFileReference::GetTypeId() { return g_fileRefType.Get(); }
bool ActionNodeFileReference::IsA(TypeId t) const {
  return t == GetTypeId() || ActionNodeReference::IsA(t);
}

void ActionNodeFileReference::SetDirectory(const char* text) {
  if (!text) {
    m_directory = nullptr;
    return;
  }
  PathTokenizer tok;
  tok.Init(text, "\\/");
  tok.SkipTo("Act");
  m_directory = tok.Position();
}

// Loads a private copy of the file for this reference alone. Nothing is bound when the path is too
// long, the nesting too deep or the load fails, and the result is then null.
ActionNode* ActionNodeFileReference::LoadInline() {
  char path[kMaxHostPath + 1];
  // The two parts are joined with nothing between them, so the directory has to bring its own
  // trailing delimiter.
  const int n = std::snprintf(path, sizeof(path), "%s%s", Directory(), FileName());
  if (n < 0 || static_cast<size_t>(n) > kMaxHostPath) {
    plat::Log("ActionNodeFileReference: path '%s%s' is longer than %zu characters; not loaded",
              Directory(), FileName(), kMaxHostPath);
    return nullptr;
  }
  if (g_inlineDepth >= kMaxInlineDepth) {
    plat::Log("ActionNodeFileReference: '%s' nests private trees more than %d deep; not loaded",
              path, kMaxInlineDepth);
    return nullptr;
  }
  ++g_inlineDepth;
  ActionNode* root = LoadActionTreeFile(path, this);
  --g_inlineDepth;
  if (!root) return nullptr;
  svc::Script().TreeBranchLoaded(FileName(), root, 1);
  // The root's children point straight at this reference, so an upward walk from them skips the
  // loaded root and carries on in the surrounding tree.
  for (int i = 0; i < root->GetChildCount(); ++i)
    if (ActionNode* child = root->GetChild(i)) child->SetParent(this);
  BindTarget(root, -1, true);
  return root;
}

// Binds to the one loaded copy of a shared file, creating its host and loading it if this is the
// first use. The result is the root only when this call loaded it; a reference that joins an
// existing host is bound but gets null, so GetTarget() is the test for success.
ActionNode* ActionNodeFileReference::BindShared() {
  if (!m_parent) return nullptr;
  ScopedMemoryTag tag(MemoryTagName::kActionTree);
  // Set before anything is looked up, because it is the key under which this reference's parent is
  // recorded below.
  CurrentTreeKey = GetTopTreeKey(this);
  char hostPath[kMaxHostPath + 1];
  const int n = std::snprintf(hostPath, sizeof(hostPath), "/Global/%s", FileName());
  if (n < 0 || static_cast<size_t>(n) > kMaxHostPath) {
    plat::Log("ActionNodeFileReference: shared file name '%s' is too long; not bound", FileName());
    return nullptr;
  }
  ActionNode* host = FindActionNode(hostPath, nullptr);
  ActionNodeMultiParentReference* m = nullptr;
  ActionNode* result = nullptr;
  ActionNode* first = host && host->GetChildCount() > 0 ? host->GetChild(0) : nullptr;
  // The host was set up by an earlier reference, so its multi-parent node is reused and nothing is
  // loaded.
  if (first && first->IsA(ActionNodeMultiParentReference::GetTypeId())) {
    m = static_cast<ActionNodeMultiParentReference*>(first);
  } else {
    // The node takes its own copies of both names, so it can outlive the reference that happened
    // to create it. Marking it as a heap node lets DeleteChildren on the host destroy it.
    m = new ActionNodeMultiParentReference(FileName(), Directory());
    m->MarkHeapNode();
    if (!host) {
      auto* bank = new ActionNodeBank;
      bank->MarkHeapNode();
      // Named after the file, which is what lets the next reference find it under /Global/.
      bank->SetName(ComputeNameHash(FileName()));
      if (gGlobalBank) gGlobalBank->AddChild(bank);
      host = bank;
    }
    host->AddChild(m);
    // The host's own tree gets an entry as well, so climbing out of the shared nodes works when
    // the walk came in through the host.
    m->AddParent(host, static_cast<int>(host->NameKey()));
    char path[kMaxHostPath + 1];
    const int len = std::snprintf(path, sizeof(path), "%s%s", m->Directory(), m->FileName());
    if (len >= 0 && static_cast<size_t>(len) <= kMaxHostPath) {
      result = LoadActionTreeFile(path, m);
    } else {
      plat::Log("ActionNodeFileReference: path '%s%s' is too long; not loaded", m->Directory(),
                m->FileName());
    }
    svc::Script().TreeBranchLoaded(FileName(), result, 1);
    if (result) {
      for (int i = 0; i < result->GetChildCount(); ++i)
        if (ActionNode* child = result->GetChild(i)) child->SetParent(m);
      m->BindTarget(result, -1, true);
    }
  }
  m->AddParent(m_parent, CurrentTreeKey);
  // The order of these two calls matters. Both adopt the shared root, and the second must come
  // last so that its parent ends up as the multi-parent node and not as whichever reference was
  // bound most recently.
  BindTarget(m->GetTarget(), -1, true);
  m->BindTarget(m->GetTarget(), -1, true);
  return result;
}

ActionNode* ActionNodeFileReference::Rebind() {
  if (!m_parent) return nullptr;
  return IsInline() ? LoadInline() : BindShared();
}

// An inline reference owns its tree and destroys it. A shared one only withdraws its parent entry,
// and the tree stays with its host for the others.
void ActionNodeFileReference::Unbind() {
  if (!m_target) return;
  if (IsInline()) {
    // The member is cleared before the tree is destroyed, so nothing that runs meanwhile can reach
    // the dying tree through this reference.
    ActionNode* target = m_target;
    m_target = nullptr;
    svc::Script().TreeBranchRemoved(target);
    DestroyNode(target);
    return;
  }
  if (g_tearingDown) return;
  if (ActionNodeMultiParentReference* m = SharedHostOf(m_target)) m->RemoveParent(m_parent);
}

// Records this reference's parent again under CurrentTreeKey, which the caller must have set to
// the tree being walked. The base call then goes on into the target's children, since the child
// calls are passed on, and so reaches shared references nested inside.
void ActionNodeFileReference::RefreshSharedParents() {
  if (ActionNodeMultiParentReference* m = SharedHostOf(m_target))
    m->AddParent(m_parent, CurrentTreeKey);
  ActionNode::RefreshSharedParents();
}

// --- Multi-parent references ----------------------------------------------------------

ActionNodeMultiParentReference::ActionNodeMultiParentReference(const char* fileName,
                                                               const char* directory)
    : m_fileNameCopy(fileName ? fileName : ""), m_directoryCopy(directory ? directory : "") {
  m_fileName = m_fileNameCopy.c_str();
  m_directory = m_directoryCopy.c_str();
  m_inline = 1;
}

// With copy false the caller's pointer is kept as it is, so that text must outlive the node. After
// a copy the pointer is taken anew, as assigning to the string may move its buffer.
void ActionNodeMultiParentReference::SetOwnedFileName(const char* text, bool copy) {
  if (copy) {
    m_fileNameCopy = text ? text : "";
    m_fileName = m_fileNameCopy.c_str();
  } else {
    m_fileName = text;
  }
}

void ActionNodeMultiParentReference::SetOwnedDirectory(const char* text, bool copy) {
  if (copy) {
    m_directoryCopy = text ? text : "";
    m_directory = m_directoryCopy.c_str();
  } else {
    m_directory = text;
  }
}

ActionNodeMultiParentReference::~ActionNodeMultiParentReference() {
  ActionNode* target = m_target;
  // Must be null before the base destructor runs: that calls Unbind, which would otherwise handle
  // the same tree a second time.
  m_target = nullptr;
  if (target) {
    svc::Script().TreeBranchRemoved(target);
    DestroyNode(target);
  }
}

TypeId ActionNodeMultiParentReference::GetTypeId() { return g_multiType.Get(); }
bool ActionNodeMultiParentReference::IsA(TypeId t) const {
  return t == GetTypeId() || ActionNodeFileReference::IsA(t);
}

// Records which parent to report for a tree. Key -1 sets the plain parent used as a fallback. A
// known key gets the new parent, a known parent gets the new key, and only a pair that is new in
// both is appended. So no two entries share a key, which is what lets GetParent stop at its first
// match.
void ActionNodeMultiParentReference::AddParent(ActionNode* parent, int treeKey) {
  if (treeKey == -1) {
    m_parent = parent;
    return;
  }
  for (ParentEntry& e : m_parents)
    if (e.treeKey == treeKey) {
      e.parent = parent;
      return;
    }
  for (ParentEntry& e : m_parents)
    if (e.parent == parent) {
      e.treeKey = treeKey;
      return;
    }
  if (m_parents.size() == m_parents.capacity())
    m_parents.reserve(m_parents.empty() ? 3 : m_parents.capacity() * 2);
  m_parents.push_back({treeKey, parent});
}

void ActionNodeMultiParentReference::RemoveParent(ActionNode* parent) {
  for (size_t i = 0; i < m_parents.size(); ++i)
    if (m_parents[i].parent == parent) {
      m_parents.erase(m_parents.begin() + static_cast<long>(i));
      return;
    }
}

// With entries {5, A} and {7, B}, GetParent(7) gives B, and GetParent(-1) gives A while
// CurrentTreeKey is 5. A key without an entry, or no current tree at all, falls back to the plain
// parent.
ActionNode* ActionNodeMultiParentReference::GetParent(int treeKey) const {
  if (treeKey == -1) treeKey = CurrentTreeKey;
  if (treeKey == -1) return m_parent;
  for (const ParentEntry& e : m_parents)
    if (e.treeKey == treeKey) return e.parent;
  return m_parent;
}

// --- Look-ups -------------------------------------------------------------------------

namespace {
// The look-up's two delimiters; the terminating zero ends a token too.
bool IsPathDelimiter(char c) { return c == '\\' || c == '/' || c == 0; }
// Tokens past this length are read as their first 255 characters.
constexpr size_t kMaxPathToken = 255;

// Zero counts as a delimiter, so *at is tested first to keep the skip from running past the end of
// the text.
const char* SkipPathDelimiters(const char* at) {
  while (*at && IsPathDelimiter(*at)) ++at;
  return at;
}
const char* NextPathToken(const char* at) {
  while (!IsPathDelimiter(*at)) ++at;
  return SkipPathDelimiters(at);
}
size_t PathTokenLength(const char* at) {
  size_t length = 0;
  while (!IsPathDelimiter(at[length])) ++length;
  return length;
}
bool IsUpToken(const char* at, size_t length) {
  return length == 2 && at[0] == '.' && at[1] == '.';
}

// How a path's walk begins: at `start` (".", ".."), by name under the global
// bank (a path that does not begin with a delimiter), or at the global bank;
// `rest` is the first token walked from there.
ActionPathHead ReadPathHead(const char* path, const char** rest) {
  // "./x" starts at x below start, while "../x" keeps ".." as its first token, so the walk itself
  // does the climbing. "/Global/x" starts at x below the global bank: the first token is skipped
  // without being compared with anything.
  const char* at = SkipPathDelimiters(path);
  if (at[0] == '.' && IsPathDelimiter(at[1])) {
    *rest = NextPathToken(at);
    return ActionPathHead::Start;
  }
  if (at[0] == '.' && at[1] == '.' && IsPathDelimiter(at[2])) {
    *rest = at;
    return ActionPathHead::Start;
  }
  // Without a leading delimiter the text is not split at all: "a/b" is hashed whole and looked up
  // as one name.
  if (path[0] != '\\' && path[0] != '/') {
    *rest = path;
    return ActionPathHead::Name;
  }
  *rest = *at ? NextPathToken(at) : at;
  return ActionPathHead::Global;
}

// One token of a walk: up to the parent, or down to the first child of that
// name; the first step under the global bank names the tree that ".." follows.
ActionNode* PathStep(ActionNode* node, int& selector, bool up, HashID key) {
  if (up) return node->GetParent(selector);
  ActionNode* found = nullptr;
  for (int i = 0; i < node->GetChildCount(); ++i) {
    ActionNode* child = node->GetChild(i);
    // A missing child counts as key 0, and 0 never matches, so neither holes nor children with a
    // zero key can be found by path.
    const HashID name = child ? child->NameKey() : 0;
    if (name != 0 && name == key) {
      found = child;
      break;
    }
  }
  // Remembers the tree the walk went down into. A later ".." out of a shared subtree then returns
  // to that tree, not to another user of the same file.
  if (node == gGlobalBank && found) selector = static_cast<int>(found->NameKey());
  return found;
}
}  // namespace

// Paths are walked in place, a token hashed where it stands: the look-up runs
// every frame for some peds, and a tokenizer with a copy per token costs
// several times the walk.
ActionNode* FindActionNode(const char* path, ActionNode* start) {
  // Walks the path one token at a time and gives null as soon as a step finds nothing. Duplicate
  // names resolve to the first child in order, and a path of delimiters alone gives the global
  // bank.
  if (!path) return nullptr;
  // A walk from a given node follows the current tree upwards. Without one there is no tree yet,
  // and PathStep fills the key in below the global bank.
  int selector = start ? CurrentTreeKey : -1;
  const char* at = path;
  ActionNode* node = nullptr;
  switch (ReadPathHead(path, &at)) {
    case ActionPathHead::Start:
      node = start;
      break;
    case ActionPathHead::Name: {
      if (!gGlobalBank) return nullptr;
      const HashID key = ComputeNameHash(path);
      return gGlobalBank->FindByName(&key);
    }
    case ActionPathHead::Global:
      node = gGlobalBank;
      break;
  }
  for (; *at; at = NextPathToken(at)) {
    if (!node) return nullptr;
    const size_t length = PathTokenLength(at);
    const bool up = IsUpToken(at, length);
    node =
        PathStep(node, selector, up, up ? 0 : ComputeNameHash(at, std::min(length, kMaxPathToken)));
  }
  return node;
}

// Reads a path once and keeps its hashes, for paths that are looked up again and again. Only the
// pointer to the text is kept, so the text must outlive this object wherever Find falls back to
// it.
ActionNodePath::ActionNodePath(const char* path) : m_text(path) {
  if (!path) {
    // Sends Find to FindActionNode, which answers a null path with null.
    m_tooLong = true;
    return;
  }
  const char* at = path;
  m_head = ReadPathHead(path, &at);
  if (m_head == ActionPathHead::Name) {
    m_keys[0] = ComputeNameHash(path);
    return;
  }
  for (; *at; at = NextPathToken(at)) {
    if (m_count == kMaxTokens) {
      // More tokens than the arrays hold: the hashes gathered so far are ignored and Find reads
      // the text each time.
      m_tooLong = true;
      return;
    }
    const size_t length = PathTokenLength(at);
    const bool up = IsUpToken(at, length);
    m_up[m_count] = up;
    m_keys[m_count++] = up ? 0 : ComputeNameHash(at, std::min(length, kMaxPathToken));
  }
}

// Has to give the same answer as FindActionNode on the same text, so a change to either walk
// belongs in both. The tree key is read here and not in the constructor, because it differs from
// call to call.
ActionNode* ActionNodePath::Find(ActionNode* start) const {
  if (m_tooLong) return FindActionNode(m_text, start);
  int selector = start ? CurrentTreeKey : -1;
  ActionNode* node = nullptr;
  switch (m_head) {
    case ActionPathHead::Start:
      node = start;
      break;
    case ActionPathHead::Name: {
      if (!gGlobalBank) return nullptr;
      HashID key = m_keys[0];
      return gGlobalBank->FindByName(&key);
    }
    case ActionPathHead::Global:
      node = gGlobalBank;
      break;
  }
  for (int32_t i = 0; i < m_count; ++i) {
    if (!node) return nullptr;
    node = PathStep(node, selector, m_up[i], m_keys[i]);
  }
  return node;
}

// The same idea for paths already stored as keys. A leading "." starts below start, and a leading
// ".." is left for the loop to climb. Any other first key stands for the global bank and is not
// compared. Climbing passes -1, so CurrentTreeKey alone decides which parent a shared node gives.
ActionNode* FindNodeByHashIDPath(const HashIDPath& path, ActionNode* start) {
  if (path.count <= 0 || !path.keys) return nullptr;
  ActionNode* node = nullptr;
  int32_t from = 1;
  if (path.keys[0] == gCurrentDirKey) {
    node = start;
  } else if (path.keys[0] == gParentDirKey) {
    node = start;
    from = 0;
  } else {
    node = gGlobalBank;
  }
  for (int32_t i = from; i < path.count; ++i) {
    if (!node) return nullptr;
    const HashID key = path.keys[i];
    if (key == gParentDirKey) {
      node = node->GetParent(-1);
      continue;
    }
    ActionNode* found = nullptr;
    for (int c = 0; c < node->GetChildCount(); ++c) {
      ActionNode* child = node->GetChild(c);
      if (child && child->NameKey() == key) {
        found = child;
        break;
      }
    }
    node = found;
  }
  return node;
}

// Climbs until the parent is the global bank and returns the key of the node just below it. A
// detached node, the bank itself or a climb past the step limit gives -1. Shared nodes on the way
// answer for CurrentTreeKey.
int GetTopTreeKey(ActionNode* node) {
  int steps = 0;
  for (ActionNode* n = node; n && steps < kMaxWalk; ++steps) {
    ActionNode* p = n->GetParent(-1);
    if (p && p == gGlobalBank) return static_cast<int>(n->NameKey());
    n = p;
  }
  return -1;
}

namespace {
// Tests the node before its children, so a playable is found ahead of any playable beneath it, and
// node itself may be the answer.
ActionNode* FirstPlayableWithin(ActionNode* node, int depth) {
  if (!node || depth > kMaxBindDepth) return nullptr;
  if (node->IsA(ActionNodePlayable::GetTypeId())) return node;
  for (int i = 0; i < node->GetChildCount(); ++i)
    if (ActionNode* found = FirstPlayableWithin(node->GetChild(i), depth + 1)) return found;
  return nullptr;
}

void BindWithin(ActionNode* node, int depth) {
  if (!node) return;
  if (depth > kMaxBindDepth) {
    plat::Log("BindFileReferences: references nest more than %d deep; the rest stay as they are",
              kMaxBindDepth);
    return;
  }
  if (node->IsA(ActionNodeFileReference::GetTypeId())) {
    auto* ref = static_cast<ActionNodeFileReference*>(node);
    // A bound reference is left alone, which makes a repeated pass harmless. One without a parent
    // is passed over, since binding a shared file needs a parent to record.
    if (!ref->GetTarget() && ref->GetParent(-1)) {
      if (ref->IsInline())
        ref->LoadInline();
      else
        ref->BindShared();
    }
  }
  // The children are counted after the binding, because a reference that has just been bound now
  // reports its target's children. References inside the newly loaded tree are thus bound in the
  // same pass.
  for (int i = 0; i < node->GetChildCount(); ++i) BindWithin(node->GetChild(i), depth + 1);
}
}  // namespace

ActionNode* FindFirstPlayable(ActionNode* node) { return FirstPlayableWithin(node, 0); }

void BindFileReferences(ActionNode* node) { BindWithin(node, 0); }

// Rebuilds the shared nodes' parent entries by walking every top-level tree with CurrentTreeKey
// set to that tree, so each reference met is recorded under the tree it was reached from.
void RefreshSharedParentsOfAllTrees() {
  if (gGlobalBank) {
    for (int i = 0; i < gGlobalBank->GetChildCount(); ++i) {
      ActionNode* t = gGlobalBank->GetChild(i);
      if (!t) continue;
      CurrentTreeKey = static_cast<int32_t>(t->NameKey());
      t->RefreshSharedParents();
    }
  }
  // Back to no tree, even if another was current before the call.
  CurrentTreeKey = -1;
}

// Destroys a heap node and its heap children; null counts as done. A node that lies inside a
// loaded tree's memory cannot be deleted by itself, so it is refused and left untouched.
bool DestroyNode(ActionNode* node) {
  if (!node) return true;
  if (!node->IsHeapNode()) {
    plat::Log("DestroyNode: a node inside a loaded tree cannot be destroyed on its own; refused");
    return false;
  }
  // Must come before the delete, as the children are reached through the node's own list.
  node->DeleteChildren();
  delete node;
  return true;
}
