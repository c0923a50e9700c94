// The engine input system over the platform's devices: the key table, the
// gamepad layout, creation and enumeration, the devices' state, and action
// mapping with its reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/app/input/ni_input_system.h"
#include "platform/clock.h"
#include "platform/clock_control.h"
#include "platform/environment_control.h"
#include "platform/faults.h"
#include "platform/input_control.h"
#include "platform/log.h"

namespace in = plat::input;

namespace {

// Fixture for tests that need a whole input system. The clock, log, armed faults, platform devices
// and the input system's process state all live outside the test object, so they are reset on both
// sides of a test. Tests keep raw device pointers, which rely on the system member staying set
// until TearDown.
class InputSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::clock::Reset();
    plat::SetLogMuted(true);
    plat::DisarmAllFaults();
    // An override left in place would carry over into the next test of the process, so it is
    // cleared before a system is created.
    plat::environment::ClearOverride("GAME_INPUT_SCRIPT");
    in::ResetInput();
    NiInputSystem::ResetProcessState();
  }
  void TearDown() override {
    // The fixture's reference goes first, so the system is let go before the platform devices and
    // process state beneath it are reset.
    system = nullptr;
    plat::DisarmAllFaults();
    in::ResetInput();
    NiInputSystem::ResetProcessState();
    plat::SetLogMuted(false);
  }
  // Creates a system with the least it accepts: a nonzero window handle and, if given, an action
  // map. The result is stored in the fixture, which keeps it alive, and also returned raw. It is
  // null when creation is refused, so callers assert on it before using system.
  NiDI8InputSystem* Create(NiInputActionMap* map = nullptr) {
    NiDI8InputSystem::DI8CreateParams params;
    params.m_hWnd = 1;
    params.m_spActionMap = map;
    NiDI8InputSystem* made = CreateDI8InputSystem(&params);
    system = made;
    return made;
  }
  // One frame of the fake clock, then the update the application makes.
  uint32_t Frame() {
    plat::clock::AdvanceMs(16.0);
    // A mapped system has to go through UpdateActionMap for actions to be reported; an immediate
    // one just reads its devices. Both return an error code, with 0 for success, which tests
    // compare directly.
    return system->GetMode() == NiInputSystem::kMapped ? system->UpdateActionMap()
                                                       : system->UpdateAllDevices();
  }
  // Drains the action queue from the front and returns the values in report order. An empty queue
  // gives an empty vector, so a frame without reports compares equal to {}.
  std::vector<int32_t> Values() {
    std::vector<int32_t> v;
    while (NiActionData* d = system->PopAction()) {
      // The value is copied out before the record is released, since a released record goes back
      // to the system and may be reused.
      v.push_back(d->m_iValue);
      system->ReleaseAction(d);
    }
    return v;
  }
  NiInputSystemPtr system;
};

// ---------------------------------------------------------------- the key table

struct KeyRow {
  uint32_t key;
};
std::string KeyName(const testing::TestParamInfo<KeyRow>& info) {
  // Test names may hold only letters, digits and underscores and must be unique in the suite. Key
  // 107 with scan code 0x9D becomes key107_scan9D.
  char name[32];
  std::snprintf(name, sizeof name, "key%u_scan%02X", info.param.key,
                NiInputKey::kScanCodeOf[info.param.key]);
  return name;
}

class KeyTable : public testing::TestWithParam<KeyRow> {};

// Checks that the two directions of the key table agree. Because the scan codes must also rise
// strictly from key to key, two keys can't share a code.
TEST_P(KeyTable, TheScanCodeComesBackToItsKey) {
  const uint32_t key = GetParam().key;
  const uint32_t scan = NiInputKey::kScanCodeOf[key];
  EXPECT_EQ(NiInputKeyOfScanCode(scan), key);
  // Up to 83 (0x53) key numbers and scan codes are the same; from key 84, which has scan code
  // 0x56, they part.
  if (key <= 83) EXPECT_EQ(scan, key);
  // Key 1 has no real key before it to compare with, as 0 means no key.
  if (key > 1)
    EXPECT_LT(NiInputKey::kScanCodeOf[key - 1], scan) << "the table runs up the scan codes";
}

std::vector<KeyRow> AllKeys() {
  std::vector<KeyRow> rows;
  // Starts at 1 because 0 is what the lookup returns for a scan code without a key.
  for (uint32_t k = 1; k < NiInputKey::kCount; ++k) rows.push_back({k});
  return rows;
}
INSTANTIATE_TEST_SUITE_P(EveryKey, KeyTable, testing::ValuesIn(AllKeys()), KeyName);

TEST(KeyTableEnds, NamedKeysAndUnlistedScanCodes) {
  struct {
    uint32_t key, scan;
  } named[] = {{1, 0x01},   {60, 0x3C},  {84, 0x56},  {85, 0x57},  {86, 0x58},
               {107, 0x9D}, {118, 0xB8}, {130, 0xDB}, {131, 0xDC}, {144, 0xED}};
  for (const auto& n : named) EXPECT_EQ(NiInputKey::kScanCodeOf[n.key], n.scan) << n.key;
  // Counts the scan codes in the one-byte range that lead to a key. The total of 144 matches keys
  // 1 to 144, so no second code leads to an already listed key.
  uint32_t listed = 0;
  for (uint32_t scan = 0; scan < 256; ++scan) listed += NiInputKeyOfScanCode(scan) != 0;
  EXPECT_EQ(listed, 144u);
  // Covers both ends and the gaps: 0x54 and 0x55 lie between key 83 (0x53) and key 84 (0x56), and
  // 0x100 is past the one-byte range, which must give 0 as well.
  for (uint32_t scan : {0x00u, 0x54u, 0x55u, 0x59u, 0x9Eu, 0xEEu, 0xFFu, 0x100u})
    EXPECT_EQ(NiInputKeyOfScanCode(scan), 0u) << scan;
}

// ---------------------------------------------------------------- the pad layout

TEST(PadLayout, TheDefaultActionsNumberEveryInputOnce) {
  // One bit for each appData number met so far. A bit already set means two rows share a number; a
  // bit missing at the end means a number was skipped.
  uint32_t seen = 0;
  for (const NiLogicalInput& input : NiPadInput::kDefaultActions) {
    EXPECT_EQ(seen & (1u << input.appData), 0u) << input.name;
    seen |= 1u << input.appData;
    // Compares addresses, so the lookup must return the table's own row and not an equal copy.
    EXPECT_EQ(&NiLogicalInputOf(input.appData), &input);
    // Numbers 0 to 7 equal their pad input directly. Number 8 is the D-pad row, checked by itself
    // below, and from 9 on the number is translated to a button.
    if (input.appData < 8) EXPECT_EQ(input.padInput, int32_t(input.appData));
    if (input.appData >= 9) EXPECT_EQ(NiPadButtonOfInput(input.appData), uint32_t(input.padInput));
  }
  // Bits 0 to 20 all set: 21 rows numbered without a gap.
  EXPECT_EQ(seen, (1u << 21) - 1);
  EXPECT_STREQ(NiPadInput::kDefaultActions[8].name, "D-Pad (LUP/DOWN/LEFT/RIGHT)");
  EXPECT_EQ(NiPadInput::kDefaultActions[8].semantic, 0x09004601u);
}

// Each button of the platform's layout presses the gamepad button its row names.
TEST_F(InputSystemTest, EachPlatformButtonPressesItsGamepadButton) {
  // The pad is connected before Create because creation lists the devices and gives the pads their
  // slots.
  in::ConnectGamepad(0, in::GamepadCaps{});
  ASSERT_TRUE(Create());
  // Slot numbers run from 0 to 7; 8 is past them and yields the pad in slot 0.
  NiInputGamePad* pad = system->OpenGamePad(8, 0);
  ASSERT_TRUE(pad);
  struct {
    uint16_t bits;
    uint32_t button;
  } rows[] = {
      {0x1000, NiPadButton::kRDown}, {0x2000, NiPadButton::kRRight}, {0x4000, NiPadButton::kRLeft},
      {0x8000, NiPadButton::kRUp},   {0x0100, NiPadButton::kL1},     {0x0200, NiPadButton::kR1},
      {0x0010, NiPadButton::kStart}, {0x0020, NiPadButton::kSelect}, {0x0040, NiPadButton::kA},
      {0x0080, NiPadButton::kB},     {0x0001, NiPadButton::kDUp},    {0x0002, NiPadButton::kDDown},
      {0x0004, NiPadButton::kDLeft}, {0x0008, NiPadButton::kDRight}};
  for (const auto& row : rows) {
    in::GamepadState state;
    state.buttons = row.bits;
    in::SetGamepadState(0, state);
    Frame();
    // Compares the whole mask, so a second button set by the same platform bit fails too.
    EXPECT_EQ(pad->GetDownMask(), 1u << row.button) << std::hex << row.bits;
    // Released and updated again, so the next row starts from an empty mask and can't pass on a
    // press left over from this one.
    in::SetGamepadState(0, in::GamepadState{});
    Frame();
    EXPECT_EQ(pad->GetDownMask(), 0u);
  }
  // The analog triggers arrive as buttons L2 and R2. A right trigger value of 31 already counts as
  // pressed, the same as 200 on the left.
  in::GamepadState triggers;
  triggers.leftTrigger = 200;
  triggers.rightTrigger = 31;
  in::SetGamepadState(0, triggers);
  Frame();
  EXPECT_EQ(pad->GetDownMask(), (1u << NiPadButton::kL2) | (1u << NiPadButton::kR2));
  // Full deflection must reach exactly 100 and -100 although the raw range is lopsided, with
  // -32768 on one side and 32767 on the other. The sign of the vertical axis is kept.
  in::GamepadState sticks;
  sticks.thumbLX = 32767;
  sticks.thumbLY = -32768;
  sticks.thumbRX = 0;
  in::SetGamepadState(0, sticks);
  Frame();
  EXPECT_EQ(pad->GetAxisValue(0), 100);
  EXPECT_EQ(pad->GetAxisValue(1), -100);
  EXPECT_EQ(pad->GetAxisValue(2), 0);
  EXPECT_EQ(pad->GetAxisValue(4), 0);
}

TEST(PadLayout, TheDeviceDeadZoneCentresSmallMoves) {
  EXPECT_EQ(NiScalePadAxis(0, -32768, 32767, -100, 100), 0);
  // 8000 of 32767 is about 24 percent of the way out and still reads as centred, on both sides.
  EXPECT_EQ(NiScalePadAxis(8000, -32768, 32767, -100, 100), 0);
  EXPECT_EQ(NiScalePadAxis(-8000, -32768, 32767, -100, 100), 0);
  EXPECT_EQ(NiScalePadAxis(32767, -32768, 32767, -100, 100), 100);
  EXPECT_EQ(NiScalePadAxis(-32768, -32768, 32767, -100, 100), -100);
  EXPECT_EQ(NiScalePadAxis(1000, -1000, 1000, 0, 10), 10);
  // The arguments are up, down, left and right, and the angle is in hundredths of a degree
  // clockwise from up: up with right is 45 degrees, so 4500. Opposite directions cancel, which is
  // why all four together give -1, the same as none.
  EXPECT_EQ(NiDPadAngle(true, false, false, true), 4500);
  EXPECT_EQ(NiDPadAngle(false, false, false, false), -1);
  EXPECT_EQ(NiDPadAngle(true, true, true, true), -1);
}

// ---------------------------------------------------------------- creation

TEST_F(InputSystemTest, CreationNeedsPlatformParametersAndAWindow) {
  // The three refusals differ: parameters of the base type, no parameters at all, and the right
  // type without a window. Each must give null.
  NiInputSystem::CreateParams base;
  EXPECT_EQ(CreateDI8InputSystem(&base), nullptr);
  EXPECT_EQ(CreateDI8InputSystem(nullptr), nullptr);
  NiDI8InputSystem::DI8CreateParams noWindow;
  EXPECT_EQ(CreateDI8InputSystem(&noWindow), nullptr);
  ASSERT_TRUE(Create());
  auto* di8 = static_cast<NiDI8InputSystem*>(system.Get());
  EXPECT_EQ(system->GetMode(), NiInputSystem::kImmediate);
  EXPECT_EQ(system->GetAvailableDeviceCount(), 2u);
  EXPECT_EQ(system->GetFirstAvailableDevice()->m_uiType, uint32_t(NiInputDeviceDesc::kMouse));
  EXPECT_EQ(system->GetNextAvailableDevice()->m_uiType, uint32_t(NiInputDeviceDesc::kKeyboard));
  EXPECT_EQ(system->GetNextAvailableDevice(), nullptr);
  // Creation leaves one enumeration result waiting. The first check collects it, and the next
  // finds nothing to collect.
  EXPECT_EQ(system->CheckEnumerationStatus(), 0u);
  EXPECT_EQ(system->CheckEnumerationStatus(), NiInputErr::kNoEnumeration);
  // With the earlier result collected, a new enumeration may run. Its own result is now waiting,
  // so another call before a status check is turned down with kEnumerated.
  EXPECT_EQ(di8->EnumerateDevices(), 0u);
  EXPECT_EQ(di8->EnumerateDevices(), NiInputErr::kEnumerated);
  EXPECT_EQ(system->GetAvailableDeviceCount(), 2u) << "listed devices are not listed twice";
  EXPECT_STREQ(di8->GetActionName(13), "L1");
  // Opening a device that isn't listed returns null, and the reason is left in GetLastError.
  EXPECT_EQ(system->OpenDevice(7, 0, 0), nullptr);
  EXPECT_EQ(system->GetLastError(), NiInputErr::kReadFailed);
}

TEST_F(InputSystemTest, ANinthGameControllerIsRefusedAndTheEightStayUsable) {
  // Gamepads fill the first four slots and the five controllers follow, nine devices for eight
  // slots.
  for (int user = 0; user < in::kGamepadSlots; ++user) in::ConnectGamepad(user, in::GamepadCaps{});
  in::ControllerInfo info;
  info.axes = 2;
  info.buttons = 4;
  int second = -1;
  for (int i = 0; i < 5; ++i) {
    const int index = in::AddController(info);
    // The second controller is remembered because it lands in slot 5, after the four gamepads and
    // the first controller.
    if (i == 1) second = index;
  }
  ASSERT_TRUE(Create());
  // Creation still succeeds; the full slots show up only as the last error.
  EXPECT_EQ(system->GetLastError(), NiInputErr::kSlotsFull);
  for (uint32_t slot = 0; slot < 8; ++slot) {
    NiInputGamePad* pad = system->GetGamePad(slot);
    ASSERT_TRUE(pad) << slot;
    EXPECT_EQ(pad->GetPort(), slot);
    // Opening by description a pad that is already open must hand back the same object and not a
    // second one for the slot.
    EXPECT_EQ(system->OpenGamePadFromDesc(pad->GetDesc()), pad);
  }
  EXPECT_EQ(system->OpenGamePad(8, 0), system->GetGamePad(0));
  // The keyboard and mouse still open after the refusal.
  EXPECT_TRUE(system->OpenKeyboard());
  EXPECT_TRUE(system->OpenMouse());
  // A controller's buttons go through the same table.
  in::ControllerState state;
  state.buttons[0] = 1;
  // 9000 hundredths of a degree is 90 degrees, so the hat presses D-pad right.
  state.hats[0] = 9000;
  in::SetControllerState(second, state);
  Frame();
  EXPECT_TRUE(system->GetGamePad(5)->ButtonIsDown(NiPadButton::kRUp));
  EXPECT_TRUE(system->GetGamePad(5)->ButtonIsDown(NiPadButton::kDRight));
}

TEST_F(InputSystemTest, ASecondEnumerationAddsOnlyNewPads) {
  in::ConnectGamepad(0, in::GamepadCaps{});
  ASSERT_TRUE(Create());
  auto* di8 = static_cast<NiDI8InputSystem*>(system.Get());
  NiInputGamePad* first = system->GetGamePad(0);
  // The result of the enumeration made at creation has to be collected here; otherwise
  // EnumerateDevices below would return kEnumerated and not look for the new pad.
  EXPECT_EQ(system->CheckEnumerationStatus(), 0u);
  in::ConnectGamepad(1, in::GamepadCaps{});
  EXPECT_EQ(di8->EnumerateDevices(), 0u);
  // The pad already open keeps its slot and its object, so pointers taken before the second
  // enumeration stay usable.
  EXPECT_EQ(system->GetGamePad(0), first);
  ASSERT_TRUE(system->GetGamePad(1));
  EXPECT_EQ(system->GetGamePad(2), nullptr);
  // Two pads, the mouse and the keyboard.
  EXPECT_EQ(system->GetAvailableDeviceCount(), 4u);
}

TEST_F(InputSystemTest, AGamepadOpensByItsDescriptionsPortOnly) {
  // Platform user 2 ends up in slot 0: slots are filled in the order pads are found, not by user
  // number.
  in::ConnectGamepad(2, in::GamepadCaps{});
  ASSERT_TRUE(Create());
  NiInputGamePad* pad = system->GetGamePad(0);
  ASSERT_TRUE(pad);
  EXPECT_EQ(system->OpenGamePad(0, 0), pad);
  const NiInputDeviceDesc* mouse = system->FindAvailableDevice(1, 0);
  ASSERT_TRUE(mouse);
  EXPECT_EQ(mouse->m_uiType, uint32_t(NiInputDeviceDesc::kMouse));
  // Port 1 belongs to the mouse here, so asking for a gamepad there gives null and not a fallback
  // to the pad in slot 0.
  EXPECT_EQ(system->OpenGamePad(1, 0), nullptr);
  EXPECT_EQ(system->OpenGamePad(8, 0), pad);
  system->RemoveAvailableDevice(1, 0);
  EXPECT_EQ(system->FindAvailableDevice(1, 0), nullptr);
}

TEST_F(InputSystemTest, OpeningTheKeyboardTwiceGivesTheSameDevice) {
  ASSERT_TRUE(Create());
  NiInputKeyboard* first = system->OpenKeyboard();
  ASSERT_TRUE(first);
  // Taken after the first open, so the comparison below shows that the second open did not acquire
  // the device again.
  const int acquires = in::AcquireCount(in::Device::kKeyboard);
  EXPECT_EQ(system->OpenKeyboard(), first);
  EXPECT_EQ(in::AcquireCount(in::Device::kKeyboard), acquires);
  EXPECT_TRUE(first->GetDesc()->m_bInUse);
  EXPECT_EQ(system->GetOpenDeviceCount(), 1u);
  // A counted reference keeps the description alive past CloseDevice, so its in-use mark can still
  // be read once the keyboard is closed.
  NiPointer<NiInputDeviceDesc> desc = first->GetDesc();
  system->CloseDevice(first);
  EXPECT_EQ(system->GetKeyboard(), nullptr);
  EXPECT_FALSE(desc->m_bInUse);
}

// ---------------------------------------------------------------- devices

TEST_F(InputSystemTest, LeftShiftSetsItsModifierAndWentDownLastsOneUpdate) {
  ASSERT_TRUE(Create());
  NiInputKeyboard* keyboard = system->OpenKeyboard();
  NiInputMouse* mouse = system->OpenMouse();
  // Key 42 is left Shift. Its modifier bit is 0x040 on the keyboard, and the mouse shows the same
  // bits shifted up by 8, as its low bits hold its own buttons.
  in::SetKey(42, true);
  EXPECT_EQ(Frame(), 0u);
  EXPECT_TRUE(keyboard->KeyIsDown(42));
  EXPECT_TRUE(keyboard->KeyWentDown(42));
  EXPECT_EQ(keyboard->GetModifiers(), 0x040u);
  EXPECT_EQ(mouse->GetModifiers(), 0x040u << 8);
  // Nothing changed since the last update, so the went-down edge ends while the down state stays.
  Frame();
  EXPECT_FALSE(keyboard->KeyWentDown(42));
  EXPECT_TRUE(keyboard->KeyIsDown(42));
  in::SetKey(42, false);
  Frame();
  EXPECT_TRUE(keyboard->KeyWentUp(42));
  EXPECT_EQ(mouse->GetModifiers(), 0u);
  EXPECT_FALSE(keyboard->KeyIsDown(0));
  // An extended key by its scan code: right Ctrl.
  in::SetKey(0x9D, true);
  Frame();
  EXPECT_TRUE(keyboard->KeyIsDown(107));
  EXPECT_EQ(keyboard->GetModifiers(), 0x002u);
}

TEST_F(InputSystemTest, CapsLockHeldAtAcquireTogglesOnAndOnlyPressesToggle) {
  // Pressed before the system exists, so the keyboard finds the key down when it is acquired and
  // starts with the toggle at 1.
  in::SetKey(NiInputKey::kCapsLock, true);
  ASSERT_TRUE(Create());
  NiInputKeyboard* keyboard = system->OpenKeyboard();
  EXPECT_EQ(keyboard->GetCapsLockToggle(), 1);
  // A release leaves the toggle alone; the next press flips it back to 0.
  in::SetKey(NiInputKey::kCapsLock, false);
  Frame();
  EXPECT_EQ(keyboard->GetCapsLockToggle(), 1);
  in::SetKey(NiInputKey::kCapsLock, true);
  Frame();
  EXPECT_EQ(keyboard->GetCapsLockToggle(), 0);
}

TEST_F(InputSystemTest, ALostKeyboardStillLetsTheOtherDevicesUpdate) {
  in::ConnectGamepad(0, in::GamepadCaps{});
  ASSERT_TRUE(Create());
  NiInputKeyboard* keyboard = system->OpenKeyboard();
  NiInputMouse* mouse = system->OpenMouse();
  in::SetKey(29, true);
  in::AddMouseMove(5, 0, 0);
  in::GamepadState state;
  state.buttons = 0x10;
  in::SetGamepadState(0, state);
  // The armed loss strikes the keyboard's read in the next frame. The update after that returns 0
  // again.
  plat::ArmFault(plat::Fault::kInputLost, 1);
  // The error is returned only after the remaining devices have been read, as the mouse and pad
  // checks below show.
  EXPECT_EQ(Frame(), NiInputErr::kLost);
  EXPECT_EQ(keyboard->GetLastError(), NiInputErr::kLost);
  // The new acquire read the keys again.
  EXPECT_TRUE(keyboard->KeyIsDown(29));
  EXPECT_EQ(mouse->GetPositionDelta(0), 5);
  EXPECT_TRUE(system->GetGamePad(0)->ButtonIsDown(NiPadButton::kStart));
  EXPECT_EQ(mouse->GetModifiers(), 0u) << "no mirroring from a lost keyboard";
  EXPECT_EQ(Frame(), 0u);
  // Mirroring resumes with the first good keyboard read: left Ctrl is 0x001, so the mouse shows
  // 0x100.
  EXPECT_EQ(mouse->GetModifiers(), 0x001u << 8);
}

TEST_F(InputSystemTest, MouseMovesAreSummedPerUpdateAndZeroWithoutMoves) {
  ASSERT_TRUE(Create());
  NiInputMouse* mouse = system->OpenMouse();
  // Two moves before one update add up by axis: 3 + 4 = 7, -2 - 1 = -3 and 1 + 0 = 1.
  in::AddMouseMove(3, -2, 1);
  in::AddMouseMove(4, -1, 0);
  in::SetMouseButton(0, true);
  Frame();
  EXPECT_EQ(mouse->GetPositionDelta(0), 7);
  EXPECT_EQ(mouse->GetPositionDelta(1), -3);
  EXPECT_EQ(mouse->GetPositionDelta(2), 1);
  EXPECT_TRUE(ButtonRecordWentDown(*mouse->GetButton(0), nullptr));
  EXPECT_EQ(mouse->GetModifiers(), 1u);
  Frame();
  // A frame without moves gives 0, not the last sum, which remains readable as the previous value.
  EXPECT_EQ(mouse->GetPositionDelta(0), 0);
  EXPECT_EQ(mouse->GetAxis(0)->m_iPrevValue, 7);
  EXPECT_FALSE(ButtonRecordWentDown(*mouse->GetButton(0), nullptr));
  EXPECT_TRUE(mouse->ButtonIsDown(0));
}

struct AxisRow {
  int32_t raw, value;
};
class PadAxis : public testing::TestWithParam<AxisRow> {};
TEST_P(PadAxis, TheDeadBandAndRangeGiveTheValue) {
  // The pad is built by itself with a range of -100 to 100 and fed raw values, so no system or
  // platform device takes part.
  NiPointer<NiInputDI8GamePad> pad = new NiInputDI8GamePad(nullptr, -100, 100);
  pad->UpdateAxis(0, GetParam().raw);
  EXPECT_EQ(pad->GetAxisValue(0), GetParam().value);
  // An axis number past the pad's axes reads as 0.
  EXPECT_EQ(pad->GetAxisValue(9), 0);
}
// The dead band is 20, and the rest is stretched over the full range so that values start from 0
// at its edge: raw 60 gives (60 - 20) * 100 / (100 - 20) = 50, and raw 100 still gives 100.
INSTANTIATE_TEST_SUITE_P(Sticks, PadAxis,
                         testing::Values(AxisRow{60, 50}, AxisRow{20, 0}, AxisRow{-20, 0},
                                         AxisRow{100, 100}, AxisRow{-100, -100}, AxisRow{-60, -50},
                                         AxisRow{0, 0}),
                         [](const testing::TestParamInfo<AxisRow>& info) {
                           // A minus sign isn't allowed in a test name, so raw -20 is named
                           // rawMinus20, which also keeps it apart from raw20.
                           return "raw" + std::string(info.param.raw < 0 ? "Minus" : "") +
                                  std::to_string(std::abs(info.param.raw));
                         });

TEST(PadButtons, ThirtyTwoPressesAndTheHatPressesItsPair) {
  NiPointer<NiInputDI8GamePad> pad = new NiInputDI8GamePad(nullptr, -100, 100);
  // A press strength of 31 is ignored; 32 is the first that counts as down.
  pad->ButtonPress(3, 31);
  EXPECT_FALSE(pad->ButtonIsDown(3));
  pad->ButtonPress(3, 32);
  EXPECT_TRUE(pad->ButtonIsDown(3));
  EXPECT_FALSE(pad->ButtonIsDown(16));
  pad->ButtonRelease(3);
  pad->HandleEvent(NiPadInput::kHat, 4500);
  EXPECT_TRUE(pad->ButtonIsDown(NiPadButton::kDUp));
  EXPECT_TRUE(pad->ButtonIsDown(NiPadButton::kDRight));
  EXPECT_FALSE(pad->ButtonIsDown(NiPadButton::kDDown));
  uint32_t mask = 0;
  // The mask receives the buttons that were down when this one went down. Up is pressed before
  // right for a 45 degree hat, so its bit 0 is set.
  EXPECT_TRUE(pad->ButtonIsDown(NiPadButton::kDRight, &mask));
  EXPECT_EQ(mask, 1u) << "D-pad up was down when right went down";
  pad->HandleEvent(NiPadInput::kHat, -1);
  for (uint32_t b = 0; b < 4; ++b) EXPECT_FALSE(pad->ButtonIsDown(b)) << b;
  // 1234 is not one of the eight hat directions, so it presses nothing and is not rounded to the
  // nearest one.
  pad->HandleEvent(NiPadInput::kHat, 1234);
  EXPECT_EQ(pad->GetDownMask(), 0u);
}

TEST_F(InputSystemTest, AnUpdateThatMovesOneAxisKeepsTheOthersSettled) {
  in::ControllerInfo info;
  info.axes = 8;
  in::AddController(info);
  ASSERT_TRUE(Create());
  NiInputDI8GamePad* pad = static_cast<NiInputDI8GamePad*>(system->GetGamePad(0));
  in::ControllerState state;
  // Raw 1000 is the top of the controller's range and reads as 100, well clear of the dead band on
  // all eight axes.
  for (int a = 0; a < 8; ++a) state.axes[a] = 1000;
  in::SetControllerState(0, state);
  Frame();
  state.axes[6] = -1000;
  in::SetControllerState(0, state);
  Frame();
  // Changed axes are kept as one bit per axis and describe the last update alone; the seven that
  // moved in the frame before are no longer in it.
  EXPECT_EQ(pad->GetChangedAxes(), 1u << 6);
  for (uint32_t a = 0; a < 8; ++a) {
    if (a == 6) {
      EXPECT_EQ(pad->GetAxis(a)->m_iPrevValue, 100);
      EXPECT_EQ(pad->GetAxisValue(a), -100);
    } else {
      // An axis that did not move must have its previous value brought up to its current one, or
      // its move from the first frame would look like a new one.
      EXPECT_EQ(pad->GetAxis(a)->m_iPrevValue, pad->GetAxisValue(a)) << a;
    }
  }
}

TEST_F(InputSystemTest, AnUnpluggedGamepadIsMarkedLost) {
  in::ConnectGamepad(1, in::GamepadCaps{});
  ASSERT_TRUE(Create());
  NiInputGamePad* pad = system->GetGamePad(0);
  // The pad of platform user 1 sits in slot 0. Unplugging does not destroy the object; the next
  // update marks it, and reconnecting the same user makes the same object usable again.
  in::DisconnectGamepad(1);
  Frame();
  EXPECT_EQ(pad->GetLastError(), NiInputErr::kPadLost);
  EXPECT_EQ(pad->GetStatus(), NiInputDevice::kStatusLost);
  in::ConnectGamepad(1, in::GamepadCaps{});
  Frame();
  EXPECT_EQ(pad->GetStatus(), NiInputDevice::kStatusUsable);
}

// ---------------------------------------------------------------- action mapping

NiInputAction* AddAction(NiInputActionMap* map, uint32_t id, uint32_t semantic, uint32_t flags) {
  // The map keeps the action, and the returned pointer lets a test set further fields and read the
  // mapping status for as long as the map lives.
  auto* action = new NiInputAction(id, semantic, flags);
  map->Add(action);
  return action;
}

struct KeyActionCase {
  const char* name;
  uint32_t flags;
  // Reports over: down, held, up, left up.
  std::vector<std::vector<int32_t>> reports;
};
class KeyActions : public testing::TestWithParam<KeyActionCase> {
 protected:
  void SetUp() override {
    plat::clock::SetMode(plat::clock::Mode::Fake);
    plat::DisarmAllFaults();
    in::ResetInput();
    NiInputSystem::ResetProcessState();
  }
  void TearDown() override { in::ResetInput(); }
};

TEST_P(KeyActions, ReportsFollowTheFlags) {
  NiPointer<NiInputActionMap> map = new NiInputActionMap;
  // A keyboard semantic is the keyboard base plus the key number, so key 30 must come back as
  // mapped index 30.
  NiInputAction* action = AddAction(map, 7, NiInputSemantic::kKeyboard + 30, GetParam().flags);
  NiDI8InputSystem::DI8CreateParams params;
  params.m_hWnd = 1;
  params.m_spActionMap = map;
  NiInputSystemPtr system = CreateDI8InputSystem(&params);
  ASSERT_TRUE(system);
  ASSERT_TRUE(system->OpenKeyboard());
  EXPECT_EQ(action->m_uiStatus, NiInputStatus::kMapped);
  EXPECT_EQ(action->m_uiMappedIndex, 30u);
  // Two updates down and two up, so both the changes and the steady states between them are
  // covered.
  const bool states[] = {true, true, false, false};
  for (size_t step = 0; step < 4; ++step) {
    in::SetKey(30, states[step]);
    system->UpdateActionMap();
    std::vector<int32_t> got;
    while (NiActionData* d = system->PopAction()) {
      EXPECT_EQ(d->m_uiActionID, 7u);
      got.push_back(d->m_iValue);
    }
    EXPECT_EQ(got, GetParam().reports[step]) << "step " << step;
  }
}

// A plain action reports changes alone, 255 on the press and 0 on the release. The boolean flag
// turns 255 into 1. The continuous flag adds a report for every update, including a 0 while the
// key stays up.
INSTANTIATE_TEST_SUITE_P(
    Key30, KeyActions,
    testing::Values(KeyActionCase{"plain", 0, {{255}, {}, {0}, {}}},
                    KeyActionCase{"boolean", NiInputFlag::kBoolean, {{1}, {}, {0}, {}}},
                    KeyActionCase{
                        "continuous", NiInputFlag::kContinuous, {{255}, {255}, {0}, {0}}}),
    [](const testing::TestParamInfo<KeyActionCase>& info) { return std::string(info.param.name); });

TEST_F(InputSystemTest, APadAxisRangeActionReportsCrossingsOnly) {
  in::ConnectGamepad(0, in::GamepadCaps{});
  NiPointer<NiInputActionMap> map = new NiInputActionMap;
  NiInputAction* action = AddAction(map, 1, NiInputSemantic::kPadAxisFirst,
                                    NiInputFlag::kRange | NiInputFlag::kBoolean);
  // With the range and boolean flags the action reports 1 when the axis enters 50 to 100 and 0
  // when it leaves.
  action->m_iRangeMin = 50;
  action->m_iRangeMax = 100;
  ASSERT_TRUE(Create(map));
  EXPECT_EQ(action->m_uiStatus, NiInputStatus::kMapped);
  // 32767 enters the range and 30000 stays inside. 0 leaves it, and -32768 remains outside. 20000
  // is 61 percent of full travel, but the dead zones bring it below 50, so it doesn't count as
  // entering. The last 32767 enters again.
  const int16_t sticks[] = {32767, 30000, 0, -32768, 20000, 32767};
  std::vector<std::vector<int32_t>> got;
  for (int16_t x : sticks) {
    in::GamepadState state;
    state.thumbLX = x;
    in::SetGamepadState(0, state);
    Frame();
    got.push_back(Values());
  }
  const std::vector<std::vector<int32_t>> want = {{1}, {}, {0}, {}, {}, {1}};
  EXPECT_EQ(got, want);
}

TEST_F(InputSystemTest, ASecondActionOnTheSameKeyIsRefused) {
  NiPointer<NiInputActionMap> map = new NiInputActionMap;
  NiInputAction* first = AddAction(map, 1, NiInputSemantic::kKeyboard + 30, 0);
  NiInputAction* second = AddAction(map, 2, NiInputSemantic::kKeyboard + 30, 0);
  // The same key is accepted once more here because this action carries a modifier rule, which
  // sets it apart from the plain one.
  NiInputAction* shifted =
      AddAction(map, 3, NiInputSemantic::kKeyboard + 30, NiInputFlag::kModifiers);
  shifted->m_uiKeyboardModifiers = 0x40;
  NiInputAction* unsupported = AddAction(map, 4, 0x20010000u + 30, 0);
  // Adding null must leave the map usable.
  map->Add(nullptr);
  ASSERT_TRUE(Create());
  ASSERT_TRUE(system->OpenKeyboard());
  // The return value tells of the refused keyboard action, but the map is installed all the same
  // and the other actions stay mapped.
  EXPECT_EQ(system->SetActionMap(map), NiInputErr::kMapKeyboard);
  EXPECT_EQ(first->m_uiStatus, NiInputStatus::kMapped);
  EXPECT_EQ(second->m_uiStatus, 0u);
  EXPECT_EQ(shifted->m_uiStatus, NiInputStatus::kMapped);
  EXPECT_EQ(unsupported->m_uiStatus, NiInputStatus::kUnsupported);
  EXPECT_EQ(system->GetKeyboard()->GetActionCount(), 2u);
  // The installed map again changes nothing.
  EXPECT_EQ(system->SetActionMap(map), 0u);
  EXPECT_EQ(system->GetKeyboard()->GetActionCount(), 2u);
}

TEST_F(InputSystemTest, AnActionForAnotherDeviceNeverReportsHere) {
  NiPointer<NiInputActionMap> map = new NiInputActionMap;
  NiInputAction* other =
      AddAction(map, 1, NiInputSemantic::kMouseButtonFirst, NiInputFlag::kDevice);
  other->m_iDeviceID = 5;
  NiInputAction* mine =
      AddAction(map, 2, NiInputSemantic::kMouseButtonFirst + 1, NiInputFlag::kDevice);
  ASSERT_TRUE(Create(map));
  NiInputMouse* mouse = system->OpenMouse();
  // The ID is known only once the mouse is open, so it is filled in after the map was given to the
  // system but before the first update.
  mine->m_iDeviceID = mouse->GetDeviceID();
  in::SetMouseButton(0, true);
  in::SetMouseButton(1, true);
  Frame();
  ASSERT_EQ(system->GetActionCount(), 1u);
  EXPECT_EQ(system->GetFirstAction()->m_uiActionID, 2u);
  EXPECT_EQ(system->GetFirstAction()->m_iDeviceID, mouse->GetDeviceID());
  EXPECT_EQ(system->GetNextAction(), nullptr);
}

TEST_F(InputSystemTest, ReportsQueueOldestFirstWithRisingSequenceNumbers) {
  NiPointer<NiInputActionMap> map = new NiInputActionMap;
  // Actions 0 to 19 go on keys 2 to 21, so the ID also gives the expected place in the queue.
  for (uint32_t k = 0; k < 20; ++k) AddAction(map, k, NiInputSemantic::kKeyboard + 2 + k, 0);
  AddAction(map, 100, NiInputSemantic::kMouseAxisFirst, 0);
  ASSERT_TRUE(Create(map));
  system->OpenKeyboard();
  system->OpenMouse();
  for (uint32_t k = 0; k < 20; ++k) in::SetKey(int(2 + k), true);
  in::AddMouseMove(9, 0, 0);
  Frame();
  ASSERT_EQ(system->GetActionCount(), 21u);
  // 21 reports don't fit in the first block of 8, so the pool grows by one block of 16 to 24
  // records.
  EXPECT_EQ(system->GetPoolCapacity(), 8u + 16u) << "blocks of 8, then 16";
  uint32_t last = 0;
  for (uint32_t i = 0; i < 21; ++i) {
    NiActionData* d = system->PopAction();
    ASSERT_TRUE(d);
    // The keyboard's reports come first, in key order, and the mouse axis comes last.
    EXPECT_EQ(d->m_uiActionID, i < 20 ? i : 100u);
    if (i > 0) EXPECT_EQ(d->m_uiSequence, last + 1);
    last = d->m_uiSequence;
  }
  EXPECT_EQ(system->PopAction(), nullptr);
}

TEST_F(InputSystemTest, RemovingTheMapEmptiesTheQueueAndEveryActionList) {
  in::ConnectGamepad(0, in::GamepadCaps{});
  NiPointer<NiInputActionMap> map = new NiInputActionMap;
  // Continuous actions report even at rest, so one frame without any input is enough to queue
  // three reports, one from each device.
  AddAction(map, 1, NiInputSemantic::kKeyboard + 30, NiInputFlag::kContinuous);
  AddAction(map, 2, NiInputSemantic::kPadButtonFirst, NiInputFlag::kContinuous);
  AddAction(map, 3, NiInputSemantic::kMouseAxisFirst + 2, NiInputFlag::kContinuous);
  ASSERT_TRUE(Create(map));
  system->OpenKeyboard();
  system->OpenMouse();
  Frame();
  EXPECT_EQ(system->GetActionCount(), 3u);
  EXPECT_EQ(system->SetActionMap(nullptr), 0u);
  EXPECT_EQ(system->GetMode(), NiInputSystem::kImmediate);
  EXPECT_EQ(system->GetActionCount(), 0u);
  EXPECT_EQ(system->GetKeyboard()->GetActionCount(), 0u);
  EXPECT_EQ(system->GetMouse()->GetActionCount(), 0u);
  EXPECT_EQ(system->GetGamePad(0)->GetActionCount(), 0u);
  // The system is back in immediate mode, so this frame takes the UpdateAllDevices path and must
  // leave the queue empty.
  Frame();
  EXPECT_EQ(system->GetActionCount(), 0u);
}

TEST_F(InputSystemTest, ModifierRuleActionsNeedTheirModifiers) {
  NiPointer<NiInputActionMap> map = new NiInputActionMap;
  NiInputAction* ctrlA =
      AddAction(map, 1, NiInputSemantic::kKeyboard + 30, NiInputFlag::kModifiers);
  ctrlA->m_uiKeyboardModifiers = 0x001;
  ASSERT_TRUE(Create(map));
  system->OpenKeyboard();
  in::SetKey(30, true);
  Frame();
  EXPECT_EQ(system->GetActionCount(), 0u);
  // The key has to come up first: a plain action reports on a change, so pressing Ctrl while 30
  // was still held would not test a fresh press.
  in::SetKey(30, false);
  Frame();
  // Left Ctrl goes down a frame ahead, so its modifier bit 0x001 is already set when key 30 is
  // pressed. No action is bound to Ctrl itself, which leaves the single 255 in the queue.
  in::SetKey(29, true);
  Frame();
  in::SetKey(30, true);
  Frame();
  EXPECT_EQ(Values(), std::vector<int32_t>{255});
}

}  // namespace
