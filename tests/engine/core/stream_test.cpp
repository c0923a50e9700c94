/*
 * Exercises NiStream by saving object graphs to memory, loading them back and comparing the two,
 * and by loading files assembled field by field. The Save helper gives the writer's bytes, while
 * NifFileSpec, NifBytes and BuildNifFile give bytes that owe nothing to the writer, so reader and
 * writer can be checked apart. Hand-made files also reach old versions, swapped byte order, bad
 * links and corrupt counts, where the expected error codes and messages are pinned. In-memory
 * tests run on StreamTest, which registers two extra loaders before a test begins. The tests that
 * touch the disk run on StreamFileTest, which needs its data root in place before the engine
 * starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ni_node.h"
#include "engine/core/ni_shade_property.h"
#include "engine/core/ni_single_shader_material.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_time_controller.h"
#include "engine/core/ni_tri_shape.h"
#include "engine/core/ni_value_extra_data.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/engine/core/test_node.h"
#include "tests/support/engine_scope.h"
#include "tests/support/log_lines.h"
#include "tests/support/temp_data_root.h"
#include "tools/lib/demo_scenes.h"
#include "tools/lib/nif_bytes_builder.h"

namespace {

// Matches the loader signature, so it hands the controller back as a base pointer. No reference is
// taken here; whoever receives the object has to hold it.
NiObject* CreateController() { return new NiTimeController; }

// A controller record: next link, flags, frequency, phase, key times, target.
void ControllerRecord(NifBytes& b, uint32_t next) {
  // The record is 26 bytes: a 4-byte link, 2 bytes of flags, four floats and a last link. The key
  // times run from FLT_MAX down to -FLT_MAX, an empty range, and the target is null, so a test
  // using this record checks just the next link.
  b.U32(next).U16(0x4C).F32(1).F32(0).F32(FLT_MAX).F32(-FLT_MAX).U32(kNifNullLink);
}

class StreamTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // These two registrations are the "+ 2" in the loader count checked further down. Registering
    // another class here means changing that sum as well. Without them, files naming TestNode or
    // NiTimeController have no create function to call.
    TestNode::Register();
    NiStream::RegisterLoader("NiTimeController", &CreateController);
  }

  // Runs one save on a fresh stream, so no string or object from an earlier save can reach the
  // result. The check is EXPECT rather than ASSERT because gtest's ASSERT macros need a function
  // that returns void; a failed save marks the test as failed and the code carries on.
  static std::vector<uint8_t> Save(NiObject* top) {
    NiStream s;
    s.InsertObject(top);
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    EXPECT_TRUE(s.SaveToBuffer(buffer, size));
    std::vector<uint8_t> bytes(buffer, buffer + size);
    // The buffer is allocated by SaveToBuffer and owned by the caller from then on. It is copied
    // into the vector first, then given back through the engine's own allocator.
    NiMemFree(buffer);
    return bytes;
  }

  // A graph with every extra-data kind and an object shared by two owners.
  static NiPointer<TestNode> MakeGraph() {
    // The finished graph has 14 objects: four nodes, nine extra-data objects and one controller.
    // Tests that save it therefore cover links of several kinds in one file.
    NiPointer<TestNode> root = new TestNode;
    root->SetName("root");
    root->value = 7;
    root->AddExtraData("f", new NiFloatExtraData(1.25f));
    root->AddExtraData("i", new NiIntegerExtraData(-3));
    root->AddExtraData("s", new NiStringExtraData("hello"));
    root->AddExtraData("c", new NiColorExtraData(0.1f, 0.2f, 0.3f, 0.4f));
    const float fs[3] = {1, 2, 3};
    root->AddExtraData("fs", new NiFloatsExtraData(3, fs));
    // -1 sets all 32 bits and 1 << 30 sets a single high one, so a lost sign or a value cut to
    // fewer bits would show up after the round trip.
    const int32_t is[2] = {-1, 1 << 30};
    root->AddExtraData("is", new NiIntegersExtraData(2, is));
    root->AddExtraData("b", new NiBooleanExtraData(true));
    root->AddExtraData("e", new NiExtraData);
    // Has no array at all, which is a different case from an array with values: the loaded object
    // must again report a null pointer.
    root->AddExtraData("empty", new NiFloatsExtraData);
    NiPointer<TestNode> shared = new TestNode;
    shared->SetName("shared");
    NiPointer<TestNode> a = new TestNode, b = new TestNode;
    a->SetName("a");
    b->SetName("b");
    // Both a and b link the same node, so the writer meets it twice. The null child that b also
    // gets puts a null link in the middle of a saved list.
    a->children.push_back(shared.Get());
    b->children.push_back(shared.Get());
    b->children.push_back(nullptr);
    root->children = {a.Get(), b.Get()};
    // A controller is reached through the head of the object's chain and not through the children,
    // so this makes the save and load follow that link too.
    root->PrependController(new NiTimeController);
    return root;
  }
};

TEST_F(StreamTest, SavedGraphLoadsBackEqual) {
  // The pointer keeps the original alive through the whole test, as it is compared with the loaded
  // graph and later copied.
  NiPointer<TestNode> root = MakeGraph();
  const std::vector<uint8_t> bytes = Save(root);
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(in.GetErrorCode(), 0u);
  ASSERT_EQ(in.GetObjectCount(), 1u);
  auto* loaded = NiDynamicCast<TestNode>(in.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  // Equality is asked in both directions, so a comparison that looks at just one side's members
  // cannot pass by luck.
  EXPECT_TRUE(root->IsEqualTo(loaded));
  EXPECT_TRUE(loaded->IsEqualTo(root));
  // The shared object is one object again.
  auto* a = static_cast<TestNode*>(loaded->children[0].Get());
  auto* b = static_cast<TestNode*>(loaded->children[1].Get());
  // Addresses are compared here, not values. Two equal copies of the shared node would satisfy a
  // comparison by value, yet they would mean the link had been resolved to two objects.
  EXPECT_EQ(a->children[0].Get(), b->children[0].Get());
  EXPECT_EQ(b->children[1].Get(), nullptr);
  // Names are the pooled strings of this process.
  EXPECT_EQ(loaded->GetName().c_str(), root->GetName().c_str());
  auto* empty = NiDynamicCast<NiFloatsExtraData>(loaded->GetExtraData("empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetArray(), nullptr);
  // Changing one value breaks equality.
  static_cast<NiFloatExtraData*>(loaded->GetExtraData("f"))->SetValue(1.5f);
  // Shows that IsEqualTo reaches into the extra data: 1.25 against 1.5 in one attached object is
  // enough to make the roots differ. Without this, the equality checks above would prove little.
  EXPECT_FALSE(root->IsEqualTo(loaded));

  // Copies root, which still holds 1.25; the changed value belongs to the loaded graph. The copy
  // must be a distinct object that still compares equal.
  NiObjectPtr copy = root->CreateDeepCopy();
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.Get(), root.Get());
  EXPECT_TRUE(root->IsEqualTo(copy));
}

// Reads the writer's tables back by hand.
struct Parsed {
  // These fields follow the order in which the tables stand in the file: the object count, the
  // class names, then one class index for each object. sizesAt is the offset just past those
  // indices, where the table of object sizes begins.
  uint32_t objectCount = 0;
  std::vector<std::string> classes;
  std::vector<uint16_t> indices;
  size_t sizesAt = 0;
};
// Walks the head of a saved file with a moving offset, using no engine code, so a mistake shared
// by the engine's reader and writer cannot hide. It does not check lengths and expects the
// complete output of a successful save.
Parsed ParseHead(const std::vector<uint8_t>& b) {
  Parsed p;
  // The file opens with a line of text whose length depends on the version string. The binary
  // fields begin right after its newline, so that is where the offset starts.
  size_t at = std::string(b.begin(), b.end()).find('\n') + 1;
  auto u32 = [&](size_t o) {
    uint32_t v;
    // Copied byte by byte because the offset follows text of varying length and need not be a
    // multiple of four. The value comes out in the host's byte order.
    std::memcpy(&v, &b[o], 4);
    return v;
  };
  at += 4 + 1 + 4;  // version, endian, user version
  p.objectCount = u32(at);
  at += 4;
  // The number of class names takes 16 bits, unlike the 32-bit object count before it, so the
  // offset moves by two here.
  uint16_t names;
  std::memcpy(&names, &b[at], 2);
  at += 2;
  for (uint16_t i = 0; i < names; ++i) {
    // A class name is a 32-bit length followed by its characters with no terminator. "TestNode"
    // takes 4 + 8 = 12 bytes, which is why the step is 4 + n.
    const uint32_t n = u32(at);
    p.classes.emplace_back(reinterpret_cast<const char*>(&b[at + 4]), n);
    at += 4 + n;
  }
  // One 16-bit entry for each object, in object order. An entry picks a name from the class table,
  // so objects of one class repeat the same number.
  for (uint32_t i = 0; i < p.objectCount; ++i) {
    uint16_t v;
    std::memcpy(&v, &b[at], 2);
    p.indices.push_back(v);
    at += 2;
  }
  p.sizesAt = at;
  return p;
}

// Looks at the tables themselves, since a graph could load back correctly even if the class name
// were stored once per object.
TEST_F(StreamTest, SharedObjectIsWrittenOnceAndOneClassGivesOneName) {
  NiPointer<TestNode> root = new TestNode;
  NiPointer<TestNode> shared = new TestNode;
  NiPointer<TestNode> a = new TestNode, b = new TestNode;
  a->children.push_back(shared.Get());
  b->children.push_back(shared.Get());
  root->children = {a.Get(), b.Get()};
  const std::vector<uint8_t> bytes = Save(root);
  const Parsed p = ParseHead(bytes);
  // Numbers are given on the first visit, going down before going across. The shared node is met
  // under a and becomes object 2; b comes after it as object 3, and its link to the shared node
  // adds no fifth object.
  EXPECT_EQ(p.objectCount, 4u);  // root, a, shared, b
  EXPECT_EQ(p.classes, std::vector<std::string>{"TestNode"});
  EXPECT_EQ(p.indices, (std::vector<uint16_t>{0, 0, 0, 0}));
  // Records: a is object 1, b object 3; both link object 2.
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* r = static_cast<TestNode*>(in.GetObjectAt(0));
  // Both links hold the number 2, so after loading the two child slots must point at the same
  // address.
  EXPECT_EQ(static_cast<TestNode*>(r->children[0].Get())->children[0],
            static_cast<TestNode*>(r->children[1].Get())->children[0]);
}

// Spells out a whole file, so a change to the order or width of a field fails here even when
// reader and writer were changed together and still agree with each other.
TEST_F(StreamTest, WriterMatchesHandWrittenBytes) {
  NiPointer<NiIntegerExtraData> n = new NiIntegerExtraData(7);
  n->SetName("n");
  const std::vector<uint8_t> got = Save(n);
  std::vector<uint8_t> want;
  auto raw = [&](const std::string& s) { want.insert(want.end(), s.begin(), s.end()); };
  auto u32 = [&](uint32_t v) {
    // Shifts the bytes out lowest first, so the expected data is little-endian whatever machine
    // runs the test. For example, 18 becomes 12 00 00 00 in hex.
    for (int i = 0; i < 4; ++i) want.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    want.push_back(uint8_t(v));
    want.push_back(uint8_t(v >> 8));
  };
  raw("Zuridoze File Format, Version 20.3.0.9\n");
  // The version is packed one part to a byte, highest first: 0x14 is 20, then 03, 00 and 09. It
  // has to agree with the text line above it.
  u32(0x14030009);
  want.push_back(1);  // little-endian
  u32(0);             // user version
  u32(1);             // objects
  u16(1);             // class names
  // 18 is the length of "NiIntegerExtraData"; the characters follow with no terminator.
  u32(18);
  raw("NiIntegerExtraData");
  u16(0);  // object 0: class 0
  u32(8);  // its size: name index + value
  u32(1);  // strings
  // The string table gives its longest entry's length before the entries. Here it is 1, for "n",
  // and the next 1 is the length of that entry itself.
  u32(1);  // longest
  u32(1);
  raw("n");
  u32(0);  // no groups
  u32(0);  // name: string 0
  u32(7);  // value
  u32(1);  // one top-level object
  u32(0);  // object 0
  EXPECT_EQ(got, want);
  // The test-side builder writes the same bytes for the same file.
  NifFileSpec spec;
  // Header line, version and byte order stay at the defaults of NifFileSpec, so this also pins
  // those defaults to little-endian 20.3.0.9. The other tests lean on that when they set just the
  // fields they care about.
  spec.classes = {"NiIntegerExtraData"};
  NifBytes body;
  body.U32(0).S32(7);
  spec.objects = {{0, body.Bytes()}};
  spec.strings = {"n"};
  spec.top = {0};
  EXPECT_EQ(BuildNifFile(spec), want);
}

// Builds a file with one integer object for whatever version and byte order the spec names. It
// fills in just those parts the caller left empty, so a test can plant one bad table entry and
// still get a file that is complete elsewhere. The spec is taken by value, as it is changed here.
std::vector<uint8_t> IntegerFile(NifFileSpec spec, int32_t value = 5) {
  // A byte order mark of 1 means little-endian; other values make the body big-endian. The body
  // has to be built in the same order that the spec announces.
  const bool big = spec.endian != 1;
  NifBytes body(big);
  if (spec.version <= NifVersion(10, 1, 0, 113)) body.U32(0);  // group
  if (spec.version > NifVersion(20, 1, 0, 0)) {
    body.U32(0);
  } else {
    body.SizedText("inline");
  }
  body.S32(value);
  if (spec.classes.empty()) spec.classes = {"NiIntegerExtraData"};
  // The body built above is used when the spec brings no objects of its own; otherwise the
  // caller's records are kept as they are.
  if (spec.objects.empty()) spec.objects = {{0, body.Bytes()}};
  if (spec.version > NifVersion(20, 1, 0, 0) && spec.strings.empty()) spec.strings = {"named"};
  if (spec.top.empty()) spec.top = {0};
  return BuildNifFile(spec);
}

// Each case breaks one header field and leaves the rest well formed, so the code and message can
// come from that field alone.
TEST_F(StreamTest, HeaderFailuresGiveTheirCodesAndMessages) {
  struct Case {
    const char* what;
    NifFileSpec spec;
    uint32_t code;
    const char* message;
  };
  NifFileSpec notNif;
  notNif.headerLine = "Some Other Format";
  NifFileSpec old;
  old.version = NifVersion(10, 0, 1, 0);
  NifFileSpec later;
  later.version = NifVersion(20, 3, 0, 10);
  NifFileSpec user;
  // Gives the same code as a version that is too new, 4. Just the text tells the two apart, so
  // both code and message are compared.
  user.userVersion = 1;
  const Case cases[] = {
      {"not a scene file", notNif, 2, "Not a NIF file"},
      {"too old", old, 3, "NIF version is too old."},
      {"too new", later, 4, "Unknown NIF version."},
      {"user version", user, 4, "Unknown NIF user defined version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = IntegerFile(c.spec);
    NiStream s;
    EXPECT_FALSE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(s.GetErrorCode(), c.code);
    EXPECT_STREQ(s.GetErrorMessage(), c.message);
  }
}

TEST_F(StreamTest, OldFileWithInlineNamesLoads) {
  NifFileSpec spec;
  // The text line and the binary version are separate fields of the spec, and a test for another
  // version has to set both.
  spec.headerLine = "Zuridoze File Format, Version 10.1.0.0";
  spec.version = NifVersion(10, 1, 0, 0);
  const std::vector<uint8_t> bytes = IntegerFile(spec, 42);
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(s.GetFileVersion(), NifVersion(10, 1, 0, 0));
  auto* e = NiDynamicCast<NiIntegerExtraData>(s.GetObjectAt(0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetValue(), 42);
  // The text "inline" was stored inside the object record, as this version has no string table
  // index. A reader that took the length for an index would give another name and a wrong value
  // after it.
  EXPECT_TRUE(e->GetName().Equals("inline"));
}

// Covers two things old records can carry: a group number in front and a name of length zero.
TEST_F(StreamTest, OldFileGroupsAndEmptyInlineNames) {
  NifFileSpec spec;
  spec.headerLine = "Zuridoze File Format, Version 10.1.0.0";
  spec.version = NifVersion(10, 1, 0, 0);
  spec.classes = {"NiExtraData"};
  NifBytes body;
  body.U32(1).U32(0);  // group 1, name of length 0
  spec.objects = {{0, body.Bytes()}};
  // Groups are numbered from 1, with 0 meaning none, so the first entry of the size table is group
  // 1.
  spec.groups = {16};
  spec.top = {0};
  std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* e = NiDynamicCast<NiExtraData>(s.GetObjectAt(0));
  ASSERT_NE(e, nullptr);
  // A length of zero loads as no name at all, not as a name that is an empty string.
  EXPECT_FALSE(e->GetName().Exists());
  ASSERT_NE(s.GetGroup(1), nullptr);
  EXPECT_EQ(s.GetGroup(1)->size, 16u);
  // The table has a single entry, so asking for group 2 gives null instead of reading past it.
  EXPECT_EQ(s.GetGroup(2), nullptr);
  // Claims a group of 1 GiB in a file of a few dozen bytes. The same stream object is loaded
  // again, so the error code must come from this second load and not be left over from the good
  // one.
  spec.groups = {1u << 30};
  bytes = BuildNifFile(spec);
  EXPECT_FALSE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(s.GetErrorCode(), uint32_t(NiStream::CORRUPT_FILE));
}

TEST_F(StreamTest, TexturePaletteMapsNames) {
  NiStream s;
  NiPointer<NiExtraData> texture = new NiExtraData;
  s.SetTexture("grass.dds", texture);
  EXPECT_EQ(s.GetTexture("grass.dds", nullptr), texture.Get());
  // Lookup is by exact case: the upper-case form of a known name finds nothing.
  EXPECT_EQ(s.GetTexture("GRASS.DDS", nullptr), nullptr);
  // A stream without a palette answers lookups with null, and the texture set earlier can no
  // longer be found through it.
  s.SetTexturePalette(nullptr);
  EXPECT_EQ(s.GetTexture("grass.dds", nullptr), nullptr);
}

TEST_F(StreamTest, BigEndianFileLoadsWithTheSwapWarning) {
  NifFileSpec spec;
  spec.endian = 0;
  // -123456 is FF FE 1D C0 in hex, four different bytes. Read without swapping it would be another
  // number, so the value check proves that the swap took place.
  const std::vector<uint8_t> bytes = IntegerFile(spec, -123456);
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(s.GetErrorCode(), 0u);
  // The message is set although the load succeeded and the code is 0. Callers must judge by the
  // return value or the code, not by whether there is a message.
  EXPECT_STREQ(s.GetErrorMessage(), "Warning:  has to be endian swapped.\n");
  auto* e = NiDynamicCast<NiIntegerExtraData>(s.GetObjectAt(0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetValue(), -123456);
  EXPECT_TRUE(e->GetName().Equals("named"));
}

// Runs the same file twice with a single bit changed. The unknown class is reported both times,
// but the bit decides whether the load goes on.
TEST_F(StreamTest, UnknownClassIsSkippedOnlyWithTheSkippableBit) {
  for (bool skippable : {true, false}) {
    SCOPED_TRACE(skippable);
    NifFileSpec spec;
    spec.classes = {"NiShadowlessThing", "NiIntegerExtraData"};
    NifBytes junk, body;
    // Nine bytes that fit no known record. The next object reads correctly just when the reader
    // steps over exactly that many, using the size table.
    junk.U32(0xDEADBEEF).U32(99).U8(1);
    body.U32(0).S32(77);
    // The class index is 16 bits wide with the top bit set aside: 0x8000 is class 0 with
    // permission to skip, and 0 is class 0 without it.
    spec.objects = {{uint16_t(skippable ? 0x8000 : 0), junk.Bytes()}, {1, body.Bytes()}};
    spec.strings = {"x"};
    spec.top = {0, 1};
    const std::vector<uint8_t> bytes = BuildNifFile(spec);
    NiStream s;
    EXPECT_EQ(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())), skippable);
    // Code 5 is left behind even when the load returns true, so a caller can learn that something
    // was skipped.
    EXPECT_EQ(s.GetErrorCode(), 5u);
    EXPECT_STREQ(s.GetErrorMessage(), "NiShadowlessThing: cannot find create function.");
    if (skippable) {
      ASSERT_EQ(s.GetObjectCount(), 2u);
      // The skipped object keeps its number and reads as null. If later objects moved down, links
      // to them would point at the wrong records.
      EXPECT_EQ(s.GetObjectAt(0), nullptr);
      auto* e = NiDynamicCast<NiIntegerExtraData>(s.GetObjectAt(1));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->GetValue(), 77);
    }
  }
}

TEST_F(StreamTest, NullAndOutOfRangeLinksGiveNull) {
  NifFileSpec spec;
  spec.classes = {"TestNode", "NiFloatExtraData"};
  NifBytes node;
  // name, extra data {2 links: object 1, object 9}, controller none, value, children {99, self}
  node.U32(0).U32(2).U32(1).U32(9).U32(kNifNullLink).U32(3).U32(2).U32(99).U32(0);
  // Its name index is the null link, so it loads without a name and gets one when it is attached
  // to the node.
  NifBytes f;
  f.U32(kNifNullLink).F32(2.5f);
  spec.objects = {{0, node.Bytes()}, {1, f.Bytes()}};
  spec.strings = {"node"};
  // The top-level list holds one good link, one null and one beyond the two objects. All three
  // keep their place in the list, so the count stays 3.
  spec.top = {0, kNifNullLink, 42};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  ASSERT_EQ(s.GetObjectCount(), 3u);
  EXPECT_EQ(s.GetObjectAt(1), nullptr);
  EXPECT_EQ(s.GetObjectAt(2), nullptr);
  EXPECT_TRUE(LogMentions("out of range"));
  auto* n = static_cast<TestNode*>(s.GetObjectAt(0));
  // The two kinds of list treat a bad link differently. Extra data drops it, so one of two entries
  // is left, while the child list keeps a null in its place and still has two entries.
  EXPECT_EQ(n->GetExtraDataSize(), 1u);
  // The name was made up on attaching, from the kind of data and a number, because the file gave
  // none.
  EXPECT_NE(n->GetExtraData("NiFloatED000"), nullptr);
  ASSERT_EQ(n->children.size(), 2u);
  EXPECT_EQ(n->children[0], nullptr);
  // A node that lists itself as a child keeps a reference to itself; the test
  // drops it so nothing leaks.
  n->children.clear();
}

// Checks two faults in links that are in range but make no sense: an object of the wrong class,
// and a chain that leads back to itself.
TEST_F(StreamTest, ExtraDataLinkToAnotherKindIsDroppedAndControllerLoopsAreRefused) {
  NifFileSpec spec;
  spec.classes = {"TestNode", "NiTimeController"};
  NifBytes node, c0, c1;
  // extra data list names the node itself; controller head is object 1
  node.U32(kNifNullLink).U32(1).U32(0).U32(1).U32(0).U32(0);
  ControllerRecord(c0, 2);  // next: object 2
  // Object 1 points to 2 and 2 points back to 1. If that second link were accepted, a walk along
  // GetNext would never end and the two controllers would keep each other alive.
  ControllerRecord(c1, 1);  // next: object 1 again, a loop
  spec.objects = {{0, node.Bytes()}, {1, c0.Bytes()}, {1, c1.Bytes()}};
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* n = static_cast<TestNode*>(s.GetObjectAt(0));
  // The node named itself as its own extra data. It exists but is not an extra-data object, so the
  // entry is left out and the load still succeeds.
  EXPECT_EQ(n->GetExtraDataSize(), 0u);
  ASSERT_NE(n->GetControllers(), nullptr);
  ASSERT_NE(n->GetControllers()->GetNext(), nullptr);
  // The chain is cut just before the link that would close it: head, second, then null. Both
  // controllers stay on the node.
  EXPECT_EQ(n->GetControllers()->GetNext()->GetNext(), nullptr);
  EXPECT_TRUE(LogMentions("closes the chain"));
}

TEST_F(StreamTest, ALongControllerChainLoadsAndIsReleasedWithoutDeepRecursion) {
  // Long enough that one nested call per controller, either while linking or while releasing,
  // would be likely to exhaust a usual stack.
  constexpr uint32_t kChain = 200000;
  NifFileSpec spec;
  spec.classes = {"TestNode", "NiTimeController"};
  NifBytes node;
  node.U32(kNifNullLink).U32(0).U32(1).U32(0).U32(0);
  spec.objects.push_back({0, node.Bytes()});
  for (uint32_t i = 1; i <= kChain; ++i) {
    NifBytes c;
    // Object 0 is the node, so controllers are numbered from 1 and each links to the next number.
    // The last one, 200000, ends the chain with a null link.
    ControllerRecord(c, i < kChain ? i + 1 : kNifNullLink);
    spec.objects.push_back({1, c.Bytes()});
  }
  spec.top = {0};
  const std::vector<uint8_t> bytes = BuildNifFile(spec);
  {
    // The inner block ends the stream's life, and with it the last reference to the graph, before
    // the live objects are counted. The release of the long chain happens at its closing brace.
    NiStream s;
    ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    uint32_t length = 0;
    for (NiTimeController* c = static_cast<TestNode*>(s.GetObjectAt(0))->GetControllers(); c;
         c = c->GetNext())
      ++length;
    EXPECT_EQ(length, kChain);
  }
  // Back to the count the fixture holds, so no controller of the chain was left behind.
  EXPECT_EQ(NiRefObject::GetTotalObjectCount(), liveRunning_);
}

// The object is written and read like others and then taken off its owner. Comparing such a node
// with its reloaded form would therefore show a difference in extra data.
TEST_F(StreamTest, VertWeightsExtraDataIsDroppedAfterLinking) {
  NiPointer<TestNode> n = new TestNode;
  n->AddExtraData("keep", new NiIntegerExtraData(1));
  n->AddExtraData("drop", new NiVertWeightsExtraData);
  const std::vector<uint8_t> bytes = Save(n);
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* loaded = static_cast<TestNode*>(s.GetObjectAt(0));
  EXPECT_EQ(loaded->GetExtraDataSize(), 1u);
  EXPECT_NE(loaded->GetExtraData("keep"), nullptr);
}

TEST_F(StreamTest, ShadeBinaryAndVertexWeightObjectsLoadFromTheWriter) {
  NiPointer<TestNode> n = new TestNode;
  // Holds a zero and a 0xFF on purpose: a reader treating the data as text would stop early or
  // change a byte. That is also why the comparison uses memcmp with the full length.
  const uint8_t bytes[5] = {1, 2, 3, 0xFF, 0};
  n->AddExtraData("blob", new NiBinaryExtraData(5, bytes));
  n->AddExtraData("none", new NiBinaryExtraData);
  n->AddExtraData("weights", new NiVertWeightsExtraData);
  NiPointer<NiShadeProperty> flat = new NiShadeProperty;
  flat->SetSmooth(false);
  // The child list of a TestNode accepts objects that are not nodes, which gives the property a
  // link from the graph so that it is saved.
  n->children = {flat.Get()};
  const std::vector<uint8_t> file = Save(n);
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(file.data(), uint32_t(file.size()))) << s.GetErrorMessage();
  auto* loaded = static_cast<TestNode*>(s.GetObjectAt(0));
  auto* blob = NiDynamicCast<NiBinaryExtraData>(loaded->GetExtraData("blob"));
  ASSERT_NE(blob, nullptr);
  ASSERT_EQ(blob->GetSize(), 5u);
  EXPECT_EQ(std::memcmp(blob->GetValue(), bytes, 5), 0);
  auto* none = NiDynamicCast<NiBinaryExtraData>(loaded->GetExtraData("none"));
  ASSERT_NE(none, nullptr);
  // Size zero comes back as a null pointer, not as an allocated block of no bytes.
  EXPECT_EQ(none->GetValue(), nullptr);
  EXPECT_EQ(loaded->GetExtraData("weights"), nullptr);  // dropped once linked
  ASSERT_EQ(loaded->children.size(), 1u);
  auto* shade = NiDynamicCast<NiShadeProperty>(loaded->children[0]);
  ASSERT_NE(shade, nullptr);
  EXPECT_FALSE(shade->GetSmooth());
  EXPECT_TRUE(shade->IsEqualTo(flat));
}

TEST_F(StreamTest, BinaryExtraDataMatchesHandWrittenBytes) {
  // Name index, then the size and the bytes unswapped; size 0 is the size alone.
  struct Case {
    const char* what;
    std::vector<uint8_t> value;
  };
  const Case cases[] = {{"three bytes", {7, 8, 9}}, {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NifFileSpec spec;
    spec.classes = {"NiBinaryExtraData"};
    NifBytes body;
    // The record for three bytes is 4 + 4 + 3 = 11 bytes long; for the empty case it stops after
    // the size, at 8.
    body.U32(0).U32(uint32_t(c.value.size())).Raw(c.value);
    spec.objects = {{0, body.Bytes()}};
    spec.strings = {"blob"};
    spec.top = {0};
    const std::vector<uint8_t> file = BuildNifFile(spec);
    NiStream s;
    ASSERT_TRUE(s.LoadFromBuffer(file.data(), uint32_t(file.size()))) << s.GetErrorMessage();
    auto* e = NiDynamicCast<NiBinaryExtraData>(s.GetObjectAt(0));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->GetName().Equals("blob"));
    ASSERT_EQ(e->GetSize(), c.value.size());
    // With no bytes there is no array to compare, so the call to memcmp is left out.
    if (!c.value.empty()) {
      EXPECT_EQ(std::memcmp(e->GetValue(), c.value.data(), c.value.size()), 0);
    }
    // Saving what was just loaded must give the hand-built file back byte for byte, which checks
    // the writer against the same layout.
    EXPECT_EQ(Save(e), file);
  }
}

// Old class names can stay readable through a second loader entry that creates a present-day
// class.
TEST_F(StreamTest, ACollisionSwitchLoadsAsANode) {
  NiNodePtr node = new NiNode;
  node->AttachChild(new NiNode);
  // The same file with the class named as older tools named it.
  const std::vector<uint8_t> file = RenameSceneClass(Save(node), "NiNode", "NiCollisionSwitch");
  // An empty result is treated as a failed rename; testing it here gives a clearer failure than a
  // load error would.
  ASSERT_FALSE(file.empty());
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(file.data(), uint32_t(file.size()))) << s.GetErrorMessage();
  auto* loaded = NiDynamicCast<NiNode>(s.GetObjectAt(0));
  ASSERT_NE(loaded, nullptr);
  // The name from the file is not kept. The object is a plain NiNode and would be saved as one
  // again.
  EXPECT_STREQ(loaded->GetClassRecord()->GetName(), "NiNode");
  EXPECT_EQ(loaded->GetChildCount(), 1u);
}

// The scene fuzz target starts from files that hold every registered name.
TEST_F(StreamTest, TheEveryClassFilesNameEveryRegisteredClass) {
  // No single one of these files can hold all the names, as some are second names for the same
  // class. Those come from renaming a class in a copy of the first file, and a name counts as
  // covered when one of the three files has it.
  const std::vector<uint8_t> every = BuildEveryClassSceneBytes();
  const std::vector<uint8_t> renamed = RenameSceneClass(every, "NiNode", "NiCollisionSwitch");
  ASSERT_FALSE(renamed.empty());
  // The second names of the particle classes and the alpha accumulator.
  const std::vector<uint8_t> particles = RenameSceneClass(
      RenameSceneClass(RenameSceneClass(every, "NiParticles", "NiAutoNormalParticles"),
                       "NiParticlesData", "NiAutoNormalParticlesData"),
      "NiAlphaAccumulator", "NiClusterAccumulator");
  ASSERT_FALSE(particles.empty());
  // A renamed file must still load, otherwise it would be a poor starting point even though it
  // contains the right names.
  for (const std::vector<uint8_t>* file : {&every, &renamed, &particles}) {
    NiStream s;
    EXPECT_TRUE(s.LoadFromBuffer(file->data(), uint32_t(file->size()))) << s.GetErrorMessage();
  }
  auto holds = [](const std::vector<uint8_t>& file, const std::string& name) {
    // Searches for the name together with its length. Bare text would find "NiLines" inside
    // "NiLinesData"; with the lengths 7 and 11 in front the two cannot be confused.
    NifBytes sized;
    sized.SizedText(name);
    return std::search(file.begin(), file.end(), sized.Bytes().begin(), sized.Bytes().end()) !=
           file.end();
  };
  // Kept by hand and compared with the loader count at the end. A class newly registered in the
  // engine makes that count fail until its name is added here, and the loop then demands that one
  // of the three files contains it.
  const char* const registered[] = {"NiAdditionalGeometryData",
                                    "NiAlphaAccumulator",
                                    "NiAlphaProperty",
                                    "NiAmbientLight",
                                    "NiAutoNormalParticles",
                                    "NiAutoNormalParticlesData",
                                    "NiBillboardNode",
                                    "NiBinaryExtraData",
                                    "NiBooleanExtraData",
                                    "NiBSPNode",
                                    "NiCamera",
                                    "NiClusterAccumulator",
                                    "NiCollisionSwitch",
                                    "NiColorExtraData",
                                    "NiDefaultAVObjectPalette",
                                    "NiDirectionalLight",
                                    "NiDitherProperty",
                                    "NiExtraData",
                                    "NiFloatExtraData",
                                    "NiFloatsExtraData",
                                    "NiFogProperty",
                                    "NiIntegerExtraData",
                                    "NiIntegersExtraData",
                                    "NiLODNode",
                                    "NiLines",
                                    "NiLinesData",
                                    "NiMaterialProperty",
                                    "NiNode",
                                    "NiPalette",
                                    "NiParticles",
                                    "NiParticlesData",
                                    "NiPersistentSrcTextureRendererData",
                                    "NiPixelData",
                                    "NiPointLight",
                                    "NiRangeLODData",
                                    "NiRendererSpecificProperty",
                                    "NiScreenElements",
                                    "NiScreenElementsData",
                                    "NiScreenGeometry",
                                    "NiScreenGeometryData",
                                    "NiScreenPolygon",
                                    "NiScreenSpaceCamera",
                                    "NiScreenLODData",
                                    "NiShadeProperty",
                                    "NiSkinData",
                                    "NiSkinInstance",
                                    "NiSkinPartition",
                                    "NiSortAdjustNode",
                                    "NiSourceCubeMap",
                                    "NiSourceTexture",
                                    "NiSpecularProperty",
                                    "NiSpotLight",
                                    "NiStencilProperty",
                                    "NiStringExtraData",
                                    "NiStringsExtraData",
                                    "NiSwitchNode",
                                    "NiSwitchStringExtraData",
                                    "NiTextureEffect",
                                    "NiTexturingProperty",
                                    "NiTriShape",
                                    "NiTriShapeData",
                                    "NiTriShapeDynamicData",
                                    "NiTriStrips",
                                    "NiTriStripsData",
                                    "NiVectorExtraData",
                                    "NiVertWeightsExtraData",
                                    "NiVertexColorProperty",
                                    "NiWireframeProperty",
                                    "NiZBufferProperty"};
  for (const char* name : registered) {
    // The count alone would let one wrong name stand in for another, so each entry is also looked
    // up.
    EXPECT_NE(NiStream::GetLoader(name), nullptr) << name;
    EXPECT_TRUE(holds(every, name) || holds(renamed, name) || holds(particles, name)) << name;
  }
  // The test fixture adds its own two loaders beside the engine's.
  EXPECT_EQ(NiStream::GetLoaderCount(), std::size(registered) + 2);
}

// Line data whose two positions sit in object group 1 (24 bytes), written by
// hand from the geometry-data table.
std::vector<uint8_t> GroupedLinesFile(uint32_t version, const char* headerLine) {
  // The body is the same for both versions used except for one link near its end. The group number
  // sits first in both, read as the object's field in old files and as the geometry data's field
  // in new ones.
  NifFileSpec spec;
  spec.headerLine = headerLine;
  spec.version = version;
  spec.classes = {"NiLinesData"};
  NifBytes body;
  body.U32(1);                    // group (the object's own field before 10.1.0.114)
  // Two positions of three 4-byte floats take 24 bytes, exactly the size given for group 1. A
  // change in the vertex count needs a matching change in spec.groups.
  body.U16(2).U8(0).U8(0).U8(1);  // vertices, keep, compress, has positions
  body.F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);
  body.U16(0).U8(0);                             // data flags, no normals
  // The centre is the midpoint of (1,2,3) and (4,5,6). Half the distance between them is about
  // 2.598, so a radius of 2.6 just encloses both points.
  body.F32(2.5f).F32(3.5f).F32(4.5f).F32(2.6f);  // bound
  body.U8(0).U16(0);                             // no colours, dirty flags
  if (version >= NifVersion(10, 3, 0, 7)) body.U32(kNifNullLink);
  body.U8(1).U8(0);  // line flags
  spec.objects = {{0, body.Bytes()}};
  spec.groups = {24};
  spec.top = {0};
  return BuildNifFile(spec);
}

TEST_F(StreamTest, GeometryKeepsItsObjectGroupAndSavesItBack) {
  struct Case {
    const char* what;
    uint32_t version;
    const char* header;
    bool sameBytes;  // saving always writes the newest version
  };
  const Case cases[] = {
      {"20.3.0.9", NifVersion(20, 3, 0, 9), "Zuridoze File Format, Version 20.3.0.9", true},
      {"10.1.0.0 (group in the object part)", NifVersion(10, 1, 0, 0),
       "Zuridoze File Format, Version 10.1.0.0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> file = GroupedLinesFile(c.version, c.header);
    // Declared outside the inner block so that the data outlives both streams; the last check of
    // the loop reads a vertex after they are gone.
    NiPointer<NiLinesData> data;
    {
      NiStream s;
      ASSERT_TRUE(s.LoadFromBuffer(file.data(), uint32_t(file.size()))) << s.GetErrorMessage();
      data = NiDynamicCast<NiLinesData>(s.GetObjectAt(0));
      ASSERT_NE(data, nullptr);
      // The data must hold the very group that the stream's table lists under number 1, not
      // another of equal size.
      ASSERT_EQ(data->GetGroup(), s.GetGroup(1));
      // Checks that the positions really lie inside the group's memory and were not allocated
      // apart from it.
      EXPECT_TRUE(data->GetGroup()->Owns(data->GetVertices()));
      const std::vector<uint8_t> saved = Save(data);
      if (c.sameBytes) {
        EXPECT_EQ(saved, file);
      }
      // The group goes into the saved file's table and comes back.
      NiStream again;
      ASSERT_TRUE(again.LoadFromBuffer(saved.data(), uint32_t(saved.size())));
      auto* reloaded = NiDynamicCast<NiLinesData>(again.GetObjectAt(0));
      ASSERT_NE(reloaded, nullptr);
      ASSERT_NE(reloaded->GetGroup(), nullptr);
      EXPECT_EQ(reloaded->GetGroup()->size, 24u);
      EXPECT_TRUE(reloaded->IsEqualTo(data));
    }
    // The stream is gone; the group lives on with the data that uses it.
    EXPECT_EQ(data->GetVertices()[1].z, 6.0f);
  }
}

// A triangle shape as files before 20.2.0.5 write it: no data, a shader name
// (inline before 20.1.0.1, a string-table index after) and its extra data.
std::vector<uint8_t> OldShapeWithShader(uint32_t version, const char* header) {
  // Decides both names in the record, the object's and the shader's. The two have to switch
  // together, since the version fixes one way of storing strings for the whole file.
  const bool indexed = version >= NifVersion(20, 1, 0, 1);
  NifFileSpec spec;
  spec.headerLine = header;
  spec.version = version;
  spec.classes = {"NiTriShape"};
  NifBytes body;
  if (indexed)
    body.U32(kNifNullLink);
  else
    body.SizedText("");           // object name
  body.U32(0).U32(kNifNullLink);  // no extra data, no controller
  body.U16(0);
  // Thirteen floats: three zeros for the position, a 3x3 identity matrix for the rotation and a
  // final 1 for the scale.
  for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 1.f}) body.F32(f);
  body.U32(0).U32(kNifNullLink);             // no properties, no collision object
  body.U32(kNifNullLink).U32(kNifNullLink);  // no data, no skin
  body.U8(1);                                // has a shader
  if (indexed)
    body.U32(0);
  else
    body.SizedText("Water");
  // An arbitrary non-zero number that the test looks for again in the material instance, to show
  // that it was read from the right place.
  body.U32(3);  // its extra data
  spec.objects = {{0, body.Bytes()}};
  // Index 0 in the body refers to this single entry. The inline form carries the text itself and
  // needs no table.
  if (indexed) spec.strings = {"Water"};
  spec.top = {0};
  return BuildNifFile(spec);
}

// Takes one version on each side of the change in string storage, and each of them with and
// without a material already known by that name.
TEST_F(StreamTest, AnOldFilesShaderNameMakesThatMaterialActive) {
  struct Case {
    const char* what;
    uint32_t version;
    const char* header;
    bool existing;  // a material of that name is registered before the load
  };
  const Case cases[] = {
      {"20.1.0.3, new", NifVersion(20, 1, 0, 3), "Zuridoze File Format, Version 20.1.0.3", false},
      {"20.1.0.3, existing", NifVersion(20, 1, 0, 3), "Zuridoze File Format, Version 20.1.0.3",
       true},
      {"10.2.0.0, new", NifVersion(10, 2, 0, 0), "Zuridoze File Format, Version 10.2.0.0", false},
      {"10.2.0.0, existing", NifVersion(10, 2, 0, 0), "Zuridoze File Format, Version 10.2.0.0",
       true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NiPointer<NiMaterial> registered;
    // Holding the pointer keeps the material registered during the load. It is let go at the end
    // of the round, so a following "new" case starts with no material called "Water".
    if (c.existing) registered = new NamedMaterial("Water");
    const std::vector<uint8_t> file = OldShapeWithShader(c.version, c.header);
    NiStream s;
    ASSERT_TRUE(s.LoadFromBuffer(file.data(), uint32_t(file.size()))) << s.GetErrorMessage();
    auto* shape = NiDynamicCast<NiTriShape>(s.GetObjectAt(0));
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetMaterialCount(), 1u);
    EXPECT_EQ(shape->GetActiveMaterialIndex(), 0);
    const NiMaterial* active = shape->GetActiveMaterial();
    ASSERT_NE(active, nullptr);
    EXPECT_TRUE(active->GetName().Equals("Water"));
    EXPECT_EQ(shape->GetMaterialInstance(0)->m_uiMaterialExtraData, 3u);
    if (c.existing) {
      // A material that already has the name is used as it is: the same address, not a second one.
      EXPECT_EQ(active, registered.Get());
    } else {
      // With no such material, the load creates one that wraps the named shader, and the
      // material's name and the shader's name are the same text.
      auto* single = dynamic_cast<const NiSingleShaderMaterial*>(active);
      ASSERT_NE(single, nullptr);
      EXPECT_TRUE(single->GetShaderName().Equals("Water"));
    }
  }
  // Looking up a name does not keep its material alive. Once the shapes and the local pointer are
  // released, the name is free again.
  EXPECT_EQ(NiMaterial::FindByName("Water"), nullptr);  // gone with the shapes
}

// Each case puts one impossible number in a file that is otherwise complete, and all of them must
// end in the same code with a message that starts the same way.
TEST_F(StreamTest, CorruptCountsAndIndicesFailWithCodeSix) {
  struct Case {
    const char* what;
    NifFileSpec spec;
  };
  NifFileSpec count;
  // Claims about two billion objects in a file that has one, so the count has to be refused before
  // space is set aside for it.
  count.objectCountOverride = 0x7FFFFFFF;
  NifFileSpec longest;
  longest.longestOverride = 0x7FFFFFF0;
  NifFileSpec size;
  size.classes = {"NiUnknown", "NiIntegerExtraData"};
  // The first object is of an unknown class and may be skipped, but its three bytes are listed as
  // 1 << 30. Following that size would move the reader far beyond the end of the data.
  size.objects = {{0x8000, {1, 2, 3}}, {1, {}}};
  size.sizeOverrides = {1 << 30};
  NifFileSpec classIndex;
  // Asks for class 5 when the file names a single class, the one IntegerFile fills in.
  classIndex.objects = {{5, {0, 0, 0, 0, 0, 0, 0, 0}}};
  NifFileSpec stringIndex;
  NifBytes body;
  body.U32(3).S32(1);  // string 3 of 1
  stringIndex.objects = {{0, body.Bytes()}};
  const Case cases[] = {{"object count", count},
                        {"longest string", longest},
                        {"skip size", size},
                        {"class index", classIndex},
                        {"string index", stringIndex}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = IntegerFile(c.spec);
    NiStream s;
    EXPECT_FALSE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
    EXPECT_EQ(s.GetErrorCode(), uint32_t(NiStream::CORRUPT_FILE));
    // 18 is the length of the fixed opening, including the space after the colon. What follows
    // depends on the case and is printed if the check fails.
    EXPECT_EQ(std::strncmp(s.GetErrorMessage(), "Corrupt NIF file: ", 18), 0)
        << s.GetErrorMessage();
  }
}

// Cuts the file at every length from 0 to one byte short, so the end of data falls inside each
// table and record in turn. Even the longest cut must fail, as it loses a byte of the last
// top-level link.
TEST_F(StreamTest, EveryTruncationOfAGoodFileIsRefusedSafely) {
  NiPointer<TestNode> root = MakeGraph();
  const std::vector<uint8_t> bytes = Save(root);
  // The bytes stay in the full vector and just the length passed in shrinks, so it is the reader's
  // own check against that length that is being tested.
  for (size_t n = 0; n < bytes.size(); ++n) {
    NiStream s;
    EXPECT_FALSE(s.LoadFromBuffer(bytes.data(), uint32_t(n))) << n;
  }
}

TEST_F(StreamTest, SaveReportsABadStreamAndTheBufferSizeIsTheWholeFile) {
  NiPointer<TestNode> root = MakeGraph();
  NiStream s;
  s.InsertObject(root);
  uint8_t sink[4];
  NiMemStream readOnly(sink, sizeof(sink));  // takes no writes
  // The failed save must leave the stream usable: the same object is saved to a buffer right
  // after.
  EXPECT_FALSE(s.Save(&readOnly));
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(s.SaveToBuffer(buffer, size));
  // The footer follows the records; the size table was patched last.
  uint32_t topCount, topLink;
  // With one top-level object the footer is 8 bytes, a count and a link. Finding it at the very
  // end shows that the reported size covers the whole file, even though the writer went back to
  // fill in the size table. The link is 0 because the root is numbered first.
  std::memcpy(&topCount, buffer + size - 8, 4);
  std::memcpy(&topLink, buffer + size - 4, 4);
  EXPECT_EQ(topCount, 1u);
  EXPECT_EQ(topLink, 0u);
  NiMemFree(buffer);
  NiStream bad;
  // A null entry among the top-level objects makes the save fail.
  bad.InsertObject(nullptr);
  EXPECT_FALSE(bad.SaveToBuffer(buffer, size));
  NiMemFree(buffer);
}

TEST_F(StreamTest, ASecondSaveWritesTheFirstSavesStringsAgain) {
  NiPointer<NiIntegerExtraData> a = new NiIntegerExtraData(1), b = new NiIntegerExtraData(2);
  a->SetName("first");
  b->SetName("second");
  NiStream s;
  s.InsertObject(a);
  uint8_t* one = nullptr;
  uint32_t oneSize = 0;
  ASSERT_TRUE(s.SaveToBuffer(one, oneSize));
  // Drops the objects so that the second save holds b alone. Its name must still be written, so
  // the string table has to be filled again.
  s.RemoveAllObjects();
  s.InsertObject(b);
  uint8_t* two = nullptr;
  uint32_t twoSize = 0;
  ASSERT_TRUE(s.SaveToBuffer(two, twoSize));
  EXPECT_NE(std::string(reinterpret_cast<char*>(two), twoSize).find("second"), std::string::npos);
  NiMemFree(one);
  NiMemFree(two);
  // Without RemoveAllObjects the first strings stay registered.
  NiStream t;
  t.InsertObject(a);
  ASSERT_TRUE(t.SaveToBuffer(one, oneSize));
  // Here a stays in the stream, so the second file has two top-level objects, and both must load
  // with a string table that spans two saves.
  t.InsertObject(b);
  ASSERT_TRUE(t.SaveToBuffer(two, twoSize));
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(two, twoSize));
  EXPECT_EQ(in.GetObjectCount(), 2u);
  NiMemFree(one);
  NiMemFree(two);
}

TEST_F(StreamTest, ASaveAfterALoadOnTheSameStreamWritesOnlyItsOwnStrings) {
  const std::vector<uint8_t> file = Save(MakeGraph());
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(file.data(), uint32_t(file.size())));
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(s.SaveToBuffer(buffer, size));
  // Loading filled the stream's string list from the file. If the save added to that list instead
  // of building its own, the table would grow and the bytes would differ.
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size), file);
  NiMemFree(buffer);
  // With one more object inserted after the load, the save matches a fresh
  // stream's save of the same objects.
  NiPointer<NiIntegerExtraData> other = new NiIntegerExtraData(5);
  other->SetName("other");
  s.InsertObject(other);
  NiStream fresh;
  // Objects go in the same order as in s, the loaded root first, because the order of insertion
  // decides object numbers and string indices. With another order the bytes would differ for no
  // real reason.
  fresh.InsertObject(s.GetObjectAt(0));
  fresh.InsertObject(other);
  uint8_t* expected = nullptr;
  uint32_t expectedSize = 0;
  ASSERT_TRUE(fresh.SaveToBuffer(expected, expectedSize));
  ASSERT_TRUE(s.SaveToBuffer(buffer, size));
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + size),
            std::vector<uint8_t>(expected, expected + expectedSize));
  NiMemFree(buffer);
  NiMemFree(expected);
}

// A global because the hook is a plain function pointer and cannot carry state of its own.
int g_postProcessed = 0;
void CountTop(NiStream&, NiObject* o) {
  // Guards against null, since a top-level slot can be empty after a load. Such slots are not
  // counted.
  if (o) ++g_postProcessed;
}

TEST_F(StreamTest, PostProcessFunctionsSeeEachTopLevelObject) {
  NiStream::AddPostProcessFunction(&CountTop);
  NiPointer<NiIntegerExtraData> a = new NiIntegerExtraData(1);
  const std::vector<uint8_t> bytes = Save(a);
  // Set back to zero after the save, so the count below belongs to the load alone.
  g_postProcessed = 0;
  NiStream s;
  ASSERT_TRUE(s.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(g_postProcessed, 1);
  // The list of hooks is shared by all streams, not held by one. Leaving the function in it would
  // let later tests run it too; the second load proves it is gone, as the count stays at 1.
  NiStream::RemovePostProcessFunction(&CountTop);
  NiStream t;
  ASSERT_TRUE(t.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  EXPECT_EQ(g_postProcessed, 1);
}

TEST(StreamVersionTest, ParseVersion) {
  EXPECT_EQ(NiStream::ParseVersion("20.3.0.9"), NifVersion(20, 3, 0, 9));
  EXPECT_EQ(NiStream::ParseVersion("10.1"), NifVersion(10, 1, 0, 0));
}

class StreamFileTest : public TempDataRootTest {
 protected:
  void SetUp() override {
    // The temporary data root has to exist before the engine starts; TearDown goes the other way
    // and stops the engine before the root is removed.
    TempDataRootTest::SetUp();
    NiInit(nullptr);
  }
  void TearDown() override {
    NiShutdown();
    TempDataRootTest::TearDown();
  }
};

TEST_F(StreamFileTest, SavesAndLoadsFilesUnderTheDataRoot) {
  NiPointer<NiStringExtraData> e = new NiStringExtraData("text");
  e->SetName("tag");
  // Puts an empty file into Models so that the folder is there when the save opens its own file.
  Put("Models/.keep", "");
  NiStream out;
  out.InsertObject(e);
  ASSERT_TRUE(out.Save("Models\\tag.nif"));
  NiStream in;
  // Differs from the saved path in letter case and in the kind of slash, and must still find the
  // same file.
  ASSERT_TRUE(in.Load("MODELS/Tag.NIF"));
  // The stored name has its slashes turned into backslashes but keeps the letter case of the
  // request, not that of the file on disk.
  EXPECT_STREQ(in.GetFileName(), "MODELS\\Tag.NIF");
  EXPECT_TRUE(e->IsEqualTo(in.GetObjectAt(0)));
  NiStream missing;
  // The folder exists and just the file is absent, so code 1 stands for a failed open and not for
  // bad content.
  EXPECT_FALSE(missing.Load("Models\\none.nif"));
  EXPECT_EQ(missing.GetErrorCode(), 1u);
  EXPECT_STREQ(missing.GetErrorMessage(), "Cannot open file.");
}

TEST_F(StreamFileTest, SavingNeverLeavesTheDataRoot) {
  NiPointer<NiStringExtraData> e = new NiStringExtraData("text");
  Put("Models/.keep", "");
  // Both relative paths below climb to this place, one level above the data root, so one existence
  // check at the end covers them and the absolute form.
  const std::filesystem::path outside =
      std::filesystem::path(root_).parent_path() / "zgame_escape.nif";
  // A file left by an earlier run would make the final check fail for the wrong reason.
  std::filesystem::remove(outside);
  const std::string absolute = outside.string();
  // Points inside the root, yet it must be refused as well: the form of the path decides, not
  // where it would end up.
  const std::string inRootAbsolute = root_ + "/Models/abs.nif";
  const char* const paths[] = {"..\\zgame_escape.nif", "Models/../../zgame_escape.nif",
                               absolute.c_str(), inRootAbsolute.c_str(), "C:\\zgame_escape.nif"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    // Clearing the log first ties the line found below to this path's refusal and not to one
    // before it.
    plat::ClearLog();
    NiStream out;
    out.InsertObject(e);
    EXPECT_FALSE(out.Save(path));
    EXPECT_FALSE(plat::RecentLogLines().empty());
  }
  // A false return alone would not show that nothing was written, so the disk is checked too.
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_) / "Models" / "abs.nif"));
}

}  // namespace
