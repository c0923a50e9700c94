#include "peds/ped_services_test_control.h"

#include "peds/ped_services_state.h"

void SetInterimPlayerExists(bool exists) {
  ClearStandInPlayer();
  if (exists) PedServices().player.emplace();
}
void SetInterimControllerPed(int32_t controller, CPed* ped) {
  if (controller == 0 || controller == 1) PedServices().controllerPeds[controller] = ped;
}
void SetInterimPlayerControl(bool on) { PedServices().playerControl = on; }
