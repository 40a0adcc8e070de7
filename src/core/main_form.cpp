/*
 * Holds the main window's layout as one constant table and answers questions about it: lookup by
 * name, position in window coordinates and tab order. Controls refer to their panel by name, so
 * PlaceInWindow climbs from a control to its parent through MainFormControl, while TabSequence
 * works from the window down into the panels. The references and pointers handed out point into
 * that table, so they stay valid for the whole run.
 */
#include "core/main_form.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace k5 {

namespace {

using K = ControlKind;
using A = TextAlign;

// clang-format off
constexpr ControlDesign kControls[] = {
  // name       kind       parent    place                  text     font                       colour     background
  {"Label6",  K::Label,  nullptr,  {192, 8, 61, 21},     "Total", {kMincho, 21, true},       &kLime,    &kMainColour},
  {"Label7",  K::Label,  nullptr,  {376, 56, 49, 21},    "Sec.",  {kMincho, 21, true},       &kLime,    &kMainColour},
  {"Button1", K::Button, nullptr,  {440, 40, 89, 33},    "START", {kPGothic, 19, true},      nullptr,   nullptr,
   A::Left, false, true, false, false, Bevel::None, 0},
  {"STAT",    K::Edit,   nullptr,  {344, 8, 161, 17},    "",      {kGothic, 12},             nullptr,   nullptr,
   A::Left, false, /*visible=*/false, true, false, Bevel::None, 1},
  {"TIMEALL", K::Edit,   nullptr,  {192, 32, 177, 41},   "0.00",  {kMincho, 37, true},       &kAqua,    &kBlack,
   A::Right, true, true, true, false, Bevel::None, 2},
  {"Panel1",  K::Panel,  nullptr,  {8, 80, 521, 65},     "",      {nullptr, 0},              nullptr,   &kMainColour,
   A::Left, false, true, false, false, Bevel::RaisedInner, 3},
  {"Panel2",  K::Panel,  nullptr,  {8, 32, 177, 41},     "",      {nullptr, 0},              nullptr,   &kMainColour,
   A::Left, false, true, false, false, Bevel::RaisedOuter, 4},
  {"Memo1",   K::Memo,   nullptr,  {8, 152, 521, 89},    nullptr, {kGothic, 16},             &kSilver,  &kBlack,
   A::Left, false, true, true, /*scroll_bar=*/true, Bevel::None, 5},
  {"Button2", K::Button, nullptr,  {136, 248, 273, 25},  "インターネット上の計測結果掲示板を見る", {nullptr, 0}, nullptr, nullptr,
   A::Left, false, true, false, false, Bevel::None, 6},

  {"Label1",  K::Label,  "Panel1", {24, 10, 62, 15},     "Pass Ⅰ", {kGothic, 15, true},      &kLime,    &kMainColour},
  {"Label2",  K::Label,  "Panel1", {112, 10, 62, 15},    "Pass Ⅱ", {kGothic, 15, true},      &kLime,    &kMainColour},
  {"Label3",  K::Label,  "Panel1", {200, 10, 62, 15},    "Pass Ⅲ", {kGothic, 15, true},      &kLime,    &kMainColour},
  {"Label4",  K::Label,  "Panel1", {288, 10, 62, 15},    "Pass Ⅳ", {kGothic, 15, true},      &kLime,    &kMainColour},
  {"Label5",  K::Label,  "Panel1", {376, 10, 62, 15},    "Pass Ⅴ", {kGothic, 15, true},      &kLime,    &kMainColour},
  {"Label9",  K::Label,  "Panel1", {464, 26, 36, 12},    "(FPS)", {kGothic, 12, true},       &kLime,    &kMainColour},
  {"TIME1",   K::Edit,   "Panel1", {8, 32, 89, 25},      "0.00",  {kGothic, 16, true},       &kAqua,    &kBlack,
   A::Right, true, true, true, false, Bevel::None, 0},
  {"TIME2",   K::Edit,   "Panel1", {96, 32, 89, 25},     "0.00",  {kGothic, 16, true},       &kAqua,    &kBlack,
   A::Right, true, true, true, false, Bevel::None, 1},
  {"TIME3",   K::Edit,   "Panel1", {184, 32, 89, 25},    "0.00",  {kGothic, 16, true},       &kAqua,    &kBlack,
   A::Right, true, true, true, false, Bevel::None, 2},
  {"TIME4",   K::Edit,   "Panel1", {272, 32, 89, 25},    "0.00",  {kGothic, 16, true},       &kAqua,    &kBlack,
   A::Right, true, true, true, false, Bevel::None, 3},
  {"TIME5",   K::Edit,   "Panel1", {360, 32, 89, 25},    "0.00",  {kGothic, 16, true},       &kAqua,    &kBlack,
   A::Right, true, true, true, false, Bevel::None, 4},
  {"FPS",     K::Edit,   "Panel1", {448, 40, 65, 17},    "0.00",  {kGothic, 13, true},       &kSilver,  &kBlack,
   A::Right, true, true, true, false, Bevel::None, 5},

  {"AT",      K::Label,  "Panel2", {14, 18, 12, 19},     "@",     {kGothic, 19, true},       &kOrange,  &kMainColour},
  {"Label8",  K::Label,  "Panel2", {40, 2, 104, 15},     "CPU Frequency", {kGothic, 15},     &kLime,    &kMainColour},
  // The clock read-out: its text is replaced every second, yet it stays editable as designed.
  {"MHZ",     K::Edit,   "Panel2", {32, 18, 137, 22},    "",      {kMincho, 19, true, true}, &kOrange,  &kMainColour,
   A::Centre, false, true, /*border=*/false, false, Bevel::None, 0},
};
// clang-format on

constexpr MainFormDesign kMainForm{
    "KAVRO Version 5.00 / ", {159, -1, 545, 309}, kMainColour, {kPGothic, 12}, kControls};

}  // namespace

const MainFormDesign& MainForm() { return kMainForm; }

// Compares characters, case included, and returns the first match. Names must stay unique in the
// table, since the parent links are resolved here too.
const ControlDesign& MainFormControl(std::string_view name) {
  for (const ControlDesign& c : kControls)
    if (name == c.name) return c;
  throw std::out_of_range("no control " + std::string(name));
}

// Adds the offsets of the enclosing panels; width and height stay the control's own. TIME1 sits at
// 8, 32 inside Panel1, which is at 8, 80, so it comes out at 16, 112, still 89 by 25.
RectDesign PlaceInWindow(const ControlDesign& control) {
  RectDesign r = control.place;
  if (control.parent) {
    // A parent name that is not in the table ends in out_of_range here, and a panel naming itself
    // as parent would recurse without end.
    RectDesign panel = PlaceInWindow(MainFormControl(control.parent));
    r.left += panel.left;
    r.top += panel.top;
  }
  return r;
}

namespace {

void AppendInTabOrder(const char* parent, std::vector<const ControlDesign*>& out) {
  std::vector<const ControlDesign*> level;
  for (const ControlDesign& c : kControls) {
    // Names are compared by their characters, because equal string literals need not share an
    // address. The null test on c.parent comes first, since a string_view must not be built from a
    // null pointer.
    bool same_parent = parent ? c.parent && std::string_view(c.parent) == parent : c.parent == nullptr;
    if (same_parent && c.tab_order >= 0) level.push_back(&c);
  }
  // Tab orders start again at 0 within each parent, so sorting is done one level at a time. Being
  // stable, it leaves equal numbers in table order.
  std::stable_sort(level.begin(), level.end(),
                   [](const ControlDesign* a, const ControlDesign* b) { return a->tab_order < b->tab_order; });
  for (const ControlDesign* c : level) {
    // A panel is not listed itself: its controls take its place, and a panel without focusable
    // controls adds nothing.
    if (c->kind == ControlKind::Panel)
      AppendInTabOrder(c->name, out);
    else
      out.push_back(c);
  }
}

}  // namespace

// Gives Button1, STAT, TIMEALL, then TIME1 to TIME5 and FPS from Panel1, MHZ from Panel2, and last
// Memo1 and Button2. Only tab_order decides who is listed, so STAT is included although it starts
// hidden.
std::vector<const ControlDesign*> TabSequence() {
  std::vector<const ControlDesign*> out;
  AppendInTabOrder(nullptr, out);
  return out;
}

}  // namespace k5
