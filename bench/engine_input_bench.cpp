// The engine input system's frame update (keyboard, mouse and four pads
// with their mapped actions) beside a plain copy of the same device states,
// and the engine font's text measuring beside a plain loop summing glyph
// widths from an array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/app/input/ni_input_system.h"
#include "engine/app/ui/ni_font.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_init.h"
#include "platform/clock_control.h"
#include "platform/input_control.h"
#include "platform/log.h"
#include "tools/lib/nff_font_writer.h"

namespace {

// Times the engine's input update with mapped actions against direct reads and copies of the same
// simulated devices, and font text measuring against a loop that sums widths. Both input
// benchmarks get their devices from AttachDevices, which clears the process-wide input state
// before filling it, and both clear it again when done. Both text benchmarks measure the same
// string from SampleText. StartEngine comes before an input system, action map or font is made.
struct Engine {
  Engine() {
    plat::SetLogMuted(true);
    NiInit(nullptr);
  }
};
// The function-local static runs the constructor, and with it NiInit, on the first call only, so
// each benchmark can call this at its start.
void StartEngine() { static Engine engine; }

// Four pads, the keyboard and the mouse, with some keys held and sticks pushed.
void AttachDevices() {
  plat::input::ResetInput();
  NiInputSystem::ResetProcessState();
  for (int user = 0; user < 4; ++user) {
    plat::input::ConnectGamepad(user, plat::input::GamepadCaps{});
    plat::input::GamepadState state;
    // Buttons are 0x1010 for even users and 0x2020 for odd ones; the sticks get 20000, 11000, 2000
    // and -7000, all within int16_t.
    state.buttons = uint16_t(0x1010 << (user & 1));
    state.thumbLX = int16_t(20000 - 9000 * user);
    plat::input::SetGamepadState(user, state);
  }
  for (int key : {17, 30, 31, 32, 42, 57}) plat::input::SetKey(key, true);
}

// `count` actions spread over keys, mouse buttons and axes, pad buttons and
// pad axes, each reporting at every update.
NiInputActionMap* MakeMap(uint32_t count) {
  auto* map = new NiInputActionMap;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t semantic;
    // The remainder picks the kind of input and i / 5 counts within that kind, wrapped to its
    // range: action 7 has 7 % 5 = 2 and 7 / 5 = 1, so it gets the second mouse axis.
    switch (i % 5) {
      case 0:
        semantic = NiInputSemantic::kKeyboard + 2 + (i / 5) % 80;
        break;
      case 1:
        semantic = NiInputSemantic::kMouseButtonFirst + (i / 5) % 8;
        break;
      case 2:
        semantic = NiInputSemantic::kMouseAxisFirst + (i / 5) % 3;
        break;
      case 3:
        semantic = NiInputSemantic::kPadButtonFirst + (i / 5) % 16;
        break;
      default:
        semantic = NiInputSemantic::kPadAxisFirst + (i / 5) % 8;
        break;
    }
    // Modifier rules make a key's second action no duplicate.
    auto* action =
        new NiInputAction(i, semantic, NiInputFlag::kContinuous | NiInputFlag::kModifiers);
    action->m_uiKeyboardModifiers = i / 400;
    // A mouse button comes round again after 8 * 5 = 40 actions: actions 1 and 41 both name the
    // first button, and modifiers 0 and 1 keep them apart.
    action->m_uiMouseModifiers = i / 40;
    action->m_uiGamePadModifiers = 0xFFFF0000u;
    map->Add(action);
  }
  return map;
}

void BM_InputUpdateMapped(benchmark::State& state) {
  StartEngine();
  AttachDevices();
  NiDI8InputSystem::DI8CreateParams params;
  params.m_hWnd = 1;
  params.m_spActionMap = MakeMap(uint32_t(state.range(0)));
  NiInputSystemPtr system = CreateDI8InputSystem(&params);
  system->OpenKeyboard();
  system->OpenMouse();
  for (auto _ : state) {
    benchmark::DoNotOptimize(system->UpdateActionMap());
    system->FlushActions();
  }
  system = nullptr;
  plat::input::ResetInput();
}
BENCHMARK(BM_InputUpdateMapped)->Arg(16)->Arg(64)->Arg(256);

void BM_InputPlainStateCopy(benchmark::State& state) {
  AttachDevices();
  plat::input::Open();
  uint8_t keys[256], lastKeys[256] = {};
  plat::input::MouseState mouse;
  plat::input::GamepadState pads[4], lastPads[4];
  for (auto _ : state) {
    std::memcpy(lastKeys, keys, sizeof keys);
    std::memcpy(lastPads, pads, sizeof pads);
    plat::input::ReadKeyboard(keys);
    plat::input::ReadMouse(&mouse);
    for (int user = 0; user < 4; ++user) plat::input::GetGamepadState(user, &pads[user]);
    // Nothing else uses the final contents of these buffers; without these calls the compiler
    // could drop the copies.
    benchmark::DoNotOptimize(keys);
    benchmark::DoNotOptimize(pads);
    benchmark::DoNotOptimize(lastKeys);
    benchmark::DoNotOptimize(lastPads);
  }
  plat::input::ResetInput();
}
BENCHMARK(BM_InputPlainStateCopy)->Arg(16)->Arg(64)->Arg(256);

std::string SampleText(size_t length) {
  std::string text;
  text.reserve(length);
  // Line feeds fall at 60, 121, 182 and so on, after 60 characters each. The rest stay within 32
  // to 126, and as 7 shares no factor with 95 the step reaches every printable ASCII character.
  for (size_t i = 0; i < length; ++i) text.push_back(i % 61 == 60 ? '\n' : char(32 + (i * 7) % 95));
  return text;
}

void BM_FontMeasureText(benchmark::State& state) {
  StartEngine();
  const std::vector<uint8_t> bytes = EncodeNffFont(GridNffFont("Bench", 16));
  NiMemStream stream(bytes.data(), uint32_t(bytes.size()));
  NiFontPtr font = new NiFont(nullptr);
  font->ReadFont(stream);
  const std::string text = SampleText(size_t(state.range(0)));
  for (auto _ : state) {
    float w = 0, h = 0;
    font->MeasureText(text.c_str(), w, h);
    benchmark::DoNotOptimize(w);
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FontMeasureText)->Arg(1000)->Arg(10000)->Arg(100000);

void BM_PlainWidthSum(benchmark::State& state) {
  uint16_t widths[256];
  for (int i = 0; i < 256; ++i) widths[i] = uint16_t(8 + i % 8);
  const std::string text = SampleText(size_t(state.range(0)));
  for (auto _ : state) {
    uint32_t line = 0, most = 0, lines = 1;
    for (unsigned char c : text) {
      if (c == '\n') {
        line = 0;
        ++lines;
        continue;
      }
      line += widths[c];
      // Raising the maximum at each glyph also covers a last line with no line feed after it:
      // 1,000 characters hold 16 line feeds, so 17 lines.
      if (line > most) most = line;
    }
    benchmark::DoNotOptimize(most);
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainWidthSum)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace
