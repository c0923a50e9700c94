// One frame of a scrolling menu list of 30, 300 and 3,000 text rows, held
// scrolling down. Reference: the same strings laid out and queued straight
// through the text layout, every row, with no window around them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/core/frame_timer.h"
#include "frontend/font.h"
#include "frontend/list_window.h"

namespace {

// Measures one menu frame against the number of rows in the list. A pass moves the game clock,
// resets the font's frame state, scrolls and then renders; the reference asks for the extent of
// every row instead. Both take their rows from MakeRows.
constexpr int kMaxRows = 3000;

struct TextRow : FEScrollingSelectionListWindow::CItem {
  std::u16string text;
  void GetExtent(TextBox* rect, float x, float) override {
    *rect = CTextFont::GetStringExtent(x, 0.0f, text.c_str());
  }
  void Draw(float x, float y, float, float, bool) override {
    CTextFont::PrintString(x, y, text.c_str(), true);
  }
};

std::vector<TextRow> MakeRows(int n) {
  std::vector<TextRow> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::string s =
        "Statistic row " + std::to_string(i) + " ........ " + std::to_string(i * 7);
    rows[size_t(i)].text.assign(s.begin(), s.end());
  }
  return rows;
}

void BM_ListWindowScrollFrame(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<TextRow> rows = MakeRows(n);
  // The capacity is fixed by the template argument, so kMaxRows must cover the largest registered
  // row count.
  auto* window = new FEScrollingSelectionListWindowT<kMaxRows>;
  window->listX = 100.0f;
  window->listY = 100.0f;
  window->listWidth = 440.0f;
  window->listHeight = 280.0f;
  // The window is given addresses into the vector, so rows must neither grow nor go away before
  // the window is deleted.
  for (TextRow& r : rows) window->AddItem(&r);
  CTextFont::SetDefaultStyle();
  for (auto _ : state) {
    // Nothing else in the loop moves the clock, so each pass stands for a 20 ms frame.
    CFrameTimer::m_gameTimeMs += 20;
    CTextFont::ResetForFrame();
    // Once scrolling down is refused, the list jumps back to the top, which keeps later passes
    // scrolling.
    if (!window->ScrollDown()) window->offset = 0.0f;
    window->Render(0.0f, 0.0f, false);
  }
  delete window;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListWindowScrollFrame)->Arg(30)->Arg(300)->Arg(3000);

void BM_ListWindowReferenceLayoutAll(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<TextRow> rows = MakeRows(n);
  CTextFont::SetDefaultStyle();
  for (auto _ : state) {
    CTextFont::ResetForFrame();
    float y = 100.0f;
    for (TextRow& r : rows) {
      TextBox box = CTextFont::GetStringExtent(100.0f, y, r.text.c_str());
      benchmark::DoNotOptimize(box);
      y += 12.0f;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListWindowReferenceLayoutAll)->Arg(30)->Arg(300)->Arg(3000);

}  // namespace
