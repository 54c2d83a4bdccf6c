// An open dialog as the dialog view shows it: a title and a vertical list
// of items (labels, buttons, toggles, choices, sliders, list lines).
//
// The dialog is never drawn as a window. At every turn of the dialog loop its
// controls are laid out afresh: grouped into rows by their vertical centres,
// rows top to bottom, the controls of a row left to right, the static texts of
// a row becoming the caption of the row's control. Each item keeps a
// `PanelTarget` naming the controls it stands for, so that the overlay's
// events and the scripted dumps can be tied back to them.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/text.h"
#include "cpu/types.h"
#include "host/dialog_box/dialog_template.h"

namespace recomp {

// The kinds of item and what each adds to a text and an enabled flag.
struct LabelItem {  // never enabled
  bool operator==(const LabelItem&) const = default;
};
struct ButtonItem {
  bool operator==(const ButtonItem&) const = default;
};
struct ToggleItem {
  bool checked = false;
  bool operator==(const ToggleItem&) const = default;
};
struct ChoiceItem {  // a radio group; enabled while any of its buttons is
  std::vector<std::string> options;
  std::optional<std::size_t> selected;  // index into options
  bool operator==(const ChoiceItem&) const = default;
};
struct SliderItem {
  i32 min = 0, max = 0, pos = 0;
  bool operator==(const SliderItem&) const = default;
};
struct ListLineItem {
  bool selected = false;
  bool operator==(const ListLineItem&) const = default;
};

using PanelItemKind = std::variant<LabelItem, ButtonItem, ToggleItem, ChoiceItem, SliderItem, ListLineItem>;

// One item of the overlay. `text` is its label; for a choice or a slider, the
// caption before the options or the bar. The controls of a row that take the
// row's caption share one copy of it.
struct PanelItem {
  SharedText text;
  bool enabled = false;
  PanelItemKind kind;

  bool operator==(const PanelItem&) const = default;
};

// What an item stands for; control and line numbers index the dialog's
// controls and a list box's lines.
struct NoTarget {
  bool operator==(const NoTarget&) const = default;
};
struct ControlTarget {
  std::size_t control = 0;
  bool operator==(const ControlTarget&) const = default;
};
struct RadioGroupTarget {
  std::vector<std::size_t> controls;  // in the order of the choice's options
  bool operator==(const RadioGroupTarget&) const = default;
};
struct ListLineTarget {
  std::size_t control = 0;
  std::size_t line = 0;
  bool operator==(const ListLineTarget&) const = default;
};
using PanelTarget = std::variant<NoTarget, ControlTarget, RadioGroupTarget, ListLineTarget>;

struct DialogPanel {
  std::string title;
  std::vector<PanelItem> items;
  std::vector<PanelTarget> targets;  // one per item, same order
};

// What the player did to the panel, as the overlay reports it.
enum class PanelEventKind : u32 { Activate = 0, Step = 1, Pick = 2, SetValue = 3, Cancel = 4 };

struct PanelEvent {
  PanelEventKind kind = PanelEventKind::Activate;
  i32 value = 0;            // +1 or -1 for Step; the new position for SetValue
  std::size_t item = 0;     // index into the panel's items
  std::size_t option = 0;   // index into a choice's options, for Pick

  bool operator==(const PanelEvent&) const = default;
};

// A host event kept whole for the game (the window system's 128-byte event
// record); the panel code stores it without looking inside.
struct HeldHostEvent {
  alignas(8) std::array<u8, 128> bytes{};
};

// The overlay's state for one dialog run; it starts empty with no focus.
struct PanelState {
  std::optional<std::size_t> focus;         // the focused item
  std::optional<std::size_t> pressed_item;  // where the left button went down
  std::vector<u32> keys_down;               // keys pressed while the dialog was open
  u32 mouse_buttons_down = 0;               // bit n: button n pressed while open
  u32 pad_buttons_down = 0;                 // bit n: game-pad button n pressed while open
  std::vector<HeldHostEvent> held_events;   // input begun before the dialog, handed back when it ends
};

// Lays the dialog's controls out; changes nothing.
DialogPanel build_dialog_panel(std::string_view title, std::span<const DialogControl> controls);

// Same kinds, texts, enabled flags and kind fields, item by item; targets
// aside. The scripted dump prints a dialog again only when this is false.
bool panel_items_equal(std::span<const PanelItem> a, std::span<const PanelItem> b);

}  // namespace recomp
