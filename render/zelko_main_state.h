#pragma once
// What the application stand-in's test control steers: start-up faults.
struct ZelkoMainFaults {
  bool createFails = false;
  bool initialiseFails = false;
};
extern ZelkoMainFaults g_zelkoMainFaults;
