// A provider's state: the holder adopted last and still alive is read, in
// whatever order holders go; with none, the spare.
#include "services/provider_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Counter {
  int value = 0;
};
using Holder = ProviderState<Counter>;

TEST(ProviderStateTest, TheLastAdoptedLiveHolderIsRead) {
  Counter& spare = Holder::Current();
  auto a = std::make_unique<Holder>();
  auto b = std::make_unique<Holder>();
  EXPECT_EQ(&Holder::Current(), &spare) << "made but not adopted";
  a->Adopt();
  Holder::Current().value = 1;
  b->Adopt();
  EXPECT_EQ(Holder::Current().value, 0) << "a fresh state";
  Holder::Current().value = 2;
  // The older holder goes first: the newer one is still read.
  a.reset();
  EXPECT_EQ(Holder::Current().value, 2);
  b.reset();
  EXPECT_EQ(&Holder::Current(), &spare);
}

TEST(ProviderStateTest, AHolderGoingBackToThePreviousOne) {
  Holder registration;
  registration.Adopt();
  Holder::Current().value = 5;
  {
    Holder test;
    test.Adopt();
    EXPECT_EQ(Holder::Current().value, 0);
  }
  EXPECT_EQ(Holder::Current().value, 5);
}

TEST(ProviderStateTest, AdoptingAgainMovesAHolderToTheEnd) {
  Holder second;
  auto first = std::make_unique<Holder>();
  first->Adopt();
  second.Adopt();
  first->Adopt();
  Holder::Current().value = 5;
  first.reset();
  EXPECT_EQ(Holder::Current().value, 0) << "the second holder's own state";
}

// A reset with nothing adopted starts the spare afresh; an adopted state is
// the registration's to make again, and stays.
TEST(ProviderStateTest, AResetTouchesOnlyTheSpare) {
  Holder::Current().value = 3;
  Holder::ResetUnadopted();
  EXPECT_EQ(Holder::Current().value, 0);
  Holder registration;
  registration.Adopt();
  Holder::Current().value = 4;
  Holder::ResetUnadopted();
  EXPECT_EQ(Holder::Current().value, 4);
}

}  // namespace
