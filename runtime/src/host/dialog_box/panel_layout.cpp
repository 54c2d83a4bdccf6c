/*
 * Turns a dialog's controls into the flat list of items that the overlay shows. build_dialog_panel
 * sorts the visible controls into rows: frame captions, multi-line static texts and list boxes get
 * a row of their own, the rest are chained together by vertical centre. It then orders the rows
 * from the top and passes each to the function for its kind, which appends items and targets
 * through add_item. No state is kept between calls, and the numbers in the targets index the span
 * passed in, so a panel must be read against the same controls.
 */
#include "host/dialog_box/panel_layout.h"

#include <algorithm>

#include "base/text.h"

namespace recomp {
namespace {

// Controls whose vertical centres lie at most this many dialog units apart
// share a row.
constexpr i64 row_spread = 8;

enum class RowKind { Text, List, Controls };

struct Row {
  RowKind kind;
  // Text and list rows use their control's top edge, control rows the vertical centre of their
  // topmost control.
  i64 key;                           // the row's place from the top
  std::vector<std::size_t> controls;  // one for text and list rows
};

bool is_radio(const DialogControl& c) { return is_button(c.kind, ButtonKind::Radio); }
bool is_words(const DialogControl& c) { return c.kind.type == ControlType::Words; }

PanelItem label(SharedText text) { return {std::move(text), false, LabelItem{}}; }

// Lines at line feeds; a carriage return before a line feed goes with it, and
// a final line feed starts no further line.
std::vector<std::string_view> split_lines(std::string_view text) {
  // "a\r\nb\n" gives "a" and "b", "a\n\nb" keeps its empty middle line, and empty text gives no
  // lines. The views point into the caller's text, which must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Appending to both vectors here keeps them the same length, so an event's item number finds its
// target.
void add_item(DialogPanel& panel, PanelItem item, PanelTarget target) {
  panel.items.push_back(std::move(item));
  panel.targets.push_back(std::move(target));
}

void add_text_row(DialogPanel& panel, const DialogControl& control) {
  for (const std::string_view line : split_lines(control.text))
    add_item(panel, label(strip_mnemonics(line)), NoTarget{});
}

// A list without lines adds no items; a disabled one still shows its lines, but not enabled.
void add_list_row(DialogPanel& panel, std::span<const DialogControl> controls, std::size_t index) {
  const DialogControl& list = controls[index];
  for (std::size_t line = 0; line < list.lines.size(); ++line) {
    add_item(panel, {expand_tabs(list.lines[line].text), !list.disabled, ListLineItem{list.selection == line}},
             ListLineTarget{index, line});
  }
}

// Takes the row by value because it sorts it. Controls with the same x keep the order they came
// in, by centre and then by index.
void add_control_row(DialogPanel& panel, std::span<const DialogControl> controls, std::vector<std::size_t> row) {
  std::stable_sort(row.begin(), row.end(),
                   [&](std::size_t a, std::size_t b) { return controls[a].x < controls[b].x; });

  std::string words;
  // A flag rather than a test for empty words: an empty first text still gets its separator, so ""
  // and "Volume" join as " Volume".
  bool first_words = true;
  for (const std::size_t i : row) {
    if (!is_words(controls[i])) continue;
    if (!first_words) words += ' ';
    words += strip_mnemonics(controls[i].text);
    first_words = false;
  }
  const SharedText caption(expand_tabs(words));
  // An edit field without text shows the caption alone, trimmed.
  const std::string_view trimmed = trim_white_space(caption.str());
  // Trimming can only shorten, so equal sizes mean equal text and the caption's shared copy is
  // reused.
  const SharedText edit_caption = trimmed.size() == caption.size() ? caption : SharedText(std::string(trimmed));

  std::vector<std::size_t> radios;
  for (const std::size_t i : row)
    if (is_radio(controls[i])) radios.push_back(i);

  bool caption_used = false;
  // Whether a control takes the caption is known only after the whole row has been visited, so the
  // items wait here.
  DialogPanel items;  // the row's own items, behind a caption label if one is due
  for (const std::size_t i : row) {
    const DialogControl& control = controls[i];
    const ControlKind kind = control.kind;
    const bool enabled = !control.disabled;

    const auto add_toggle = [&] {
      SharedText text(strip_mnemonics(control.text));
      if (text.empty()) {
        text = caption;
        caption_used = true;
      }
      add_item(items, {std::move(text), enabled, ToggleItem{control.checked}}, ControlTarget{i});
    };

    switch (kind.type) {
      case ControlType::Button:
        // A lone radio button becomes a toggle; two or more in a row become one choice.
        if (kind.button == ButtonKind::Check || (kind.button == ButtonKind::Radio && radios.size() < 2)) {
          add_toggle();
        } else if (kind.button == ButtonKind::Radio) {
          // The group stands where its leftmost button is. For the other buttons this break leaves
          // the switch and adds nothing.
          if (i != radios.front()) break;
          ChoiceItem choice;
          bool any_enabled = false;
          for (std::size_t k = 0; k < radios.size(); ++k) {
            const DialogControl& radio = controls[radios[k]];
            choice.options.push_back(strip_mnemonics(radio.text));
            // The first checked button wins; with none checked, `selected` stays empty.
            if (radio.checked && !choice.selected) choice.selected = k;
            any_enabled = any_enabled || !radio.disabled;
          }
          add_item(items, {caption, any_enabled, std::move(choice)}, RadioGroupTarget{radios});
          caption_used = true;
        } else {
          add_item(items, {strip_mnemonics(control.text), enabled, ButtonItem{}}, ControlTarget{i});
        }
        break;
      case ControlType::Other:
      case ControlType::List:
        add_item(items, {strip_mnemonics(control.text), enabled, ButtonItem{}}, ControlTarget{i});
        break;
      // Caption "Name:" and text "Bob" give "Name: Bob"; without a caption the joining space is
      // trimmed off.
      case ControlType::Edit:
        // Edit fields are shown, not edited.
        add_item(items,
                 label(control.text.empty() ? edit_caption
                                            : SharedText(std::string(trim_white_space(caption.str() + " " + control.text)))),
                 NoTarget{});
        caption_used = true;
        break;
      case ControlType::Slider:
        // Two sliders in one row both show the whole caption, since taking it doesn't use it up.
        add_item(items, {caption, enabled, SliderItem{control.slider_min, control.slider_max, control.slider_pos}},
                 ControlTarget{i});
        caption_used = true;
        break;
      case ControlType::Words:
      case ControlType::Picture:
        break;
    }
  }

  // A row of only static texts, or of texts beside a push button, ends up here: its caption
  // becomes a label ahead of the row's items.
  if (!caption_used && !caption.empty()) add_item(panel, label(caption), NoTarget{});
  for (std::size_t k = 0; k < items.items.size(); ++k)
    add_item(panel, std::move(items.items[k]), std::move(items.targets[k]));
}

}  // namespace

DialogPanel build_dialog_panel(std::string_view title, std::span<const DialogControl> controls) {
  std::vector<Row> rows;
  struct Centre {
    i64 centre;
    std::size_t index;
  };
  std::vector<Centre> centres;

  for (std::size_t i = 0; i < controls.size(); ++i) {
    const DialogControl& c = controls[i];
    // Skipped controls still count in `i`, so targets keep the numbering of the full span.
    if (c.hidden) continue;
    if (is_button(c.kind, ButtonKind::Frame)) {
      // One unit less than the top edge puts the frame's caption ahead of a row whose key equals
      // that edge.
      if (!c.text.empty()) rows.push_back({RowKind::Text, i64{c.y} - 1, {i}});
    } else if (is_words(c) && c.text.find('\n') != std::string::npos) {
      rows.push_back({RowKind::Text, c.y, {i}});
    } else if (c.kind.type == ControlType::Picture) {
      // Pictures are not shown.
    } else if (c.kind.type == ControlType::List) {
      rows.push_back({RowKind::List, c.y, {i}});
    } else {
      centres.push_back({i64{c.y} + c.height / 2, i});
    }
  }

  // The index breaks ties, so the result doesn't depend on how std::sort treats equal centres.
  std::sort(centres.begin(), centres.end(), [](const Centre& a, const Centre& b) {
    return a.centre != b.centre ? a.centre < b.centre : a.index < b.index;
  });
  for (std::size_t k = 0; k < centres.size(); ++k) {
    // Each centre is compared with the one before it, not with the row's first: 10, 18 and 26 make
    // one row, while 10 and 19 make two.
    if (k == 0 || centres[k].centre - centres[k - 1].centre > row_spread)
      rows.push_back({RowKind::Controls, centres[k].centre, {}});
    rows.back().controls.push_back(centres[k].index);
  }

  // On equal keys, text and list rows stay ahead of control rows, because they were pushed first.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });

  DialogPanel panel;
  panel.title = std::string(title);
  for (Row& row : rows) {
    switch (row.kind) {
      case RowKind::Text: add_text_row(panel, controls[row.controls.front()]); break;
      case RowKind::List: add_list_row(panel, controls, row.controls.front()); break;
      case RowKind::Controls: add_control_row(panel, controls, std::move(row.controls)); break;
    }
  }
  return panel;
}

// The four-iterator form also compares lengths, so an added or removed item counts as a
// difference.
bool panel_items_equal(std::span<const PanelItem> a, std::span<const PanelItem> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace recomp
