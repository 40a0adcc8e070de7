#include "core/main_form.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace k5 {
namespace {

// Tab orders count within a parent; a panel's controls are visited where the
// panel stands in its parent's order.
TEST(MainForm, TabSequenceWalksIntoThePanels) {
  std::vector<std::string> names;
  for (const ControlDesign* c : TabSequence()) names.push_back(c->name);
  EXPECT_EQ(names, (std::vector<std::string>{"Button1", "STAT", "TIMEALL", "TIME1", "TIME2", "TIME3", "TIME4",
                                             "TIME5", "FPS", "MHZ", "Memo1", "Button2"}));
}

TEST(MainForm, PanelControlsStandInsideTheirPanel) {
  struct Case {
    const char* name;
    RectDesign in_window;
  } cases[] = {
      {"Button1", {440, 40, 89, 33}},  // no panel
      {"Label1", {32, 90, 62, 15}},    {"TIME5", {368, 112, 89, 25}}, {"FPS", {456, 120, 65, 17}},
      {"AT", {22, 50, 12, 19}},        {"MHZ", {40, 50, 137, 22}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceInWindow(MainFormControl(c.name)), c.in_window) << c.name;
  EXPECT_THROW(MainFormControl("Panel3"), std::out_of_range);
}

}  // namespace
}  // namespace k5
