#pragma once
// Modal dialogs built in memory: a template of child controls and a
// procedure that answers the dialog's messages. Only drop-down lists, labels
// and buttons are needed, so only they are offered.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::dialog {

struct Item {
  int id = -1;            // -1: a label nobody addresses
  std::string className;  // "COMBOBOX", "STATIC" or "BUTTON"
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
};

struct Template {
  uint32_t style = 0;
  int width = 0, height = 0;
  std::string title;
  std::string font;
  int pointSize = 0;
  std::vector<Item> items;
};

constexpr int kOk = 1;
constexpr int kCancel = 2;

enum class Message { kInit, kCommand };
// Notification codes of a list's command, and of a button's.
constexpr int kSelectionChanged = 1;
constexpr int kClicked = 0;
constexpr int kFocus = 3;
constexpr int kDropDown = 7;

// The open dialog as its procedure sees it. Lists are addressed by item id;
// an index of -1 is no selection.
class Open {
 public:
  virtual ~Open() = default;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void ResetList(int id) = 0;
  virtual int AddListItem(int id, const std::string& text, uintptr_t data) = 0;
  virtual void SelectListItem(int id, int index) = 0;
  virtual int GetListSelection(int id) const = 0;
  virtual int GetListCount(int id) const = 0;
  virtual uintptr_t GetListItemData(int id, int index) const = 0;
  virtual void SetListItemData(int id, int index, uintptr_t data) = 0;
  virtual std::string GetListItemText(int id, int index) const = 0;
  // Check boxes, addressed by item id.
  virtual void CheckButton(int id, bool checked) = 0;
  virtual bool IsButtonChecked(int id) const = 0;
  virtual void End(intptr_t result) = 0;
};

// True when the message was handled.
using Procedure = std::function<bool(Open& dialog, Message message, int id, int notification)>;

// Runs the dialog until its procedure ends it; the procedure's result, or -1
// when the dialog cannot open (a template without items).
intptr_t Run(uintptr_t owner, const Template& dialogTemplate, const Procedure& procedure);
// True when nobody answers the dialogs: each takes its first choices and
// OK at once, so showing one again gives the same answer.
bool TakesFirstChoices();

}  // namespace plat::dialog
