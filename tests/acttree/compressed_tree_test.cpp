// Compressed tree files: golden bytes written from the format tables, the
// format's edge cases, and malformed files refused whole.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "acttree/registered_kinds.h"
#include "tests/acttree/act_test_support.h"
#include "tests/support/case_names.h"
#include "tests/support/log_lines.h"

namespace {
// Bytes laid down by hand, field by field.
struct Bytes {
  // The low byte goes first whatever the host's byte order, and the calls return the builder so
  // that a record reads as one chain.
  std::vector<uint8_t> b;
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
  Bytes& u32(uint32_t v) {
    return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16));
  }
  Bytes& f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return u32(bits);
  }
  Bytes& text(const char* t) {
    for (const char* p = t; *p; ++p) u8(static_cast<uint8_t>(*p));
    return u8(0);
  }
  Bytes& add(const Bytes& o) {
    b.insert(b.end(), o.b.begin(), o.b.end());
    return *this;
  }
  size_t size() const { return b.size(); }
};

HashID Key(const char* name) { return ComputeNameHash(name); }

// Header words, then the variable part, then the body.
std::vector<uint8_t> File(uint32_t strings, uint32_t counts[4], const Bytes& afterWords,
                          uint32_t tableInAfter, const Bytes& body) {
  // The header is eight words, 32 bytes, followed by the variable part, and the body starts at h.
  // The words are the total size, h, the start of the strings, the start of the condition table
  // and four counts. The strings argument is relative to the body and tableInAfter to the variable
  // part; both become offsets from the start of the file.
  const uint32_t h = 32 + static_cast<uint32_t>(afterWords.size());
  Bytes f;
  f.u32(h + static_cast<uint32_t>(body.size())).u32(h).u32(h + strings).u32(32 + tableInAfter);
  for (int i = 0; i < 4; ++i) f.u32(counts[i]);
  f.add(afterWords).add(body);
  return f.b;
}

using ActFileTest = ActTreeTest;
}  // namespace

TEST_F(ActFileTest, GoldenLeafWithConditionAndTemplate) {
  // Body: a "False" record at 0, a "Sequence" template at 8 (start time 1.5),
  // the string section at 22.
  Bytes body;
  body.u32(Key("False")).u32(0);
  // A template opens with its base, 0 here for none, followed by patches. A patch descriptor holds
  // the target offset from bit 3 up, the size code in bits 1 and 2, and in bit 0 whether another
  // patch follows. The first, 5, writes four bytes at offset 0, the kind's key; the second, 100,
  // writes 1.5 at offset 12 and ends the list. That is 14 bytes, which puts the strings at 8 + 14
  // = 22.
  body.u16(0).u16(0 << 3 | 2 << 1 | 1).u32(Key("Sequence")).u16(12 << 3 | 2 << 1).f32(1.5f);
  body.text("Idle");
  Bytes rest;
  rest.u32(0).u32(0);                                    // R, G
  rest.u8('b').u32(0x80000005).u8(0).u16(1);             // root: raw key 5, no conditions, 1 child
  // Read in order: the name at string offset 0, one condition whose record is at body offset 0,
  // one template at body offset 8, no children.
  rest.u8('l').u32(0).u8(1).u32(0).u8(1).u32(8).u16(0);  // leaf "Idle"
  // Banks, playables, references and leaves. The root bank is not counted, and the leaf counts
  // both as a playable and as a leaf.
  uint32_t counts[4] = {0, 1, 0, 1};
  const std::vector<uint8_t> golden =
      File(22, counts, rest, static_cast<uint32_t>(rest.size()), body);

  ActTreeWriter w;
  const int c = w.AddCondition("False");
  const int t = w.AddTemplate("Sequence", {ActPatch::F32(12, 1.5f)});
  w.SetRoot(ActNodeSpec::Bank("").Raw(5).Add(ActNodeSpec::Leaf("Idle").When(c).Plays(t)));
  // The writer has to give the hand-laid bytes exactly, because the later tests build their files
  // with it.
  EXPECT_EQ(w.Build(), golden);

  ActionNodeBankWithCompressedData* root = Load(golden);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->NameKey(), 5u);
  ASSERT_EQ(root->GetChildCount(), 1);
  ActionNode* leaf = root->GetChild(0);
  EXPECT_EQ(leaf->NameKey(), Key("IDLE"));
  EXPECT_TRUE(leaf->IsA(ActionNodePlayable::GetTypeId()));
  EXPECT_EQ(leaf->GetParent(-1), root);
  ASSERT_EQ(leaf->GetConditionCount(), 1);
  EXPECT_FALSE(leaf->GetCondition(0)->Evaluate(nullptr));
  ActionContext context;
  EXPECT_EQ(root->SelectPlayable(&context), nullptr);  // its only child's condition fails
  // The walk records the node it tested even though the condition turned it down.
  EXPECT_EQ(context.EvaluatedNode, leaf);
  Track* a = leaf->CreateTrack(0);
  Track* b = leaf->CreateTrack(0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->StartTime(), 1.5f);
  EXPECT_EQ(a->EndTime(), -1.0f);
  EXPECT_EQ(a->Template().offset, 8u);
  EXPECT_EQ(leaf->CreateTrack(1), nullptr);
  delete a;
  delete b;
}

TEST_F(ActFileTest, GoldenRelocationsGroupsAndReferences) {
  // Body: a "Print" record at 0 whose text key is 7, an unregistered record
  // at 12 whose image holds a list slot at body 20, a "Sequence" template at
  // 24 whose path text slot is at body 34; strings at 38.
  Bytes body;
  body.u32(Key("Print")).u32(0).u32(7);
  // A kind that is not registered still takes part in relocation. This record starts at 12, so its
  // last word is at 20, the slot the list is tied to below.
  body.u32(Key("SomeGroup")).u32(0).u32(0);
  // The base is at 24, the first descriptor at 26, the key at 28 and the second descriptor at 32,
  // which leaves the four bytes of the path text at 34 and the strings at 38.
  body.u16(0).u16(2 << 1 | 1).u32(Key("Sequence")).u16(32 << 3 | 2 << 1).u32(0);
  body.text("Node/Path").text("Shared.act").text("x/Act/Dir/").text("Bank");
  Bytes rest;
  // One text: its string offset, the number of slots that take it, and the slots as body offsets.
  // The body holds 0 there until the file is loaded.
  rest.u32(1).u32(0).u16(1).u32(34);          // text "Node/Path" -> slot 34
  rest.u32(1).u32(0).u16(1).u32(20);          // list 0 (table entry 0) -> slot 20
  rest.u8('b').u32(0x80000009).u8(0).u16(2);  // root, two children
  // String offsets add up from the text lengths with their closing zeros: 10 for "Shared.act", 10
  // + 11 = 21 for the path and 21 + 11 = 32 for "Bank".
  rest.u8('r').u32(10).u32(21);               // shared reference: 9 bytes with its tag
  rest.u8('b').u32(32).u8(1).u32(0).u16(0);   // bank "Bank", one condition
  const uint32_t table = static_cast<uint32_t>(rest.size());
  rest.u8(1).u32(0);  // table entry 0: the Print record
  uint32_t counts[4] = {1, 0, 1, 0};
  const std::vector<uint8_t> golden = File(38, counts, rest, table, body);

  ActionNodeBankWithCompressedData* root = Load(golden);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->GetChildCount(), 2);
  auto* ref = static_cast<ActionNodeFileReference*>(root->GetChild(0));
  ASSERT_TRUE(ref->IsA(ActionNodeFileReference::GetTypeId()));
  EXPECT_FALSE(ref->IsInline());
  EXPECT_STREQ(ref->FileName(), "Shared.act");
  // The path was written as "x/Act/Dir/"; what stands before "Act/" is dropped.
  EXPECT_STREQ(ref->Directory(), "Act/Dir/");
  EXPECT_EQ(root->GetChild(1)->NameKey(), Key("Bank"));
  ASSERT_EQ(root->GetChild(1)->GetConditionCount(), 1);
  EXPECT_EQ(dynamic_cast<ConditionPrint*>(root->GetChild(1)->GetCondition(0))->TextKey(), 7u);
  // The list slot names list 0 and the list holds the Print condition.
  const TreeBody& b = root->Body();
  ASSERT_EQ(root->ConditionListCount(), 1u);
  // A loaded slot holds a 32-bit value that the body resolves through ConditionListAt or Text, not
  // a pointer. It is copied out because an offset such as 34 need not be aligned for a direct
  // read.
  uint32_t slot;
  std::memcpy(&slot, b.Data() + 20, 4);
  EXPECT_EQ(b.ConditionListAt(slot), root->SharedConditionList(0));
  EXPECT_EQ(root->SharedConditionList(0)->Count(), 1);
  std::memcpy(&slot, b.Data() + 34, 4);
  EXPECT_STREQ(b.Text(slot), "Node/Path");
}

TEST_F(ActFileTest, NameFieldsGiveKeysOrTexts) {
  struct Case {
    uint32_t raw;
    HashID key;
  } cases[] = {{0x80000001u, 1u}, {0x80000000u, 0u}, {0xFFFFFFFFu, 0x7FFFFFFFu}};
  for (const Case& c : cases) {
    ActTreeWriter w;
    w.SetRoot(ActNodeSpec::Bank("").Raw(c.raw & 0x7FFFFFFFu));
    std::vector<uint8_t> bytes = w.Build();
    // The root's name word is at 41: 32 bytes of header words, two empty relocation counts of 4
    // bytes and the tag byte. The top bit marks a raw key and is stripped, so 0xFFFFFFFF gives
    // 0x7FFFFFFF, and 0x80000000 gives key 0 rather than a text.
    Put32At(&bytes, 41, c.raw);
    ActionNodeBankWithCompressedData* root = Load(bytes);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->NameKey(), c.key);
    EXPECT_EQ(root->GetChildCount(), 0);
    EXPECT_EQ(root->NodeCount(), 1u);
  }
  // Name 0: the text at the start of the string section.
  ActTreeWriter w;
  w.SetRoot(ActNodeSpec::Bank("First").Add(ActNodeSpec::Bank("Second")));
  ActionNodeBankWithCompressedData* root = Load(w.Build());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->NameKey(), Key("First"));
}

TEST_F(ActFileTest, TemplatePatchesByteExact) {
  ActTreeWriter w;
  const int keyOnly = w.AddTemplate("Sequence", {});
  const int base = w.AddTemplate(
      "Sequence", {ActPatch::F32(12, 1.0f), ActPatch::F32(16, 9.0f), ActPatch::U8(8, 1)});
  // The empty kind name makes a template with no key of its own; the type key read further down
  // has to be found through its base.
  const int derived =
      w.AddTemplate("", {ActPatch::F32(12, 2.0f), ActPatch::U64(36, 0x1122334455667788ull)}, base);
  w.SetRoot(ActNodeSpec::Bank("R").Add(
      ActNodeSpec::Playable("P").Plays(keyOnly).Plays(derived).Plays(base)));
  const std::vector<uint8_t> bytes = w.Build();
  ASSERT_FALSE(bytes.empty());
  // The base was added first but lies after the template derived from it.
  ASSERT_LT(w.TemplateOffset(derived), w.TemplateOffset(base));
  ActionNodeBankWithCompressedData* root = Load(bytes);
  ASSERT_NE(root, nullptr);
  ActionNode* p = root->GetChild(0);

  Track* plain = p->CreateTrack(0);
  ASSERT_NE(plain, nullptr);
  SequenceTrack fresh;
  EXPECT_EQ(std::memcmp(plain->Image().Data() + 24, fresh.Image().Data() + 24, 20), 0);
  EXPECT_EQ(plain->EndTime(), -1.0f);
  EXPECT_EQ(plain->Template().offset, w.TemplateOffset(keyOnly));

  Track* t = p->CreateTrack(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->StartTime(), 2.0f);                                 // the derived patch wins
  EXPECT_EQ(t->EndTime(), 9.0f);                                   // the base's patch stays
  EXPECT_TRUE(t->KeepAlive());                                     // offset 8, size code 0
  EXPECT_EQ(t->Image().Get<uint64_t>(36), 0x1122334455667788ull);  // size code 3: 8 bytes
  EXPECT_EQ(t->Image().Get<uint32_t>(32), 0u);
  EXPECT_EQ(t->Template().offset, w.TemplateOffset(derived));
  HashID key = 0;
  ASSERT_TRUE(GetTrackTemplateTypeKey(*p->GetTrackTemplate(1), &key));
  EXPECT_EQ(key, Key("Sequence"));
  delete plain;
  delete t;
}

// A track made from a node reads its template once; it must come out as the
// template read and applied alone makes it, for chains kept whole and chains
// too long to keep.
TEST_F(ActFileTest, ATrackMadeFromItsTemplateReadOnceIsTheOneAppliedAlone) {
  for (const int depth : {1, 2, 16, 17, 21}) {
    SCOPED_TRACE(depth);
    ActTreeWriter w;
    int last = w.AddTemplate("Sequence", {ActPatch::F32(12, 1.0f), ActPatch::F32(16, 9.0f)});
    // Each further template patches the start time with its own position, so depth 17 ends with
    // 17.0. The end time of 9.0 is set by the first template alone and comes out right only when
    // the chain is followed to its far end.
    for (int i = 1; i < depth; ++i)
      last = w.AddTemplate("", {ActPatch::F32(12, 1.0f + static_cast<float>(i))}, last);
    w.SetRoot(ActNodeSpec::Bank("R").Add(ActNodeSpec::Playable("P").Plays(last)));
    const std::vector<uint8_t> bytes = w.Build();
    ASSERT_FALSE(bytes.empty());
    ActionNodeBankWithCompressedData* root = Load(bytes);
    ASSERT_NE(root, nullptr);
    ActionNode* p = root->GetChild(0);
    const TrackTemplate& tmpl = *p->GetTrackTemplate(0);

    TrackTemplateRead read;
    HashID key = 0;
    ASSERT_TRUE(ReadTrackTemplate(tmpl, &read));
    ASSERT_TRUE(GetTrackTemplateTypeKey(tmpl, &key));
    EXPECT_EQ(read.key, key);
    // The count covers the full chain even where the chain is too long to be kept.
    EXPECT_EQ(read.count, static_cast<uint32_t>(depth));

    Track* made = p->CreateTrack(0);
    ASSERT_NE(made, nullptr);
    SequenceTrack alone;
    ASSERT_TRUE(ApplyTrackTemplate(tmpl, &alone));
    ASSERT_EQ(made->Image().Size(), alone.Image().Size());
    EXPECT_EQ(std::memcmp(made->Image().Data(), alone.Image().Data(), alone.Image().Size()), 0);
    EXPECT_EQ(made->StartTime(), static_cast<float>(depth));  // the last derived patch wins
    EXPECT_EQ(made->EndTime(), 9.0f);
    EXPECT_EQ(made->Template().offset, tmpl.offset);
    delete made;
  }
}

TEST_F(ActFileTest, UnregisteredKindsAreLeftOut) {
  ActTreeWriter w;
  const int known = w.AddCondition("False");
  const int unknown = w.AddRawCondition(Key("NotACondition"), {0, 0, 0, 0});
  const int track = w.AddRawTemplate(Key("NotATrack"), true, {ActPatch::U32(400, 1)});
  w.SetRoot(
      ActNodeSpec::Bank("R").Add(ActNodeSpec::Leaf("L").When(unknown).When(known).Plays(track)));
  ActionNodeBankWithCompressedData* root = Load(w.Build());
  ASSERT_NE(root, nullptr);
  ActionNode* leaf = root->GetChild(0);
  // The unknown condition is dropped from the list, but the unknown track keeps its place in the
  // count and comes out null when created. Callers therefore have to test what CreateTrack
  // returns.
  EXPECT_EQ(leaf->GetConditionCount(), 1);
  EXPECT_EQ(leaf->GetTrackCount(), 1);
  EXPECT_EQ(leaf->CreateTrack(0), nullptr);
  bool logged = false;
  for (const std::string& line : plat::RecentLogLines())
    logged = logged || line.find("unknown kind key") != std::string::npos;
  EXPECT_TRUE(logged);
}

// --- Malformed files ------------------------------------------------------------------

namespace {
struct Sample {
  std::vector<uint8_t> bytes;
  // h is a file offset and the other three count from the start of the body, so a record's place
  // in the file is h plus its offset.
  uint32_t h, printRecord, tmpl, strings;
};

Sample MakeSample() {
  ActTreeWriter w;
  const int print = w.AddCondition("Print", {1, 0, 0, 0});
  const int group = w.AddRawCondition(ComputeNameHash("Grp"), {0, 0, 0, 0, 0, 0, 0, 0});
  w.AddConditionListGroup({print}, {{group, 4}});
  const int t = w.AddTemplate("Sequence", {ActPatch::Text(32, "Somewhere")});
  // Besides the root this makes one bank, two playables of which one is a leaf, and one reference.
  // The spoiled counts below are chosen against these numbers.
  w.SetRoot(ActNodeSpec::Bank("Root")
                .Add(ActNodeSpec::Bank("B").When(print))
                .Add(ActNodeSpec::Playable("P").Plays(t).Add(ActNodeSpec::Leaf("L")))
                .Add(ActNodeSpec::InlineRef("X.act", "Act/")));
  Sample s;
  s.bytes = w.Build();
  s.h = w.HeaderSize();
  s.printRecord = w.ConditionOffset(print);
  s.tmpl = w.TemplateOffset(t);
  s.strings = w.StringsBodyOffset();
  return s;
}
}  // namespace

TEST_F(ActFileTest, SampleLoadsClean) {
  const Sample s = MakeSample();
  // The unspoiled sample has to load, otherwise the refusals in the next test would show nothing.
  ActionNodeBankWithCompressedData* root = Load(s.bytes);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->NodeCount(), 5u);
  Track* t = root->GetChild(1)->CreateTrack(0);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(static_cast<SequenceTrack*>(t)->PathText(), "Somewhere");
  delete t;
}

TEST_F(ActFileTest, MalformedFilesAreRefusedWhole) {
  const Sample s = MakeSample();
  const uint32_t bodyLen = static_cast<uint32_t>(s.bytes.size()) - s.h;
  // In the fixed part, offsets 0 to 12 hold the total, the header size, the strings and the
  // condition table, 16 to 28 the four counts and 32 the relocation count. The first text's string
  // offset is at 36, its slot count at 40 and its first slot at 42. A slot is four bytes wide, so
  // one at bodyLen - 2 runs two bytes over.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
  } cases[] = {
      {"total past the buffer", [](auto& b) { Put32At(&b, 0, Le32At(b, 0) + 1); }},
      {"header below 36", [](auto& b) { Put32At(&b, 4, 20); }},
      {"header past total", [](auto& b) { Put32At(&b, 4, Le32At(b, 0) + 4); }},
      {"strings past the body", [](auto& b) { Put32At(&b, 8, Le32At(b, 0) + 1); }},
      {"short bank count", [](auto& b) { Put32At(&b, 16, 0); }},
      {"short playable count", [](auto& b) { Put32At(&b, 20, 1); }},
      {"short reference count", [](auto& b) { Put32At(&b, 24, 0); }},
      {"leaves above playables", [](auto& b) { Put32At(&b, 28, 3); }},
      {"huge counts", [](auto& b) { Put32At(&b, 16, 0x10000000); }},
      {"huge relocation count", [](auto& b) { Put32At(&b, 32, 0x7FFFFFFF); }},
      {"text past the strings", [bodyLen, s](auto& b) { Put32At(&b, 36, bodyLen - s.strings); }},
      {"text slot past the body", [bodyLen](auto& b) { Put32At(&b, 42, bodyLen - 2); }},
      {"condition table past the header", [s](auto& b) { Put32At(&b, 12, s.h + 100); }},
      {"condition record past the body",
       [s, bodyLen](auto& b) { Put32At(&b, Le32At(b, 12) + 1, bodyLen - 2); }},
      {"condition image past the body",
       [s, bodyLen](auto& b) {
         // Move the Print record's key to the last four body bytes.
         Put32At(&b, s.h + bodyLen - 4, ComputeNameHash("Print"));
         // The key can still be read there, but the body ends before the image that should follow
         // it.
         Put32At(&b, Le32At(b, 12) + 1, bodyLen - 4);
       }},
      {"patch past the record",
       [s](auto& b) {
         // The text patch of the template moves from offset 32 to 44 (past 44 bytes).
         const uint32_t desc = s.h + s.tmpl + 2 + 6;
         // The base takes two bytes, the first descriptor two and the key four, so the second
         // descriptor is 8 bytes into the template. 44 << 3 | 2 << 1 is 0x164, stored as 0x64 and
         // then 0x01.
         b[desc] = static_cast<uint8_t>(44 << 3 | 2 << 1);
         b[desc + 1] = static_cast<uint8_t>((44 << 3) >> 8);
       }},
      {"template chain without a key",
       [s](auto& b) { b[s.h + s.tmpl + 2] = static_cast<uint8_t>(8 << 3 | 2 << 1 | 1); }},
      {"base past the body",
       [s](auto& b) {
         b[s.h + s.tmpl] = 0xFF;
         b[s.h + s.tmpl + 1] = 0xFF;
         // Moving the first patch from offset 0 to 8 takes away the template's own key, so its
         // kind has to come from the base, and 0xFFFF leads past the body.
         b[s.h + s.tmpl + 2] = static_cast<uint8_t>(8 << 3 | 2 << 1 | 1);
       }},
      {"truncated header",
       [s](auto& b) {
         b.resize(s.h - 3);
         // The total, the header size and the strings all agree with the shortened file, so they
         // give no reason to refuse it; what runs out is the header's content, three bytes early.
         Put32At(&b, 0, s.h - 3);
         Put32At(&b, 4, s.h - 3);
         Put32At(&b, 8, s.h - 3);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = s.bytes;
    c.spoil(bytes);
    plat::ClearLog();
    // A refused file must leave nothing attached to the global bank. The log is cleared for each
    // row so that an earlier refusal cannot satisfy the check.
    const int before = gGlobalBank->GetChildCount();
    EXPECT_EQ(Load(bytes), nullptr) << c.what;
    EXPECT_EQ(gGlobalBank->GetChildCount(), before) << c.what;
    EXPECT_TRUE(LogMentions("refused")) << c.what;
  }
}

TEST_F(ActFileTest, DeepNestingIsRefused) {
  ActNodeSpec deepest = ActNodeSpec::Bank("D");
  // Wraps from the inside out: one bank with kMaxTreeDepth + 2 around it makes kMaxTreeDepth + 3
  // levels.
  for (int i = 0; i < kMaxTreeDepth + 2; ++i) {
    ActNodeSpec outer = ActNodeSpec::Bank("D");
    outer.Add(std::move(deepest));
    deepest = std::move(outer);
  }
  ActTreeWriter w;
  w.SetRoot(std::move(deepest));
  EXPECT_EQ(Load(w.Build()), nullptr);
}

// Groups name shared lists by slot: a list that reaches itself would never
// finish evaluating, and a short chain of wide lists costs billions of tests.
TEST_F(ActFileTest, ConditionListsThatNestInALoopOrExplodeAreRefused) {
  struct Case {
    const char* what;
    int lists;  // list g holds `width` groups naming list g + 1
    int width;
    bool loopBack;  // the last list's groups name the first list
    bool loads;
  } cases[] = {
      {"a chain of narrow lists", 4, 2, false, true},
      {"a list naming itself", 1, 1, true, false},
      {"a loop through three lists", 3, 1, true, false},
      {"a short chain of wide lists", 6, 10, false, false},
  };
  for (const Case& c : cases) {
    ActTreeWriter w;
    // members[g] holds the groups inside list g. The conditions to visit grow as powers of the
    // width: 2 + 4 + 8 + 16 = 30 for four lists of 2, but over a million for six lists of 10.
    std::vector<std::vector<int>> members(c.lists);
    for (int g = 0; g < c.lists; ++g)
      for (int i = 0; i < c.width; ++i) members[g].push_back(w.AddCondition("ConditionGroup"));
    const int top = w.AddCondition("ConditionGroup");
    auto slotsOf = [](const std::vector<int>& groups) {
      std::vector<std::pair<int, uint32_t>> slots;
      for (int m : groups) slots.push_back({m, 4});
      return slots;
    };
    // List 0 is named by the bank's own condition. With loopBack the last list's groups name it
    // too; with a single list those are the groups inside list 0 itself.
    std::vector<std::pair<int, uint32_t>> firstSlots = {{top, 4}};
    if (c.loopBack)
      for (const auto& s : slotsOf(members[c.lists - 1])) firstSlots.push_back(s);
    w.AddConditionListGroup(members[0], firstSlots);
    // List g is tied to the slots in the groups of list g - 1, which makes the chain.
    for (int g = 1; g < c.lists; ++g) w.AddConditionListGroup(members[g], slotsOf(members[g - 1]));
    w.SetRoot(ActNodeSpec::Bank("Root").Add(ActNodeSpec::Bank("B").When(top)));
    plat::ClearLog();
    ActionNodeBankWithCompressedData* root = Load(w.Build());
    EXPECT_EQ(root != nullptr, c.loads) << c.what;
    if (root) {
      Condition* cond = root->GetChild(0)->GetCondition(0);
      ASSERT_NE(cond, nullptr) << c.what;
      // The last list's groups name no list and pass, and that result carries up to the top.
      EXPECT_TRUE(cond->Evaluate(nullptr)) << c.what;
      DeleteActionTree(root);
    } else {
      EXPECT_TRUE(LogMentions("nest")) << c.what;
    }
  }
}

namespace {
// Child lists keep ten children in place and spill longer ones: the lists
// either side of the edge read whole, banks and leaves mixed.
class ChildListEdgeTest : public ActTreeTest, public ::testing::WithParamInterface<int> {};

TEST_P(ChildListEdgeTest, EveryChildReadsInOrder) {
  const int n = GetParam();
  ActNodeSpec top = ActNodeSpec::Bank("Top");
  for (int i = 0; i < n; ++i) {
    const std::string name = "C" + std::to_string(i);
    // Every third child is a bank, so with 11 children 0, 3, 6 and 9 are banks and the last, past
    // the edge, is a leaf.
    top.Add(i % 3 == 0 ? ActNodeSpec::Bank(name.c_str()) : ActNodeSpec::Leaf(name.c_str()));
  }
  ActTreeWriter w;
  // The children hang under a bank inside the root, so the list read back is an inner bank's and
  // not the root's.
  w.SetRoot(ActNodeSpec::Bank("T").Add(top));
  ActionNodeBankWithCompressedData* root = Load(w.Build());
  ASSERT_NE(root, nullptr);
  ActionNode* bank = root->GetChild(0);
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(bank->GetChildCount(), n);
  for (int i = 0; i < n; ++i) {
    ActionNode* child = bank->GetChild(i);
    ASSERT_NE(child, nullptr) << i;
    EXPECT_EQ(child->NameKey(), Key(("C" + std::to_string(i)).c_str())) << i;
    EXPECT_EQ(child->GetParent(-1), bank) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AroundTen, ChildListEdgeTest, ::testing::Values(9, 10, 11), CaseName());
}  // namespace
