#pragma once
// The report card: class grades, faction respect, the completion line and
// the completed tasks, in one scrolling column.
#include <cstdint>

#include "frontend/front_end_screen.h"
#include "frontend/list_window.h"

constexpr int32_t kStatusCompletedRows = 110;
constexpr int32_t kStatusClassCount = 10;
// The list's visible band; a part of the card is drawn only inside it.
constexpr float kStatusBandTop = 110.0f;
constexpr float kStatusBandBottom = 394.0f;

// The class's name key and its mission group's key; null outside 0..9.
const char* GetStatusClassName(int32_t cls);
const char* GetStatusClassGroup(int32_t cls);
// The front-end colour of a faction's respect: red below 50, green above 74.
int StatusRespectColour(int32_t respect);
// What a grade box shows.
enum GradeBoxMark : int32_t { kGradeDash = 0, kGradeCheck = 1, kGradeCross = 2, kGradeOffered = 3 };
GradeBoxMark GetGradeBoxMark(int32_t cls, int32_t box);
// A class is on offer: a mission of its group is available (and, but for
// gym and photography, not yet marked completed).
bool IsClassOffered(int32_t cls);
// A story task, shown, with its completed mark.
bool IsTaskCompleted(int32_t mission);

class FEStatus final : public FrontEndScreen {
 public:
  class CCompletedHeader {
   public:
    void Draw(float x, float y, float width);
    float percentage = 0.0f;
  };
  class CStatusItem final : public FEScrollingSelectionListWindow::CItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    CCompletedHeader header;
  };
  class CCompletedTask final : public FEScrollingSelectionListWindow::CItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    int32_t mission = -1;
  };
  class CNoCompletedTasks final : public FEScrollingSelectionListWindow::CItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
  };

  void Load(Archive& archive) override;
  void Open() override;
  bool Update() override;
  void Render() override;

  FEScrollingSelectionListWindowT<kStatusCompletedRows + 3> list;
  CStatusItem card;
  CCompletedTask completed[kStatusCompletedRows];
  CNoCompletedTasks noTasks;
  int32_t completedCount = 0;
};
