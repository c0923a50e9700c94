/*
 * Covers the path from what materials read to a geometry's vertex declaration. Each material fills
 * an element list that stops at an end marker; the lists are merged without duplicates, and the
 * result fixes the number of streams and the elements per stream. The tests check the default list
 * of a geometry, the merge and its limit, setting and removing single entries, and the base
 * shader's own list. The last ones build whole declarations from materials with scripted answers,
 * with and without a renderer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_shader.h"
#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class ShaderDeclarationTest : public EngineTest {};

// Turns a list into readable names such as TEXCOORD1, semantic plus usage index. It stops at the
// end marker or at the end of the vector, whichever comes first.
std::vector<std::string> Names(const NiShaderElementList& list) {
  std::vector<std::string> out;
  for (const NiShaderElement& e : list) {
    if (e.m_uiUsageIndex == NiShaderElement::kEndOfList) break;
    out.push_back(std::string(e.m_kSemantic.c_str()) + std::to_string(e.m_uiUsageIndex));
  }
  return out;
}

TEST_F(ShaderDeclarationTest, DefaultElementsOfAnUnskinnedGeometry) {
  auto* v = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  auto* n = static_cast<NiPoint3*>(NiMemAlloc(sizeof(NiPoint3) * 3));
  auto* c = static_cast<NiColorF*>(NiMemAlloc(sizeof(NiColorF) * 3));
  // Two texture sets for 3 vertices need 6 points; the 2 passed to Replace below must match.
  auto* t = static_cast<NiPoint2*>(NiMemAlloc(sizeof(NiPoint2) * 6));
  for (int i = 0; i < 3; ++i) v[i] = n[i] = NiPoint3(float(i), 0, 1);
  NiPointer<NiTriShapeData> data = new NiTriShapeData;
  data->Replace(3, v, n, c, t, 2, 0);
  NiPointer<NiTriShape> shape = new NiTriShape(data);
  EXPECT_EQ(Names(NiShaderSemantics::GetDefaultSemantics(*shape)),
            (std::vector<std::string>{"POSITION0", "NORMAL0", "COLOR0", "TEXCOORD0", "TEXCOORD1"}));
}

TEST_F(ShaderDeclarationTest, MergingKeepsOneOfEachAndStopsAtSixteen) {
  NiShaderElementList list;
  NiShaderElementList source(3);
  NiShaderSemantics::ForKind(5, source[0].m_kSemantic, source[0].m_uiUsageIndex);
  source[1] = source[0];
  source[2].m_uiUsageIndex = NiShaderElement::kEndOfList;
  EXPECT_TRUE(NiShaderSemantics::MergeSemantics(list, source));
  // The repeated element was dropped and the end marker was not copied, so a merged list holds
  // real elements only.
  EXPECT_EQ(list.size(), 1u);
  NiShaderElementList many(17);
  for (uint32_t i = 0; i < 17; ++i) {
    many[i].m_kSemantic = *NiShaderSemantics::GetName(5);
    // Different usage indices make the 17 elements distinct, so none is dropped as a duplicate and
    // the limit itself is reached.
    many[i].m_uiUsageIndex = 100 + i;
  }
  NiShaderElementList full;
  EXPECT_FALSE(NiShaderSemantics::MergeSemantics(full, many));
  // A false result does not undo the merge: the first 16 elements stay in the list.
  EXPECT_EQ(full.size(), 16u);
}

TEST_F(ShaderDeclarationTest, EntriesByTable) {
  NiPointer<NiShaderDeclaration> d = new NiShaderDeclaration(3, 2);
  struct Case {
    const char* what;
    uint32_t stream, element, kind, type;
    bool ok;
    uint32_t storedType;
  };
  // The declaration has room for 3 elements in each of 2 streams, so element 3 and stream 2 are
  // each one past the end. In the first row the requested type 3 is replaced by 2, because the
  // kind decides the stored type there.
  const Case cases[] = {
      {"blend weights are three floats", 0, 0, 1, 3, true, 2},
      {"element at the maximum", 0, 3, 0, 2, false, 0},
      {"stream past the count", 2, 0, 0, 2, false, 0},
      {"kind outside the table", 0, 1, 15, 2, false, 0},
      {"texture set 2", 1, 2, 7, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the flag left by the row before, so that a refused entry can be seen to leave the
    // declaration unmodified.
    d->ClearModified();
    // SetEntry takes the stream last, unlike GetElement, which takes it first.
    EXPECT_EQ(d->SetEntry(c.element, c.kind, c.type, c.stream), c.ok);
    EXPECT_EQ(d->IsModified(), c.ok);
    if (c.ok) {
      EXPECT_EQ(d->GetElement(c.stream, c.element).m_uiType, c.storedType);
    }
  }
  // Only element 2 of stream 1 was set, yet 3 are in use: the number is the highest used index
  // plus one, gaps included.
  EXPECT_EQ(d->GetElementsInUse(1), 3u);
  EXPECT_TRUE(d->GetElement(1, 2).m_kSemantic.Equals("TEXCOORD"));
  EXPECT_EQ(d->GetElement(1, 2).m_uiUsageIndex, 2u);
  // The same entry again changes nothing.
  d->ClearModified();
  EXPECT_TRUE(d->SetEntry(2, 7, 1, 1));
  EXPECT_FALSE(d->IsModified());
  EXPECT_TRUE(d->RemoveEntry(2, 1));
  // A removed entry keeps its place and is marked by type 17.
  EXPECT_EQ(d->GetElement(1, 2).m_uiType, 17u);
  EXPECT_FALSE(d->RemoveEntry(3, 0));
}

// A material that answers with a fixed element list, asks for the defaults,
// or cannot tell.
class AnsweringMaterial : public NamedMaterial {
 public:
  enum Mode { ANSWER, WANT_DEFAULTS, SILENT };
  AnsweringMaterial(const char* name, Mode mode, NiShaderElementList answer = {})
      : NamedMaterial(name), mode(mode), answer(std::move(answer)) {}
  bool GetVertexInputSemantics(NiGeometry*, uint32_t, NiShaderElementList& list) override {
    // Counted before the mode is looked at, so the tests see each question, including those
    // answered with false.
    ++asked;
    // The base class gives the answer that asks for the geometry's defaults.
    if (mode == WANT_DEFAULTS) return NiMaterial::GetVertexInputSemantics(nullptr, 0, list);
    if (mode == SILENT) {
      // Writes into the first element, so the caller must pass a list that is not empty. The
      // marker there means that nothing was filled in.
      list[0].m_uiUsageIndex = NiShaderElement::kEndOfList;
      return false;
    }
    list = answer;
    return true;
  }
  Mode mode;
  NiShaderElementList answer;
  int asked = 0;
};

NiShaderElement Element(uint32_t stream, uint32_t kind, uint32_t type) {
  NiShaderElement e;
  e.m_uiStream = stream;
  e.m_uiKind = kind;
  e.m_uiType = type;
  // Looks up the semantic and usage index that belong to the kind, so they cannot disagree with
  // it.
  NiShaderSemantics::ForKind(kind, e.m_kSemantic, e.m_uiUsageIndex);
  return e;
}

// Only the usage index marks the end; the other fields keep their defaults.
NiShaderElement End() {
  NiShaderElement e;
  e.m_uiUsageIndex = NiShaderElement::kEndOfList;
  return e;
}

TEST_F(ShaderDeclarationTest, TheBaseShaderReadsPositionsOnly) {
  NiShaderPtr shader = new NiShader;
  EXPECT_FALSE(shader->GetName().Exists());
  EXPECT_EQ(shader->GetImplementation(), 0u);
  EXPECT_FALSE(shader->IsInitialized());
  EXPECT_TRUE(shader->Initialize());
  EXPECT_TRUE(shader->IsInitialized());
  // The base shader accepts a null geometry here.
  EXPECT_TRUE(shader->SetupGeometry(nullptr));
  EXPECT_EQ(shader->FirstPass(), 0u);
  NiShaderElementList list;
  EXPECT_TRUE(shader->GetVertexInputSemantics(list));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"POSITION0"}));
  // The list has a position and its end marker; Names leaves the marker out, so the size is
  // checked separately.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].m_uiType, uint32_t(NiShaderElement::TYPE_FLOAT3));
  EXPECT_EQ(list[1].m_uiUsageIndex, NiShaderElement::kEndOfList);
}

// What each material answers decides the declaration's streams and sizes;
// the renderer's default material is added and asked last.
TEST_F(ShaderDeclarationTest, BuildingADeclarationMergesWhatTheMaterialsRead) {
  using M = AnsweringMaterial;
  // Stream 0 has three elements and stream 1 has one, so the declaration needs 2 streams with room
  // for 3 each, the larger of the two counts.
  const NiShaderElementList twoStreams = {Element(0, 0, NiShaderElement::TYPE_FLOAT3),
                                          Element(0, 3, NiShaderElement::TYPE_FLOAT3),
                                          Element(0, 5, NiShaderElement::TYPE_FLOAT2),
                                          Element(1, 4, NiShaderElement::TYPE_D3DCOLOR), End()};
  struct Case {
    const char* name;
    M::Mode active;
    M::Mode other;
    M::Mode fallback;
    bool built;
    uint32_t streams, perStream;
    std::vector<std::string> stream0;
  } const cases[] = {
      {"active answers two streams",
       M::ANSWER,
       M::SILENT,
       M::SILENT,
       true,
       2,
       3,
       {"POSITION0", "NORMAL0", "TEXCOORD0"}},
      {"active wants the defaults",
       M::WANT_DEFAULTS,
       M::SILENT,
       M::SILENT,
       true,
       1,
       1,
       {"POSITION0"}},
      {"the default material wants them",
       M::SILENT,
       M::SILENT,
       M::WANT_DEFAULTS,
       true,
       1,
       1,
       {"POSITION0"}},
      {"another material answers",
       M::SILENT,
       M::ANSWER,
       M::SILENT,
       true,
       2,
       3,
       {"POSITION0", "NORMAL0", "TEXCOORD0"}},
      {"nobody can tell", M::SILENT, M::SILENT, M::SILENT, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The renderer is not passed to the build call, which has to find it by itself; each row makes
    // a new one with its own default material.
    NiPointer<NiHeadlessRenderer> renderer = new NiHeadlessRenderer;
    NiPointer<M> fallback = new M("fallback", c.fallback);
    renderer->SetDefaultMaterial(fallback);
    NiPointer<M> active = new M("active", c.active, twoStreams);
    NiPointer<M> other = new M("other", c.other, twoStreams);
    NiPointer<NiTriShape> shape = MakeBoxShape({}, 1.0f);
    shape->AddMaterial(other);
    shape->ApplyAndSetActiveMaterial(active);
    EXPECT_EQ(NiShaderSemantics::BuildShaderDeclaration(*shape), c.built);
    // The shape was given two materials, and the build adds the renderer's default as the third,
    // even when no declaration results.
    EXPECT_EQ(shape->GetMaterialCount(), 3u);
    // The default material is asked exactly once in each row, also when the active one has already
    // answered.
    EXPECT_EQ(fallback->asked, 1);
    EXPECT_EQ(active->asked, 1);
    NiShaderDeclaration* d = shape->GetShaderDecl();
    // Building must leave either a whole declaration or none: when nobody can tell, the shape's
    // pointer stays null and the row ends here.
    ASSERT_EQ(d != nullptr, c.built);
    if (!d) continue;
    EXPECT_EQ(d->GetStreamCount(), c.streams);
    EXPECT_EQ(d->GetMaxElementsPerStream(), c.perStream);
    std::vector<std::string> names;
    // Reads only the elements in use, since a stream may have fewer than the maximum per stream.
    for (uint32_t i = 0; i < d->GetElementsInUse(0); ++i)
      names.push_back(std::string(d->GetElement(0, i).m_kSemantic.c_str()) +
                      std::to_string(d->GetElement(0, i).m_uiUsageIndex));
    EXPECT_EQ(names, c.stream0);
  }
}

TEST_F(ShaderDeclarationTest, NoRendererBuildsNoDeclaration) {
  NiPointer<AnsweringMaterial> active = new AnsweringMaterial(
      "active", AnsweringMaterial::ANSWER, {Element(0, 0, NiShaderElement::TYPE_FLOAT3), End()});
  NiPointer<NiTriShape> shape = MakeBoxShape({}, 1.0f);
  shape->ApplyAndSetActiveMaterial(active);
  EXPECT_FALSE(NiShaderSemantics::BuildShaderDeclaration(*shape));
  // The material is still asked before the build gives up for want of a renderer, so the false
  // result does not come from an unanswered question.
  EXPECT_EQ(active->asked, 1);
  EXPECT_EQ(shape->GetShaderDecl(), nullptr);
  // Without a renderer there is no default material to add, so the shape keeps just its own.
  EXPECT_EQ(shape->GetMaterialCount(), 1u);
}

}  // namespace
