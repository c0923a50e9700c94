#pragma once
// The one game window and its message queue. Headless: nothing is shown;
// messages are queued by the platform or by tests and dispatched to the
// window procedure when the game pumps them. Deterministic; main thread
// only, except Post, which any thread may call.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

using WindowHandle = uintptr_t;  // 0 = none

enum MessageId : uint32_t {
  kMsgNone = 0,
  kMsgActivateApp = 0x001C,  // wparam: 1 active, 0 inactive
  kMsgClose = 0x0010,
  kMsgQuit = 0x0012,
  kMsgKeyDown = 0x0100,
  kMsgKeyUp = 0x0101,
  kMsgChar = 0x0102,
  kMsgUser = 0x0400,
};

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

namespace window {
// Class registration and creation, as the start-up asks for them.
bool RegisterWindowClass(const WindowClass& cls);
WindowHandle Create(const std::string& className, int width, int height, bool fullScreen,
                    int showCommand);
void Destroy(WindowHandle handle);
WindowHandle Main();
void SetWindowProc(WindowProc proc);

// Queue: Post appends; Peek removes the oldest message (false when empty);
// Dispatch hands a message to the window procedure.
void Post(const Message& msg);
bool Peek(Message* out);
int64_t Dispatch(const Message& msg);
size_t Pending();
// Whether the window is the active one.
bool IsActive();

}  // namespace window
}  // namespace plat
