/*
 * Checks the static table of class entries against the live class records, in both content and
 * parent links. The first test walks the whole table; the second asks single records which classes
 * they count as.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/ni_class_tree.h"
#include "tests/support/engine_scope.h"

namespace {

class ClassTreeTest : public EngineTest {};

// Collects the table's classes that the named class is a kind of, itself included. An unknown name
// gives an empty set.
std::set<std::string> KindsOf(const char* name) {
  std::set<std::string> kinds;
  const NiClassRecord* r = NiClassRecord::FindByName(name);
  for (const NiClassTreeEntry* e = NiClassTree::GetEntries();
       e != NiClassTree::GetEntries() + NiClassTree::kRecordCount; ++e)
    if (r && r->IsKindOf(NiClassRecord::FindByName(e->name))) kinds.insert(e->name);
  return kinds;
}

TEST_F(ClassTreeTest, EveryClassHasItsRecordUnderItsParent) {
  // The lambda runs only when the count is not zero, and lists the offending names.
  EXPECT_EQ(NiClassTree::CountMismatches(), 0u) << [] {
    std::string wrong;
    for (uint32_t i = 0; i < NiClassTree::kRecordCount; ++i) {
      const NiClassTreeEntry& e = NiClassTree::GetEntries()[i];
      const NiClassRecord* r = NiClassRecord::FindByName(e.name);
      const NiClassRecord* p = r ? r->GetParent() : nullptr;
      // An entry is wrong if it has no record, if the parent names differ, or if only one side has
      // a parent.
      if (!r || (p ? !e.parent || std::string(p->GetName()) != e.parent : e.parent != nullptr))
        wrong += std::string(e.name) + " ";
    }
    return wrong;
  }();
  std::set<std::string> names;
  // A set drops duplicates, so the size also proves that the names are distinct.
  for (uint32_t i = 0; i < NiClassTree::kRecordCount; ++i)
    names.insert(NiClassTree::GetEntries()[i].name);
  EXPECT_EQ(names.size(), 283u);
  EXPECT_STREQ(NiClassTree::GetEntries()[0].name, "ZelkoNiDX9Renderer");
  EXPECT_STREQ(NiClassTree::GetEntries()[6].name, "QmZelkoShadowRenderClick");
}

TEST_F(ClassTreeTest, KindOfFollowsTheTree) {
  EXPECT_EQ(KindsOf("NiScreenGeometry"),
            (std::set<std::string>{"NiScreenGeometry", "NiTriShape", "NiTriBasedGeom", "NiGeometry",
                                   "NiAVObject", "NiObjectNET", "NiObject"}));
  EXPECT_EQ(KindsOf("QmZelkoMirror"), (std::set<std::string>{"QmZelkoMirror"}));
  const NiClassRecord* dx9 = NiClassRecord::FindByName("NiDX9PersistentSrcTextureRendererData");
  const NiClassRecord* base = NiClassRecord::FindByName("NiPersistentSrcTextureRendererData");
  ASSERT_NE(dx9, nullptr);
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(dx9->IsKindOf(base));
  EXPECT_FALSE(base->IsKindOf(dx9));
}

}  // namespace
