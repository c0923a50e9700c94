/*
 * Declares a screen whose rows are all members of it, so the list can hold plain pointers to them
 * without owning anything. Open decides which rows are in use and fills them in; the rest keep old
 * contents and stay out of the list. The row types share a base with an owner pointer for the
 * screen's styles and an Activate hook for the accept button.
 */
#pragma once
// The chapter's tasks and classes on offer, or the running mission's
// objectives; a task row toggles its mission's radar blip.
#include <cstdint>

#include "frontend/front_end_layout.h"
#include "frontend/front_end_screen.h"
#include "frontend/list_window.h"

// Sizes both the task array and the list, and limits story tasks and classes taken together.
constexpr int32_t kTaskRowCapacity = 50;
// The mission state bit that hides a task's blip.
constexpr uint8_t kMissionBlipHidden = 1u << 6;

class FETasks final : public FrontEndScreen {
 public:
  class CTaskItem : public FEScrollingSelectionListWindow::CItem {
   public:
    // Does nothing by default, so Update can call it on whatever row is selected.
    virtual void Activate() {}
    FETasks* owner = nullptr;
  };
  class CTitle final : public CTaskItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    const char* key = "";
  };
  class CTaskTitle final : public CTaskItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    int32_t mission = -1;
  };
  class CAvailableTask final : public CTaskItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    void Activate() override;
    int32_t mission = -1;
    // Radar icon number; negative for none, as on class rows.
    int32_t icon = -1;
  };
  class CObjective final : public CTaskItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    // Index into the objective manager, not a position on the screen.
    int32_t objective = -1;
  };
  class CNoItems final : public CTaskItem {
   public:
    void GetExtent(TextBox* rect, float x, float width) override;
    void Draw(float x, float y, float width, float windowHeight, bool selected) override;
    const char* key = "";
  };

  FETasks();
  void Load(Archive& archive) override;
  void Open() override;
  bool Update() override;
  void Render() override;

  FETextStyle completionStyle;
  FETextStyle headerStyle;
  FEScrollingSelectionListWindowT<kTaskRowCapacity> list;
  CTitle titles[2];
  CTaskTitle taskTitle;
  CAvailableTask tasks[kTaskRowCapacity];
  // Open caps its objective loops at the literal 10, which must match this size.
  CObjective objectives[10];
  CNoItems noItems[3];
  // Task and class rows in use; zero while a mission runs.
  int32_t taskCount = 0;
  float completion = 0.0f;
};
