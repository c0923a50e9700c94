#pragma once
// Fault injection for every platform service, one switch per fault. Tests
// and the bad-input runs arm a fault; the service that checks it fails the
// way the real system would. Armed faults are process-wide and thread-safe.
#include <cstdint>

namespace plat {

enum class Fault : uint8_t {
  kCounterRead,     // the performance counter and frequency cannot be read
  kModuleFileName,  // the executable's path cannot be found
  kFileRead,        // a read fails
  kFileShortRead,   // a read returns half of what was asked
  kFileWrite,       // a write stops half-way, as on a full disk
  kFolderFlush,     // flushing a folder after a rename fails
  kMovieRender,     // a movie file cannot be rendered
  kInputRead,       // an input device read fails
  kInputLost,       // an input device has lost acquisition
  kSoundEngine,     // the sound engine cannot be created
  kSoundData,       // the sound engine refuses a bank's data
  kGpuDeviceLost,   // the graphics device is lost at its next present or check
  kGpuOutOfMemory,  // a graphics resource or device creation finds no room
  kCount
};

// Armed for `times` checks (until disarmed when times < 0), after `after`
// checks that still pass.
void ArmFault(Fault fault, int times = -1, int after = 0);
void DisarmFault(Fault fault);
void DisarmAllFaults();
// Services call this where the fault would strike: true means fail now
// (and counts one use of a limited arming).
bool TakeFault(Fault fault);
bool FaultArmed(Fault fault);

}  // namespace plat
