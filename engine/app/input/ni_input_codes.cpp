/*
 * Translates between the numbers the platform reports and the engine's own key codes, logical pad
 * inputs and action semantics. Keyboard scan codes go through a reverse table built from
 * kScanCodeOf. Pads are read in one pass into an array indexed by logical input number, whichever
 * of the two reader functions fills it, so the code behind it need not know which kind of pad it
 * has. The rest are small lookups without state, which answer unknown input with a fixed fallback
 * value.
 */
#include "engine/app/input/ni_input_codes.h"

#include <algorithm>

// The index is the key code and the entry its scan code, so the order is part of the contract:
// moving an entry renumbers keys that NiInputModifierOfKey and the named key constants refer to by
// number.
const uint8_t NiInputKey::kScanCodeOf[NiInputKey::kCount] = {
    0x00,
    // 1-83 keep their scan code.
    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
    0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30,
    0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50,
    0x51, 0x52, 0x53,
    // 84-144, packed.
    0x56, 0x57, 0x58, 0x64, 0x65, 0x66, 0x70, 0x73, 0x79, 0x7B, 0x7D, 0x7E, 0x8D, 0x90, 0x91, 0x92,
    0x93, 0x94, 0x95, 0x96, 0x97, 0x99, 0x9C, 0x9D, 0xA0, 0xA1, 0xA2, 0xA4, 0xAE, 0xB0, 0xB2, 0xB3,
    0xB5, 0xB7, 0xB8, 0xC5, 0xC7, 0xC8, 0xC9, 0xCB, 0xCD, 0xCF, 0xD0, 0xD1, 0xD2, 0xD3, 0xDB, 0xDC,
    0xDD, 0xDE, 0xDF, 0xE3, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED};

namespace {
// Inverse of kScanCodeOf. The array starts zeroed, so scan codes missing from the table map to 0,
// no key. Key codes end at 144 and fit a byte.
struct KeyOfScan {
  uint8_t key[256] = {};
  constexpr KeyOfScan() {
    for (uint32_t k = 1; k < NiInputKey::kCount; ++k) key[NiInputKey::kScanCodeOf[k]] = uint8_t(k);
  }
};
const KeyOfScan& Keys() {
  // Built once, on the first call; C++ makes the initialisation of a local static thread safe.
  static const KeyOfScan table;
  return table;
}
}  // namespace

uint32_t NiInputKeyOfScanCode(uint32_t scanCode) {
  return scanCode < 256 ? Keys().key[scanCode] : 0;
}

// Takes packed key codes, not scan codes. Key 107, for example, is the entry for scan code 0x9D,
// which is 0x80 | 0x1D, the extended twin of key 29 (0x1D). The two get separate bits, so left and
// right stay distinguishable.
uint32_t NiInputModifierOfKey(uint32_t key) {
  switch (key) {
    case 29:
      return 0x001;
    case 107:
      return 0x002;
    case 56:
      return 0x004;
    case 118:
      return 0x008;
    case 130:
      return 0x010;
    case 131:
      return 0x020;
    case 42:
      return 0x040;
    case 54:
      return 0x080;
    case 58:
      return 0x100;
    default:
      return 0;
  }
}

// The platform's buttons word: d-pad up 1, down 2, left 4, right 8, start
// 0x10, back 0x20, left stick 0x40, right stick 0x80, shoulders 0x100 and
// 0x200, A 0x1000, B 0x2000, X 0x4000, Y 0x8000. The right-hand face
// buttons go by where they sit (R UP is the top one).
const NiLogicalInput NiPadInput::kDefaultActions[NiPadInput::kCount] = {
    {1, 0xFF014201, "Stick 1 Vert", 1, NiPadSource::kAxis, 1},
    {0, 0xFF00C201, "Stick 1 Horz", 0, NiPadSource::kAxis, 0},
    {3, 0xFF004201, "Stick 2 Vert", 3, NiPadSource::kAxis, 3},
    {2, 0xFF004202, "Stick 2 Horz", 2, NiPadSource::kAxis, 2},
    {5, 0xFF004203, "Stick 3 Vert", 5, NiPadSource::kNone, 0},
    {4, 0xFF004204, "Stick 3 Horz", 4, NiPadSource::kNone, 0},
    {7, 0xFF014202, "Stick 4 Vert", 7, NiPadSource::kNone, 0},
    {6, 0xFF00C202, "Stick 4 Horz", 6, NiPadSource::kNone, 0},
    {8, 0x09004601, "D-Pad (LUP/DOWN/LEFT/RIGHT)", -1, NiPadSource::kDPadHat, 0},
    {10, 0xFF004400, "R DOWN", 9, NiPadSource::kButton, 12},
    {12, 0xFF004401, "R RIGHT", 11, NiPadSource::kButton, 13},
    {11, 0xFF004402, "R LEFT", 10, NiPadSource::kButton, 14},
    {9, 0xFF004403, "R UP", 8, NiPadSource::kButton, 15},
    {13, 0xFF004404, "L1", 4, NiPadSource::kButton, 8},
    {14, 0xFF004405, "R1", 6, NiPadSource::kButton, 9},
    {16, 0xFF004406, "SELECT", 15, NiPadSource::kButton, 5},
    {15, 0xFF004407, "START", 14, NiPadSource::kButton, 4},
    {19, 0xFF004408, "A", 12, NiPadSource::kButton, 6},
    {20, 0xFF004409, "B", 13, NiPadSource::kButton, 7},
    {17, 0xFF00440A, "L2", 5, NiPadSource::kTrigger, 0},
    {18, 0xFF00440B, "R2", 7, NiPadSource::kTrigger, 1},
};

// The table is not sorted by appData, hence the search. A number outside 0-20 yields the first
// entry, which is logical input 1, so the reference is valid for any argument.
const NiLogicalInput& NiLogicalInputOf(uint32_t appData) {
  for (const NiLogicalInput& input : NiPadInput::kDefaultActions)
    if (input.appData == appData) return input;
  return NiPadInput::kDefaultActions[0];
}

uint32_t NiPadButtonOfInput(uint32_t appData) {
  // Indexed by appData - 9 and equal to the padInput column of kDefaultActions; keep both in step.
  // Input 13 (L1) gives kButtons[4] = 4, which is kL1. Other inputs give all ones, which fails a
  // caller's check against the button count.
  static constexpr uint8_t kButtons[12] = {8, 9, 10, 11, 4, 6, 14, 15, 5, 7, 12, 13};
  return appData >= 9 && appData <= 20 ? kButtons[appData - 9] : 0xFFFFFFFFu;
}

int32_t NiScalePadAxis(int32_t value, int32_t lo, int32_t hi, int32_t axisMin, int32_t axisMax) {
  // An empty range would make the divisor below zero, so it reports the middle of the output
  // instead.
  if (hi <= lo) return axisMin + (axisMax - axisMin) / 2;
  value = std::clamp(value, lo, hi);
  // Around the centre the device reports rest; beyond it the travel left is
  // spread over the whole range.
  const int64_t span = int64_t(hi) - lo;
  // Offsets are kept doubled because the centre may fall between integers: for -32768..32767 it is
  // -0.5, here -1. The 64-bit type keeps the product with outSpan from overflowing.
  const int64_t centre2 = int64_t(hi) + lo;           // twice the centre
  const int64_t off2 = 2 * int64_t(value) - centre2;  // twice the offset
  const int64_t dead2 = span * NiPadInput::kDeviceDeadZone / 10000;
  const int64_t outSpan = int64_t(axisMax) - axisMin;
  const int64_t outCentre2 = int64_t(axisMax) + axisMin;
  if (off2 > -dead2 && off2 < dead2) return int32_t(outCentre2 / 2);
  const int64_t travel2 = span - dead2;
  // The dead zone is subtracted so the output starts from the centre without a jump. With
  // -1000..1000 scaled to -100..100, dead2 is 500 and travel2 1500: value 250 gives past2 0 and
  // output 0, 625 gives 750 and output 50, 1000 gives 1500 and output 100.
  const int64_t past2 = off2 > 0 ? off2 - dead2 : off2 + dead2;
  return int32_t((outCentre2 + past2 * outSpan / travel2) / 2);
}

int32_t NiDPadAngle(bool up, bool down, bool left, bool right) {
  // Opposite directions cancel, so up and down together read as level. Right alone gives dy 0 and
  // dx 1, which picks kAngles[1][2], 9000.
  const int dy = (down ? 1 : 0) - (up ? 1 : 0);
  const int dx = (right ? 1 : 0) - (left ? 1 : 0);
  static constexpr int32_t kAngles[3][3] = {
      {31500, 0, 4500},       // up: left, centre, right
      {27000, -1, 9000},      // level
      {22500, 18000, 13500},  // down
  };
  return kAngles[dy + 1][dx + 1];
}

bool NiReadPadInputs(int32_t user, int32_t axisMin, int32_t axisMax,
                     int32_t out[NiPadInput::kCount]) {
  plat::input::GamepadState state;
  // On failure out is left untouched, so the caller keeps whatever it put there.
  if (!plat::input::GetGamepadState(user, &state)) return false;
  // The order must match the sourceIndex of the kAxis entries: left x, left y, right x, right y.
  const int16_t sticks[4] = {state.thumbLX, state.thumbLY, state.thumbRX, state.thumbRY};
  for (const NiLogicalInput& input : NiPadInput::kDefaultActions) {
    int32_t v = 0;
    switch (input.source) {
      case NiPadSource::kNone:
        v = (axisMin + axisMax) / 2;
        break;
      case NiPadSource::kAxis:
        v = NiScalePadAxis(sticks[input.sourceIndex & 3], -32768, 32767, axisMin, axisMax);
        break;
      case NiPadSource::kDPadHat:
        v = NiDPadAngle(state.buttons & 1, state.buttons & 2, state.buttons & 4, state.buttons & 8);
        break;
      case NiPadSource::kButton:
        v = (state.buttons >> input.sourceIndex) & 1 ? 0x80 : 0;
        break;
      case NiPadSource::kTrigger:
        // The comparison is strict: 30 still reads as released, 31 as pressed.
        v = (input.sourceIndex ? state.rightTrigger : state.leftTrigger) >
                    NiPadInput::kTriggerThreshold
                ? 0x80
                : 0;
        break;
    }
    // Stored by logical number, not table position. The table holds each number from 0 to 20 once,
    // so every slot is written.
    out[input.appData] = v;
  }
  return true;
}

plat::input::ReadStatus NiReadControllerInputs(int32_t index, int32_t axisMin, int32_t axisMax,
                                               int32_t out[NiPadInput::kCount]) {
  plat::input::ControllerState state;
  const plat::input::ReadStatus status = plat::input::ReadController(index, &state);
  if (status != plat::input::ReadStatus::kOk) return status;
  // A controller of another layout: its first eight axes, its first hat and
  // its first twelve buttons, in order.
  for (uint32_t a = 0; a < 8; ++a)
    out[a] = NiScalePadAxis(state.axes[a], -1000, 1000, axisMin, axisMax);
  const uint32_t hat = state.hats[0];
  out[NiPadInput::kHat] = hat == plat::input::kHatCentred || hat >= 36000 ? -1 : int32_t(hat);
  // Buttons start at 9 because slots 0-7 are axes and slot 8 is the hat.
  for (uint32_t b = 0; b < 12; ++b) out[9 + b] = state.buttons[b] ? 0x80 : 0;
  return status;
}

// The index counts within one kind of control, so 0x10000001 (first pad axis) and 0x10000100
// (first pad button) both give 0. Callers need the semantic itself to tell them apart.
int32_t NiInputIndexOfSemantic(uint32_t semantic) {
  using namespace NiInputSemantic;
  if (semantic >= kPadAxisFirst && semantic <= kPadAxisLast)
    return int32_t(semantic - kPadAxisFirst);
  if (semantic >= kPadButtonFirst && semantic <= kPadButtonLast)
    return int32_t(semantic - kPadButtonFirst);
  if (semantic >= kMouseAxisFirst && semantic <= kMouseAxisLast)
    return int32_t(semantic - kMouseAxisFirst);
  if (semantic >= kMouseButtonFirst && semantic <= kMouseButtonLast)
    return int32_t(semantic - kMouseButtonFirst);
  if ((semantic & 0xF0000000u) == kKeyboard && (semantic & 0x20010000u) != 0x20010000u &&
      semantic - kKeyboard < 256)
    return int32_t(semantic - kKeyboard);
  return -1;
}

bool NiInputSemanticUnsupported(uint32_t semantic) {
  // Tests that every bit of the marker is present, not equality, so 0x20010005 matches the
  // keyboard marker 0x20010000.
  auto all = [semantic](uint32_t bits) { return (semantic & bits) == bits; };
  if (semantic & NiInputSemantic::kKeyboard) return all(0x20010000u);
  if (semantic & NiInputSemantic::kMouse)
    return all(0x40010100u) || all(0x40010001u) || all(0x40010002u) || all(0x40010003u);
  if (semantic & NiInputSemantic::kPad)
    return all(0x10010100u) || all(0x10010000u) || all(0x10010001u) || all(0x10010002u) ||
           all(0x10010003u) || all(0x10001004u) || all(0x10001005u) || all(0x10001006u) ||
           all(0x10001007u);
  return false;
}
