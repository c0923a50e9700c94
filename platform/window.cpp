/*
 * Models a single window as a handle, a rectangle, an active flag and a message queue, with an
 * optional window system behind them. Messages enter through Post, SetActive or a pump of that
 * system, leave through Peek, and reach the window procedure when the caller passes them to
 * Dispatch. A class must be registered before Create will give a handle. Most requests are also
 * written to a call log, before they are checked, so the log holds refused ones as well.
 */
#include "platform/window.h"
#include "platform/window_control.h"

#include <deque>
#include <mutex>

namespace plat::window {
namespace {
// Recursive because locked functions call other locking ones: Create calls RegisteredClass, Reset
// calls UseSystem, and a system being pumped may call Post.
std::recursive_mutex g_mutex;
// A deque, so the pointer RegisteredClass hands out stays good while more
// classes are registered.
std::deque<WindowClass> g_classes;
std::deque<Message> g_queue;
std::vector<std::string> g_calls;
WindowProc g_proc;
WindowHandle g_main = 0;
// Counts up and is not put back by Reset, so a stale handle does not match a later window.
WindowHandle g_next = 0x1000;
bool g_active = true;
// The main window's place: where it was made (at the origin) or last put.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
} g_rect;
std::unique_ptr<WindowSystem> g_system;
bool g_systemOpen = false;
}  // namespace

bool RegisterWindowClass(const WindowClass& cls) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_calls.push_back("register:" + cls.name);
  for (const auto& c : g_classes)
    if (c.name == cls.name) return false;
  g_classes.push_back(cls);
  return true;
}

WindowHandle Create(const std::string& className, const std::string& caption, int width, int height,
                    bool fullScreen, int showCommand) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_calls.push_back("create:" + std::to_string(width) + "x" + std::to_string(height) + ":" +
                    (fullScreen ? "full" : "windowed") + ":" + std::to_string(showCommand));
  // An unknown class is refused before anything changes, so a window already open stays open.
  if (!RegisteredClass(className)) return 0;
  if (g_system) {
    if (g_systemOpen) g_system->Close();
    // A failed Open still yields a handle below; g_systemOpen stays false, and later calls then
    // treat the window as headless.
    g_systemOpen = g_system->Open(caption, width, height, fullScreen, showCommand != 0);
  }
  g_main = g_next++;
  g_rect = {0, 0, width, height};
  return g_main;
}

void Destroy(WindowHandle handle) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_calls.push_back("destroy");
  if (handle != g_main || handle == 0) return;
  g_main = 0;
  if (g_system && g_systemOpen) g_system->Close();
  g_systemOpen = false;
}

bool Place(WindowHandle handle, int x, int y, int width, int height) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_calls.push_back("place:" + std::to_string(x) + "," + std::to_string(y) + ":" +
                    std::to_string(width) + "x" + std::to_string(height));
  if (handle == 0 || handle != g_main || width <= 0 || height <= 0) return false;
  // The system is asked first, so a refused size leaves the recorded place untouched. Without an
  // open system any positive size is accepted.
  if (g_system && g_systemOpen && !g_system->Resize(width, height)) return false;
  g_rect = {x, y, width, height};
  return true;
}

bool GetPlace(WindowHandle handle, int* x, int* y, int* width, int* height) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (handle == 0 || handle != g_main) return false;
  if (x) *x = g_rect.x;
  if (y) *y = g_rect.y;
  if (width) *width = g_rect.width;
  if (height) *height = g_rect.height;
  return true;
}

void Show(WindowHandle handle, ShowKind kind) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_calls.push_back(kind == ShowKind::kMinimise ? "show:minimise" : "show:restore");
  if (handle != 0 && handle == g_main && g_system && g_systemOpen)
    g_system->Show(kind == ShowKind::kMinimise);
}

WindowHandle Main() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_main;
}

void SetWindowProc(WindowProc proc) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_proc = std::move(proc);
}

void Post(const Message& msg) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  g_queue.push_back(msg);
}

bool Peek(Message* out) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // The system is pumped only once the queue is empty, so messages already waiting are handed out
  // before new events are gathered.
  if (g_queue.empty() && g_system) g_system->Pump();
  if (g_queue.empty()) return false;
  if (out) *out = g_queue.front();
  g_queue.pop_front();
  return true;
}

int64_t Dispatch(const Message& msg) {
  // The procedure is copied and called without the lock, so other threads can post while it runs
  // and it may even replace itself.
  WindowProc proc;
  {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_calls.push_back("dispatch:" + std::to_string(msg.id));
    // Set before the procedure runs, so IsActive already gives the new state inside it.
    if (msg.id == kMsgActivateApp) g_active = msg.wparam != 0;
    proc = g_proc;
  }
  return proc ? proc(msg) : 0;
}

size_t Pending() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_queue.size();
}

bool IsActive() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_active;
}

void UseSystem(std::unique_ptr<WindowSystem> system) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (g_system && g_systemOpen) g_system->Close();
  g_systemOpen = false;
  g_system = std::move(system);
}

WindowSystem* System() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_system.get();
}

void PumpSystem() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  if (g_system) g_system->Pump();
}

void SetActive(bool active) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // The flag changes at once, while the procedure learns of it only when the queued message is
  // dispatched.
  g_active = active;
  g_queue.push_back(Message{g_main, kMsgActivateApp, active ? 1u : 0u, 0});
}

std::vector<std::string> Calls() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  return g_calls;
}

const WindowClass* RegisteredClass(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  for (const auto& c : g_classes)
    if (c.name == name) return &c;
  return nullptr;
}

void Reset() {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  // Done first, so an open system window is closed before the state it belongs to is cleared.
  UseSystem(nullptr);
  g_classes.clear();
  g_queue.clear();
  g_calls.clear();
  g_proc = nullptr;
  g_main = 0;
  g_rect = {};
  g_active = true;
}
}  // namespace plat::window
