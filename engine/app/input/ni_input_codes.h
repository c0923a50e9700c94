// The engine input system's numbers: error codes, key codes and the scan
// codes they stand for, the 21 logical gamepad inputs of the "NiInput
// Default" action format and where each is read on the platform's game
// controllers, the action semantics and flags.
#pragma once
#include <cstdint>

#include "platform/input.h"

namespace NiInputErr {
constexpr uint32_t kActionFailed = 0x80000000;
constexpr uint32_t kNotInBase = 0x80000001;
constexpr uint32_t kMissing = 0x80000002;
constexpr uint32_t kCreateFailed = 0x80000003;
constexpr uint32_t kReadFailed = 0x80000004;
constexpr uint32_t kNoDevice = 0x80000005;
constexpr uint32_t kLost = 0x80000006;
constexpr uint32_t kDeviceCreate = 0x80000007;
constexpr uint32_t kSetup = 0x80000008;
constexpr uint32_t kAccess = 0x80000009;
constexpr uint32_t kPadLost = 0x8000000A;
constexpr uint32_t kSlotsFull = 0x8000000B;
constexpr uint32_t kActionFormat = 0x8000000C;
constexpr uint32_t kActionList = 0x8000000D;
constexpr uint32_t kNoActionMap = 0x8000000F;
constexpr uint32_t kMapPads = 0x80000011;
constexpr uint32_t kMapKeyboard = 0x80000012;
constexpr uint32_t kMapMouse = 0x80000013;
constexpr uint32_t kDuplicate = 0x80000014;
constexpr uint32_t kNoEnumeration = 0x80000030;
constexpr uint32_t kEnumerated = 0x80000031;
constexpr uint32_t kEnumerationOther = 0x80000032;
}  // namespace NiInputErr

// Key codes: 0 no key, 1-144 the keyboard's set-1 scan codes (extended keys
// as 0x80 | code), packed.
namespace NiInputKey {
constexpr uint32_t kCount = 145;
constexpr uint32_t kEscape = 1;
constexpr uint32_t kF2 = 60;
constexpr uint32_t kF11 = 85;
constexpr uint32_t kCapsLock = 58;
// The scan code of each key code (index 0 unused).
extern const uint8_t kScanCodeOf[kCount];
}  // namespace NiInputKey
// The key code of a scan code, 0 for scan codes without one.
uint32_t NiInputKeyOfScanCode(uint32_t scanCode);
// The keyboard modifier bit a key sets, 0 for other keys.
uint32_t NiInputModifierOfKey(uint32_t key);

// Gamepad buttons.
namespace NiPadButton {
enum : uint32_t {
  kDUp,
  kDDown,
  kDLeft,
  kDRight,
  kL1,
  kL2,
  kR1,
  kR2,
  kRUp,
  kRDown,
  kRLeft,
  kRRight,
  kA,
  kB,
  kStart,
  kSelect,
};
}  // namespace NiPadButton

// The logical inputs of the default action format, by number.
namespace NiPadInput {
constexpr uint32_t kCount = 21;
constexpr uint32_t kHat = 8;
}  // namespace NiPadInput

// Where a logical input is read on the platform's game-controller layout.
enum class NiPadSource : uint8_t {
  kNone,     // nothing on this layout: always at rest
  kAxis,     // a thumbstick axis (index: 0 left x, 1 left y, 2 right x, 3 right y)
  kDPadHat,  // the four d-pad buttons as one hat
  kButton,   // a button of the platform's buttons word (index: its bit)
  kTrigger,  // a trigger as a button (index: 0 left, 1 right)
};

struct NiLogicalInput {
  uint32_t appData;      // the logical input number
  uint32_t semantic;     // the action format's semantic
  const char* name;      // the default action name
  int32_t padInput;      // the gamepad's axis (0-7), button (0-15), or -1 for the hat
  NiPadSource source;    // where a gamepad reads it
  uint32_t sourceIndex;  // the source's index
};

// The default action format's actions in their array order.
namespace NiPadInput {
extern const NiLogicalInput kDefaultActions[kCount];
}  // namespace NiPadInput
// The same entries by logical input number.
const NiLogicalInput& NiLogicalInputOf(uint32_t appData);
// The gamepad button of logical inputs 9-20.
uint32_t NiPadButtonOfInput(uint32_t appData);

// The device dead zone the gamepads are given, in ten-thousandths.
namespace NiPadInput {
constexpr int32_t kDeviceDeadZone = 2500;
// A trigger counts as pressed above this value (0-255).
constexpr uint8_t kTriggerThreshold = 30;
}  // namespace NiPadInput

// Reads the logical inputs of a gamepad (user 0-3) or of a game controller
// (an index of the platform's controller list) as the action format reports
// them: axes scaled to the range after the device dead zone, the hat as an
// angle in hundredths of a degree or -1, buttons 0x80 or 0.
bool NiReadPadInputs(int32_t user, int32_t axisMin, int32_t axisMax,
                     int32_t out[NiPadInput::kCount]);
plat::input::ReadStatus NiReadControllerInputs(int32_t index, int32_t axisMin, int32_t axisMax,
                                               int32_t out[NiPadInput::kCount]);
// A platform axis value in [lo, hi] scaled to [axisMin, axisMax] with the
// device dead zone around the centre.
int32_t NiScalePadAxis(int32_t value, int32_t lo, int32_t hi, int32_t axisMin, int32_t axisMax);
// The hat angle of the d-pad's bits (up 1, down 2, left 4, right 8).
int32_t NiDPadAngle(bool up, bool down, bool left, bool right);

// Action semantics and flags.
namespace NiInputSemantic {
constexpr uint32_t kPad = 0x10000000;
constexpr uint32_t kKeyboard = 0x20000000;
constexpr uint32_t kMouse = 0x40000000;
constexpr uint32_t kPadAxisFirst = 0x10000001;
constexpr uint32_t kPadAxisLast = 0x10000008;
constexpr uint32_t kPadButtonFirst = 0x10000100;
constexpr uint32_t kPadButtonLast = 0x1000010F;
constexpr uint32_t kMouseAxisFirst = 0x40000001;
constexpr uint32_t kMouseAxisLast = 0x40000003;
constexpr uint32_t kMouseButtonFirst = 0x40001000;
constexpr uint32_t kMouseButtonLast = 0x40001007;
}  // namespace NiInputSemantic

namespace NiInputFlag {
constexpr uint32_t kRange = 0x40;
constexpr uint32_t kAnalogChange = 0x80;
constexpr uint32_t kBoolean = 0x100;
constexpr uint32_t kModifiers = 0x200;
constexpr uint32_t kDevice = 0x400;
constexpr uint32_t kContinuous = 0x1000;
}  // namespace NiInputFlag

namespace NiInputStatus {
constexpr uint32_t kMapped = 2;
constexpr uint32_t kRefused = 4;
constexpr uint32_t kUnsupported = 6;
}  // namespace NiInputStatus

// The control index a semantic maps to on its device kind, -1 for none.
int32_t NiInputIndexOfSemantic(uint32_t semantic);
// Whether the semantic is one the device kind marks as not supported.
bool NiInputSemanticUnsupported(uint32_t semantic);
