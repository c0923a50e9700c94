#pragma once
// The one game window and its message queue. Headless: nothing is shown;
// messages are queued by the platform or by tests and dispatched to the
// window procedure when the game pumps them. Deterministic; main thread
// only, except Post, which any thread may call.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

using WindowHandle = uintptr_t;  // 0 = none

enum MessageId : uint32_t {
  kMsgNone = 0,
  kMsgDestroy = 0x0002,
  kMsgSize = 0x0005,         // wparam: a size kind; lparam: width | height << 16
  kMsgActivateApp = 0x001C,  // wparam: 1 active, 0 inactive
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgUser = 0x0400,
};

// Size kinds of kMsgSize.
enum SizeKind : uint32_t { kSizeRestored = 0, kSizeMinimised = 1, kSizeMaximised = 2 };

struct Message {
  WindowHandle window = 0;
  uint32_t id = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
};

struct WindowClass {
  std::string name;
  uint32_t style = 0;
  int iconResource = 0;
  int menuResource = 0;  // 0 = none
};

using WindowProc = std::function<int64_t(const Message&)>;

// A real window system behind the queue (SDL, in platform/gpu_gl). Without
// one the window is headless. It makes the one window and, when pumped, turns
// its events into queued messages and into the input devices' state
// (platform/input_control.h), so the game reads them as it reads a script.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual const char* Name() const = 0;
  // False (with a log line) when no window can be made; the queue then stays
  // headless for this window.
  virtual bool Open(const std::string& title, int width, int height, bool fullScreen,
                    bool shown) = 0;
  virtual void Close() = 0;
  // Moves the events waiting in the system into the queue and the devices.
  virtual void Pump() = 0;
  // A gamepad's motors (0-65535); false when that pad cannot rumble.
  virtual bool Rumble(int user, uint16_t left, uint16_t right) = 0;
  // The open window's new client size; false when it cannot change.
  virtual bool Resize(int width, int height) {
    (void)width, (void)height;
    return true;
  }
  virtual void Show(bool minimised) { (void)minimised; }
};

namespace window {
// Class registration and creation, as the start-up asks for them.
bool RegisterWindowClass(const WindowClass& cls);
// The caption is the window's title; the class only names the registration.
WindowHandle Create(const std::string& className, const std::string& caption, int width, int height,
                    bool fullScreen, int showCommand);
void Destroy(WindowHandle handle);
WindowHandle Main();
// Moves the window to (x, y) at width x height; false for a window that is
// not the main one or a size the window system refuses.
bool Place(WindowHandle handle, int x, int y, int width, int height);
// Where the main window is: made at the origin, then wherever Place last
// put it; false for a window that is not the main one.
bool GetPlace(WindowHandle handle, int* x, int* y, int* width, int* height);
// Restores or minimises the window.
enum class ShowKind : uint8_t { kRestore, kMinimise };
void Show(WindowHandle handle, ShowKind kind);
void SetWindowProc(WindowProc proc);

// Queue: Post appends; Peek removes the oldest message (false when empty);
// Dispatch hands a message to the window procedure.
void Post(const Message& msg);
bool Peek(Message* out);
int64_t Dispatch(const Message& msg);
size_t Pending();
// Whether the window is the active one.
bool IsActive();

// Installs the window system (null: headless, the default); a window open
// in the old one is closed. Main thread, before the window is created.
void UseSystem(std::unique_ptr<WindowSystem> system);
// The installed system, or null.
WindowSystem* System();
// Pumps the installed system; nothing when headless.
void PumpSystem();

}  // namespace window
}  // namespace plat
