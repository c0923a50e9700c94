/*
 * Keeps one countdown slot per fault, which the arming calls set and TakeFault uses up. Slots
 * change only under one lock, while the atomic count lets a check of an unarmed fault return
 * without taking it.
 */
#include "platform/faults.h"

#include <atomic>
#include <mutex>

namespace plat {
namespace {
struct Slot {
  std::atomic<int> times{0};  // 0 = off, < 0 = always, > 0 = that many more times
  int after = 0;              // checks that still pass first; under g_lock
};
Slot g_faults[static_cast<int>(Fault::kCount)];
std::mutex g_lock;  // only taken while a fault is armed

Slot& SlotOf(Fault fault) { return g_faults[static_cast<int>(fault)]; }
}  // namespace

void ArmFault(Fault fault, int times, int after) {
  if (fault >= Fault::kCount) return;
  std::lock_guard<std::mutex> lk(g_lock);
  Slot& slot = SlotOf(fault);
  slot.after = after > 0 ? after : 0;
  slot.times.store(times == 0 ? 0 : (times < 0 ? -1 : times));
}

void DisarmFault(Fault fault) {
  if (fault >= Fault::kCount) return;
  std::lock_guard<std::mutex> lk(g_lock);
  SlotOf(fault).after = 0;
  SlotOf(fault).times.store(0);
}

void DisarmAllFaults() {
  std::lock_guard<std::mutex> lk(g_lock);
  for (Slot& slot : g_faults) {
    slot.after = 0;
    slot.times.store(0);
  }
}

bool FaultArmed(Fault fault) { return fault < Fault::kCount && SlotOf(fault).times.load() != 0; }

bool TakeFault(Fault fault) {
  if (fault >= Fault::kCount) return false;
  Slot& slot = SlotOf(fault);
  if (slot.times.load(std::memory_order_relaxed) == 0) return false;  // the usual case
  std::lock_guard<std::mutex> lk(g_lock);
  // Read again under the lock, since another thread may have disarmed the fault or used its last
  // count after the first look.
  const int times = slot.times.load();
  if (times == 0) return false;
  // ArmFault(fault, 2, 1) makes successive checks give false, true, true, then false: `after` runs
  // out before `times` is counted down.
  if (slot.after > 0) {
    --slot.after;
    return false;
  }
  if (times > 0) slot.times.store(times - 1);
  return true;
}

}  // namespace plat
