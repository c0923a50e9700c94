// Dialogs without a toolkit: scripted choices reach the procedure as list
// commands, and a procedure that never ends its dialog cannot hold the
// program.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/dialog.h"
#include "platform/dialog_control.h"

namespace dlg = plat::dialog;

namespace {

// One combo box with id 7 is enough to let a dialog open, since a template without items is
// refused.
dlg::Template OneList() {
  dlg::Template t;
  t.title = "Pick";
  t.items.push_back({7, "COMBOBOX", "", 0, 0, 10, 10, 0});
  return t;
}

class Dialog : public ::testing::Test {
 protected:
  // The script, the call list and an armed open failure live outside any one dialog, so they are
  // cleared on both sides of a test.
  void SetUp() override { dlg::Reset(); }
  void TearDown() override { dlg::Reset(); }
};

TEST_F(Dialog, ScriptedSelectionsReachTheProcedure) {
  std::vector<std::string> seen;
  auto procedure = [&](dlg::Open& d, dlg::Message m, int id, int note) {
    if (m == dlg::Message::kInit) {
      d.AddListItem(7, "a", 10);
      d.AddListItem(7, "b", 20);
      d.SelectListItem(7, 0);
      return true;
    }
    // The list is read while the command is being handled, so each entry shows the state the
    // procedure sees: the selection has already changed, and index 1 gives its data, 20.
    seen.push_back(std::to_string(id) + ":" + std::to_string(note) + ":" +
                   std::to_string(d.GetListItemData(7, d.GetListSelection(7))));
    if (id == dlg::kOk) d.End(5);
    return true;
  };
  // The steps are select index 1, select index 9 in a list of two, then press OK. With no
  // selection left, the item data reads 0 in the last two entries.
  dlg::SetScript({{dlg::Step::kSelect, 7, 1}, {dlg::Step::kSelect, 7, 9}, {dlg::Step::kPress, 1}});
  EXPECT_FALSE(dlg::TakesFirstChoices());
  EXPECT_EQ(dlg::Run(0, OneList(), procedure), 5);
  // An index past the list leaves no selection.
  EXPECT_EQ(seen, (std::vector<std::string>{"7:1:20", "7:1:0", "1:0:0"}));
  EXPECT_EQ(dlg::Calls().front(), "open:Pick");
  EXPECT_EQ(dlg::Calls().back(), "end:5");
}

TEST_F(Dialog, ScriptedTicksReachCheckBoxes) {
  std::vector<std::string> seen;
  auto procedure = [&](dlg::Open& d, dlg::Message m, int id, int note) {
    if (m == dlg::Message::kInit) {
      d.CheckButton(9, true);
      return true;
    }
    // The box starts ticked, so "off" in the first entry shows that a scripted tick is applied
    // before the procedure hears of it.
    seen.push_back(std::to_string(id) + ":" + std::to_string(note) + ":" +
                   (d.IsButtonChecked(9) ? "on" : "off"));
    if (id == dlg::kOk) d.End(1);
    return true;
  };
  dlg::SetScript({{dlg::Step::kCheck, 9, 0}, {dlg::Step::kCheck, 9, 1}, {dlg::Step::kPress, 1}});
  EXPECT_EQ(dlg::Run(0, OneList(), procedure), 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"9:0:off", "9:0:on", "1:0:on"}));
  const std::vector<std::string> calls = dlg::Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "check:9=1"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "check:9=0"), calls.end());
}

TEST_F(Dialog, AProcedureThatNeverEndsIsClosed) {
  // Ignores every message and never calls End, so a result can come only from the dialog being
  // closed from outside.
  auto deaf = [](dlg::Open&, dlg::Message, int, int) { return false; };
  EXPECT_TRUE(dlg::TakesFirstChoices());
  EXPECT_EQ(dlg::Run(0, OneList(), deaf), 0);  // unanswered: OK, then closed
  dlg::SetScript({{dlg::Step::kPress, 1}, {dlg::Step::kPress, 1}});
  EXPECT_EQ(dlg::Run(0, OneList(), deaf), 0);  // the steps run out: cancelled
}

TEST_F(Dialog, OpeningFailsWithoutItemsOrWhenMadeTo) {
  auto ok = [](dlg::Open& d, dlg::Message m, int, int) {
    if (m == dlg::Message::kCommand) d.End(1);
    return true;
  };
  // A dialog that could not open returns -1, which keeps it apart from the 0 of one that was
  // closed unanswered.
  EXPECT_EQ(dlg::Run(0, dlg::Template{}, ok), -1);
  dlg::FailNextOpen();
  EXPECT_EQ(dlg::Run(0, OneList(), ok), -1);
  // The armed failure is used up by one open. This run has no script, so the default OK reaches
  // the procedure, which ends with 1.
  EXPECT_EQ(dlg::Run(0, OneList(), ok), 1);
}

}  // namespace
