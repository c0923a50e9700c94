/*
 * Holds one in-memory model of the keyboard, mouse, gamepads and a general controller list, and
 * answers the game's read calls from it. Script text is parsed into timed events, sorted, and
 * applied when due by the read calls that run the script, so devices change only when something
 * asks or a setter is called. Setters write straight into the same state, so scripted and direct
 * input mix. Open loads a default script unless one was already set. Reads of the keyboard and
 * mouse fail until Open has run, while gamepad and controller calls do not check for it.
 */
#include "platform/input.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/disk_file.h"
#include "platform/environment.h"
#include "platform/faults.h"
#include "platform/input_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/window.h"

namespace plat::input {
namespace {

constexpr const char* kScriptEnv = "GAME_INPUT_SCRIPT";
constexpr const char* kScriptDataName = "input_script.txt";
// The limit is inclusive: a file of exactly 1048576 bytes still loads.
constexpr int64_t kMaxScriptBytes = 1 << 20;
constexpr size_t kMaxVibrationCalls = 4096;

struct Gamepad {
  bool connected = false;
  GamepadCaps caps;
  GamepadState state;
  // -1 while the pad is disconnected. Entries are never erased singly, so a stored index stays
  // right until ResetInput replaces everything.
  int controller = -1;  // its entry in the controller list
};

struct Controller {
  ControllerInfo info;
  ControllerState state;
  int32_t force = 0;
  // False hides the entry from info, reads and force, but it keeps its place so that later indexes
  // do not shift.
  bool attached = true;
};

struct InputState {
  bool open = false;
  bool scriptLoaded = false;
  int openCount = 0;
  // Slot 0 counts the keyboard, slot 1 every other device.
  int acquireCount[2] = {0, 0};
  uint8_t keys[kKeyCount] = {};
  MouseState mouse;  // buttons and the moves gathered since the last read
  Gamepad pads[kGamepadSlots];
  std::vector<Controller> controllers;
  std::vector<InputEvent> script;
  size_t nextEvent = 0;
  uint32_t scriptStartMs = 0;
  std::vector<VibrationCall> vibration;
  int injectedMoves = 0;
};

InputState& S() {
  static InputState s;
  return s;
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Adds without overflow.
int32_t AddSaturated(int32_t a, int32_t b) {
  // The sum is made in 64 bits before clamping: INT32_MAX + 1 becomes 2147483648 and comes back as
  // 2147483647.
  const int64_t v = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Callers must have checked the range of user. Connecting a pad that is already connected replaces
// its caps, zeroes its state and keeps its list entry. Reconnecting after Disconnect adds a new
// entry: with no other controllers, pad 0 is entry 0, then entry 1, and ControllerCount gives 2.
void Connect(int user, const GamepadCaps& caps) {
  Gamepad& p = S().pads[user];
  p.caps = caps;
  p.state = GamepadState{};
  if (!p.connected) {
    ControllerInfo info;
    // The entry only announces the pad; its buttons and sticks live in Gamepad::state.
    info.isGamepad = 1;
    S().controllers.push_back(Controller{info, ControllerState{}, 0, true});
    p.controller = static_cast<int>(S().controllers.size()) - 1;
  } else if (p.controller >= 0) {
    S().controllers[p.controller].attached = true;
  }
  p.connected = true;
}

void Disconnect(int user) {
  Gamepad& p = S().pads[user];
  // The entry must be detached before the index to it is dropped below.
  if (p.connected && p.controller >= 0) S().controllers[p.controller].attached = false;
  p.connected = false;
  p.controller = -1;
  p.state = GamepadState{};
}

// Ranges are checked here as well as in ParseLine, because events handed to SetScript directly
// never went through the parser.
void Apply(const InputEvent& e) {
  InputState& s = S();
  const int i = e.index;
  switch (e.kind) {
    case InputEvent::Kind::kKey:
      if (i >= 0 && i < kKeyCount) s.keys[i] = e.values[0] ? 0x80 : 0;
      break;
    case InputEvent::Kind::kMouseMove:
      // Moves add up until ReadMouse takes them: events of 5 and 7 are read as one move of 12.
      s.mouse.dx = AddSaturated(s.mouse.dx, e.values[0]);
      s.mouse.dy = AddSaturated(s.mouse.dy, e.values[1]);
      s.mouse.wheel = AddSaturated(s.mouse.wheel, e.values[2]);
      break;
    case InputEvent::Kind::kMouseButton:
      if (i >= 0 && i < kMouseButtons) s.mouse.buttons[i] = e.values[0] ? 0x80 : 0;
      break;
    default:
      // All the pad kinds share this branch, so one slot check covers them.
      if (i < 0 || i >= kGamepadSlots) break;
      if (e.kind == InputEvent::Kind::kPadConnect) {
        GamepadCaps caps;
        caps.leftMotor = static_cast<uint16_t>(Clamp(e.values[0], 0, 65535));
        caps.rightMotor = static_cast<uint16_t>(Clamp(e.values[1], 0, 65535));
        Connect(i, caps);
        break;
      }
      if (e.kind == InputEvent::Kind::kPadDisconnect) {
        Disconnect(i);
        break;
      }
      GamepadState& g = s.pads[i].state;
      // Events for a disconnected pad are dropped; a script has to connect the pad first.
      if (!s.pads[i].connected) break;
      if (e.kind == InputEvent::Kind::kPadButtons) {
        // Bits 0x0400 and 0x0800 are always cleared, so 65535 is stored as 62463. SetGamepadState
        // applies the same mask.
        g.buttons = static_cast<uint16_t>(Clamp(e.values[0], 0, 65535) & ~0x0C00);
      } else if (e.kind == InputEvent::Kind::kPadTriggers) {
        g.leftTrigger = static_cast<uint8_t>(Clamp(e.values[0], 0, 255));
        g.rightTrigger = static_cast<uint8_t>(Clamp(e.values[1], 0, 255));
      } else {
        int16_t* sticks[4] = {&g.thumbLX, &g.thumbLY, &g.thumbRX, &g.thumbRY};
        for (int k = 0; k < 4; ++k)
          *sticks[k] = static_cast<int16_t>(Clamp(e.values[k], -32768, 32767));
      }
      // Goes up for each applied event, even when the values are the same as before.
      ++g.packet;
      break;
  }
}

// Applies every script event that is due.
void RunScript() {
  // A real window system feeds the same devices the script does.
  window::PumpSystem();
  InputState& s = S();
  if (s.nextEvent >= s.script.size()) return;
  // Unsigned subtraction stays right when the tick count wraps: a start of 0xFFFFFFF0 and a tick
  // of 0x10 give 32 ms.
  const uint32_t now = TickMs() - s.scriptStartMs;
  // Stops at the first future event, which relies on SetScript having sorted the list. All due
  // events land in one go, so a key pressed at 100 and released at 120 is never seen down by reads
  // at 90 and 130.
  while (s.nextEvent < s.script.size() && s.script[s.nextEvent].timeMs <= now)
    Apply(s.script[s.nextEvent++]);
}

// Base 0 accepts decimal, 0x hex and leading-zero octal, so "010" is 8. The whole word must be a
// number within lo to hi; otherwise out is left untouched.
bool ParseInt(std::string_view word, int32_t lo, int32_t hi, int32_t* out) {
  if (word.empty() || word.size() > 16) return false;
  // strtoll needs a terminated string, which a view into the script text is not.
  const std::string text(word);
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || !end || *end != 0 || v < lo || v > hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

bool ParseUpDown(std::string_view word, int32_t* out) {
  if (word == "down")
    *out = 1;
  else if (word == "up")
    *out = 0;
  else
    return false;
  return true;
}

// Word 0 is the time in milliseconds and word 1 the device; the rest depends on the device. "250
// mouse 5 -3" gives timeMs 250, a mouse move and values 5 and -3. On false, e may be partly filled
// and must be discarded.
bool ParseLine(const std::vector<std::string_view>& w, InputEvent* e) {
  using K = InputEvent::Kind;
  int32_t t = 0;
  if (w.size() < 2 || !ParseInt(w[0], 0, INT32_MAX, &t)) return false;
  e->timeMs = static_cast<uint32_t>(t);
  const std::string_view cmd = w[1];
  const size_t n = w.size();
  if (cmd == "key") {
    e->kind = K::kKey;
    return n == 4 && ParseInt(w[2], 0, kKeyCount - 1, &e->index) &&
           ParseUpDown(w[3], &e->values[0]);
  }
  if (cmd == "mouse") {
    e->kind = K::kMouseMove;
    // The fifth word, the wheel, is optional.
    if (n != 4 && n != 5) return false;
    for (size_t k = 2; k < n; ++k)
      if (!ParseInt(w[k], -100000, 100000, &e->values[k - 2])) return false;
    return true;
  }
  if (cmd == "mousebutton") {
    e->kind = K::kMouseButton;
    return n == 4 && ParseInt(w[2], 0, kMouseButtons - 1, &e->index) &&
           ParseUpDown(w[3], &e->values[0]);
  }
  // Every pad line needs a slot and an action, so the count is checked before w[2] and w[3] are
  // read.
  if (cmd != "pad" || n < 4 || !ParseInt(w[2], 0, kGamepadSlots - 1, &e->index)) return false;
  const std::string_view what = w[3];
  if (what == "connect") {
    e->kind = K::kPadConnect;
    if (n == 4) return true;
    return n == 6 && ParseInt(w[4], 0, 65535, &e->values[0]) &&
           ParseInt(w[5], 0, 65535, &e->values[1]);
  }
  if (what == "disconnect") {
    e->kind = K::kPadDisconnect;
    return n == 4;
  }
  if (what == "buttons") {
    e->kind = K::kPadButtons;
    return n == 5 && ParseInt(w[4], 0, 65535, &e->values[0]);
  }
  if (what == "triggers") {
    e->kind = K::kPadTriggers;
    return n == 6 && ParseInt(w[4], 0, 255, &e->values[0]) && ParseInt(w[5], 0, 255, &e->values[1]);
  }
  if (what == "sticks") {
    e->kind = K::kPadSticks;
    // Four axes follow the action, in the order Apply stores them: left X, left Y, right X, right
    // Y.
    if (n != 8) return false;
    for (int k = 0; k < 4; ++k)
      if (!ParseInt(w[4 + k], -32768, 32767, &e->values[k])) return false;
    return true;
  }
  return false;
}

void LoadDefaultScript() {
  const std::optional<std::string> env = EnvironmentValue(kScriptEnv);
  // A variable that is set wins outright: if its file fails, the data file is not tried. An empty
  // value counts as unset.
  if (env && !env->empty()) {
    if (!LoadScriptFile(env->c_str()))
      Log("input: the script '%s' could not be read; no scripted input", env->c_str());
    return;
  }
  if (auto path = ResolveDataPath(kScriptDataName)) LoadScriptFile(*path);
}

}  // namespace

bool Open() {
  InputState& s = S();
  ++s.openCount;
  if (!s.open) {
    s.open = true;
    // Only the first Open gets here, and a script given earlier through SetScript is kept.
    if (!s.scriptLoaded) LoadDefaultScript();
  }
  return true;
}

// Counts the call even before Open, when it returns false.
bool Acquire(Device device) {
  ++S().acquireCount[device == Device::kKeyboard ? 0 : 1];
  return S().open;
}

// The caller must supply kKeyCount bytes; they are written only when the result is kOk.
ReadStatus ReadKeyboard(uint8_t keys[kKeyCount]) {
  if (!S().open || TakeFault(Fault::kInputRead)) return ReadStatus::kFailed;
  // Returns before the script runs, so due events wait for a later call.
  if (TakeFault(Fault::kInputLost)) return ReadStatus::kLost;
  RunScript();
  std::memcpy(keys, S().keys, kKeyCount);
  return ReadStatus::kOk;
}

ReadStatus ReadMouse(MouseState* out) {
  if (!out || !S().open || TakeFault(Fault::kInputRead)) return ReadStatus::kFailed;
  if (TakeFault(Fault::kInputLost)) return ReadStatus::kLost;
  RunScript();
  MouseState& m = S().mouse;
  *out = m;
  // Buttons persist but movement is handed out once. A failed or lost read does not get here, so
  // its movement is kept for the next one.
  m.dx = m.dy = m.wheel = 0;
  return ReadStatus::kOk;
}

// Adds to the same totals as AddMouseMove, but is also counted for InjectedMouseMoves.
void MoveMouse(int32_t dx, int32_t dy) {
  ++S().injectedMoves;
  S().mouse.dx = AddSaturated(S().mouse.dx, dx);
  S().mouse.dy = AddSaturated(S().mouse.dy, dy);
}

bool GetGamepadState(int user, GamepadState* out) {
  if (user < 0 || user >= kGamepadSlots || !out) return false;
  // Runs before the connection check, so a connect event that is due takes effect in this very
  // call.
  RunScript();
  const Gamepad& p = S().pads[user];
  if (!p.connected || TakeFault(Fault::kInputRead)) return false;
  *out = p.state;
  return true;
}

bool GetGamepadCaps(int user, GamepadCaps* out) {
  if (user < 0 || user >= kGamepadSlots || !out || !S().pads[user].connected) return false;
  *out = S().pads[user].caps;
  return true;
}

bool SetGamepadVibration(int user, uint16_t leftSpeed, uint16_t rightSpeed) {
  if (user < 0 || user >= kGamepadSlots || !S().pads[user].connected) return false;
  // Pads are told to stop every frame: keep the latest calls only.
  std::vector<VibrationCall>& calls = S().vibration;
  // Room for all at the first call, so a steady frame never grows the list.
  if (calls.capacity() < kMaxVibrationCalls) calls.reserve(kMaxVibrationCalls);
  // Dropping half at once means the list is shifted once in 2048 calls, not on each one. At 4096
  // entries the oldest 2048 go, and the new call makes 2049.
  if (calls.size() >= kMaxVibrationCalls)
    calls.erase(calls.begin(), calls.begin() + kMaxVibrationCalls / 2);
  calls.push_back(VibrationCall{user, leftSpeed, rightSpeed});
  // The call is recorded and reported as successful even with no window system to pass it to.
  if (WindowSystem* system = window::System()) system->Rumble(user, leftSpeed, rightSpeed);
  return true;
}

// Detached entries are counted too, so GetControllerInfo can still return false for an index below
// this count.
int ControllerCount() {
  RunScript();
  return static_cast<int>(S().controllers.size());
}

bool GetControllerInfo(int index, ControllerInfo* out) {
  if (index < 0 || index >= static_cast<int>(S().controllers.size()) || !out) return false;
  const Controller& c = S().controllers[index];
  if (!c.attached) return false;
  *out = c.info;
  return true;
}

ReadStatus ReadController(int index, ControllerState* out) {
  if (index < 0 || index >= static_cast<int>(S().controllers.size()) || !out)
    return ReadStatus::kFailed;
  if (!S().controllers[index].attached || TakeFault(Fault::kInputRead)) return ReadStatus::kFailed;
  if (TakeFault(Fault::kInputLost)) return ReadStatus::kLost;
  // Connect events may grow the list and move its elements, so the entry is looked up again
  // afterwards and no reference is held across this call.
  RunScript();
  *out = S().controllers[index].state;
  return ReadStatus::kOk;
}

bool SetControllerForce(int index, int32_t magnitude) {
  if (index < 0 || index >= static_cast<int>(S().controllers.size())) return false;
  Controller& c = S().controllers[index];
  if (!c.attached || !c.info.forceFeedback) return false;
  c.force = magnitude;
  return true;
}

// --- Controls
// --------------------------------------------------------------------------------------

void ResetInput() { S() = InputState{}; }

void SetScript(const std::vector<InputEvent>& events) {
  InputState& s = S();
  s.script = events;
  // A stable sort keeps events with equal times in their given order, so a down and an up in the
  // same millisecond do not swap.
  std::stable_sort(s.script.begin(), s.script.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.timeMs < b.timeMs; });
  s.nextEvent = 0;
  // Event times count from this call, not from Open.
  s.scriptStartMs = TickMs();
  s.scriptLoaded = true;
}

// Appends the good lines to out even when others are bad; false means at least one was skipped. A
// null out only checks the text.
bool ParseScript(std::string_view text, std::vector<InputEvent>* out) {
  bool allGood = true;
  int lineNo = 0;
  while (!text.empty()) {
    // Blank and comment lines count too, so the logged number matches the file.
    ++lineNo;
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      const size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      // Trailing blanks leave start equal to i, and no empty word is added.
      if (i > start) words.push_back(line.substr(start, i - start));
    }
    if (words.empty()) continue;
    InputEvent e;
    if (!ParseLine(words, &e)) {
      Log("input: script line %d is not an input event; skipped", lineNo);
      allGood = false;
      continue;
    }
    if (out) out->push_back(e);
  }
  return allGood;
}

// True means the file was read, not that each line parsed. On failure the script already in place
// goes on.
bool LoadScriptFile(const std::string& path) {
  DiskFile f = DiskFile::Open(path, FileAccess::kRead);
  if (!f.IsOpen()) return false;
  const int64_t size = f.Size();
  if (size < 0 || size > kMaxScriptBytes) {
    Log("input: the script '%s' is not a readable size; ignored", PrintableName(path).c_str());
    return false;
  }
  std::string text(static_cast<size_t>(size), '\0');
  // A short read rejects the file, so half a script is never run.
  if (f.Read(text.data(), text.size()) != size) {
    Log("input: the script '%s' could not be read whole; ignored", PrintableName(path).c_str());
    return false;
  }
  std::vector<InputEvent> events;
  ParseScript(text, &events);
  SetScript(events);
  return true;
}

size_t PendingScriptEvents() { return S().script.size() - S().nextEvent; }

void SetKey(int code, bool down) {
  if (code >= 0 && code < kKeyCount) S().keys[code] = down ? 0x80 : 0;
}

void SetMouseButton(int button, bool down) {
  if (button >= 0 && button < kMouseButtons) S().mouse.buttons[button] = down ? 0x80 : 0;
}

void AddMouseMove(int32_t dx, int32_t dy, int32_t wheel) {
  MouseState& m = S().mouse;
  m.dx = AddSaturated(m.dx, dx);
  m.dy = AddSaturated(m.dy, dy);
  m.wheel = AddSaturated(m.wheel, wheel);
}

void ConnectGamepad(int user, const GamepadCaps& caps) {
  if (user >= 0 && user < kGamepadSlots) Connect(user, caps);
}

void DisconnectGamepad(int user) {
  if (user >= 0 && user < kGamepadSlots) Disconnect(user);
}

// Replaces the whole state, packet number included; later script events count on from that number.
void SetGamepadState(int user, const GamepadState& state) {
  if (user < 0 || user >= kGamepadSlots || !S().pads[user].connected) return;
  S().pads[user].state = state;
  S().pads[user].state.buttons &= static_cast<uint16_t>(~0x0C00);
}

// The returned index stays valid until ResetInput.
int AddController(const ControllerInfo& info) {
  S().controllers.push_back(Controller{info, ControllerState{}, 0, true});
  return static_cast<int>(S().controllers.size()) - 1;
}

void SetControllerState(int index, const ControllerState& state) {
  if (index >= 0 && index < static_cast<int>(S().controllers.size()))
    S().controllers[index].state = state;
}

// This is the live list, so later vibration calls change what the reference shows.
const std::vector<VibrationCall>& VibrationCalls() { return S().vibration; }

// 0 can mean a bad index as well as no force; detached entries still report their last force.
int32_t ControllerForce(int index) {
  if (index < 0 || index >= static_cast<int>(S().controllers.size())) return 0;
  return S().controllers[index].force;
}

int OpenCount() { return S().openCount; }
int AcquireCount(Device device) { return S().acquireCount[device == Device::kKeyboard ? 0 : 1]; }
int InjectedMouseMoves() { return S().injectedMoves; }

}  // namespace plat::input
