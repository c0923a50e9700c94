#include "platform/faults.h"

#include <atomic>

namespace plat {
namespace {
// 0 = off, < 0 = always, > 0 = that many more times.
std::atomic<int> g_faults[static_cast<int>(Fault::kCount)];

std::atomic<int>& Slot(Fault fault) { return g_faults[static_cast<int>(fault)]; }
}  // namespace

void ArmFault(Fault fault, int times) {
  if (fault >= Fault::kCount) return;
  Slot(fault).store(times == 0 ? 0 : (times < 0 ? -1 : times));
}

void DisarmFault(Fault fault) {
  if (fault < Fault::kCount) Slot(fault).store(0);
}

void DisarmAllFaults() {
  for (auto& f : g_faults) f.store(0);
}

bool FaultArmed(Fault fault) { return fault < Fault::kCount && Slot(fault).load() != 0; }

bool TakeFault(Fault fault) {
  if (fault >= Fault::kCount) return false;
  std::atomic<int>& slot = Slot(fault);
  int v = slot.load();
  while (v != 0) {
    if (v < 0) return true;
    if (slot.compare_exchange_weak(v, v - 1)) return true;
  }
  return false;
}

}  // namespace plat
