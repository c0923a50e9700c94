#include "vehicles/road_driver.h"

void CRoadDriver::ResetOrderFromDriver(bool ambientDriver, uint32_t now) {
  order = ambientDriver ? 1 : 0;
  manoeuvre = 0;
  timeStamps[0] = now;
  timeStamps[1] = now;
}
