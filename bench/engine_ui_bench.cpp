// The engine UI's hot paths beside plain loops doing the same writes: a UI
// manager frame (input routing, then every element's geometry laid out
// again) with 10, 100 and 1,000 elements beside a loop writing as many quads
// into arrays; and laying out font strings of 1,000 and 10,000 characters
// into glyph rectangles beside a loop over an array of glyph widths.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/input/ni_input_system.h"
#include "engine/app/support/ni_image_file_converter.h"
#include "engine/app/ui/ni_font_string.h"
#include "engine/app/ui/ni_ui_group.h"
#include "engine/app/ui/ni_ui_manager.h"
#include "engine/core/ni_binary_stream.h"
#include "engine/core/ni_headless_renderer.h"
#include "engine/core/ni_init.h"
#include "platform/input_control.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/paths_control.h"
#include "tools/lib/nff_font_writer.h"
#include "tools/lib/ui_border_writer.h"

namespace {

struct Engine {
  Engine() {
    plat::SetLogMuted(true);
    NiInit(nullptr);
  }
};
void StartEngine() { static Engine engine; }

// A UI manager on the demo skin with one group of `count` elements in all
// (the group, its title label and button, and image buttons).
struct UIWorld {
  explicit UIWorld(uint32_t count) {
    StartEngine();
    root =
        std::filesystem::temp_directory_path() / ("engine_ui_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    BuildDemoUI(root.string());
    before = plat::DataRoot();
    plat::SetDataRoot(root.string());
    NiImageConverter::SetImageConverter(new NiImageFileConverter);
    renderer = new NiHeadlessRenderer(640, 480);
    plat::input::ResetInput();
    NiInputSystem::ResetProcessState();
    NiDI8InputSystem::DI8CreateParams params;
    params.m_hWnd = 1;
    input = CreateDI8InputSystem(&params);
    input->OpenKeyboard();
    input->OpenMouse();
    NiUIManager::Create();
    NiUIManager::Get()->Initialize(input, "UISkinFull.dds", nullptr);
    group = new NiUIGroup("Bench", 0.05f, true);
    group->SetSize(0.9f, 0.9f);
    const uint32_t buttons = count > 3 ? count - 3 : 0;
    for (uint32_t i = 0; i < buttons; ++i) {
      auto* button = new NiUIImageButton;
      button->m_auiPictures[NiUIImageButton::OFF_DEFAULT] = NiUISkin::UI_BUTTON_DEFAULT;
      button->SetOffset(0.01f + 0.8f * float(i % 40) / 40.0f, 0.06f + 0.8f * float(i / 40) / 40.0f);
      button->SetSize(0.015f, 0.015f);
      group->AddChild(button);
    }
    NiUIManager::Get()->AddGroup(group);
    NiUIManager::Get()->PrepareRenderGroups();
    group->UpdateLayout();
  }
  ~UIWorld() {
    NiUIManager::Shutdown();
    input = nullptr;
    renderer = nullptr;
    NiImageConverter::SetImageConverter(new NiImageConverter);
    plat::SetDataRoot(before);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::string before;
  NiPointer<NiRenderer> renderer;
  NiInputSystemPtr input;
  NiUIGroup* group = nullptr;
};

void BM_UIManagerFrame(benchmark::State& state) {
  UIWorld world(uint32_t(state.range(0)));
  NiUIManager* manager = NiUIManager::Get();
  for (auto _ : state) {
    world.input->UpdateAllDevices();
    manager->UpdateInput();
    world.group->UpdateLayout();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UIManagerFrame)->Arg(10)->Arg(100)->Arg(1000);

// The peer: as many quads (four corners, colours and texture corners) as
// elements, written straight into arrays.
void BM_PlainQuads(benchmark::State& state) {
  const size_t n = size_t(state.range(0));
  std::vector<float> positions(n * 12), colors(n * 16), uvs(n * 8);
  for (auto _ : state) {
    for (size_t q = 0; q < n; ++q) {
      const float x = 0.001f * float(q), y = 0.002f * float(q), w = 0.015f, h = 0.015f;
      float* p = &positions[q * 12];
      p[0] = x, p[1] = y, p[2] = 0, p[3] = x, p[4] = y + h, p[5] = 0;
      p[6] = x + w, p[7] = y + h, p[8] = 0, p[9] = x + w, p[10] = y, p[11] = 0;
      for (int i = 0; i < 16; ++i) colors[q * 16 + i] = 1.0f;
      float* t = &uvs[q * 8];
      t[0] = 0.1f, t[1] = 0.2f, t[2] = 0.1f, t[3] = 0.3f, t[4] = 0.2f, t[5] = 0.3f, t[6] = 0.2f,
      t[7] = 0.2f;
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainQuads)->Arg(10)->Arg(100)->Arg(1000);

NiFont* GridFont() {
  const std::vector<uint8_t> bytes = EncodeNffFont(GridNffFont("bench", 16));
  NiMemStream stream(bytes.data(), uint32_t(bytes.size()));
  auto* font = new NiFont(nullptr);
  font->ReadFont(stream);
  return font;
}

// Printable text with a line feed every 60 characters.
std::string Text(size_t n, char first) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += (i % 60 == 59) ? '\n' : char(first + i % 26);
  return text;
}

void BM_FontStringLayout(benchmark::State& state) {
  StartEngine();
  NiFontPtr font = GridFont();
  const std::string a = Text(size_t(state.range(0)), 'a'), b = Text(size_t(state.range(0)), 'A');
  NiScreenFontStringPtr s = new NiScreenFontString(font, 0, uint32_t(a.size() + 1), a.c_str(),
                                                   NiColorA{1, 1, 1, 1}, 10, 10);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    s->SetText(flip ? b.c_str() : a.c_str());
    s->Draw(nullptr);  // the glyph rectangles, without a renderer to draw them
    benchmark::DoNotOptimize(s->GetScreenTexture()->GetNumScreenRects());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FontStringLayout)->Arg(1000)->Arg(10000);

// The peer: widths looked up in an array by character, summed per line, and
// one rectangle written per character.
void BM_PlainGlyphWidths(benchmark::State& state) {
  float widths[256];
  for (int i = 0; i < 256; ++i) widths[i] = float(8 + i % 5);
  const std::string a = Text(size_t(state.range(0)), 'a'), b = Text(size_t(state.range(0)), 'A');
  std::vector<int16_t> rects(a.size() * 4);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    const std::string& text = flip ? b : a;
    float x = 0, y = 0, widest = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '\n') {
        widest = x > widest ? x : widest;
        x = 0, y += 16;
        continue;
      }
      int16_t* r = &rects[i * 4];
      r[0] = int16_t(x), r[1] = int16_t(y), r[2] = int16_t(widths[c]), r[3] = 16;
      x += widths[c];
    }
    benchmark::DoNotOptimize(widest);
    benchmark::DoNotOptimize(rects.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainGlyphWidths)->Arg(1000)->Arg(10000);

}  // namespace
