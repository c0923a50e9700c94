// The engine's input system: one object through which an application
// reaches the keyboard, the mouse and up to eight gamepads. It lists the
// devices attached, opens them, updates them once a frame and, with an
// action map installed, queues an action report for every mapped control
// that fires. NiDI8InputSystem runs over the platform's devices
// (platform/input.h): the platform's gamepads and other game controllers
// are read through the 21 logical inputs of the "NiInput Default" action
// format (ni_input_codes.h). One system at a time, on the main thread.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/input/ni_input_device.h"
#include "engine/core/ni_renderer.h"
#include "platform/window.h"

// One action of an action map: which control fires it and when.
class NiInputAction : public NiRefObject {
 public:
  NiInputAction() = default;
  NiInputAction(uint32_t actionID, uint32_t semantic, uint32_t flags = 0)
      : m_uiActionID(actionID), m_uiSemantic(semantic), m_uiFlags(flags) {}

  uint32_t m_uiActionID = 0;
  uint32_t m_uiSemantic = 0;
  uint32_t m_uiFlags = 0;
  int32_t m_iDeviceID = 0;
  int32_t m_iRangeMin = 0;
  int32_t m_iRangeMax = 0;
  uintptr_t m_pvContext = 0;
  uint32_t m_uiKeyboardModifiers = 0;
  uint32_t m_uiMouseModifiers = 0;
  uint32_t m_uiGamePadModifiers = 0;
  // Written by the system.
  uint32_t m_uiMappedIndex = 0;
  uint32_t m_uiStatus = 0;
};

class NiInputActionMap : public NiRefObject {
 public:
  uint32_t GetCount() const { return uint32_t(m_kActions.size()); }
  NiInputAction* GetAt(uint32_t i) const {
    return i < m_kActions.size() ? m_kActions[i].Get() : nullptr;
  }
  void Add(NiInputAction* action) { m_kActions.push_back(action); }

 private:
  std::vector<NiPointer<NiInputAction>> m_kActions;
};

// One report of a firing action.
class NiActionData {
 public:
  virtual ~NiActionData() = default;
  uint32_t m_uiActionID = 0;
  int32_t m_iDeviceID = -1;
  int32_t m_iValue = 0;
  uintptr_t m_pvContext = 0;
  uint32_t m_uiReserved = 0;
  uint32_t m_uiSequence = 0;
};

// One control of a listed device.
struct NiInputControlDesc {
  enum Type : uint32_t { kButton, kAxis, kPov };
  uint32_t m_uiIndex = 0;
  std::string m_kName;
  Type m_eType = kButton;
  uint32_t m_uiFlags = 0;  // 0x12 axis, 0x11 button or hat
  uint32_t m_uiPlatformType = 0;
};

// One attached device the system lists.
class NiInputDeviceDesc : public NiRefObject {
 public:
  enum Type : uint32_t { kKeyboard = 1, kMouse = 2, kGamePad = 3 };
  // Which platform device it stands for.
  enum class Source : uint8_t { kKeyboard, kMouse, kGamepad, kController };

  uint32_t m_uiType = 0;
  uint32_t m_uiPort = 0;
  uint32_t m_uiSlot = 0;
  std::string m_kProductName;
  std::string m_kInstanceName;
  bool m_bInUse = false;
  std::vector<NiInputControlDesc> m_kControls;
  uint32_t m_uiButtonCount = 0;
  uint32_t m_uiAxisCount = 0;
  uint32_t m_uiPovCount = 0;
  Source m_eSource = Source::kKeyboard;
  int32_t m_iSourceIndex = 0;  // gamepad user or controller index

  // Appends a control unless an equal one (name, type, flags) is listed.
  void AddControl(const char* name, NiInputControlDesc::Type type, uint32_t platformType);
};
using NiInputDeviceDescPtr = NiPointer<NiInputDeviceDesc>;

class NiInputSystem : public NiRefObject {
 public:
  class CreateParams {
   public:
    CreateParams() = default;
    virtual ~CreateParams() = default;
    NiPointer<NiInputActionMap> m_spActionMap;
    uint32_t m_uiKeyboardFlags = 0;
    uint32_t m_uiMouseFlags = 8;
    uint32_t m_uiThirdFlags = 8;
    int32_t m_iAxisMin = -100;
    int32_t m_iAxisMax = 100;
    NiPointer<NiRenderer> m_spRenderer;
  };

  enum Mode : uint32_t { kImmediate = 0, kMapped = 1 };
  static constexpr uint32_t kMaxGamePads = 8;

  NiInputSystem();
  ~NiInputSystem() override;

  virtual NiInputDevice* OpenDevice(uint32_t kind, uint32_t port, uint32_t slot);
  virtual uint32_t CloseDevice(NiInputDevice* device);
  virtual NiInputGamePad* OpenGamePadFromDesc(NiInputDeviceDesc* desc);
  virtual NiInputGamePad* OpenGamePad(uint32_t port, uint32_t slot);
  virtual NiInputMouse* OpenMouse();
  virtual NiInputKeyboard* OpenKeyboard();
  virtual uint32_t UpdateAllDevices();
  virtual uint32_t UpdateActionMap();
  virtual NiInputActionMap* GetActionMap() const { return m_spActionMap; }
  virtual uint32_t SetActionMap(NiInputActionMap* map);
  virtual uint32_t GetActionCount() const { return uint32_t(m_kActionQueue.size()); }
  virtual NiActionData* PopAction();
  virtual NiActionData* GetFirstAction();
  virtual NiActionData* GetNextAction();
  virtual uint32_t FlushActions();
  virtual uint32_t AcquireAllDevices() { return 0; }
  virtual uint32_t Reserved0() { return 0; }
  virtual uint32_t Reserved1() { return 0; }
  virtual uint32_t CheckEnumerationStatus() = 0;
  virtual uint32_t ConfigureDevices() { return 0; }
  virtual uint32_t Initialize(CreateParams* params);
  virtual uint32_t Shutdown();
  virtual uint32_t AddAvailableDevice(NiInputDeviceDesc* desc);
  virtual void RemoveAvailableDevice(uint32_t port, uint32_t slot);
  virtual uint32_t GetAvailableDeviceCount() const { return uint32_t(m_kAvailable.size()); }
  virtual NiInputDeviceDesc* GetFirstAvailableDevice();
  virtual NiInputDeviceDesc* GetNextAvailableDevice();
  virtual NiInputDeviceDesc* FindAvailableDevice(uint32_t port, uint32_t slot);

  // Queues one report (the device operations pass sequence 0).
  uint32_t ReportAction(NiInputDevice* device, uint32_t actionID, uint32_t sequence, int32_t value,
                        uintptr_t context);
  // Hands a popped report back to the pool.
  void ReleaseAction(NiActionData* data);
  // Mirrors the keyboard's modifier mask into the mouse's bits 8-16.
  void SyncKeyboardModifiersToMouse();

  uint32_t GetLastError() const { return m_uiLastError; }
  void SetLastError(uint32_t error) { m_uiLastError = error; }
  Mode GetMode() const { return m_eMode; }
  NiInputKeyboard* GetKeyboard() const { return m_spKeyboard; }
  NiInputMouse* GetMouse() const { return m_spMouse; }
  NiInputGamePad* GetGamePad(uint32_t slot) const {
    return slot < kMaxGamePads ? m_aspGamePads[slot].Get() : nullptr;
  }
  uint32_t GetOpenDeviceCount() const;
  int32_t GetAxisMin() const { return m_iAxisMin; }
  int32_t GetAxisMax() const { return m_iAxisMax; }
  NiRenderer* GetRenderer() const { return m_spRenderer; }
  // Records handed out by the pool so far (blocks of 8, doubling).
  uint32_t GetPoolCapacity() const { return m_uiPoolCapacity; }

  static uint32_t GetMirroredModifiers();
  static void ResetProcessState();

 protected:
  // The mapping steps; each answers with the system's error as it stands.
  uint32_t MapKeyboardActions();
  uint32_t MapMouseActions();
  uint32_t MapGamePadActions();
  void MapGamePad(NiInputGamePad* pad);
  void MapKeyOrMouse(NiInputDevice* device, uint32_t kindBit, bool mouse);
  void ReleaseDevices();
  NiActionData* TakeRecord();

  uint32_t m_uiLastError = 0;
  NiPointer<NiRenderer> m_spRenderer;
  Mode m_eMode = kImmediate;
  uint32_t m_uiKeyboardFlags = 0, m_uiMouseFlags = 0, m_uiThirdFlags = 0;
  int32_t m_iAxisMin = -100, m_iAxisMax = 100;
  bool m_bEnumerated = false;
  std::vector<NiInputDeviceDescPtr> m_kAvailable;
  size_t m_uiAvailableIter = 0;
  NiPointer<NiInputKeyboard> m_spKeyboard;
  NiPointer<NiInputMouse> m_spMouse;
  NiPointer<NiInputGamePad> m_aspGamePads[kMaxGamePads];
  NiPointer<NiInputActionMap> m_spActionMap;
  std::deque<NiActionData*> m_kActionQueue;
  size_t m_uiQueueIter = 0;
  // The pool: every record ever made, and the free stack.
  bool m_bPool = false;
  std::vector<std::unique_ptr<NiActionData[]>> m_kPoolBlocks;
  std::vector<NiActionData*> m_kPoolFree;
  uint32_t m_uiPoolBlockSize = 8;
  uint32_t m_uiPoolCapacity = 0;
};
using NiInputSystemPtr = NiPointer<NiInputSystem>;

class NiDI8InputSystem : public NiInputSystem {
 public:
  class DI8CreateParams : public NiInputSystem::CreateParams {
   public:
    plat::WindowHandle m_hWnd = 0;
    // The action names by logical input number; empty selects the default.
    std::string m_akActionNames[NiPadInput::kCount];
  };

  NiDI8InputSystem() = default;
  ~NiDI8InputSystem() override;

  NiInputGamePad* OpenGamePad(uint32_t port, uint32_t slot) override;
  NiInputMouse* OpenMouse() override;
  NiInputKeyboard* OpenKeyboard() override;
  uint32_t AcquireAllDevices() override;
  uint32_t CheckEnumerationStatus() override;
  uint32_t ConfigureDevices() override;
  uint32_t Initialize(CreateParams* params) override;
  uint32_t Shutdown() override;
  // Fills the description's controls from its platform device.
  virtual uint32_t EnumerateDeviceControls(NiInputDeviceDesc* desc);

  // Lists the attached devices and opens every gamepad.
  uint32_t EnumerateDevices();
  const char* GetActionName(uint32_t appData) const;
  bool HasPlatform() const { return m_bPlatform; }

  // The window the last system was made for.
  static plat::WindowHandle GetWindow();
  static void SetWindow(plat::WindowHandle window);

 private:
  friend NiDI8InputSystem* CreateDI8InputSystem(NiInputSystem::CreateParams* params);
  bool m_bPlatform = false;
  std::string m_akActionNames[NiPadInput::kCount];
};

// A new system over the platform's devices, or null (parameters missing or
// not of the DI8 kind, or the platform's input could not be opened).
NiDI8InputSystem* CreateDI8InputSystem(NiInputSystem::CreateParams* params);
