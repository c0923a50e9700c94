/*
 * Turns the header and body of a compressed tree into node objects, and reads and applies the
 * track templates that stay in the body. BuildCompressedTreeFromBuffer splits a whole file and
 * calls BuildCompressedTree, where a builder checks the header's counts, rewrites slots in the
 * body, fills the shared condition lists and then reads the node stream recursively into arrays
 * owned by the root. The node readers share one cursor, so the order of their calls follows the
 * file's layout. The first failure stops the build and deletes the root. Templates are scanned for
 * bounds before their patches are copied into a track.
 */
#include "acttree/nodes/compressed_tree.h"

#include <cstring>
#include <vector>

#include "acttree/core/registry.h"
#include "platform/log.h"

namespace {
// Grows only when a build succeeds; a refused tree adds nothing.
uint64_t g_nodesBuilt = 0;

// Joins single bytes, so p needs no alignment and the host's byte order does not matter: 78 56 34
// 12 gives 0x12345678.
uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A bounded cursor over the header bytes.
struct HeaderReader {
  const uint8_t* data;
  uint32_t size;
  uint32_t pos;
  // Stays false after the first read past the end. Later reads then return 0 without moving, so a
  // caller may read several fields and test once.
  bool ok = true;

  // Compares n with the bytes left instead of adding it to pos, because pos + n could wrap for a
  // large n.
  bool Has(uint32_t n) const { return ok && pos <= size && n <= size - pos; }
  uint8_t U8() {
    if (!Has(1)) return Fail8();
    return data[pos++];
  }
  uint16_t U16() {
    if (!Has(2)) return Fail8();
    const uint16_t v = Le16(data + pos);
    pos += 2;
    return v;
  }
  uint32_t U32() {
    if (!Has(4)) return Fail8();
    const uint32_t v = Le32(data + pos);
    pos += 4;
    return v;
  }
  uint8_t Fail8() {
    ok = false;
    return 0;
  }
};

// One template's entries: where they lie and the furthest object byte they
// write. False when an entry leaves the body.
struct TemplateScan {
  // Bytes forward from this template to its base; 0 marks the last of the chain.
  uint32_t baseDistance = 0;
  bool firstCarriesKey = false;
  // Holds a value from the body only when firstCarriesKey is set.
  uint32_t key = 0;
  // One past the last byte written. An object offset has 13 bits and a value at most 8 bytes, so
  // this stays within 8191 + 8 = 8199.
  uint32_t objectEnd = 0;
};

// A template is a u16 base distance followed by entries of a u16 descriptor and a value. Bit 0 of
// the descriptor says that another entry follows, bits 1-2 give the value's size as a power of
// two, and the rest is the object offset. Descriptor 0x0045 means 4 bytes for object offset 8,
// with more entries to come.
bool ScanTemplate(const TreeBody& body, uint32_t offset, TemplateScan* scan) {
  // Four bytes cover the base distance and the first descriptor, so a template has at least one
  // entry.
  if (!body.Holds(offset, 4)) return false;
  const uint8_t* b = body.Data();
  scan->baseDistance = Le16(b + offset);
  uint32_t pos = offset + 2;
  bool first = true;
  for (;;) {
    if (!body.Holds(pos, 2)) return false;
    const uint16_t desc = Le16(b + pos);
    const uint32_t size = 1u << ((desc >> 1) & 3);
    const uint32_t objectOffset = desc >> 3;
    pos += 2;
    if (!body.Holds(pos, size)) return false;
    if (first) {
      // A first entry with object offset 0 holds the type key instead of a patch. The key is read
      // as four bytes whatever size the descriptor gives, hence the extra bounds test; the
      // position still moves by the descriptor's size.
      scan->firstCarriesKey = (desc & 0xfff8) == 0;
      if (scan->firstCarriesKey) {
        if (!body.Holds(pos, 4)) return false;
        scan->key = Le32(b + pos);
      }
      first = false;
    }
    // Entries with object offset 0 are not copied into the object, so they do not extend it.
    // Offset 8 with size 4 gives an end of 12.
    if (objectOffset != 0 && objectOffset + size > scan->objectEnd)
      scan->objectEnd = objectOffset + size;
    pos += size;
    if (!(desc & 1)) return true;
  }
}

// The chain from the template to its last base, each template's offset
// handed to `push` in order. False when any template of it is malformed.
template <class Push>
bool ScanChainWith(const TrackTemplate& t, Push&& push, HashID* key, uint32_t* objectEnd) {
  if (!t.body) return false;
  uint32_t offset = t.offset;
  bool haveKey = false;
  uint32_t end = 0;
  for (;;) {
    TemplateScan scan;
    if (!ScanTemplate(*t.body, offset, &scan)) return false;
    push(offset);
    // The key nearest the start of the chain wins, so a template's own key takes precedence over
    // its base's.
    if (!haveKey && scan.firstCarriesKey) {
      haveKey = true;
      if (key) *key = scan.key;
    }
    // The whole chain patches one object, so the furthest end of its templates is what must fit.
    if (scan.objectEnd > end) end = scan.objectEnd;
    if (scan.baseDistance == 0) break;
    offset += scan.baseDistance;  // always forward, so the chain ends
  }
  if (objectEnd) *objectEnd = end;
  // A well-formed chain without a key also gives false. By then push has seen every offset and
  // objectEnd is set, but key is untouched.
  return haveKey;
}

bool ScanChain(const TrackTemplate& t, std::vector<uint32_t>* chain, HashID* key,
               uint32_t* objectEnd) {
  return ScanChainWith(
      t,
      [chain](uint32_t offset) {
        if (chain) chain->push_back(offset);
      },
      key, objectEnd);
}

// The patches of a scanned chain, bases first.
bool PatchTrack(const TrackTemplate& t, const uint32_t* chain, size_t count, uint32_t objectEnd,
                Track* track) {
  // Tested for the whole chain before the first copy, so a refusal here leaves the image as it
  // was.
  if (objectEnd > track->Image().Size()) {
    plat::Log(
        "ApplyTrackTemplate: template at body offset %u writes byte %u of a %u-byte track; "
        "not applied",
        t.offset, objectEnd, track->Image().Size());
    return false;
  }
  const uint8_t* b = t.body->Data();
  uint8_t* image = track->Image().Data();
  // Runs from the last base down to the template itself, so where both write the same bytes the
  // template's own value stays. A count of 3 visits 2, 1, 0.
  for (size_t i = count; i-- > 0;) {
    // Skips the base distance. The walk below has no bounds tests of its own: it relies on an
    // earlier successful scan of the same chain in the same body.
    uint32_t pos = chain[i] + 2;
    for (;;) {
      const uint16_t desc = Le16(b + pos);
      const uint32_t size = 1u << ((desc >> 1) & 3);
      const uint32_t objectOffset = desc >> 3;
      pos += 2;
      if (objectOffset != 0) std::memcpy(image + objectOffset, b + pos, size);
      pos += size;
      if (!(desc & 1)) break;
    }
  }
  track->SetTemplate(t);
  return true;
}
}  // namespace

uint64_t ActionNodesBuilt() { return g_nodesBuilt; }

bool GetTrackTemplateTypeKey(const TrackTemplate& t, HashID* key) {
  HashID k = 0;
  // The key goes through a local, so the caller's value is left alone on failure.
  if (!ScanChain(t, nullptr, &k, nullptr)) return false;
  if (key) *key = k;
  return true;
}

bool ReadTrackTemplate(const TrackTemplate& t, TrackTemplateRead* read) {
  *read = TrackTemplateRead{};
  HashID k = 0;
  auto push = [read](uint32_t offset) {
    // The count goes on past the stored offsets, which is how ApplyTrackTemplate sees that the
    // kept chain is incomplete: 18 templates give a count of 18 with 16 offsets kept.
    if (read->count < TrackTemplateRead::kMost) read->chain[read->count] = offset;
    ++read->count;
  };
  // On failure the key stays 0, but count and chain may already hold the part that was scanned.
  if (!ScanChainWith(t, push, &k, &read->objectEnd)) return false;
  read->key = k;
  return true;
}

bool ApplyTrackTemplate(const TrackTemplate& t, Track* track) {
  if (!track) return false;
  // Tracks are made while frames run: the chain's storage is kept between calls.
  thread_local std::vector<uint32_t> chain;
  // Drops the previous call's offsets but keeps the capacity; without it the old chain would be
  // patched in as well.
  chain.clear();
  uint32_t objectEnd = 0;
  if (!ScanChain(t, &chain, nullptr, &objectEnd)) {
    plat::Log("ApplyTrackTemplate: template at body offset %u is malformed; not applied", t.offset);
    return false;
  }
  return PatchTrack(t, chain.data(), chain.size(), objectEnd, track);
}

// The read must come from a successful ReadTrackTemplate of this same template. An empty one has a
// count of 0: it would patch nothing, yet record the template and return true.
bool ApplyTrackTemplate(const TrackTemplate& t, const TrackTemplateRead& read, Track* track) {
  if (!track) return false;
  // A chain too long to keep is scanned again, as it would be alone.
  if (read.count > TrackTemplateRead::kMost) return ApplyTrackTemplate(t, track);
  return PatchTrack(t, read.chain, read.count, read.objectEnd, track);
}

// --- The tree root --------------------------------------------------------------------

ActionNodeBankWithCompressedData::ActionNodeBankWithCompressedData(std::unique_ptr<uint8_t[]> body,
                                                                   uint32_t bodySize)
    : m_block(std::move(body)), m_body(m_block.get(), bodySize) {
  MarkHeapNode();
}

// Tears down users before what they use: the lists and nodes hold plain pointers to conditions,
// and the conditions were made from images in the body.
ActionNodeBankWithCompressedData::~ActionNodeBankWithCompressedData() {
  DeleteChildren();
  // Takes the list table out of the body view before the lists themselves are freed.
  m_body.SetConditionLists(nullptr, 0);
  m_lists.reset();
  // References first: an inline one takes its private tree with it.
  m_references.reset();
  m_leaves.reset();
  m_playables.reset();
  m_banks.reset();
  // This vector owns the conditions, whether they sit in a shared list or on a node.
  m_conditions.clear();
  // The body's bytes go last, after the objects made from them.
  m_block.reset();
}

uint32_t ActionNodeBankWithCompressedData::NodeCount() const {
  return 1 + m_bankCount + m_referenceCount + m_playableCount + m_leafCount;
}

bool ReadTreeHeaderWords(const uint8_t* header, uint32_t size, TreeHeaderWords* out) {
  if (!header || size < kTreeHeaderFixedSize || !out) return false;
  // Fills the struct as nine consecutive words (36 / 4), so its fields must stay uint32_t and in
  // file order.
  uint32_t* words = &out->totalSize;
  for (uint32_t i = 0; i < kTreeHeaderFixedSize / 4; ++i) words[i] = Le32(header + 4 * i);
  return true;
}

// --- Building -------------------------------------------------------------------------

class CompressedTreeBuilder {
 public:
  CompressedTreeBuilder(const uint8_t* header, uint32_t headerSize,
                        ActionNodeBankWithCompressedData* root)
      : m_in{header, headerSize, 0}, m_root(root), m_body(root->m_body) {}

  bool Build();
  const char* Problem() const { return m_problem; }

 private:
  // Keeps the first message, so the innermost cause is what gets logged. It returns false so that
  // callers can write "return Fail(...)".
  bool Fail(const char* problem) {
    if (!m_problem) m_problem = problem;
    return false;
  }
  bool Relocate();
  bool ReadConditionList(uint32_t entryOffset, ConditionList* list);
  bool CheckListNesting(uint32_t listCount);
  bool MakeCondition(uint32_t recordOffset, Condition** out);
  bool ReadName(ActionNodeImplementation* node);
  bool ReadNodeConditions(ActionNodeImplementation* node);
  bool ReadNodeTracks(ActionNodePlayable* node);
  bool ReadBankNode(ActionNodeBank* node, int depth);
  bool ReadPlayableNode(ActionNodePlayable* node, int depth);
  bool ReadNodeChildren(ActionNodeImplementation* parent, int depth);
  // Null when the offset lies beyond the string section. The subtraction cannot wrap, because
  // Build has already placed m_stringsStart within the body.
  const char* BodyText(uint32_t stringOffset) const {
    if (stringOffset > m_body.Size() - m_stringsStart) return nullptr;
    return m_body.Text(TreeBody::TextSlot(m_stringsStart + stringOffset));
  }

  HeaderReader m_in;
  ActionNodeBankWithCompressedData* m_root;
  // Const only as a view: Relocate writes to the body's bytes through Data().
  const TreeBody& m_body;
  TreeHeaderWords m_words{};
  uint32_t m_stringsStart = 0;
  // Index of the next unused element in each of the root's node arrays.
  uint32_t m_nextBank = 0, m_nextReference = 0, m_nextPlayable = 0, m_nextLeaf = 0;
  const char* m_problem = nullptr;
};

bool CompressedTreeBuilder::Build() {
  if (!ReadTreeHeaderWords(m_in.data, m_in.size, &m_words))
    return Fail("header shorter than 36 bytes");
  const TreeHeaderWords& w = m_words;
  if (w.headerSize != m_in.size) return Fail("header size does not match");
  // The subtraction wraps when the total is smaller than the header: 10 - 40 gives 4294967266. The
  // second test refuses that case whatever the body's size.
  if (w.totalSize - w.headerSize != m_body.Size() || w.totalSize < w.headerSize)
    return Fail("total size does not match the body");
  if (w.stringsOffset < w.headerSize || w.stringsOffset > w.totalSize)
    return Fail("string section lies outside the body");
  // Turns a file offset into a body offset: with a 100-byte header, strings at 340 start at body
  // offset 240.
  m_stringsStart = w.stringsOffset - w.headerSize;
  // playableCount includes the leaves, and the subtraction further down needs this to hold.
  if (w.leafCount > w.playableCount) return Fail("more leaves than playables");
  // Every record takes at least seven header bytes.
  const uint64_t records = uint64_t{w.bankCount} + w.playableCount + w.referenceCount;
  // Bounds the array allocations by the bytes given: a 700-byte header allows at most 100 records.
  // The sum and product are 64-bit, so huge counts cannot wrap past the test.
  if (records * 7 > w.headerSize) return Fail("node counts exceed what the header can hold");

  // Back to the ninth header word, which Relocate reads as its group count.
  m_in.pos = 32;
  // Must come before the nodes are read: it leaves the cursor at the node stream, and conditions
  // made from then on see finished slots in the body.
  if (!Relocate()) return false;

  ActionNodeBankWithCompressedData& r = *m_root;
  r.m_bankCount = w.bankCount;
  r.m_referenceCount = w.referenceCount;
  r.m_playableCount = w.playableCount - w.leafCount;
  r.m_leafCount = w.leafCount;
  // Each array is allocated once at its full size, so node pointers handed to parents stay valid.
  if (r.m_bankCount) r.m_banks.reset(new ActionNodeBank[r.m_bankCount]);
  if (r.m_referenceCount) r.m_references.reset(new ActionNodeFileReference[r.m_referenceCount]);
  if (r.m_playableCount)
    r.m_playables.reset(new ActionNodePlayableImplementation[r.m_playableCount]);
  if (r.m_leafCount) r.m_leaves.reset(new ActionNodePlayableLeafImplementation[r.m_leafCount]);

  m_in.U8();  // the root's tag
  if (!m_in.ok) return Fail("node stream missing");
  return ReadBankNode(m_root, 0);
}

// Works in three steps: text slots, then condition-list slots, then the lists' contents. The first
// two rewrite the body in place, and the third makes conditions from those rewritten bytes.
bool CompressedTreeBuilder::Relocate() {
  const uint32_t groups = m_in.U32();
  for (uint32_t g = 0; g < groups && m_in.ok; ++g) {
    const uint32_t stringOffset = m_in.U32();
    const uint16_t n = m_in.U16();
    if (!m_in.ok) break;
    if (!BodyText(stringOffset)) return Fail("text relocation names no text");
    // Every slot of a group gets this same value, as they all name one text.
    const uint32_t slotValue = TreeBody::TextSlot(m_stringsStart + stringOffset);
    for (uint16_t i = 0; i < n; ++i) {
      const uint32_t slot = m_in.U32();
      if (!m_in.ok) break;
      if (!m_body.Holds(slot, 4)) return Fail("text slot lies outside the body");
      Put32(m_body.Data() + slot, slotValue);
    }
  }
  if (!m_in.ok) return Fail("text relocations run past the header");

  const uint32_t listCount = m_in.U32();
  if (!m_in.ok) return Fail("condition-list group count missing");
  // A group takes at least six bytes, a u32 and a u16, so 60 bytes left allow no more than 10
  // groups. This bounds the allocations that follow.
  if (listCount > (m_in.size - m_in.pos) / 6) return Fail("condition-list group count too large");
  std::vector<uint32_t> entries(listCount);
  if (listCount) {
    m_root->m_lists.reset(new ConditionList[listCount]);
    m_root->m_listCount = listCount;
    // The list objects exist at their final addresses before any condition is made, though they
    // are still empty.
    m_root->m_body.SetConditionLists(m_root->m_lists.get(), listCount);
  }
  for (uint32_t g = 0; g < listCount; ++g) {
    // Only noted here. The entry is read once all groups are patched, since a condition's image
    // may hold a slot that a later group fills.
    entries[g] = m_in.U32();
    const uint16_t n = m_in.U16();
    for (uint16_t i = 0; i < n && m_in.ok; ++i) {
      const uint32_t slot = m_in.U32();
      if (!m_in.ok) break;
      if (!m_body.Holds(slot, 4)) return Fail("condition-list slot lies outside the body");
      // Numbers lists from one: group 0 writes 1, so a patched slot is not zero.
      Put32(m_body.Data() + slot, g + 1);
    }
    if (!m_in.ok) return Fail("condition-list groups run past the header");
  }
  for (uint32_t g = 0; g < listCount; ++g)
    if (!ReadConditionList(entries[g], &m_root->m_lists[g])) return false;
  return CheckListNesting(listCount);
}

// Groups name shared lists by slot, so a file can make a list reach itself
// (evaluation would never end) or fan out until one test costs billions of
// evaluations. Walks the lists once, iteratively, counting what evaluating
// each would cost.
bool CompressedTreeBuilder::CheckListNesting(uint32_t listCount) {
  constexpr uint64_t kMostEvaluations = 1u << 16;
  const ConditionList* lists = m_root->m_lists.get();
  std::vector<uint8_t> state(listCount, 0);  // 0 unseen, 1 open, 2 done
  std::vector<uint64_t> cost(listCount, 0);
  struct Frame {
    uint32_t list;
    int32_t next;
  };
  std::vector<Frame> stack;
  // Index of the shared list that a condition nests, or -1 when it has none or the list lies
  // outside this tree's array.
  auto nested = [&](const Condition* c) -> int64_t {
    const ConditionList* sub = c ? c->NestedList() : nullptr;
    if (!sub || sub < lists || sub >= lists + listCount) return -1;
    return sub - lists;
  };
  for (uint32_t root = 0; root < listCount; ++root) {
    // Already costed as part of an earlier list.
    if (state[root]) continue;
    state[root] = 1;
    stack.push_back({root, 0});
    while (!stack.empty()) {
      Frame& f = stack.back();
      const ConditionList& list = lists[f.list];
      if (f.next < list.Count()) {
        const int64_t sub = nested(list.Get(f.next));
        // An open list is still on the stack, so meeting it again means that it reaches itself.
        if (sub >= 0 && state[sub] == 1) return Fail("condition lists nest in a loop");
        if (sub >= 0 && state[sub] == 0) {
          state[sub] = 1;
          // The push may move the stack's storage and leave f dangling, so the loop restarts at
          // once. f.next has not advanced: the same condition is seen again when its list is done,
          // and is then passed over.
          stack.push_back({static_cast<uint32_t>(sub), 0});
          continue;
        }
        ++f.next;
        continue;
      }
      uint64_t total = 0;
      // Every nested list is done by now, so its cost is final. Three plain conditions cost 3; a
      // list with one plain condition and one nesting that list costs 1 + (1 + 3) = 5.
      for (int32_t i = 0; i < list.Count(); ++i) {
        const int64_t sub = nested(list.Get(i));
        total += 1 + (sub >= 0 ? cost[sub] : 0);
        // Tested after each addition, so stored costs stay within the limit and the sum cannot
        // overflow. If each list holds two conditions that both nest the next list, 15 levels cost
        // 65534 and pass, while 16 cost 131070 and are refused.
        if (total > kMostEvaluations) return Fail("condition lists nest too deeply");
      }
      cost[f.list] = total;
      state[f.list] = 2;
      stack.pop_back();
    }
  }
  return true;
}

// True with a null *out means that the condition was left out, which is not an error; false
// refuses the whole tree.
bool CompressedTreeBuilder::MakeCondition(uint32_t recordOffset, Condition** out) {
  *out = nullptr;
  if (!m_body.Holds(recordOffset, 4)) return Fail("condition record lies outside the body");
  uint8_t* record = m_body.Data() + recordOffset;
  const TrackRegistryEntry* entry = gConditionRegistry.Find(Le32(record));
  if (!entry) {
    // An unregistered kind is left out; the node keeps its other conditions.
    plat::Log("action tree: condition at body offset %u has unknown kind key %08x; skipped",
              recordOffset, Le32(record));
    return true;
  }
  // A record is a four-byte kind key followed by an image of the kind's object size. Both must lie
  // in the body before the factory sees them.
  if (!m_body.Holds(recordOffset + 4, entry->ObjectSize))
    return Fail("condition image runs past the body");
  TrackOrCondition* made = gConditionRegistry.Create(record, record + 4);
  if (!made) return true;
  // The static_cast below relies on this test. An object of another type is deleted here because
  // nothing owns it yet.
  if (!made->IsA(Condition::GetTypeId())) {
    delete made;
    return true;
  }
  auto* c = static_cast<Condition*>(made);
  c->SetTreeBody(&m_root->m_body);
  // The root takes ownership; the caller gets a plain pointer.
  m_root->m_conditions.emplace_back(c);
  *out = c;
  return true;
}

bool CompressedTreeBuilder::ReadConditionList(uint32_t entryOffset, ConditionList* list) {
  const uint32_t table = m_words.conditionTableOffset;
  if (table > m_in.size || entryOffset > m_in.size - table)
    return Fail("condition-list entry lies outside the header");
  // A cursor of its own, so m_in stays where the node stream begins.
  HeaderReader entry{m_in.data, m_in.size, table + entryOffset};
  const uint8_t count = entry.U8();
  list->Reserve(count);
  for (uint8_t i = 0; i < count; ++i) {
    const uint32_t record = entry.U32();
    if (!entry.ok) return Fail("condition-list entry runs past the header");
    Condition* c = nullptr;
    if (!MakeCondition(record, &c)) return false;
    // A condition that was left out makes the list shorter than its count byte says.
    if (c) list->Append(c);
  }
  // Catches a missing count byte, which reads as 0 and skips the loop and its test.
  return entry.ok || Fail("condition-list entry runs past the header");
}

bool CompressedTreeBuilder::ReadName(ActionNodeImplementation* node) {
  const int32_t name = static_cast<int32_t>(m_in.U32());
  if (!m_in.ok) return Fail("node record runs past the header");
  // The top bit chooses the form. 0x80001234 is a ready hash, 0x1234; 0x00000040 is a string
  // offset, and the text at 64 is hashed.
  if (name < 0) {
    node->SetName(static_cast<HashID>(name) & 0x7fffffffu);
    return true;
  }
  const char* text = BodyText(static_cast<uint32_t>(name));
  if (!text) return Fail("node name names no text");
  node->SetName(ComputeNameHash(text));
  return true;
}

bool CompressedTreeBuilder::ReadNodeConditions(ActionNodeImplementation* node) {
  const uint8_t count = m_in.U8();
  if (!m_in.ok) return Fail("node record runs past the header");
  node->ReserveConditions(count);
  for (uint8_t i = 0; i < count; ++i) {
    const uint32_t record = m_in.U32();
    if (!m_in.ok) return Fail("condition list runs past the header");
    Condition* c = nullptr;
    if (!MakeCondition(record, &c)) return false;
    node->AddCondition(c);
  }
  return true;
}

bool CompressedTreeBuilder::ReadNodeTracks(ActionNodePlayable* node) {
  const uint8_t count = m_in.U8();
  if (!m_in.ok) return Fail("node record runs past the header");
  // Covers the whole list at once, so the U32 reads in the loop cannot fail.
  if (!m_in.Has(uint32_t{count} * 4)) return Fail("track list runs past the header");
  std::unique_ptr<TrackTemplate[]> templates(count ? new TrackTemplate[count] : nullptr);
  for (uint8_t i = 0; i < count; ++i) {
    const TrackTemplate t{&m_root->m_body, m_in.U32()};
    HashID key = 0;
    uint32_t objectEnd = 0;
    if (!ScanChain(t, nullptr, &key, &objectEnd)) return Fail("track template is malformed");
    // A kind that is not registered has no size to compare with and passes; PatchTrack still tests
    // the extent against the actual track.
    if (const TrackRegistryEntry* e = gTrackRegistry.Find(key); e && objectEnd > e->ObjectSize)
      return Fail("track template patches past its kind's object");
    templates[i] = t;
  }
  node->SetTrackTemplates(std::move(templates), count);
  return true;
}

bool CompressedTreeBuilder::ReadBankNode(ActionNodeBank* node, int depth) {
  // The order is that of the record, and && stops at the first reader that fails.
  return ReadName(node) && ReadNodeConditions(node) && ReadNodeChildren(node, depth);
}

bool CompressedTreeBuilder::ReadPlayableNode(ActionNodePlayable* node, int depth) {
  return ReadName(node) && ReadNodeConditions(node) && ReadNodeTracks(node) &&
         ReadNodeChildren(node, depth);
}

// Recurses through ReadBankNode and ReadPlayableNode. Children are gathered first and attached at
// the end, when their number is known.
bool CompressedTreeBuilder::ReadNodeChildren(ActionNodeImplementation* parent, int depth) {
  // Bounds the recursion. The root's list has depth 0, and a bank or playable in a list at depth
  // 255 is refused even if it is childless, because its own empty list would be at 256.
  if (depth >= kMaxTreeDepth) return Fail("child lists nest too deep");
  const uint16_t count = m_in.U16();
  if (!m_in.ok) return Fail("child list runs past the header");
  ActionNodeBankWithCompressedData& r = *m_root;
  // Ten slots inline; longer lists spill into a vector.
  ActionNode* inlineMade[10];
  std::vector<ActionNode*> spill;
  uint32_t madeCount = 0;
  auto remember = [&](ActionNode* node) {
    if (madeCount < 10) {
      inlineMade[madeCount] = node;
    } else {
      // On the eleventh child the first ten are copied over, so spill then holds the whole list in
      // order.
      if (spill.empty()) spill.assign(inlineMade, inlineMade + 10);
      spill.push_back(node);
    }
    ++madeCount;
  };
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t tag = m_in.U8();
    if (!m_in.ok) return Fail("child list runs past the header");
    switch (tag) {
      case 'b': {
        if (m_nextBank >= r.m_bankCount) return Fail("more banks than the header counts");
        // Taken before its children are read, so array order is stream order, parents first.
        ActionNodeBank* node = &r.m_banks[m_nextBank++];
        if (!ReadBankNode(node, depth + 1)) return false;
        remember(node);
        break;
      }
      case 'n':
      case 'l': {
        ActionNodePlayable* node = nullptr;
        if (tag == 'n') {
          if (m_nextPlayable >= r.m_playableCount)
            return Fail("more playables than the header counts");
          node = &r.m_playables[m_nextPlayable++];
        } else {
          if (m_nextLeaf >= r.m_leafCount) return Fail("more leaves than the header counts");
          node = &r.m_leaves[m_nextLeaf++];
        }
        if (!ReadPlayableNode(node, depth + 1)) return false;
        remember(node);
        break;
      }
      case 'i':
      case 'r': {
        if (m_nextReference >= r.m_referenceCount)
          return Fail("more file references than the header counts");
        ActionNodeFileReference* node = &r.m_references[m_nextReference++];
        const char* file = BodyText(m_in.U32());
        const char* dir = BodyText(m_in.U32());
        // A read past the end yields offset 0, which may name a real text, so the cursor is tested
        // before the pointers.
        if (!m_in.ok) return Fail("file reference runs past the header");
        if (!file || !dir) return Fail("file reference names no text");
        node->SetFileName(file);
        node->SetDirectory(dir);
        node->SetInline(tag == 'i');
        remember(node);
        break;
      }
      default:
        break;
    }
  }
  // Ten children still use the inline array; eleven use spill.
  ActionNode* const* made = madeCount > 10 ? spill.data() : inlineMade;
  parent->ReserveChildren(static_cast<int>(madeCount));
  for (uint32_t i = 0; i < madeCount; ++i) parent->AddChild(made[i]);
  return true;
}

ActionNodeBankWithCompressedData* BuildCompressedTree(const uint8_t* header, uint32_t headerSize,
                                                      std::unique_ptr<uint8_t[]> body,
                                                      uint32_t bodySize) {
  if (!header) return nullptr;
  // A null body is accepted only with size 0.
  if (!body && bodySize) return nullptr;
  // The root owns the body from here on, so deleting the root is enough to clean up after a failed
  // build.
  auto* root = new ActionNodeBankWithCompressedData(std::move(body), bodySize);
  CompressedTreeBuilder builder(header, headerSize, root);
  if (!builder.Build()) {
    plat::Log("action tree: %s; tree refused", builder.Problem() ? builder.Problem() : "bad file");
    delete root;
    return nullptr;
  }
  g_nodesBuilt += root->NodeCount();
  return root;
}

ActionNodeBankWithCompressedData* BuildCompressedTreeFromBuffer(const void* buffer, uint32_t size) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  TreeHeaderWords w{};
  if (!bytes || !ReadTreeHeaderWords(bytes, size, &w)) {
    plat::Log("action tree: buffer of %u bytes holds no header; tree refused", size);
    return nullptr;
  }
  // A header no larger than the total keeps the subtraction below from wrapping, and a total
  // within the buffer bounds the copy. With 1000 bytes given, total 900 and header 200, the body
  // is 700 bytes and the last 100 are ignored.
  if (w.headerSize < kTreeHeaderFixedSize || w.headerSize > w.totalSize || w.totalSize > size) {
    plat::Log("action tree: sizes %u/%u do not fit a buffer of %u bytes; tree refused",
              w.headerSize, w.totalSize, size);
    return nullptr;
  }
  const uint32_t bodySize = w.totalSize - w.headerSize;
  // Allocates at least one byte, so an empty body still has a non-null pointer.
  std::unique_ptr<uint8_t[]> body(new uint8_t[bodySize ? bodySize : 1]);
  if (bodySize) std::memcpy(body.get(), bytes + w.headerSize, bodySize);
  return BuildCompressedTree(bytes, w.headerSize, std::move(body), bodySize);
}
