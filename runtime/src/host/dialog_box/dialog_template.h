// The game's dialog resources and the live controls made from them.
//
// A dialog resource (type 5) comes in a plain and an extended form; both parse
// into one `DialogTemplate`. Positions and sizes stay in dialog units as the
// template gives them: the panel layout needs only their order and vertical
// centres, so nothing converts them to pixels. `build_dialog_controls` turns a
// template's items into the `DialogControl` records that an open dialog keeps
// and that the control functions read and change.
//
// Text is UTF-8 on the host side; each 16-bit unit of the template becomes one
// character, a surrogate half becoming "?".
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/user32/windows/resources.h"

namespace recomp {

struct CpuState;
struct Kernel32State;

// One control of a template.
struct DialogItem {
  // A class name, the name of a predefined class ("Button", "Edit", ...), or
  // "#" and the decimal ordinal for any other ordinal.
  std::string class_name;
  // The item's text, or "#" and the decimal ordinal (an icon or bitmap id).
  std::string text;
  i32 x = 0, y = 0, width = 0, height = 0;  // dialog units
  u32 id = 0;     // the plain form's 16 bits zero-extended, or the extended form's 32
  u32 style = 0;

  bool operator==(const DialogItem&) const = default;
};

// One parsed dialog resource. Its x and y, menu, window class and font are
// read past and dropped.
struct DialogTemplate {
  std::string title;  // empty when the caption is an ordinal
  std::vector<DialogItem> items;
  i32 width = 0, height = 0;  // dialog units
  u32 style = 0;

  bool operator==(const DialogTemplate&) const = default;
};

enum class ButtonKind : u8 { Push, Check, Radio, Frame };
enum class ControlType : u8 { Button, Words, Picture, Edit, List, Slider, Other };

// What the runtime makes of a control. `button` matters for `Button` only and
// `own` for `Check` and `Radio` only (the control changes its own state when
// clicked); the makers below leave the others at their defaults so that equal
// kinds compare equal.
struct ControlKind {
  ControlType type = ControlType::Other;
  ButtonKind button = ButtonKind::Push;
  bool own = false;

  bool operator==(const ControlKind&) const = default;
};

constexpr ControlKind control_kind(ControlType type) { return {type, ButtonKind::Push, false}; }
constexpr ControlKind button_kind(ButtonKind button, bool own = false) {
  return {ControlType::Button, button, (button == ButtonKind::Check || button == ButtonKind::Radio) && own};
}
constexpr bool is_button(ControlKind kind, ButtonKind button) {
  return kind.type == ControlType::Button && kind.button == button;
}

// The printed form: the kind's name, a button with its button kind in
// parentheses, e.g. "Button(Check { own: true })", "Button(Push)", "Words".
std::string format_control_kind(ControlKind kind);

// A line of a list box.
struct ListItem {
  std::string text;
  u32 data = 0;  // LB_SETITEMDATA's value

  bool operator==(const ListItem&) const = default;
};

// One live control of an open dialog.
struct DialogControl {
  std::optional<std::size_t> selection;  // a list box's selected line
  std::string text;
  std::vector<ListItem> lines;  // a list box's lines
  i32 x = 0, y = 0, width = 0, height = 0;  // dialog units, from the template
  u32 handle = 0;
  u32 id = 0;
  u32 style = 0;  // never changes
  i32 slider_min = 0, slider_max = 100, slider_pos = 0;
  ControlKind kind;
  bool checked = false;
  bool disabled = false;  // changed only by EnableWindow once made
  bool hidden = false;    // changed only by ShowWindow once made

  bool operator==(const DialogControl&) const = default;
};

inline constexpr u32 dialog_resource_type = 5;  // RT_DIALOG
inline constexpr u32 ds_setfont = 0x40;
inline constexpr u32 ws_disabled = 0x08000000;
inline constexpr u32 ws_visible = 0x10000000;

// A template declaring more items than this is taken as damaged; the game's
// dialogs have a few dozen.
inline constexpr u32 max_dialog_items = 1024;

// Parses a dialog resource's bytes. `address` is where the resource lies in
// guest memory: items start at multiples of 4 of the guest address.
//
// Every field is checked against the resource's size. Items past its end are
// left out and the items before them kept (a template that declares more
// items than it holds); a header, caption, menu, class or font that doesn't
// fit gives none, as a missing template does; so does a template declaring
// more than max_dialog_items items.
std::optional<DialogTemplate> read_dialog_template(std::span<const u8> resource, u32 address = 0);

// Looks a resource up by type and integer id (`find_resource`); none when the
// program has no such resource.
using ResourceFinder = std::function<std::optional<FoundResource>(u32 type, u32 id)>;

// The template of DialogBoxParamA's id; none when the program has no dialog
// resource with that id or it can't be read. A template named by a string is
// not looked up by name: the pointer is taken as the id.
std::optional<DialogTemplate> parse_dialog_template(CpuState& c, u32 template_id, const ResourceFinder& find);
// The same, looked up among the game's own resources.
std::optional<DialogTemplate> parse_dialog_template(CpuState& c, u32 template_id);

ControlKind classify_control(const DialogItem& item);

// One control per item, in template order, each with a new guest handle.
std::vector<DialogControl> build_dialog_controls(std::span<const DialogItem> items, Kernel32State& kernel32);

// The text without any "&" ("&&" loses both).
std::string strip_mnemonics(std::string_view text);
// Each tab becomes one space and as many more as bring the characters
// written so far to a multiple of 8.
std::string expand_tabs(std::string_view text);

// The script's description of a template: "no dialog <id>" for none, else a
// header line and one line per item.
std::string describe_dialog_template(u32 template_id, const std::optional<DialogTemplate>& dialog);
// Prints that description to standard output.
void print_dialog_template(CpuState& c, u32 template_id, const ResourceFinder& find);

}  // namespace recomp
