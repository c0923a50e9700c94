/*
 * Checks the collision file format from both ends. A ColFileModel describes a chunk, WriteColChunk
 * turns it into bytes, and ReadCollisionBody turns the part after the chunk header into a
 * CColModel. Two chunks laid by hand anchor the format, so that writer and reader cannot agree on
 * a shared mistake; the other byte tests go through the writer and vary versions, counts and
 * lengths. The ColFileLoadTest cases then load whole files into the model table, where a slot
 * number decides which models a reload may touch.
 */
#include "world/queries/col_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/call_record.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_service.h"
#include "ai/ai_provider.h"
#include "tests/world/collision/col_test_support.h"
#include "tests/world/models/model_test_support.h"
#include "world/collision/builtin_col_models.h"
#include "world/collision/col_tree.h"
#include "world/queries/col_store.h"

namespace {

// Hand-laid bytes, field by field.
struct Bytes {
  std::vector<uint8_t> b;
  Bytes& raw(std::initializer_list<uint8_t> v) {
    b.insert(b.end(), v);
    return *this;
  }
  // Bytes go in low byte first by shifting, so the layout does not hang on the machine's own
  // order: 65408 (0xFF80) is laid as 80 FF.
  Bytes& u16(uint16_t v) { return raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  Bytes& u32(uint32_t v) {
    return raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
  }
  Bytes& f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& zero(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// A "COL3" chunk of version 3/3 (12-byte faces) for model "door_a": one
// sphere, no lines, one box, three vertices and one face, no tree.
std::vector<uint8_t> HandWrittenCol3() {
  Bytes body;
  body.raw({'d', 'o', 'o', 'r', '_', 'a'}).zero(14).u32(0);           // name, model index
  body.f32(1).f32(2).f32(3).f32(4);                                   // bounding sphere
  body.f32(-1).f32(-2).f32(-3).zero(4).f32(5).f32(6).f32(7).zero(4);  // bounding box
  body.raw({1, 0, 0, 0}).f32(0.5f).f32(0).f32(1).f32(0.25f).raw({26, 3, 0, 0});
  body.raw({0, 0, 0, 0});  // lines
  body.raw({1, 0, 0, 0})
      .f32(0)
      .f32(0)
      .f32(0)
      .zero(4)
      .f32(1)
      .f32(2)
      .f32(3)
      .zero(4)
      .raw({11, 2, 0, 0});
  // Coordinates are signed 16-bit counts of 1/128: 1 is 128, 2 is 256, and -1 is 65408, which is
  // -128 when read as signed.
  body.u32(3).u16(128).u16(0).u16(0).u16(0).u16(256).u16(0).u16(0).u16(0).u16(
      65408);                                                  // (1,0,0) (0,2,0) (0,0,-1)
  body.zero(2);                                                // pad 18 -> 20
  body.u16(1).zero(2).u16(0).u16(2).u16(1).raw({13}).zero(5);  // one 12-byte face
  Bytes chunk;
  // The size counts what follows it, so the version word adds 4 to the body while the tag and the
  // size itself stay out.
  chunk.raw({'3', 'L', 'O', 'C'}).u32(static_cast<uint32_t>(4 + body.b.size())).u16(3).u16(3);
  chunk.b.insert(chunk.b.end(), body.b.begin(), body.b.end());
  return chunk.b;
}

// The same model as HandWrittenCol3 lays out, so the two must change together. Face {0, 2, 1, 13}
// is three vertex numbers and the surface.
ColFileModel Col3Like() {
  ColFileModel m;
  m.tag = kColTagCol3;
  m.versionA = 3;
  m.versionB = 3;
  m.name = "door_a";
  m.bounds.Set(4, {1, 2, 3});
  m.boxMin = {-1, -2, -3};
  m.boxMax = {5, 6, 7};
  CColSphere s;
  s.Set(0.25f, {0.5f, 0, 1}, 26, 3);
  m.spheres = {s};
  CColBox b;
  b.Set({0, 0, 0}, {1, 2, 3}, 11, 2);
  m.boxes = {b};
  m.vertices = {{1, 0, 0}, {0, 2, 0}, {0, 0, -1}};
  m.faces = {{0, 2, 1, 13}};
  return m;
}

TEST(ColFileBytes, TheWriterMatchesHandWrittenBytesAndTheReaderReadsThem) {
  const std::vector<uint8_t> hand = HandWrittenCol3();
  EXPECT_EQ(WriteColChunk(Col3Like()), hand);
  EXPECT_EQ(kColTagColl, 0x434F4C4Cu);  // "LLOC" in the file
  ColModelPtr model(new CColModel);
  // Tag and size take 8 bytes, the version word 4, name and model index 24. ReadCollisionBody
  // starts at the bounds, byte 36, and gets the versions as arguments.
  const size_t offset = 8 + 4 + 24;
  ASSERT_TRUE(ReadCollisionBody(hand.data() + offset, *model,
                                static_cast<uint32_t>(hand.size() - offset), 3, 3));
  const CColData& d = *model->data;
  EXPECT_EQ(model->boundingSphere.radius, 4.0f);
  EXPECT_EQ(model->boundingMax.z, 7.0f);
  ASSERT_EQ(d.numSpheres, 1);
  EXPECT_EQ(d.spheres[0].surface, 26);
  EXPECT_EQ(d.spheres[0].piece, 3);
  EXPECT_EQ(d.spheres[0].radius, 0.25f);
  ASSERT_EQ(d.numBoxes, 1);
  EXPECT_EQ(d.boxes[0].max.y, 2.0f);
  EXPECT_EQ(d.boxes[0].surface, 11);
  ASSERT_EQ(d.numTriangles, 1);
  EXPECT_EQ(d.triangles[0].b, 2);
  EXPECT_EQ(d.triangles[0].surface, 13);
  // The hand-laid bytes after the surface are zero, so this 1 is set by the reader.
  EXPECT_EQ(d.triangles[0].flags, 1);
  EXPECT_EQ(d.GetVertex(2).z, -1.0f);
  EXPECT_EQ(d.numLines, 0);
  EXPECT_EQ(model->hasParts, 1);
  // The body ends with the faces, which the reader can tell from the size it is given, and no tree
  // is made.
  EXPECT_EQ(d.tree, nullptr);
}

// A "COLL" chunk given by index: float vertices, a 16-byte face pair, a tree
// block of one node and a walkable block.
TEST(ColFileBytes, HandWrittenCollWithTreeAndWalkableBlocks) {
  Bytes body;
  body.zero(20).u32(700);  // no name: model 700
  body.f32(0).f32(0).f32(0).f32(2).f32(0).f32(0).f32(0).zero(4).f32(1).f32(1).f32(0).zero(4);
  body.raw({0, 0, 0, 0}).raw({0, 0, 0, 0}).raw({0, 0, 0, 0});  // spheres, lines, boxes
  body.u32(3).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0);
  body.u16(2).zero(2);
  body.u16(0).zero(2).u32(2).u32(1).raw({3}).zero(3);  // 16-byte faces
  body.u16(0).zero(2).u32(1).u32(2).raw({4}).zero(3);
  // Tree block: a leading word, the box's two corners padded to 16 bytes apiece, the node count,
  // then 12 bytes for the node: flags, leaf counts, two sets of three plane bytes and two 16-bit
  // children, 0 and 1 here.
  body.u32(0xEF5DCB33).f32(0).f32(0).f32(0).zero(4).f32(1).f32(1).f32(0).zero(4).u32(1);
  body.raw({0xC0 | 0x3F, 0x11, 0, 0, 0, 255, 255, 255, 0, 0, 1, 0});  // both halves leaves of one
  // The word after the tag carries walkableKey 9 in its low half and 5 in its high half. Then come
  // three words for each face, six here.
  body.raw({'K', 'M', 'I', 'L'}).u32(0x00050009);
  for (int i = 0; i < 6; ++i) body.u32(static_cast<uint32_t>(i + 1));
  Bytes chunk;
  chunk.raw({'L', 'L', 'O', 'C'}).u32(static_cast<uint32_t>(body.b.size()));
  chunk.b.insert(chunk.b.end(), body.b.begin(), body.b.end());

  ColFileModel m;
  m.tag = kColTagColl;
  m.modelIndex = 700;
  m.bounds.Set(2, {0, 0, 0});
  m.boxMax = {1, 1, 0};
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  m.faces = {{0, 2, 1, 3}, {0, 1, 2, 4}};
  ColTreeBlock tree;
  tree.max = {1, 1, 0};
  tree.nodeCount = 1;
  tree.nodeBytes = {0xFF, 0x11, 0, 0, 0, 255, 255, 255, 0, 0, 1, 0};
  m.tree = tree;
  m.walkableKey = 9;
  m.walkable = {{{1, 2, 3}}, {{4, 5, 6}}};
  std::vector<uint8_t> written = WriteColChunk(m);
  // The key word's high half is not the writer's to fill; the reader keeps 16 bits.
  written[chunk.b.size() - 24 - 2] = 5;
  EXPECT_EQ(written, chunk.b);

  ColModelPtr model(new CColModel);
  ASSERT_TRUE(ReadCollisionBody(chunk.b.data() + 32, *model,
                                static_cast<uint32_t>(chunk.b.size() - 32), 0, 1));
  const CColData& d = *model->data;
  EXPECT_EQ(d.numTriangles, 2);
  EXPECT_EQ(d.triangles[0].b, 2);
  EXPECT_EQ(d.triangles[1].surface, 4);
  // The file holds a float 1 here, and the reader turns it into the same 1/128 steps as the short
  // form.
  EXPECT_EQ(d.vertices[1].x, 128);
  ASSERT_NE(d.tree, nullptr);
  EXPECT_EQ(d.tree->nodes[0].flags, 0xFF);
  EXPECT_EQ(d.tree->nodes[0].leafCounts, 0x11);
  EXPECT_EQ(d.tree->nodes[0].maxPlane[2], 255);
  EXPECT_EQ(d.tree->nodes[0].childB, 1);
  EXPECT_EQ(model->walkableKey, 9);
  EXPECT_EQ(d.walkable[1].words[0], 4u);
}

TEST(ColFileBytes, FloatAndShortVertexForms) {
  ColFileModel m;
  m.tag = kColTagColl;
  // 0.01 is 1.28 steps of 1/128, not a whole number, so the match below also needs the rounding to
  // shorts to agree on both paths.
  m.vertices = {{1, 2, 3}, {-1.5f, 0, 0}, {0, 0, 0}, {100, -100, 0.01f}, {2, 2, 2}};
  m.faces = {{0, 1, 2, 0}};
  const size_t coll = WriteColChunk(m).size();
  m.tag = kColTagCol2;
  m.versionA = 1;
  const size_t col2 = WriteColChunk(m).size();
  // Five vertices: 60 bytes of floats against 30 + 2 of shorts; faces 16 against 20; COL2 has a
  // version word.
  EXPECT_EQ(coll - 60 - 16, col2 - 32 - 20 - 4);
  ColModelPtr a = ReadModel(m);
  m.tag = kColTagColl;
  m.versionA = 0;
  ColModelPtr b = ReadModel(m);
  ASSERT_TRUE(a && b);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a->data->vertices[i].x, b->data->vertices[i].x);
    EXPECT_EQ(a->data->vertices[i].z, b->data->vertices[i].z);
  }
}

TEST(ColFileBytes, EveryFaceFormReadsBack) {
  struct Form {
    uint32_t tag, a, b;
    bool longFaces;
  } forms[] = {{kColTagColl, 0, 1, false}, {kColTagColl, 0, 1, true},  {kColTagCol2, 1, 1, false},
               {kColTagCol2, 2, 1, false}, {kColTagCol3, 3, 3, false}, {kColTagCol3, 3, 1, false},
               {kColTagCol3, 4, 3, false}, {kColTagCol2, 0, 1, true}};
  for (const Form& f : forms) {
    SCOPED_TRACE(testing::Message()
                 << f.tag << " " << f.a << "/" << f.b << (f.longFaces ? " long" : ""));
    ColFileModel m;
    m.tag = f.tag;
    m.versionA = f.a;
    m.versionB = f.b;
    m.longFaces = f.longFaces;
    // Face i uses vertices i to i + 2, so ten faces need twelve vertices, and i * 6 peaks at 54,
    // under the surface 67 that the reader refuses.
    for (int i = 0; i < 12; ++i) m.vertices.push_back({float(i), float(i % 3), 1});
    for (uint16_t i = 0; i < 10; ++i)
      m.faces.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2),
                         static_cast<uint8_t>(i * 6)});
    m.walkableKey = 0x1234;
    m.walkable.resize(10);
    // The last word of the last record is marked: a wrong face width would shift the walkable
    // block and lose it.
    m.walkable[9].words[2] = 0xABCDEF01;
    ColModelPtr model = ReadModel(m);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->data->numTriangles, 10);
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(model->data->triangles[i].a, i);
      EXPECT_EQ(model->data->triangles[i].c, i + 2);
      EXPECT_EQ(model->data->triangles[i].surface, i * 6);
    }
    EXPECT_EQ(model->walkableKey, 0x1234);
    ASSERT_NE(model->data->walkable, nullptr);
    EXPECT_EQ(model->data->walkable[9].words[2], 0xABCDEF01u);
  }
}

TEST(ColFileBytes, CountWordsTakeTheirFirstByteAndNegativeMeansNone) {
  ColFileModel m = Col3Like();
  std::vector<uint8_t> chunk = WriteColChunk(m);
  const size_t body = 8 + 4 + 24;
  const size_t sphereCount = body + kColBoundsSize;
  // The count word now reads 0x7F01 as a whole, yet one sphere must come out.
  chunk[sphereCount + 1] = 0x7F;  // only the first byte counts
  ColModelPtr model(new CColModel);
  ASSERT_TRUE(ReadCollisionBody(chunk.data() + body, *model,
                                static_cast<uint32_t>(chunk.size() - body), 3, 3));
  EXPECT_EQ(model->data->numSpheres, 1);
  // A count of -1: no spheres, and the bytes that follow are read as the line count.
  m.spheres.clear();
  chunk = WriteColChunk(m);
  // 0xFF is -1 as a signed byte. With the spheres cleared no sphere data follows, so the line
  // count and the box after it still sit where the reader looks.
  chunk[sphereCount] = 0xFF;
  ASSERT_TRUE(ReadCollisionBody(chunk.data() + body, *model,
                                static_cast<uint32_t>(chunk.size() - body), 3, 3));
  EXPECT_EQ(model->data->numSpheres, 0);
  EXPECT_EQ(model->data->numBoxes, 1);
}

TEST(ColFileBytes, BadBodiesAreRefusedAndTheModelKeepsWhatItHad) {
  plat::SetLogMuted(true);
  ColModelPtr model = ReadModel(Col3Like());
  ASSERT_TRUE(model);
  // Kept to show that a refused body leaves the old data in place: the reader must not swap this
  // pointer before its checks are done.
  CColData* before = model->data;
  struct Case {
    const char* what;
    void (*spoil)(ColFileModel&);
  } cases[] = {
      {"vertex past the count", [](ColFileModel& m) { m.faces[0].c = 3; }},
      {"face surface 67", [](ColFileModel& m) { m.faces[0].surface = 67; }},
      {"sphere surface 200", [](ColFileModel& m) { m.spheres[0].surface = 200; }},
      {"box surface 67", [](ColFileModel& m) { m.boxes[0].surface = 67; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ColFileModel m = Col3Like();
    k.spoil(m);
    const std::vector<uint8_t> chunk = WriteColChunk(m);
    const size_t body = 36;
    EXPECT_FALSE(ReadCollisionBody(chunk.data() + body, *model,
                                   static_cast<uint32_t>(chunk.size() - body), 3, 3));
    EXPECT_EQ(model->data, before);
  }
  // Every cut of a body with a tree and a walkable block: refused or read,
  // never past its bytes (the copy is exactly the cut's size).
  std::mt19937 rng(3);
  std::vector<CVector> verts;
  std::vector<ColFileFace> faces;
  RandomMesh(rng, 40, 5, verts, faces);
  ColFileModel m = MeshModel(verts, faces, true);
  m.walkableKey = 9;
  m.walkable.resize(faces.size());
  const std::vector<uint8_t> chunk = WriteColChunk(m);
  // Cut 36 leaves an empty body and the last round the whole one. Success is demanded of the whole
  // alone: a shorter cut may end just where the tree or walkable block would begin, and a body
  // without them is valid.
  for (size_t cut = 36; cut <= chunk.size(); ++cut) {
    std::vector<uint8_t> part(chunk.begin() + 36, chunk.begin() + static_cast<long>(cut));
    ColModelPtr fresh(new CColModel);
    const bool ok = ReadCollisionBody(part.data(), *fresh, static_cast<uint32_t>(part.size()),
                                      m.versionA, m.versionB);
    if (cut == chunk.size()) {
      ASSERT_TRUE(ok);
      EXPECT_NE(fresh->data->tree, nullptr);
      EXPECT_NE(fresh->data->walkable, nullptr);
    }
  }
  plat::SetLogMuted(false);
}

class ColFileLoadTest : public ModelTableTest {
 protected:
  void SetUp() override {
    ModelTableTest::SetUp();
    CColModel::InitialiseBuiltInModels();
  }
  // The model infos go first because one may still point at the shared empty collision model,
  // which belongs to the built-in ones. The base fixture comes last, the reverse of SetUp.
  void TearDown() override {
    CModelInfo::ShutDown();
    ShutdownBuiltInColModels();
    ModelTableTest::TearDown();
  }
  // The radius is the mark by which a test tells which chunk reached which model. With an empty
  // name the loader goes by the index instead.
  static ColFileModel Named(const char* name, uint32_t index, float radius) {
    ColFileModel m = Col3Like();
    m.name = name;
    m.modelIndex = index;
    m.bounds.radius = radius;
    return m;
  }
};

TEST_F(ColFileLoadTest, FirstLoadGivesEveryKnownModelItsCollision) {
  CModelInfo::AddSimpleModel(600, "wall");
  CModelInfo::AddSimpleModel(20, "lamp");
  CModelInfo::AddSimpleModel(700, "bench");
  std::vector<uint8_t> file =
      WriteColFile({Named("wall", 0, 1), Named("lamp", 0, 2), Named("ghost", 0, 3)});
  const std::vector<uint8_t> path = WriteColPathChunk(100);
  file.insert(file.end(), path.begin(), path.end());
  // Put after the path chunk, so model 700 gets its collision only if the loader steps over that
  // chunk correctly.
  const std::vector<uint8_t> byIndex = WriteColChunk(Named("", 700, 4));
  file.insert(file.end(), byIndex.begin(), byIndex.end());
  file.resize(file.size() + 1000, 0);  // sector padding
  // The store keeps what the reader tells it of slot 7.
  CColStore::Initialise();
  int32_t slot = 0;
  // Slots are added under changing names, slot0, slot1 and so on, until number 7 is handed out; a
  // negative result also ends the loop and fails the assert.
  for (char name[] = "slot0"; slot >= 0 && slot < 7; ++name[4]) slot = CColStore::AddColSlot(name);
  ASSERT_EQ(slot, 7);
  const bool loaded = LoadCollisionFileFirst(file.data(), file.size(), 7);
  // The store's answers are copied out before ResetState, and the reset comes before the asserts
  // on them, which leave the test at once when they fail.
  const int32_t firstModel = CColStore::GetFirstModelIndex(7);
  const int32_t lastModel = CColStore::GetLastModelIndex(7);
  const bool required = CColStore::GetSlot(7)->required != 0;
  CColStore::ResetState();
  ASSERT_TRUE(loaded);
  const CColModel* wall = CModelInfo::GetModelInfo(600)->colModel;
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->boundingSphere.radius, 1.0f);
  EXPECT_EQ(wall->colSlot, 7);
  EXPECT_EQ(CModelInfo::GetModelInfo(600)->ownsColModel, 1);
  const CColModel* lamp = CModelInfo::GetModelInfo(20)->colModel;
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(lamp->colSlot, 0);  // resident models keep slot 0
  EXPECT_EQ(CModelInfo::GetModelInfo(700)->colModel->boundingSphere.radius, 4.0f);
  // The three known models (not the ghost) are in the slot's range, and the
  // resident lamp makes the slot required.
  EXPECT_EQ(firstModel, 20);
  EXPECT_EQ(lastModel, 700);
  EXPECT_TRUE(required);

  // Junk of a sector or more after the chunks fails the read.
  std::vector<uint8_t> junk = WriteColFile({Named("wall", 0, 1)});
  junk.resize(junk.size() + 2056, 0x11);
  EXPECT_FALSE(LoadCollisionFileFirst(junk.data(), junk.size(), 7));
  // A chunk whose size runs past the end.
  std::vector<uint8_t> cut = WriteColFile({Named("wall", 0, 1)});
  cut.resize(cut.size() - 1);
  EXPECT_FALSE(LoadCollisionFileFirst(cut.data(), cut.size(), 7));
}

TEST_F(ColFileLoadTest, ReloadFillsEmptyAndOwnModelsAndLeavesOthers) {
  // Three cases: wall shares the empty model and does not own it, gate has its own model from slot
  // 7, fence has one from slot 9. Reloading slot 7 gives wall a new model, refills gate's in place
  // and passes over fence.
  CSimpleModelInfo* empty = CModelInfo::AddSimpleModel(600, "wall");
  empty->SetColModel(GetEmptyColModel(), false);
  CSimpleModelInfo* own = CModelInfo::AddSimpleModel(601, "gate");
  CSimpleModelInfo* other = CModelInfo::AddSimpleModel(602, "fence");
  CColModel* ownModel = new CColModel;
  ownModel->colSlot = 7;
  own->SetColModel(ownModel, true);
  CColModel* otherModel = new CColModel;
  otherModel->colSlot = 9;
  other->SetColModel(otherModel, true);
  ColFileModel walk = Named("gate", 0, 2);
  walk.walkableKey = 3;
  walk.walkable.resize(1);
  const std::vector<uint8_t> file =
      WriteColFile({Named("wall", 0, 1), walk, Named("fence", 0, 3)}, true);
  // Calls recorded earlier are dropped so that the count of 1 at the end is this reload's own;
  // gate alone carries a walkable block.
  plat::ClearRecordedCalls();
  struct Walkable : AIProvider {
    void RegisterWalkable(CColModel*) override { plat::RecordCall("registerModel"); }
  } walkable;
  ScopedService<AIService> walkableGuard{&walkable};
  // No store has started: the reload is told so once and reads the whole table.
  ASSERT_TRUE(LoadCollisionFileAgain(file.data(), file.size(), 7));
  EXPECT_TRUE(LogMentions("before the store has started"));
  EXPECT_NE(empty->colModel, GetEmptyColModel());
  EXPECT_EQ(empty->colModel->colSlot, 7);
  EXPECT_EQ(empty->ownsColModel, 1);
  EXPECT_EQ(own->colModel, ownModel);
  EXPECT_EQ(ownModel->boundingSphere.radius, 2.0f);
  EXPECT_EQ(ownModel->walkableKey, 3);
  EXPECT_EQ(other->colModel, otherModel);
  EXPECT_EQ(otherModel->data, nullptr);
  const std::vector<std::string> calls = plat::RecordedCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "registerModel"), 1);
}

}  // namespace
