/*
 * Turns SDL2 events into the program's queued window messages and input device state. Pump drains
 * SDL's queue through Handle, which posts window, key and character messages and sets keys, mouse
 * and pads directly; the key table and the pad conversion above the SDL part need no SDL and are
 * built either way. Start must succeed before Open, and the factory sees to that. The latest
 * system built is remembered in g_installed, through which the OpenGL side finds the open window.
 * Without SDL the factory reports why and returns null.
 */
#include "platform/gpu_gl/window_sdl.h"

#include "platform/gpu_gl/back_end.h"

#include <algorithm>
#include <utility>

#include "platform/input_control.h"
#include "platform/log.h"

namespace plat::window {
namespace {

// SDL scan codes (the USB usage numbers) and our set-1 codes.
constexpr std::pair<uint16_t, uint8_t> kKeys[] = {
    {4, 0x1E},   {5, 0x30},   {6, 0x2E},   {7, 0x20},   {8, 0x12},   {9, 0x21},   {10, 0x22},
    {11, 0x23},  {12, 0x17},  {13, 0x24},  {14, 0x25},  {15, 0x26},  {16, 0x32},  {17, 0x31},
    {18, 0x18},  {19, 0x19},  {20, 0x10},  {21, 0x13},  {22, 0x1F},  {23, 0x14},  {24, 0x16},
    {25, 0x2F},  {26, 0x11},  {27, 0x2D},  {28, 0x15},  {29, 0x2C},  {30, 0x02},  {31, 0x03},
    {32, 0x04},  {33, 0x05},  {34, 0x06},  {35, 0x07},  {36, 0x08},  {37, 0x09},  {38, 0x0A},
    {39, 0x0B},  {40, 0x1C},  {41, 0x01},  {42, 0x0E},  {43, 0x0F},  {44, 0x39},  {45, 0x0C},
    {46, 0x0D},  {47, 0x1A},  {48, 0x1B},  {49, 0x2B},  {51, 0x27},  {52, 0x28},  {53, 0x29},
    {54, 0x33},  {55, 0x34},  {56, 0x35},  {57, 0x3A},  {58, 0x3B},  {59, 0x3C},  {60, 0x3D},
    {61, 0x3E},  {62, 0x3F},  {63, 0x40},  {64, 0x41},  {65, 0x42},  {66, 0x43},  {67, 0x44},
    {68, 0x57},  {69, 0x58},  {70, 0xB7},  {71, 0x46},  {72, 0xC5},  {73, 0xD2},  {74, 0xC7},
    {75, 0xC9},  {76, 0xD3},  {77, 0xCF},  {78, 0xD1},  {79, 0xCD},  {80, 0xCB},  {81, 0xD0},
    {82, 0xC8},  {83, 0x45},  {84, 0xB5},  {85, 0x37},  {86, 0x4A},  {87, 0x4E},  {88, 0x9C},
    {89, 0x4F},  {90, 0x50},  {91, 0x51},  {92, 0x4B},  {93, 0x4C},  {94, 0x4D},  {95, 0x47},
    {96, 0x48},  {97, 0x49},  {98, 0x52},  {99, 0x53},  {101, 0xDD}, {224, 0x1D}, {225, 0x2A},
    {226, 0x38}, {227, 0xDB}, {228, 0x9D}, {229, 0x36}, {230, 0xB8}, {231, 0xDC},
};

// Gamepad button bits in SDL's button order.
constexpr uint16_t kPadBits[SdlPadReading::kButtons] = {
    0x1000, 0x2000, 0x4000, 0x8000, 0x0020, 0,      0x0010, 0x0040,
    0x0080, 0x0100, 0x0200, 0x0001, 0x0002, 0x0004, 0x0008,
};

// The lowest value has no positive twin in 16 bits: -32768 becomes 32767 instead of wrapping back
// to itself.
int16_t Upward(int16_t y) { return y == INT16_MIN ? INT16_MAX : int16_t(-y); }
// Scales 0..32767 to 0..255, rounding down: 16384 gives 127 and 32767 gives 255. The product needs
// the 32-bit type.
uint8_t TriggerOf(int16_t v) { return v <= 0 ? 0 : uint8_t(int32_t(v) * 255 / 32767); }

}  // namespace

uint8_t KeyCodeOfSdlScancode(int scancode) {
  const auto* end = std::end(kKeys);
  // The binary search relies on kKeys staying sorted by SDL code. A code in a gap lands on the
  // next entry and fails the equality test: 50 finds 51 and answers 0.
  const auto* at = std::lower_bound(
      std::begin(kKeys), end, scancode,
      [](const std::pair<uint16_t, uint8_t>& e, int code) { return e.first < code; });
  return at != end && at->first == scancode ? at->second : 0;
}

input::GamepadState GamepadStateOf(const SdlPadReading& r) {
  input::GamepadState s;
  // The guide button's entry in kPadBits is 0, so holding it changes nothing in the result.
  for (int b = 0; b < SdlPadReading::kButtons; ++b)
    if (r.buttons[b]) s.buttons = uint16_t(s.buttons | kPadBits[b]);
  s.thumbLX = r.axes[0];
  s.thumbLY = Upward(r.axes[1]);
  s.thumbRX = r.axes[2];
  s.thumbRY = Upward(r.axes[3]);
  s.leftTrigger = TriggerOf(r.axes[4]);
  s.rightTrigger = TriggerOf(r.axes[5]);
  return s;
}

}  // namespace plat::window

#if GAME_GPU_GL

#include <SDL2/SDL.h>

namespace plat::window {
namespace {

class SdlWindowSystem;
// Set by the constructor and cleared by the destructor only if it still points at that object, so
// a newer system keeps its place when an older one goes.
SdlWindowSystem* g_installed = nullptr;

class SdlWindowSystem final : public WindowSystem {
 public:
  SdlWindowSystem() { g_installed = this; }
  // The window and the pads are closed before the subsystems they belong to are shut down.
  ~SdlWindowSystem() override {
    Close();
    for (auto& pad : pads_)
      if (pad.controller) SDL_GameControllerClose(pad.controller);
    if (controllers_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (g_installed == this) g_installed = nullptr;
  }

  bool Start(std::string* why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      // No display: SDL's offscreen driver, unless a driver was asked for.
      const std::string first = SDL_GetError();
      // A driver already asked for ends the attempt at once; otherwise the comma expression sets
      // the hint and tries again. The first error was copied beforehand because the retry can
      // replace SDL's text.
      if (SDL_GetHint(SDL_HINT_VIDEODRIVER) || (SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen"),
                                                SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)) {
        *why = "no video: " + first;
        return false;
      }
    }
    // Controllers are a bonus: the keyboard and mouse work without them.
    controllers_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return true;
  }

  const char* Name() const override { return "sdl"; }

  bool Open(const std::string& title, int width, int height, bool fullScreen, bool shown) override {
    Close();
    // SDL applies these attributes when it creates the window, so they must come before
    // SDL_CreateWindow. Version 3.3 core is what GLSL 330 needs.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    uint32_t flags = SDL_WINDOW_OPENGL;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    if (!shown) flags |= SDL_WINDOW_HIDDEN;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(width, 1), std::max(height, 1), flags);
    if (!window_) {
      Log("window: no SDL window %dx%d: %s", width, height, SDL_GetError());
      return false;
    }
    return true;
  }

  // Clearing the pointer makes a second Close harmless and lets OpenSdlWindow answer null until
  // the next Open.
  void Close() override {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
  }

  void Pump() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
  }

  // SDL stops the motors by itself after 1000 milliseconds, so a longer rumble needs repeated
  // calls. An empty slot or a user out of range answers false.
  bool Rumble(int user, uint16_t left, uint16_t right) override {
    if (user < 0 || user >= input::kGamepadSlots || !pads_[user].controller) return false;
    return SDL_GameControllerRumble(pads_[user].controller, left, right, 1000) == 0;
  }

  SDL_Window* window() const { return window_; }

 private:
  // A null controller marks a free slot. The id is SDL's instance id, which stays with the pad
  // while it is connected, unlike a device index.
  struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
  };

  // The qualified name is needed: inside the class, plain Post would find this method and not the
  // queue's function.
  void Post(uint32_t id, uint64_t wparam, int64_t lparam) {
    window::Post(Message{Main(), id, wparam, lparam});
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_WINDOWEVENT:
        return HandleWindow(e.window);
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const uint8_t code = KeyCodeOfSdlScancode(e.key.keysym.scancode);
        if (code == 0) return;
        const bool down = e.type == SDL_KEYDOWN;
        // The key's state is set before its message is queued. Auto-repeat sets the same state
        // again and is told apart by a 1 in the last message field.
        input::SetKey(code, down);
        Post(down ? kMsgKeyDown : kMsgKeyUp, code, e.key.repeat ? 1 : 0);
        return;
      }
      case SDL_TEXTINPUT:
        // Plain characters only: the game's text entry is single-byte.
        for (const char* c = e.text.text; *c; ++c)
          if (static_cast<unsigned char>(*c) < 0x80) Post(kMsgChar, uint8_t(*c), 0);
        return;
      case SDL_MOUSEMOTION:
        input::AddMouseMove(e.motion.xrel, e.motion.yrel, 0);
        return;
      case SDL_MOUSEWHEEL:
        // One notch is 120, as the wheel reports it elsewhere.
        input::AddMouseMove(0, 0, e.wheel.y * 120);
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        static constexpr int kButtonOf[] = {-1, 0, 2, 1, 3, -1};  // left, middle, right, x1
        // Button numbers past the table are caught here before the lookup; -1 entries are dropped
        // as well. SDL's right button, 3, becomes 1.
        const int b = e.button.button < 6 ? kButtonOf[e.button.button] : -1;
        if (b >= 0) input::SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        return;
      }
      // The added event carries a device index, while the removed, button and axis events carry an
      // instance id; the two must not be mixed.
      case SDL_CONTROLLERDEVICEADDED:
        return AddPad(e.cdevice.which);
      case SDL_CONTROLLERDEVICEREMOVED:
        return RemovePad(e.cdevice.which);
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        return ReadPad(e.cbutton.which);
      case SDL_CONTROLLERAXISMOTION:
        return ReadPad(e.caxis.which);
      case SDL_QUIT:
        // With the window open its own close event has asked already.
        if (!window_) Post(kMsgClose, 0, 0);
        return;
      default:
        return;
    }
  }

  void HandleWindow(const SDL_WindowEvent& w) {
    // Width goes in the low 16 bits and height in the next 16: 1280x720 gives 0x02D00500. The
    // unsigned casts keep a sign from spreading into the upper bits.
    const auto packed = [](int32_t width, int32_t height) {
      return int64_t(uint16_t(width)) | int64_t(uint16_t(height)) << 16;
    };
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE:
        return Post(kMsgClose, 0, 0);
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        return Post(kMsgActivateApp, 1, 0);
      case SDL_WINDOWEVENT_FOCUS_LOST:
        return Post(kMsgActivateApp, 0, 0);
      case SDL_WINDOWEVENT_MINIMIZED:
        return Post(kMsgSize, kSizeMinimised, 0);
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int width = 0, height = 0;
        // Maximise and restore events bring no size, so the window is asked; a size change brings
        // its own, which replaces the answer.
        if (window_) SDL_GetWindowSize(window_, &width, &height);
        if (w.event == SDL_WINDOWEVENT_SIZE_CHANGED) width = w.data1, height = w.data2;
        return Post(kMsgSize, w.event == SDL_WINDOWEVENT_MAXIMIZED ? kSizeMaximised : kSizeRestored,
                    packed(width, height));
      }
      default:
        return;
    }
  }

  // Free slots hold id -1, so the controller is tested too, or an id of -1 would match an empty
  // slot.
  int SlotOf(SDL_JoystickID id) const {
    for (int i = 0; i < input::kGamepadSlots; ++i)
      if (pads_[i].controller && pads_[i].id == id) return i;
    return -1;
  }

  // Takes the lowest free slot, so a pad plugged in after another was removed fills the gap.
  void AddPad(int deviceIndex) {
    if (!controllers_) return;
    int slot = 0;
    while (slot < input::kGamepadSlots && pads_[slot].controller) ++slot;
    if (slot == input::kGamepadSlots) return;  // a fifth pad is not read
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (SlotOf(id) >= 0) {  // already open: SDL reports attached pads twice
      // SDL counts the opens of a controller, so this gives back only the extra one and the pad in
      // its slot stays open.
      SDL_GameControllerClose(c);
      return;
    }
    pads_[slot] = Pad{c, id};
    input::GamepadCaps caps;
    if (SDL_GameControllerHasRumble(c)) caps.leftMotor = caps.rightMotor = 0xFFFF;
    input::ConnectGamepad(slot, caps);
    // Reads the pad at once, so buttons already held count without waiting for an event. The slot
    // must be filled first, since ReadPad looks it up by id.
    ReadPad(id);
  }

  // Emptying the slot also makes ReadPad ignore events still queued for this id.
  void RemovePad(SDL_JoystickID id) {
    const int slot = SlotOf(id);
    if (slot < 0) return;
    SDL_GameControllerClose(pads_[slot].controller);
    pads_[slot] = Pad{};
    input::DisconnectGamepad(slot);
  }

  // One button or axis event rereads the whole pad, so the state handed on is a full one and not a
  // change to the last.
  void ReadPad(SDL_JoystickID id) {
    const int slot = SlotOf(id);
    if (slot < 0) return;
    SDL_GameController* c = pads_[slot].controller;
    SdlPadReading r;
    for (int b = 0; b < SdlPadReading::kButtons; ++b)
      r.buttons[b] = SDL_GameControllerGetButton(c, SDL_GameControllerButton(b)) != 0;
    for (int a = 0; a < SdlPadReading::kAxes; ++a)
      r.axes[a] = SDL_GameControllerGetAxis(c, SDL_GameControllerAxis(a));
    input::GamepadState s = GamepadStateOf(r);
    s.packet = ++packets_[slot];
    input::SetGamepadState(slot, s);
  }

  SDL_Window* window_ = nullptr;
  bool controllers_ = false;
  Pad pads_[input::kGamepadSlots];
  // Kept outside Pad so that removing a pad does not restart its count: each reading in a slot
  // gets a number different from the one before.
  uint32_t packets_[input::kGamepadSlots] = {};
};

}  // namespace
}  // namespace plat::window

namespace plat::gpu::gl {

std::unique_ptr<WindowSystem> CreateSdlWindowSystem(std::string* why) {
  std::string reason;
  auto system = std::make_unique<window::SdlWindowSystem>();
  // On failure the half-started system is destroyed on return, and its destructor takes it out of
  // g_installed.
  if (!system->Start(&reason)) {
    if (why) *why = reason;
    return nullptr;
  }
  return system;
}

SDL_Window* OpenSdlWindow() {
  return window::g_installed ? window::g_installed->window() : nullptr;
}

}  // namespace plat::gpu::gl

#else

namespace plat::gpu::gl {

std::unique_ptr<WindowSystem> CreateSdlWindowSystem(std::string* why) {
  if (why) *why = "this build has no SDL";
  return nullptr;
}

SDL_Window* OpenSdlWindow() { return nullptr; }

}  // namespace plat::gpu::gl

#endif
