/*
 * Plays a modal dialog without a window: Run sends the caller's procedure an init message, then
 * one command per step, while a Headless object holds the lists and check marks that the procedure
 * fills in. Steps come from the queue given to SetScript or, when no script is set, are a press of
 * OK. Titles, list states and results go to one log, which Calls copies out. The script, the flags
 * and the log share a mutex that Run does not hold while the procedure runs, because the
 * procedure's own calls, such as SetTitle, may lock it again.
 */
#include "platform/dialog.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/dialog_control.h"
#include "platform/log.h"

namespace plat::dialog {
namespace {

std::mutex g_mutex;
std::deque<Step> g_script;
bool g_scripted = false;
bool g_failNext = false;
std::vector<std::string> g_calls;

// Locks g_mutex itself, so a caller must not already hold it: std::mutex is not recursive.
void Record(std::string call) {
  std::lock_guard lock(g_mutex);
  g_calls.push_back(std::move(call));
}

class Headless final : public Open {
 public:
  struct List {
    std::vector<std::pair<std::string, uintptr_t>> items;
    int selection = -1;
  };

  void SetTitle(const std::string& title) override { Record("title:" + title); }
  void ResetList(int id) override { m_lists[id] = List(); }
  int AddListItem(int id, const std::string& text, uintptr_t data) override {
    // Indexing creates the list on first use, so items can be added without a ResetList before
    // them.
    List& list = m_lists[id];
    list.items.emplace_back(text, data);
    return int(list.items.size()) - 1;
  }
  void SelectListItem(int id, int index) override {
    List& list = m_lists[id];
    // An index outside the items clears the selection: with three items, 3 gives -1.
    list.selection = index >= 0 && index < int(list.items.size()) ? index : -1;
  }
  int GetListSelection(int id) const override {
    auto it = m_lists.find(id);
    return it == m_lists.end() ? -1 : it->second.selection;
  }
  int GetListCount(int id) const override {
    auto it = m_lists.find(id);
    return it == m_lists.end() ? 0 : int(it->second.items.size());
  }
  uintptr_t GetListItemData(int id, int index) const override {
    auto it = m_lists.find(id);
    if (it == m_lists.end() || index < 0 || index >= int(it->second.items.size())) return 0;
    return it->second.items[size_t(index)].second;
  }
  void SetListItemData(int id, int index, uintptr_t data) override {
    auto it = m_lists.find(id);
    if (it == m_lists.end() || index < 0 || index >= int(it->second.items.size())) return;
    it->second.items[size_t(index)].second = data;
  }
  std::string GetListItemText(int id, int index) const override {
    auto it = m_lists.find(id);
    if (it == m_lists.end() || index < 0 || index >= int(it->second.items.size())) return {};
    return it->second.items[size_t(index)].first;
  }
  void CheckButton(int id, bool checked) override { m_checks[id] = checked; }
  bool IsButtonChecked(int id) const override {
    auto it = m_checks.find(id);
    return it != m_checks.end() && it->second;
  }
  void End(intptr_t result) override {
    // The first result stands, so the End(0) in Run cannot replace one the procedure has already
    // given.
    if (!m_ended) m_result = result;
    m_ended = true;
  }

  bool Ended() const { return m_ended; }
  intptr_t Result() const { return m_result; }
  // Taken before the procedure's reaction to a press empties the lists.
  void RecordLists() const {
    for (const auto& [id, list] : m_lists) {
      // List 5 with items A and B and the second selected is recorded as "list:5:A|B=1".
      std::string call = "list:" + std::to_string(id) + ":";
      for (size_t i = 0; i < list.items.size(); ++i) call += (i ? "|" : "") + list.items[i].first;
      Record(call + "=" + std::to_string(list.selection));
    }
    for (const auto& [id, checked] : m_checks)
      Record("check:" + std::to_string(id) + "=" + (checked ? "1" : "0"));
  }

 private:
  std::map<int, List> m_lists;
  std::map<int, bool> m_checks;
  bool m_ended = false;
  intptr_t m_result = 0;
};

}  // namespace

intptr_t Run(uintptr_t, const Template& dialogTemplate, const Procedure& procedure) {
  bool scripted;
  {
    std::lock_guard lock(g_mutex);
    // A refused dialog records nothing, and any of the three causes uses up a pending
    // FailNextOpen.
    if (g_failNext || dialogTemplate.items.empty() || !procedure) {
      g_failNext = false;
      return -1;
    }
    // Copied once, so a script set while this dialog is open does not change how it is answered.
    scripted = g_scripted;
  }
  Record("open:" + dialogTemplate.title);
  if (!scripted)
    Log("dialog: no dialog toolkit here; \"%s\" takes its first choices",
        dialogTemplate.title.c_str());
  Headless open;
  procedure(open, Message::kInit, 0, 0);
  // A procedure that ends the dialog during kInit takes no step, and no lists are recorded.
  while (!open.Ended()) {
    Step step{Step::kPress, kOk, -1};
    if (scripted) {
      std::lock_guard lock(g_mutex);
      if (g_script.empty()) {
        // A script that has run out presses Cancel, which ends the loop below.
        step = Step{Step::kPress, kCancel, -1};
      } else {
        step = g_script.front();
        g_script.pop_front();
      }
    }
    open.RecordLists();
    if (step.kind == Step::kSelect) {
      open.SelectListItem(step.id, step.index);
      procedure(open, Message::kCommand, step.id, kSelectionChanged);
    } else if (step.kind == Step::kCheck) {
      // For a check step, index carries the new state: nonzero is checked.
      open.CheckButton(step.id, step.index != 0);
      procedure(open, Message::kCommand, step.id, kClicked);
    } else if (step.kind == Step::kNotify) {
      // For a notify step, index is passed on as the notification code.
      procedure(open, Message::kCommand, step.id, step.index);
    } else {
      procedure(open, Message::kCommand, step.id, 0);
      // Cancel always closes, and so does the unscripted OK: a procedure that
      // ignores either must not hold the program.
      if (step.id == kCancel || !scripted) open.End(0);
    }
  }
  Record("end:" + std::to_string(open.Result()));
  return open.Result();
}

bool TakesFirstChoices() {
  std::lock_guard lock(g_mutex);
  return !g_scripted;
}

void SetScript(std::vector<Step> steps) {
  std::lock_guard lock(g_mutex);
  g_script.assign(steps.begin(), steps.end());
  // An empty script still counts as one: the next dialog is then cancelled instead of taking OK.
  g_scripted = true;
}

void FailNextOpen() {
  std::lock_guard lock(g_mutex);
  g_failNext = true;
}

std::vector<std::string> Calls() {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

void Reset() {
  std::lock_guard lock(g_mutex);
  g_script.clear();
  g_scripted = false;
  g_failNext = false;
  g_calls.clear();
}

}  // namespace plat::dialog
