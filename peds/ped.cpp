#include "peds/ped.h"

#include "peds/ped_services_state.h"
#include "platform/call_record.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<CPed*>& LivePeds() {
  static std::vector<CPed*> peds;
  return peds;
}
}  // namespace

CPed::CPed() { LivePeds().push_back(this); }
CPed::~CPed() {
  auto& peds = LivePeds();
  peds.erase(std::remove(peds.begin(), peds.end(), this), peds.end());
  for (CPed*& c : g_pedServices.controllerPeds)
    if (c == this) c = nullptr;
}

CPed* LivePed(CEntity* entity) {
  for (CPed* p : LivePeds())
    if (p->AsEntity() == entity) return p;
  return nullptr;
}

void CPed::Initialise() { plat::RecordCall("CPed::Initialise"); }
void CPed::ResetActionTree(CPed*) { plat::RecordCall("CPed::ResetActionTree"); }
void CPed::ResetActionState(CPed*) { plat::RecordCall("CPed::ResetActionState"); }
