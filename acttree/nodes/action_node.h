#pragma once
// Action nodes: banks that group nodes, playable nodes that carry track
// templates, and references that stand in for the root of another tree
// file. Every tree hangs under the bank "Global".
//
// Ownership: nodes built from a tree file live in their tree root's arrays
// and die with it; the Global bank, shared-tree host banks, multi-parent
// references and tree roots are single heap objects (DestroyNode).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acttree/core/condition_list.h"
#include "acttree/core/hash_id.h"
#include "acttree/core/track.h"
#include "acttree/core/type_id.h"

struct ActionContext;

// A child list: the first element inline, the rest in an array that grows
// through 3, 6, 12, 30, 70, 125, 200 and then doubles.
class NodeList {
 public:
  NodeList() = default;
  ~NodeList() { delete[] m_rest; }
  NodeList(const NodeList&) = delete;
  NodeList& operator=(const NodeList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(m_count); }
  class ActionNode* Get(int32_t i) const;
  void Append(class ActionNode* node);
  bool Remove(class ActionNode* node);  // first occurrence, order kept
  void ReserveRest(uint32_t n);
  void Clear() {
    ActionTreeShapeChanged();
    m_count = 0;
  }
  uint32_t RestCapacity() const { return m_restCapacity; }

 private:
  class ActionNode* m_first = nullptr;
  class ActionNode** m_rest = nullptr;
  uint32_t m_restCapacity = 0;
  uint32_t m_count = 0;
};

class ActionNode {
 public:
  ActionNode() = default;
  virtual ~ActionNode();
  ActionNode(const ActionNode&) = delete;
  ActionNode& operator=(const ActionNode&) = delete;

  virtual bool IsA(TypeId t) const;
  static TypeId GetTypeId();
  virtual const HashID* GetName() const = 0;
  virtual ActionNode* FindByName(const HashID* key);
  virtual void PrepareWeights();
  virtual void RefreshSharedParents();
  virtual void AddChild(ActionNode* child);
  virtual void SetParent(ActionNode* parent) { m_parent = parent; }
  virtual void DeleteChildren() = 0;
  virtual bool RemoveChild(ActionNode* child);
  virtual int GetChildCount() const = 0;
  virtual ActionNode* GetChild(int i) const = 0;
  virtual ActionNode* GetParent(int treeKey) const;
  virtual int GetConditionCount() const = 0;
  virtual Condition* GetCondition(int i) const = 0;
  virtual int GetTrackCount() const = 0;
  virtual Track* CreateTrack(int i) = 0;
  virtual const TrackTemplate* GetTrackTemplate(int i) const = 0;
  virtual ActionNode* SelectPlayable(ActionContext* context) = 0;
  virtual ConditionList* GetConditions() const = 0;

  bool HasAncestorNamed(const HashID* key, int treeKey) const;
  // Whether an ancestor carries any of the `count` keys.
  bool HasAncestorNamedAny(const HashID* keys, int count, int treeKey) const;
  bool HasAncestor(const ActionNode* node, int treeKey) const;
  // The node's name key, 0 when it has none.
  HashID NameKey() const {
    const HashID* k = GetName();
    return k ? *k : 0;
  }

  bool IsHeapNode() const { return m_heapNode; }
  void MarkHeapNode() { m_heapNode = true; }

 protected:
  ActionNode* m_parent = nullptr;
  bool m_heapNode = false;
};

class ActionNodeImplementation : public ActionNode {
 public:
  ~ActionNodeImplementation() override;
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  const HashID* GetName() const override { return &m_name; }
  void SetName(HashID key) { m_name = key; }
  ActionNode* FindByName(const HashID* key) override;
  void AddChild(ActionNode* child) override;
  void DeleteChildren() override {}
  int GetChildCount() const override { return 0; }
  ActionNode* GetChild(int) const override { return nullptr; }
  int GetConditionCount() const override { return m_conditions ? m_conditions->Count() : 0; }
  Condition* GetCondition(int i) const override;
  int GetTrackCount() const override { return 0; }
  Track* CreateTrack(int) override { return nullptr; }
  const TrackTemplate* GetTrackTemplate(int) const override { return nullptr; }
  ConditionList* GetConditions() const override { return m_conditions; }

  Condition* AddCondition(Condition* condition);
  void ReserveConditions(int n);
  virtual void ReserveChildren(int n) { (void)n; }

 protected:
  // Runs the condition list (when there is one) with this node as the
  // context's evaluated node.
  bool ConditionsPass(ActionContext* context);

  HashID m_name = 0;
  ConditionList* m_conditions = nullptr;
};

class ActionNodeBank : public ActionNodeImplementation {
 public:
  ActionNode* FindByName(const HashID* key) override;
  void AddChild(ActionNode* child) override;
  void DeleteChildren() override;
  bool RemoveChild(ActionNode* child) override { return m_children.Remove(child); }
  int GetChildCount() const override { return m_children.Count(); }
  ActionNode* GetChild(int i) const override { return m_children.Get(i); }
  void ReserveChildren(int n) override;
  ActionNode* SelectPlayable(ActionContext* context) override;

 protected:
  NodeList m_children;

 private:
  // The children as the choice walks them, made again whenever a tree's
  // shape has changed: a child whose flag list is read in place, one with no
  // list (chosen), or one asked the ordinary way.
  struct FlatChild {
    enum Kind : uint8_t { kCall, kChosen, kFlags };
    ActionNode* node;
    const uint8_t* const* begin;  // its members' flag indices, in m_flatIndices
    const uint8_t* const* end;    // the run's closing entry, an index past any table
    int32_t index;                // in m_children
    Kind kind;
  };
  void BuildFlatChoice();
  ActionNode* SelectFrom(int32_t first, ActionContext* context);
  std::vector<FlatChild> m_flat;
  std::vector<const uint8_t*> m_flatIndices;
  const ConditionFlagTest* m_flatTest = nullptr;
  uint64_t m_flatStamp = ~uint64_t(0);
};

class ActionNodePlayable : public ActionNodeImplementation {
 public:
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  int GetTrackCount() const override { return static_cast<int>(m_trackCount); }
  const TrackTemplate* GetTrackTemplate(int i) const override;
  Track* CreateTrack(int i) override;
  ActionNode* SelectPlayable(ActionContext* context) override;
  // Takes the templates (count t).
  void SetTrackTemplates(std::unique_ptr<TrackTemplate[]> templates, uint32_t count);

 protected:
  uint32_t m_trackCount = 0;
  std::unique_ptr<TrackTemplate[]> m_templates;
};

class ActionNodePlayableImplementation : public ActionNodePlayable {
 public:
  ActionNode* FindByName(const HashID* key) override;
  void AddChild(ActionNode* child) override;
  void DeleteChildren() override;
  bool RemoveChild(ActionNode* child) override { return m_children.Remove(child); }
  int GetChildCount() const override { return m_children.Count(); }
  ActionNode* GetChild(int i) const override { return m_children.Get(i); }
  void ReserveChildren(int n) override;

 protected:
  NodeList m_children;
};

class ActionNodePlayableLeafImplementation : public ActionNodePlayable {
 public:
  void AddChild(ActionNode*) override {}
};

class ActionNodeReference : public ActionNode {
 public:
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  const HashID* GetName() const override;
  ActionNode* FindByName(const HashID*) override { return nullptr; }
  void AddChild(ActionNode* child) override;
  void DeleteChildren() override;
  bool RemoveChild(ActionNode*) override { return false; }
  int GetChildCount() const override;
  ActionNode* GetChild(int i) const override;
  int GetConditionCount() const override;
  Condition* GetCondition(int i) const override;
  int GetTrackCount() const override;
  Track* CreateTrack(int i) override;
  const TrackTemplate* GetTrackTemplate(int i) const override;
  ActionNode* SelectPlayable(ActionContext* context) override;
  ConditionList* GetConditions() const override;

  virtual void BindTarget(ActionNode* target, int treeKey, bool adopt);
  ActionNode* GetTarget() const { return m_target; }

 protected:
  HashID m_name = 0;
  ActionNode* m_target = nullptr;
};

class ActionNodeFileReference : public ActionNodeReference {
 public:
  ~ActionNodeFileReference() override;
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();
  virtual const char* GetTypeName() const { return "FileReference"; }
  void RefreshSharedParents() override;

  // Borrowed texts (they live with the tree that names them).
  void SetFileName(const char* text) { m_fileName = text; }
  // Kept from the path component "Act" on (the end of the text without one).
  void SetDirectory(const char* text);
  const char* FileName() const { return m_fileName ? m_fileName : ""; }
  const char* Directory() const { return m_directory ? m_directory : ""; }
  bool IsInline() const { return m_inline != 0; }
  void SetInline(bool on) { m_inline = on ? 1 : 0; }

  ActionNode* LoadInline();
  ActionNode* BindShared();
  ActionNode* Rebind();
  void Unbind();

 protected:
  const char* m_fileName = nullptr;
  const char* m_directory = nullptr;
  uint8_t m_inline = 1;
};

class ActionNodeMultiParentReference : public ActionNodeFileReference {
 public:
  ActionNodeMultiParentReference(const char* fileName, const char* directory);
  ~ActionNodeMultiParentReference() override;
  bool IsA(TypeId t) const override;
  static TypeId GetTypeId();

  ActionNode* GetParent(int treeKey) const override;
  // Its file name and directory texts: borrowed, or with `copy` a copy of
  // its own, which is freed when it is replaced or the reference goes.
  void SetOwnedFileName(const char* text, bool copy);
  void SetOwnedDirectory(const char* text, bool copy);
  void AddParent(ActionNode* parent, int treeKey);
  void RemoveParent(ActionNode* parent);
  int ParentCount() const { return static_cast<int>(m_parents.size()); }

 private:
  struct ParentEntry {
    int32_t treeKey;
    ActionNode* parent;
  };
  std::vector<ParentEntry> m_parents;
  std::string m_fileNameCopy;
  std::string m_directoryCopy;
};

// --- Global state and look-ups --------------------------------------------------------

extern ActionNodeBank* gGlobalBank;
extern int32_t CurrentTreeKey;

ActionNode* FindActionNode(const char* path, ActionNode* start);

// How a path's walk begins: at the start node (".", ".."), by name under the
// global bank (a path not begun by a delimiter), or at the global bank.
enum class ActionPathHead : uint8_t { Start, Name, Global };

// A fixed path split and hashed once, for look-ups that run every frame with
// the same text: Find answers what FindActionNode answers for that text
// against the trees as they stand at the call. The text is not copied.
class ActionNodePath {
 public:
  explicit ActionNodePath(const char* path);
  ActionNode* Find(ActionNode* start) const;
  const char* Text() const { return m_text; }

 private:
  static constexpr int kMaxTokens = 16;
  const char* m_text;
  ActionPathHead m_head = ActionPathHead::Global;
  // Longer paths go through FindActionNode itself.
  bool m_tooLong = false;
  int32_t m_count = 0;
  HashID m_keys[kMaxTokens] = {};
  bool m_up[kMaxTokens] = {};  // the token is ".."
};
ActionNode* FindNodeByHashIDPath(const HashIDPath& path, ActionNode* start);
int GetTopTreeKey(ActionNode* node);
ActionNode* FindFirstPlayable(ActionNode* node);
void BindFileReferences(ActionNode* node);
void RefreshSharedParentsOfAllTrees();

// Destroys a heap node (a tree root, a host bank with the heap nodes under
// it, a multi-parent reference with its shared tree). A node that lives in a
// tree's arrays cannot be destroyed alone: refused, logged, false.
bool DestroyNode(ActionNode* node);

// While set, shared references leave their shared trees alone when they go
// (everything is being destroyed together).
void SetActionTreesTearingDown(bool on);
