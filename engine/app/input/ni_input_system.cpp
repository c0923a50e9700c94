/*
 * Holds the open keyboard, mouse and gamepads, updates them together and carries their action
 * reports to the application through a queue of pooled records. An action map set on the system is
 * dealt out to the devices by semantic; each mapped update then hands the system to the devices,
 * and ReportAction queues what they report. The platform half lists devices as descriptions and
 * opens them. It needs a window and a successful Initialize first, then EnumerateDevices, then the
 * Open calls. The mirrored modifiers, the sequence counter and the window are shared by every
 * system in the process.
 */
#include "engine/app/input/ni_input_system.h"

#include <algorithm>
#include <cstdio>

#include "platform/input.h"

using namespace NiInputErr;

namespace {
// The keyboard modifiers as last copied to the mouse; the next sync compares against them to find
// the bits that changed.
uint32_t g_mirroredModifiers = 0;
// The number the next record gets when its reporter passes sequence 0; reports that bring their
// own number do not advance it.
uint32_t g_actionSequence = 0;
// Must be non-zero before the platform system's Initialize, which otherwise fails with kMissing.
plat::WindowHandle g_window = 0;
}  // namespace

// Adds a control unless one with the same name, type and flags is there already. The platform type
// is not compared, so the first entry keeps its own. The index is the position in the list: the
// first control gets 0, the next 1.
void NiInputDeviceDesc::AddControl(const char* name, NiInputControlDesc::Type type,
                                   uint32_t platformType) {
  // A hat and a button share 0x11, so the type has to be compared as well to tell them apart.
  const uint32_t flags = type == NiInputControlDesc::kAxis ? 0x12 : 0x11;
  for (const NiInputControlDesc& c : m_kControls)
    if (c.m_kName == name && c.m_eType == type && c.m_uiFlags == flags) return;
  NiInputControlDesc control;
  control.m_uiIndex = uint32_t(m_kControls.size());
  control.m_kName = name;
  control.m_eType = type;
  control.m_uiFlags = flags;
  control.m_uiPlatformType = platformType;
  m_kControls.push_back(control);
}

// ---------------------------------------------------------------- base system

NiInputSystem::NiInputSystem() = default;

// The queue and the free list hold bare pointers into the pool blocks, so both are emptied before
// the blocks that own the records.
NiInputSystem::~NiInputSystem() {
  ReleaseDevices();
  m_kAvailable.clear();
  m_spActionMap = nullptr;
  m_kActionQueue.clear();
  m_kPoolFree.clear();
  m_kPoolBlocks.clear();
  m_spRenderer = nullptr;
}

void NiInputSystem::ReleaseDevices() {
  m_spKeyboard = nullptr;
  m_spMouse = nullptr;
  for (auto& pad : m_aspGamePads) pad = nullptr;
}

// Port and slot matter for a gamepad only. An unknown kind gives null and leaves kReadFailed as
// the last error.
NiInputDevice* NiInputSystem::OpenDevice(uint32_t kind, uint32_t port, uint32_t slot) {
  switch (kind) {
    case NiInputDeviceDesc::kKeyboard:
      return OpenKeyboard();
    case NiInputDeviceDesc::kMouse:
      return OpenMouse();
    case NiInputDeviceDesc::kGamePad:
      return OpenGamePad(port, slot);
    default:
      m_uiLastError = kReadFailed;
      return nullptr;
  }
}

// Drops the system's reference wherever the device is held; a device that is not open here is
// ignored. Its description stays in the available list, so OpenKeyboard or OpenMouse can build a
// new device from it later.
uint32_t NiInputSystem::CloseDevice(NiInputDevice* device) {
  if (!device) return 0;
  if (m_spKeyboard == device) m_spKeyboard = nullptr;
  if (m_spMouse == device) m_spMouse = nullptr;
  for (auto& pad : m_aspGamePads)
    if (pad == device) pad = nullptr;
  return 0;
}

// A null description gives null without touching the last error.
NiInputGamePad* NiInputSystem::OpenGamePadFromDesc(NiInputDeviceDesc* desc) {
  return desc ? OpenGamePad(desc->m_uiPort, desc->m_uiSlot) : nullptr;
}

// The base system has no platform to open devices on, so this and the next two report kNotInBase
// and return null.
NiInputGamePad* NiInputSystem::OpenGamePad(uint32_t, uint32_t) {
  m_uiLastError = kNotInBase;
  return nullptr;
}

NiInputMouse* NiInputSystem::OpenMouse() {
  m_uiLastError = kNotInBase;
  return nullptr;
}

NiInputKeyboard* NiInputSystem::OpenKeyboard() {
  m_uiLastError = kNotInBase;
  return nullptr;
}

// Updates each open device even after one is lost, then reports kLost once for the lot; other
// device results are dropped. The keyboard goes first so that its modifiers are on the mouse
// before the mouse updates.
uint32_t NiInputSystem::UpdateAllDevices() {
  m_uiLastError = 0;
  bool lost = false;
  if (m_spKeyboard) {
    const uint32_t r = m_spKeyboard->Update();
    lost |= r == kLost;
    // A lost keyboard is not mirrored, so the mouse keeps the modifier bits it had from the last
    // good update.
    if (r != kLost) SyncKeyboardModifiersToMouse();
  }
  if (m_spMouse) lost |= m_spMouse->Update() == kLost;
  // The |= evaluates its right side each time; a short-circuiting || would stop updating pads
  // after the first loss.
  for (auto& pad : m_aspGamePads)
    if (pad) lost |= pad->Update() == kLost;
  if (lost) m_uiLastError = kLost;
  return m_uiLastError;
}

// The mapped counterpart of UpdateAllDevices, with the same order and loss handling. The devices
// get this system so that they can call ReportAction on it.
uint32_t NiInputSystem::UpdateActionMap() {
  m_uiLastError = 0;
  bool lost = false;
  if (m_spKeyboard) {
    const uint32_t r = m_spKeyboard->UpdateActionMap(this);
    lost |= r == kLost;
    if (r != kLost) SyncKeyboardModifiersToMouse();
  }
  if (m_spMouse) lost |= m_spMouse->UpdateActionMap(this) == kLost;
  for (auto& pad : m_aspGamePads)
    if (pad) lost |= pad->UpdateActionMap(this) == kLost;
  if (lost) m_uiLastError = kLost;
  return m_uiLastError;
}

// Copies changed keyboard modifiers to the mouse, eight bits higher. With 0x1 mirrored and 0x5 now
// held, changed is 0x4 and the mouse gains 0x400; releasing that key clears 0x400 again. Mouse
// bits whose keyboard bit did not change are left alone. Without both devices nothing is copied or
// remembered.
void NiInputSystem::SyncKeyboardModifiersToMouse() {
  if (!m_spKeyboard || !m_spMouse) return;
  const uint32_t keys = m_spKeyboard->GetModifiers();
  // The mask keeps the nine bits the loop walks, 0x1 to 0x100, which land on mouse bits 0x100 to
  // 0x10000.
  const uint32_t changed = (keys ^ g_mirroredModifiers) & 0x1FF;
  uint32_t mouse = m_spMouse->GetModifiers();
  for (uint32_t bit = 1; bit <= 0x100; bit <<= 1) {
    if (!(changed & bit)) continue;
    if (keys & bit)
      mouse |= bit << 8;
    else
      mouse &= ~(bit << 8);
  }
  m_spMouse->SetModifiers(mouse);
  g_mirroredModifiers = keys;
}

uint32_t NiInputSystem::GetMirroredModifiers() { return g_mirroredModifiers; }

// These values outlive a system, so they need a reset of their own. The window goes too: it has to
// be set again before the next platform Initialize.
void NiInputSystem::ResetProcessState() {
  g_mirroredModifiers = 0;
  g_actionSequence = 0;
  g_window = 0;
}

uint32_t NiInputSystem::GetOpenDeviceCount() const {
  uint32_t n = (m_spKeyboard ? 1 : 0) + (m_spMouse ? 1 : 0);
  for (const auto& pad : m_aspGamePads) n += pad ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- actions

uint32_t NiInputSystem::SetActionMap(NiInputActionMap* map) {
  // Setting the same map again does nothing, so actions added to it since are not picked up this
  // way.
  if (map == m_spActionMap) return 0;
  // Stored before the mapping below, because the Map methods read the map from the member.
  m_spActionMap = map;
  if (map) {
    m_eMode = kMapped;
    // ReportAction refuses reports until this is set.
    m_bPool = true;
    // A failure left from before is no mapping failure.
    m_uiLastError = 0;
    // Each step returns the last error, and the first failure ends the chain. A duplicate key
    // action, for example, turns kDuplicate into kMapKeyboard, and the mouse and pads are not
    // mapped in this call.
    if (MapKeyboardActions() != 0)
      m_uiLastError = kMapKeyboard;
    else if (MapMouseActions() != 0)
      m_uiLastError = kMapMouse;
    else if (MapGamePadActions() != 0)
      m_uiLastError = kMapPads;
    else
      m_uiLastError = 0;
    return m_uiLastError;
  }
  // A null map leaves mapped mode. The pool's blocks are freed here, so a record taken with
  // PopAction must not be used after this call.
  if (m_eMode == kMapped) {
    FlushActions();
    if (m_spKeyboard) m_spKeyboard->RemoveAllActions();
    if (m_spMouse) m_spMouse->RemoveAllActions();
    for (auto& pad : m_aspGamePads)
      if (pad) pad->RemoveAllActions();
    m_kActionQueue.clear();
    m_kPoolFree.clear();
    m_kPoolBlocks.clear();
    // ReleaseAction works out block sizes from 8 upwards, so a fresh pool has to start at 8 again.
    m_uiPoolBlockSize = 8;
    m_uiPoolCapacity = 0;
    m_bPool = false;
    m_eMode = kImmediate;
  }
  return m_uiLastError;
}

// Gives the device the map's actions of its kind and writes the outcome into each action's status.
// kindBit picks the actions; mouse picks which of the action's two modifier sets is compared.
void NiInputSystem::MapKeyOrMouse(NiInputDevice* device, uint32_t kindBit, bool mouse) {
  // Without this, mapping a second time would find the device's own earlier actions and take them
  // for duplicates.
  device->RemoveAllActions();
  for (uint32_t i = 0; i < m_spActionMap->GetCount(); ++i) {
    NiInputAction* a = m_spActionMap->GetAt(i);
    if (!a || !(a->m_uiSemantic & kindBit)) continue;
    if (NiInputSemanticUnsupported(a->m_uiSemantic)) {
      a->m_uiStatus = NiInputStatus::kUnsupported;
      continue;
    }
    const int32_t index = NiInputIndexOfSemantic(a->m_uiSemantic);
    if (index < 0) {
      // A key code past the keyboard's table cannot be mapped.
      if (!mouse) a->m_uiStatus = NiInputStatus::kUnsupported;
      continue;
    }
    const bool modifierFlag = a->m_uiFlags & NiInputFlag::kModifiers;
    const uint32_t modifiers = mouse ? a->m_uiMouseModifiers : a->m_uiKeyboardModifiers;
    // Checks against the actions added so far in this pass, so of two that clash the earlier one
    // in the map wins. The later one keeps its old status and the last error becomes kDuplicate.
    if (device->IsActionMapped(uint32_t(index), a->m_uiSemantic, modifierFlag, modifiers, 0, 0,
                               0)) {
      m_uiLastError = kDuplicate;
      continue;
    }
    const uint32_t r = device->AddAction(a);
    if (r != 0) {
      m_uiLastError = r;
      a->m_uiStatus = NiInputStatus::kRefused;
    } else {
      a->m_uiStatus = NiInputStatus::kMapped;
      a->m_uiMappedIndex = uint32_t(index);
    }
  }
}

// With no keyboard open this returns the last error as it stands, which is 0 when SetActionMap
// calls it. The actions are mapped later, when OpenKeyboard makes the device.
uint32_t NiInputSystem::MapKeyboardActions() {
  if (!m_spKeyboard) return m_uiLastError;
  if (!m_spActionMap) {
    m_uiLastError = kNoActionMap;
    return m_uiLastError;
  }
  MapKeyOrMouse(m_spKeyboard, NiInputSemantic::kKeyboard, false);
  return m_uiLastError;
}

uint32_t NiInputSystem::MapMouseActions() {
  if (!m_spMouse) return m_uiLastError;
  if (!m_spActionMap) {
    m_uiLastError = kNoActionMap;
    return m_uiLastError;
  }
  MapKeyOrMouse(m_spMouse, NiInputSemantic::kMouse, true);
  return m_uiLastError;
}

// Adds the map's pad actions to one pad. Unlike the keyboard and mouse pass, this makes no
// duplicate check. The same action objects go to each open pad, so their status and mapped index
// are those of the last pad that wrote them.
void NiInputSystem::MapGamePad(NiInputGamePad* pad) {
  if (!pad || !m_spActionMap) return;
  pad->RemoveAllActions();
  for (uint32_t i = 0; i < m_spActionMap->GetCount(); ++i) {
    NiInputAction* a = m_spActionMap->GetAt(i);
    if (!a || !(a->m_uiSemantic & NiInputSemantic::kPad)) continue;
    const uint32_t s = a->m_uiSemantic;
    const bool axis = s >= NiInputSemantic::kPadAxisFirst && s <= NiInputSemantic::kPadAxisLast;
    const bool button =
        s >= NiInputSemantic::kPadButtonFirst && s <= NiInputSemantic::kPadButtonLast;
    if (axis || button) {
      a->m_uiMappedIndex = uint32_t(NiInputIndexOfSemantic(s));
      const uint32_t r = pad->AddAction(a);
      if (r != 0)
        m_uiLastError = r;
      else
        a->m_uiStatus = NiInputStatus::kMapped;
    } else if (NiInputSemanticUnsupported(s)) {
      a->m_uiStatus = NiInputStatus::kUnsupported;
    }
  }
}

uint32_t NiInputSystem::MapGamePadActions() {
  for (auto& pad : m_aspGamePads) MapGamePad(pad);
  return m_uiLastError;
}

// Hands out a free record and grows the pool when none is left. Blocks double in size: 8, 16, 32,
// for capacities of 8, 24 and 56.
NiActionData* NiInputSystem::TakeRecord() {
  if (m_kPoolFree.empty()) {
    auto block = std::make_unique<NiActionData[]>(m_uiPoolBlockSize);
    // Filled from the end so that the block's first record is at the back and is taken first.
    for (uint32_t i = m_uiPoolBlockSize; i-- > 0;) m_kPoolFree.push_back(&block[i]);
    // Moving the owner does not move the records, so the pointers just put in the free list stay
    // good.
    m_kPoolBlocks.push_back(std::move(block));
    m_uiPoolCapacity += m_uiPoolBlockSize;
    m_uiPoolBlockSize *= 2;
  }
  NiActionData* record = m_kPoolFree.back();
  m_kPoolFree.pop_back();
  return record;
}

// Fills a record and puts it at the end of the queue; without a pool it returns kMissing. Records
// are reused, so each field is written anew.
uint32_t NiInputSystem::ReportAction(NiInputDevice* device, uint32_t actionID, uint32_t sequence,
                                     int32_t value, uintptr_t context) {
  if (!m_bPool) return kMissing;
  NiActionData* record = TakeRecord();
  record->m_uiActionID = actionID;
  record->m_iValue = value;
  // Sequence 0 asks for the next number of the shared counter, which itself starts at 0.
  if (sequence != 0) {
    record->m_uiSequence = sequence;
  } else {
    record->m_uiSequence = g_actionSequence++;
  }
  record->m_pvContext = context;
  record->m_uiReserved = 0;
  record->m_iDeviceID = device ? device->GetDeviceID() : -1;
  m_kActionQueue.push_back(record);
  return 0;
}

// Takes the oldest record out of the queue. The caller holds it until ReleaseAction; until then it
// is not available for new reports.
NiActionData* NiInputSystem::PopAction() {
  if (m_kActionQueue.empty()) return nullptr;
  NiActionData* record = m_kActionQueue.front();
  m_kActionQueue.pop_front();
  // The remaining records move down one place. If the walk was about to read index 2, that record
  // is now at index 1.
  if (m_uiQueueIter > 0) --m_uiQueueIter;
  return record;
}

void NiInputSystem::ReleaseAction(NiActionData* data) {
  if (!data || !m_bPool) return;
  // Only records this pool made, and each once.
  bool ours = false;
  // Block b holds 8 << b records, so the third one spans 32. This must follow the doubling in
  // TakeRecord, or records would be wrongly refused or accepted.
  for (uint32_t b = 0, size = 8; b < m_kPoolBlocks.size(); ++b, size *= 2)
    if (data >= &m_kPoolBlocks[b][0] && data < &m_kPoolBlocks[b][0] + size) ours = true;
  // A record in the free list twice would be given to two reports, and one freed while still
  // queued would be overwritten before it is read.
  if (!ours || std::find(m_kPoolFree.begin(), m_kPoolFree.end(), data) != m_kPoolFree.end() ||
      std::find(m_kActionQueue.begin(), m_kActionQueue.end(), data) != m_kActionQueue.end())
    return;
  m_kPoolFree.push_back(data);
}

// Starts a walk that reads the queue without removing anything; GetNextAction returns null at the
// end.
NiActionData* NiInputSystem::GetFirstAction() {
  m_uiQueueIter = 0;
  return GetNextAction();
}

NiActionData* NiInputSystem::GetNextAction() {
  if (m_uiQueueIter >= m_kActionQueue.size()) return nullptr;
  return m_kActionQueue[m_uiQueueIter++];
}

// Returns the queued records to the pool. Those already popped are untouched and still need
// ReleaseAction.
uint32_t NiInputSystem::FlushActions() {
  for (NiActionData* record : m_kActionQueue)
    if (m_bPool && std::find(m_kPoolFree.begin(), m_kPoolFree.end(), record) == m_kPoolFree.end())
      m_kPoolFree.push_back(record);
  m_kActionQueue.clear();
  m_uiQueueIter = 0;
  return 0;
}

// ---------------------------------------------------------------- set-up

uint32_t NiInputSystem::Initialize(CreateParams* params) {
  if (!params) {
    m_uiLastError = kMissing;
    return m_uiLastError;
  }
  m_spRenderer = params->m_spRenderer;
  m_uiKeyboardFlags = params->m_uiKeyboardFlags;
  m_uiMouseFlags = params->m_uiMouseFlags;
  m_uiThirdFlags = params->m_uiThirdFlags;
  m_iAxisMin = params->m_iAxisMin;
  m_iAxisMax = params->m_iAxisMax;
  // Only stored here, as no device is open yet; each device gets its actions when it is made.
  m_spActionMap = params->m_spActionMap;
  if (m_spActionMap) {
    m_eMode = kMapped;
    m_bPool = true;
  }
  return m_uiLastError;
}

// Leaves the action map, the queue and the pool in place; the destructor clears those.
uint32_t NiInputSystem::Shutdown() {
  ReleaseDevices();
  m_kAvailable.clear();
  m_uiAvailableIter = 0;
  return 0;
}

// Returns the length of the list after the call; a null description leaves it unchanged.
uint32_t NiInputSystem::AddAvailableDevice(NiInputDeviceDesc* desc) {
  if (desc) m_kAvailable.push_back(desc);
  return uint32_t(m_kAvailable.size());
}

void NiInputSystem::RemoveAvailableDevice(uint32_t port, uint32_t slot) {
  for (auto it = m_kAvailable.begin(); it != m_kAvailable.end(); ++it) {
    if ((*it)->m_uiPort == port && (*it)->m_uiSlot == slot) {
      // Taken before the erase, which invalidates the iterator.
      const size_t at = size_t(it - m_kAvailable.begin());
      m_kAvailable.erase(it);
      // Keeps a running walk on its place: with the next index at 3, removing entry 1 moves it to
      // 2, and removing entry 3 leaves it.
      if (m_uiAvailableIter > at) --m_uiAvailableIter;
      return;
    }
  }
}

NiInputDeviceDesc* NiInputSystem::GetFirstAvailableDevice() {
  m_uiAvailableIter = 0;
  return GetNextAvailableDevice();
}

NiInputDeviceDesc* NiInputSystem::GetNextAvailableDevice() {
  if (m_uiAvailableIter >= m_kAvailable.size()) return nullptr;
  return m_kAvailable[m_uiAvailableIter++];
}

NiInputDeviceDesc* NiInputSystem::FindAvailableDevice(uint32_t port, uint32_t slot) {
  for (const auto& desc : m_kAvailable)
    if (desc->m_uiPort == port && desc->m_uiSlot == slot) return desc;
  return nullptr;
}

// ---------------------------------------------------------------- platform system

plat::WindowHandle NiDI8InputSystem::GetWindow() { return g_window; }
void NiDI8InputSystem::SetWindow(plat::WindowHandle window) { g_window = window; }

NiDI8InputSystem::~NiDI8InputSystem() { Shutdown(); }

// A name given at creation wins over the table's default. The pointer may lead into the system's
// own string, so it must not outlive the system or a change of that name.
const char* NiDI8InputSystem::GetActionName(uint32_t appData) const {
  if (appData >= NiPadInput::kCount) return "";
  if (!m_akActionNames[appData].empty()) return m_akActionNames[appData].c_str();
  return NiLogicalInputOf(appData).name;
}

// The platform flag is set last, once the base set-up, the window check and the platform's opening
// have succeeded. Enumerating and opening devices both test it and fail with kMissing without it.
uint32_t NiDI8InputSystem::Initialize(CreateParams* params) {
  NiInputSystem::Initialize(params);
  if (m_uiLastError != 0) return m_uiLastError;
  if (!g_window) {
    m_uiLastError = kMissing;
    return m_uiLastError;
  }
  if (!plat::input::Open()) {
    m_uiLastError = kCreateFailed;
    return m_uiLastError;
  }
  m_bPlatform = true;
  return m_uiLastError;
}

// Fills in the description's controls and counts. The counts are added to, so call it once for
// each new description, as EnumerateDevices does.
uint32_t NiDI8InputSystem::EnumerateDeviceControls(NiInputDeviceDesc* desc) {
  if (!m_bPlatform || !desc) return kMissing;
  char name[32];
  switch (desc->m_eSource) {
    case NiInputDeviceDesc::Source::kKeyboard:
      // Keys only count as buttons.
      desc->m_uiButtonCount += NiInputKey::kCount - 1;
      break;
    case NiInputDeviceDesc::Source::kMouse:
      for (const char* axis : {"X Axis", "Y Axis", "Wheel"}) {
        desc->AddControl(axis, NiInputControlDesc::kAxis, 0);
        ++desc->m_uiAxisCount;
      }
      for (int b = 0; b < plat::input::kMouseButtons; ++b) {
        std::snprintf(name, sizeof name, "Button %d", b);
        desc->AddControl(name, NiInputControlDesc::kButton, 0);
        ++desc->m_uiButtonCount;
      }
      break;
    case NiInputDeviceDesc::Source::kGamepad:
    case NiInputDeviceDesc::Source::kController:
      for (const NiLogicalInput& input : NiPadInput::kDefaultActions) {
        // A gamepad has no source for these inputs, so they are left out; another controller lists
        // them all the same.
        if (input.source == NiPadSource::kNone &&
            desc->m_eSource == NiInputDeviceDesc::Source::kGamepad)
          continue;
        // Inputs 0 to 7 are axes, kHat is the hat and the rest are buttons.
        const NiInputControlDesc::Type type = input.appData < 8 ? NiInputControlDesc::kAxis
                                              : input.appData == NiPadInput::kHat
                                                  ? NiInputControlDesc::kPov
                                                  : NiInputControlDesc::kButton;
        desc->AddControl(GetActionName(input.appData), type, input.semantic);
        if (type == NiInputControlDesc::kAxis)
          ++desc->m_uiAxisCount;
        else if (type == NiInputControlDesc::kPov)
          ++desc->m_uiPovCount;
        else
          ++desc->m_uiButtonCount;
      }
      break;
  }
  return 0;
}

// Lists the attached devices. Gamepads and controllers are also opened here, one to a slot, while
// the mouse and keyboard get just a description and wait for OpenMouse and OpenKeyboard.
uint32_t NiDI8InputSystem::EnumerateDevices() {
  if (!m_bPlatform) {
    m_uiLastError = kMissing;
    return m_uiLastError;
  }
  // Further calls are turned away until CheckEnumerationStatus has taken note of the last one.
  if (m_bEnumerated) return kEnumerated;
  // The game controllers, as the action format sees them: the gamepads by
  // user, then the other controllers in the order they were attached.
  struct Found {
    NiInputDeviceDesc::Source source;
    int32_t index;
  };
  std::vector<Found> pads;
  // Asking for the count first lets pads attached from the start show.
  const int controllers = plat::input::ControllerCount();
  for (int user = 0; user < plat::input::kGamepadSlots; ++user) {
    plat::input::GamepadCaps caps;
    if (plat::input::GetGamepadCaps(user, &caps))
      pads.push_back({NiInputDeviceDesc::Source::kGamepad, user});
  }
  for (int i = 0; i < controllers; ++i) {
    plat::input::ControllerInfo info;
    // Controllers that are gamepads were found by the loop above and would otherwise be listed
    // twice.
    if (plat::input::GetControllerInfo(i, &info) && !info.isGamepad)
      pads.push_back({NiInputDeviceDesc::Source::kController, i});
  }
  // A device listed by an earlier enumeration keeps its description and
  // gamepad: a second one adds only what is new.
  auto listed = [this](NiInputDeviceDesc::Source source, int32_t index) {
    for (const auto& d : m_kAvailable)
      if (d->m_eSource == source && d->m_iSourceIndex == index) return true;
    return false;
  };
  for (const Found& found : pads) {
    if (listed(found.source, found.index)) continue;
    uint32_t slot = 0;
    while (slot < kMaxGamePads && m_aspGamePads[slot]) ++slot;
    if (slot == kMaxGamePads) {
      // The call still returns 0 at the end, so a full slot table shows only in the last error.
      m_uiLastError = kSlotsFull;
      continue;
    }
    // A device the action format was refused on is skipped, and so is every
    // one after it.
    if (m_uiLastError != 0) continue;
    NiPointer<NiInputDeviceDesc> desc = new NiInputDeviceDesc;
    desc->m_uiType = NiInputDeviceDesc::kGamePad;
    // The description's port is its place in the list, not the pad's slot. With one pad, the mouse
    // and the keyboard listed as 0, 1 and 2, a pad found later gets port 3 here but slot 1 below.
    desc->m_uiPort = GetAvailableDeviceCount();
    desc->m_eSource = found.source;
    desc->m_iSourceIndex = found.index;
    const bool pad = found.source == NiInputDeviceDesc::Source::kGamepad;
    desc->m_kProductName = pad ? "Gamepad" : "Game controller";
    char name[48];
    std::snprintf(name, sizeof name, "%s %d", pad ? "Gamepad" : "Game controller",
                  int(found.index) + 1);
    desc->m_kInstanceName = name;
    EnumerateDeviceControls(desc);
    AddAvailableDevice(desc);
    NiPointer<NiInputDI8GamePad> device = new NiInputDI8GamePad(desc, m_iAxisMin, m_iAxisMax);
    device->SetPort(slot);
    device->SetStatus(NiInputDevice::kStatusUsable);
    m_aspGamePads[slot] = device.Get();
    // SetActionMap reaches only pads already in a slot, so a new one is mapped here.
    if (m_spActionMap) MapGamePad(device);
  }
  // The system's mouse and keyboard.
  for (const auto source :
       {NiInputDeviceDesc::Source::kMouse, NiInputDeviceDesc::Source::kKeyboard}) {
    if (listed(source, 0)) continue;
    NiPointer<NiInputDeviceDesc> desc = new NiInputDeviceDesc;
    const bool mouse = source == NiInputDeviceDesc::Source::kMouse;
    desc->m_uiType = mouse ? NiInputDeviceDesc::kMouse : NiInputDeviceDesc::kKeyboard;
    desc->m_uiPort = GetAvailableDeviceCount();
    desc->m_eSource = source;
    desc->m_kProductName = mouse ? "Mouse" : "Keyboard";
    desc->m_kInstanceName = desc->m_kProductName;
    EnumerateDeviceControls(desc);
    AddAvailableDevice(desc);
  }
  m_bEnumerated = true;
  return 0;
}

// Finds a pad that EnumerateDevices made; it creates none. A port of kMaxGamePads or more means
// the first open pad. No match gives null without setting an error.
NiInputGamePad* NiDI8InputSystem::OpenGamePad(uint32_t port, uint32_t) {
  if (!m_bPlatform) {
    m_uiLastError = kMissing;
    return nullptr;
  }
  if (port >= kMaxGamePads) {
    for (auto& pad : m_aspGamePads)
      if (pad) return pad;
    return nullptr;
  }
  // Compares the description's port, which can differ from the pad's own GetPort.
  for (auto& pad : m_aspGamePads)
    if (pad && pad->GetDesc() && pad->GetDesc()->m_uiPort == port) return pad;
  return nullptr;
}

// Opens the first listed keyboard, so EnumerateDevices has to run before it; an empty list gives
// kNoDevice. A second call returns the same device.
NiInputKeyboard* NiDI8InputSystem::OpenKeyboard() {
  if (!m_bPlatform) {
    m_uiLastError = kMissing;
    return nullptr;
  }
  if (m_spKeyboard) return m_spKeyboard;
  NiInputDeviceDesc* desc = nullptr;
  for (const auto& d : m_kAvailable)
    if (d->m_uiType == NiInputDeviceDesc::kKeyboard) {
      desc = d;
      break;
    }
  if (!desc) {
    m_uiLastError = kNoDevice;
    return nullptr;
  }
  // A keyboard that could not be acquired yet is kept: a later acquire
  // makes it usable.
  m_spKeyboard = new NiInputDI8Keyboard(desc, m_uiKeyboardFlags);
  m_spKeyboard->SetStatus(NiInputDevice::kStatusUsable);
  // A map set before the keyboard was open could not reach it, so its actions are added now.
  if (m_spActionMap) MapKeyboardActions();
  return m_spKeyboard;
}

NiInputMouse* NiDI8InputSystem::OpenMouse() {
  if (!m_bPlatform) {
    m_uiLastError = kMissing;
    return nullptr;
  }
  if (m_spMouse) return m_spMouse;
  NiInputDeviceDesc* desc = nullptr;
  for (const auto& d : m_kAvailable)
    if (d->m_uiType == NiInputDeviceDesc::kMouse) {
      desc = d;
      break;
    }
  if (!desc) {
    m_uiLastError = kNoDevice;
    return nullptr;
  }
  // Made and mapped the same way as the keyboard; it is not acquired here either.
  m_spMouse = new NiInputDI8Mouse(desc, m_uiMouseFlags);
  m_spMouse->SetStatus(NiInputDevice::kStatusUsable);
  if (m_spActionMap) MapMouseActions();
  return m_spMouse;
}

// Tries each open device and keeps its result on the device itself. The system's last error
// changes only when one is lost.
uint32_t NiDI8InputSystem::AcquireAllDevices() {
  bool lost = false;
  auto acquire = [&lost](NiInputDevice* device) {
    if (!device) return;
    const uint32_t r = device->Acquire();
    device->SetLastError(r);
    lost |= r == kLost;
  };
  acquire(m_spKeyboard);
  acquire(m_spMouse);
  for (auto& pad : m_aspGamePads) acquire(pad);
  if (lost) m_uiLastError = kLost;
  return lost ? kLost : 0;
}

// Reports an enumeration once: the first call after it returns 0 and lets EnumerateDevices run
// again, the next returns kNoEnumeration.
uint32_t NiDI8InputSystem::CheckEnumerationStatus() {
  if (!m_bEnumerated) return kNoEnumeration;
  m_bEnumerated = false;
  return 0;
}

uint32_t NiDI8InputSystem::ConfigureDevices() {
  // The platform has no device-configuration dialog: what follows the
  // dialog still runs, so the devices come back acquired and read.
  for (auto& pad : m_aspGamePads)
    if (pad) pad->Acquire();
  if (m_spKeyboard) m_spKeyboard->Acquire();
  if (m_spMouse) m_spMouse->Acquire();
  // Comes after the acquires so that it reads the devices just taken. Its result goes to the last
  // error, not to the return value.
  UpdateAllDevices();
  return 0;
}

uint32_t NiDI8InputSystem::Shutdown() {
  NiInputSystem::Shutdown();
  m_bPlatform = false;
  return 0;
}

// Builds a ready system, or returns null when the parameters are null or not of the DI8 kind, or
// when Initialize fails.
NiDI8InputSystem* CreateDI8InputSystem(NiInputSystem::CreateParams* params) {
  auto* di8 = dynamic_cast<NiDI8InputSystem::DI8CreateParams*>(params);
  if (!di8) return nullptr;
  auto* system = new NiDI8InputSystem;
  // Copied before the enumeration, which names the pad controls through GetActionName.
  for (uint32_t i = 0; i < NiPadInput::kCount; ++i)
    system->m_akActionNames[i] = di8->m_akActionNames[i];
  g_window = di8->m_hWnd;
  if (system->Initialize(params) != 0) {
    delete system;
    return nullptr;
  }
  // The result is not checked: a system that found no controllers is still returned.
  system->EnumerateDevices();
  return system;
}
