// The main window (Form1) as designed: its place, colours, fonts and every
// control with its place, size, font, colours and tab order. Each front end
// lays the window out from this table, so both show the same window.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace k5 {

// The old fonts' family names (UTF-8); the front ends map them to the IPA fonts.
inline constexpr const char* kPGothic = "ＭＳ Ｐゴシック";
inline constexpr const char* kGothic = "ＭＳ ゴシック";
inline constexpr const char* kMincho = "ＭＳ 明朝";

struct Rgb {
  std::uint8_t r, g, b;
  constexpr bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kMainColour{81, 89, 111};  // 7297361
inline constexpr Rgb kOrange{255, 128, 64};     // 4227327
inline constexpr Rgb kLime{0, 255, 0};
inline constexpr Rgb kAqua{0, 255, 255};
inline constexpr Rgb kSilver{192, 192, 192};
inline constexpr Rgb kBlack{0, 0, 0};

struct FontDesign {
  const char* family;  // nullptr: the window's font
  int pixel_height;
  bool bold = false;
  bool italic = false;
};

struct RectDesign {
  int left, top, width, height;
  constexpr bool operator==(const RectDesign&) const = default;
};

enum class ControlKind { Label, Button, Edit, Memo, Panel };
enum class TextAlign { Left, Right, Centre };
// Panels: a one-pixel raised frame, drawn as the inner or the outer bevel.
enum class Bevel { None, RaisedInner, RaisedOuter };

struct ControlDesign {
  const char* name;
  ControlKind kind;
  const char* parent;  // nullptr: the window itself; otherwise a panel's name
  RectDesign place;    // relative to the parent
  const char* text;    // at start (UTF-8); the read-me memo takes the read-me text
  FontDesign font;
  const Rgb* colour;      // text colour; nullptr: the system's window-text colour
  const Rgb* background;  // nullptr: the system's own for the kind
  TextAlign align = TextAlign::Left;
  bool read_only = false;
  bool visible = true;
  bool border = false;      // edits: a sunken border
  bool scroll_bar = false;  // memo: vertical scroll bar and word wrap
  Bevel bevel = Bevel::None;
  int tab_order = -1;  // within its parent; -1: never takes the focus
};

struct MainFormDesign {
  const char* caption_start;  // then the edition's credit line
  RectDesign outer;           // screen coordinates, used as they are
  Rgb background;
  FontDesign font;
  std::span<const ControlDesign> controls;  // a panel comes before its controls
};

const MainFormDesign& MainForm();
// The control of that name; throws std::out_of_range for a name not in the table.
const ControlDesign& MainFormControl(std::string_view name);
// The control's place in the window's client area (panels' offsets added).
RectDesign PlaceInWindow(const ControlDesign& control);
// The controls that take the focus, in the order the Tab key visits them:
// by tab order within each parent, a panel's controls where the panel stands.
std::vector<const ControlDesign*> TabSequence();

}  // namespace k5
