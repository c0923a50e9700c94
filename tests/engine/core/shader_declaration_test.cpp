#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ni_shader_declaration.h"
#include "engine/core/ni_tri_shape.h"
#include "tests/engine/core/scene_fixtures.h"
#include "tests/support/engine_scope.h"

namespace {

class ShaderDeclarationTest : public EngineTest {};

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
  EXPECT_EQ(list.size(), 1u);
  NiShaderElementList many(17);
  for (uint32_t i = 0; i < 17; ++i) {
    many[i].m_kSemantic = *NiShaderSemantics::GetName(5);
    many[i].m_uiUsageIndex = 100 + i;
  }
  NiShaderElementList full;
  EXPECT_FALSE(NiShaderSemantics::MergeSemantics(full, many));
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
  const Case cases[] = {
      {"blend weights are three floats", 0, 0, 1, 3, true, 2},
      {"element at the maximum", 0, 3, 0, 2, false, 0},
      {"stream past the count", 2, 0, 0, 2, false, 0},
      {"kind outside the table", 0, 1, 15, 2, false, 0},
      {"texture set 2", 1, 2, 7, 1, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d->ClearModified();
    EXPECT_EQ(d->SetEntry(c.element, c.kind, c.type, c.stream), c.ok);
    EXPECT_EQ(d->IsModified(), c.ok);
    if (c.ok) EXPECT_EQ(d->GetElement(c.stream, c.element).m_uiType, c.storedType);
  }
  EXPECT_EQ(d->GetElementsInUse(1), 3u);
  EXPECT_TRUE(d->GetElement(1, 2).m_kSemantic.Equals("TEXCOORD"));
  EXPECT_EQ(d->GetElement(1, 2).m_uiUsageIndex, 2u);
  // The same entry again changes nothing.
  d->ClearModified();
  EXPECT_TRUE(d->SetEntry(2, 7, 1, 1));
  EXPECT_FALSE(d->IsModified());
  EXPECT_TRUE(d->RemoveEntry(2, 1));
  EXPECT_EQ(d->GetElement(1, 2).m_uiType, 17u);
  EXPECT_FALSE(d->RemoveEntry(3, 0));
}

}  // namespace
