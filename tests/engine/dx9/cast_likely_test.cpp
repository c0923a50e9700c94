#include "engine/dx9/ni_dx9_cast.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {
struct Base {
  virtual ~Base() = default;
};
struct Other : Base {};
struct Wanted : Base {};
struct Leaf : Wanted {};
struct Below : Leaf {};
}  // namespace

// Every object answers as dynamic_cast answers: the listed exact kinds, a
// kind below one of them, a kind beside them and none.
TEST(NiDX9CastLikely, AnswersAsTheClassTreeDoes) {
  Wanted wanted;
  Leaf leaf;
  Below below;
  Other other;
  for (Base* p : std::initializer_list<Base*>{&wanted, &leaf, &below, &other, nullptr}) {
    EXPECT_EQ((NiDX9CastLikely<Wanted, Leaf, Wanted>(p)), dynamic_cast<Wanted*>(p));
    EXPECT_EQ((NiDX9CastLikely<Leaf, Leaf>(p)), dynamic_cast<Leaf*>(p));
    EXPECT_EQ((NiDX9CastLikely<Wanted>(p)), dynamic_cast<Wanted*>(p));
  }
}
