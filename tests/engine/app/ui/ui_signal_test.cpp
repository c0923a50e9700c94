// UI signals and slots: connections on both sides, emission in list order,
// and either end destroyed first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/ui/ni_ui_signal.h"

namespace {

// Slots bound to a Receiver append a line to calls when a signal reaches them, so a test can tell
// how many slots ran and with which flags. Signal and slot each keep a list of the other, and both
// lists are compared after connecting, disconnecting or destroying one end.
struct Receiver {
  std::vector<std::string> calls;
  void Clicked() { calls.push_back("clicked"); }
  void Flags(uint8_t flags) { calls.push_back("flags" + std::to_string(flags)); }
};

using Slot0 = NiUIMemberSlot0<Receiver>;
using Slot1 = NiUIMemberSlot1<Receiver, uint8_t>;

// Connect returns the slot's place in the list, and for a slot already there the place it has. The
// third call therefore gives 0 again, and one Emit makes two calls, not three.
TEST(UISignal, ConnectingTwiceKeepsOneConnection) {
  Receiver r;
  NiUISignal0 signal;
  Slot0 a(&r, &Receiver::Clicked), b(&r, &Receiver::Clicked);
  EXPECT_EQ(signal.Connect(&a), 0u);
  EXPECT_EQ(signal.Connect(&b), 1u);
  EXPECT_EQ(signal.Connect(&a), 0u);
  EXPECT_EQ(signal.GetSlotCount(), 2u);
  EXPECT_EQ(a.GetSignalCount(), 1u);
  uint32_t at = 9;
  EXPECT_TRUE(signal.IsConnected(&b, &at));
  EXPECT_EQ(at, 1u);
  signal.Emit();
  EXPECT_EQ(r.calls.size(), 2u);
}

// The list a, b, c becomes c, b: the last slot takes index 0 and b stays at 1. A removal can thus
// change the order of later emissions.
TEST(UISignal, RemovalMovesTheLastSlotIntoTheGap) {
  Receiver r;
  NiUISignal0 signal;
  Slot0 a(&r, &Receiver::Clicked), b(&r, &Receiver::Clicked), c(&r, &Receiver::Clicked);
  signal.Connect(&a);
  signal.Connect(&b);
  signal.Connect(&c);
  signal.Disconnect(&a);
  uint32_t at = 9;
  ASSERT_TRUE(signal.IsConnected(&c, &at));
  EXPECT_EQ(at, 0u);
  ASSERT_TRUE(signal.IsConnected(&b, &at));
  EXPECT_EQ(at, 1u);
  EXPECT_FALSE(signal.IsConnected(&a));
  EXPECT_FALSE(a.IsConnectedTo(&signal));
  signal.Disconnect(&a);  // not connected: nothing
  EXPECT_EQ(signal.GetSlotCount(), 2u);
}

TEST(UISignal, ADestroyedSlotLeavesBothSignals) {
  Receiver r;
  NiUISignal1<uint8_t> first, second;
  auto slot = std::make_unique<Slot1>(&r, &Receiver::Flags);
  first.Connect(slot.get());
  second.Connect(slot.get());
  EXPECT_EQ(slot->GetSignalCount(), 2u);
  first.Emit(2);
  // The slot's destructor has to take it off both signals, or the next two emissions would call
  // freed memory.
  slot.reset();
  EXPECT_EQ(first.GetSlotCount(), 0u);
  EXPECT_EQ(second.GetSlotCount(), 0u);
  first.Emit(4);
  second.Emit(1);
  EXPECT_EQ(r.calls, std::vector<std::string>{"flags2"});
}

TEST(UISignal, ADestroyedSignalLeavesItsSlots) {
  Receiver r;
  Slot0 a(&r, &Receiver::Clicked), b(&r, &Receiver::Clicked);
  auto signal = std::make_unique<NiUISignal0>();
  NiUISignal0 other;
  signal->Connect(&a);
  signal->Connect(&b);
  other.Connect(&a);
  signal.reset();
  EXPECT_EQ(a.GetSignalCount(), 1u);
  EXPECT_EQ(b.GetSignalCount(), 0u);
  other.Emit();
  EXPECT_EQ(r.calls.size(), 1u);
}

// Either end may go first; with heap objects the sanitizers see any use
// of the freed end.
TEST(UISignal, EitherEndMayBeDestroyedFirst) {
  for (bool slotFirst : {true, false}) {
    Receiver r;
    auto* signal = new NiUISignal1<uint8_t>;
    auto* slot = new Slot1(&r, &Receiver::Flags);
    signal->Connect(slot);
    if (slotFirst) {
      delete slot;
      signal->Emit(1);
      delete signal;
    } else {
      delete signal;
      EXPECT_EQ(slot->GetSignalCount(), 0u);
      delete slot;
    }
    EXPECT_TRUE(r.calls.empty());
  }
}

// A slot that destroys another slot of the same signal while it runs.
struct Destroyer {
  NiUIBaseSlot0* victim = nullptr;
  int calls = 0;
  void Run() {
    ++calls;
    delete victim;
    victim = nullptr;
  }
};

// The killer is connected first, so it runs while the victim is still waiting at index 1. Deleting
// the victim shrinks the list from 2 to 1 in mid-emission, so Emit must not go on to the old
// second entry.
TEST(UISignal, ASlotMayDestroyAnotherDuringEmission) {
  Destroyer d;
  Receiver r;
  NiUISignal0 signal;
  NiUIMemberSlot0<Destroyer> killer(&d, &Destroyer::Run);
  d.victim = new Slot0(&r, &Receiver::Clicked);
  signal.Connect(&killer);
  signal.Connect(d.victim);
  signal.Emit();
  EXPECT_EQ(d.calls, 1);
  EXPECT_EQ(signal.GetSlotCount(), 1u);
  EXPECT_TRUE(r.calls.empty());
}

TEST(UISignal, TheConnectionListDoublesFromOne) {
  NiUIConnectionList<int> list;
  int values[5] = {};
  // Capacity after each Add: the third grows 2 to 4, the fourth fills it, the fifth grows it to 8.
  const uint32_t capacities[] = {1, 2, 4, 4, 8};
  for (int i = 0; i < 5; ++i) {
    list.Add(&values[i]);
    EXPECT_EQ(list.GetCapacity(), capacities[i]) << i;
  }
}

}  // namespace
