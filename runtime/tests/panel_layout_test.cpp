/*
 * Checks how build_dialog_panel turns a dialog's controls into panel items, and which control each
 * item answers for. Small builders make the controls, and the two render functions turn each item
 * with its target into one line of text, so a case is a list of controls beside the lines
 * expected. The numbers after the arrows are positions in the input vector, where hidden controls,
 * static texts and frames count too. The later tests cover what the text can't show: that items
 * share one copy of a caption, and what panel_items_equal compares.
 */
#include "host/dialog_box/panel_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/text.h"

namespace recomp {
namespace {

const ControlKind push = button_kind(ButtonKind::Push);
const ControlKind check = button_kind(ButtonKind::Check, true);
const ControlKind radio = button_kind(ButtonKind::Radio, true);
const ControlKind frame = button_kind(ButtonKind::Frame);
const ControlKind words = control_kind(ControlType::Words);
const ControlKind picture = control_kind(ControlType::Picture);
const ControlKind edit = control_kind(ControlType::Edit);
const ControlKind list = control_kind(ControlType::List);
const ControlKind slider = control_kind(ControlType::Slider);
const ControlKind other = control_kind(ControlType::Other);

// A visible, enabled control; its vertical centre is y + 5.
DialogControl control(ControlKind kind, std::string text, i32 x, i32 y, i32 height = 10) {
  DialogControl c;
  c.kind = kind;
  c.text = std::move(text);
  // The centre is y + 5 only for the default height. A height of 14 at y 8 gives centre 15, the
  // same as height 10 at y 10, which lets a case put controls of different tops in one row.
  c.x = x, c.y = y, c.width = 40, c.height = height;
  return c;
}
// Takes and returns the control by value, as the next two do, so that the calls can be nested
// around control() inside a case's initializer list.
DialogControl checked(DialogControl c) {
  c.checked = true;
  return c;
}
DialogControl disabled(DialogControl c) {
  c.disabled = true;
  return c;
}
DialogControl hidden(DialogControl c) {
  c.hidden = true;
  return c;
}

// One line per item, in the words of the scripted dump, with its target.
std::string render(const PanelItem& item, const PanelTarget& target) {
  std::string out;
  // The visitor sees only the alternative held by item.kind, so the text and the enabled flag,
  // which every item has, are read from the captured item instead.
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, LabelItem>) {
          // A label is marked when it is enabled, the reverse of the other kinds. The expected
          // labels carry no mark, so a label that came out enabled would fail its case.
          out = "label " + quote_text(item.text.str()) + (item.enabled ? " enabled" : "");
        } else if constexpr (std::is_same_v<Kind, ButtonItem>) {
          out = "button " + quote_text(item.text.str());
        } else if constexpr (std::is_same_v<Kind, ToggleItem>) {
          out = "toggle " + quote_text(item.text.str()) + (kind.checked ? " [x]" : " [ ]");
        } else if constexpr (std::is_same_v<Kind, ChoiceItem>) {
          out = "choice " + quote_text(item.text.str()) + ":";
          // Brackets mark the selected option. With none selected, all options stay bare, as in
          // "Left Right".
          for (std::size_t i = 0; i < kind.options.size(); ++i)
            out += kind.selected == i ? " [" + kind.options[i] + "]" : " " + kind.options[i];
        } else if constexpr (std::is_same_v<Kind, SliderItem>) {
          out = "slider " + quote_text(item.text.str()) + ": " + std::to_string(kind.pos) + " of " +
                std::to_string(kind.min) + " to " + std::to_string(kind.max);
        } else {
          // The last branch takes whatever kind is left, which the cases expect to be the lines of
          // a list.
          out = "line " + quote_text(item.text.str()) + (kind.selected ? " (selected)" : "");
        }
        // Labels are left out here because an item that isn't enabled is the usual state for them
        // and would make every expected label end in "greyed".
        if (!std::is_same_v<Kind, LabelItem> && !item.enabled) out += " greyed";
      },
      item.kind);
  std::visit(
      [&](const auto& t) {
        using Target = std::decay_t<decltype(t)>;
        // A target that is none of these three adds no arrow. Labels rely on this: their expected
        // lines end after the text.
        if constexpr (std::is_same_v<Target, ControlTarget>) {
          out += " -> " + std::to_string(t.control);
        } else if constexpr (std::is_same_v<Target, RadioGroupTarget>) {
          // The indices stand in the order of the options, not of the input. Right at x 90 is
          // control 0 and Left at x 50 is control 1, so the group reads {1,0}.
          out += " -> {";
          for (std::size_t i = 0; i < t.controls.size(); ++i) out += (i ? "," : "") + std::to_string(t.controls[i]);
          out += "}";
        } else if constexpr (std::is_same_v<Target, ListLineTarget>) {
          // Control index, then the line's index within that list, both from 0: the second line of
          // control 0 is 0:1.
          out += " -> " + std::to_string(t.control) + ":" + std::to_string(t.line);
        }
      },
      target);
  return out;
}

// Items and targets are parallel vectors, matched by index.
std::vector<std::string> render(const DialogPanel& panel) {
  std::vector<std::string> lines;
  EXPECT_EQ(panel.items.size(), panel.targets.size());
  // Stops at the shorter vector, so a difference in size is reported by the check above without
  // reading past an end.
  for (std::size_t i = 0; i < panel.items.size() && i < panel.targets.size(); ++i)
    lines.push_back(render(panel.items[i], panel.targets[i]));
  return lines;
}

// The height is 60, so the centre lies at y + 30, unlike the other controls. An empty selection
// leaves every line unmarked.
DialogControl list_box(i32 y, std::vector<std::string> lines, std::optional<std::size_t> selection) {
  DialogControl c = control(list, "", 10, y, 60);
  for (std::string& line : lines) c.lines.push_back({std::move(line), 0});
  c.selection = selection;
  return c;
}

// Has no text of its own, so that the slider's item can only get its text from a caption in the
// same row.
DialogControl track_bar(i32 x, i32 y, i32 min, i32 max, i32 pos) {
  DialogControl c = control(slider, "", x, y);
  c.slider_min = min, c.slider_max = max, c.slider_pos = pos;
  return c;
}

// Each case pairs the controls, given in any order, with the full list of lines expected, so an
// extra, missing or misplaced item fails it.
TEST(PanelLayout, Cases) {
  struct Case {
    const char* name;
    std::vector<DialogControl> controls;
    std::vector<std::string> items;
  };
  // Rows go by centres, y + height / 2. Tops 5 and 13 give centres 10 and 18, 8 apart: one row,
  // sorted by x. Tops 5 and 14 are 9 apart: two rows. Each centre is compared with the one before
  // it, so 10, 18 and 26 still form one row. A group box's caption goes by its top: with top 20,
  // centre 19 comes after the caption and centre 10 before it. A text of several lines at top 30
  // likewise comes before centre 40, though its own centre is 50.
  const std::vector<Case> cases = {
      {"radio buttons side by side make one choice captioned by the row's static text",
       {control(words, "Speed:", 4, 10), control(radio, "&Slow", 50, 8, 14), checked(control(radio, "Normal", 90, 9)),
        control(radio, "Fast", 130, 9)},
       {"choice \"Speed:\": Slow [Normal] Fast -> {1,2,3}"}},
      {"radio buttons stacked more than 8 units apart are toggles",
       {control(radio, "A", 10, 10), checked(control(radio, "B", 10, 24)), control(radio, "C", 10, 38)},
       {"toggle \"A\" [ ] -> 0", "toggle \"B\" [x] -> 1", "toggle \"C\" [ ] -> 2"}},
      {"a lone radio button is a toggle and takes the caption when it has no text",
       {control(words, "Fast", 4, 10), control(radio, "", 50, 10)},
       {"toggle \"Fast\" [ ] -> 1"}},
      {"a choice lists its options in x order and is greyed only when all its buttons are",
       {disabled(control(radio, "Right", 90, 10)), control(radio, "Left", 50, 10),
        disabled(control(radio, "Up", 10, 40)), disabled(control(radio, "Down", 50, 40))},
       {"choice \"\": Left Right -> {1,0}", "choice \"\": Up Down greyed -> {2,3}"}},
      {"a check box without text takes the static text as its label",
       {control(words, "&Sound", 4, 10), checked(control(check, "", 60, 10))},
       {"toggle \"Sound\" [x] -> 1"}},
      {"a check box with its own text leaves the caption as a label",
       {control(check, "Music", 60, 10), control(words, "Audio", 4, 10)},
       {"label \"Audio\"", "toggle \"Music\" [ ] -> 0"}},
      {"a push button row with static text gives the label, then the button",
       {control(push, "&Go", 60, 10), control(words, "Ready?", 4, 10)},
       {"label \"Ready?\"", "button \"Go\" -> 0"}},
      {"the row's static texts join with spaces before their tabs are expanded",
       {control(words, "&Music", 4, 10), control(words, "\tvolume", 30, 10), control(push, "Test", 100, 10)},
       {"label \"Music   volume\"", "button \"Test\" -> 2"}},
      {"a group box's caption comes before controls centred one unit above its top or lower",
       {control(push, "Below", 10, 25), control(push, "Level", 10, 14), control(push, "Above", 10, 5),
        control(frame, "&Options", 4, 20, 60), control(frame, "", 4, 0, 90)},
       {"button \"Above\" -> 2", "label \"Options\"", "button \"Level\" -> 1", "button \"Below\" -> 0"}},
      {"centres 8 apart share a row",
       {control(push, "A", 100, 5), control(push, "B", 50, 13)},
       {"button \"B\" -> 1", "button \"A\" -> 0"}},
      {"centres 9 apart do not",
       {control(push, "A", 100, 5), control(push, "B", 50, 14)},
       {"button \"A\" -> 0", "button \"B\" -> 1"}},
      {"a row grows while each centre is within 8 of the one before",
       {control(push, "A", 100, 5), control(push, "B", 60, 13), control(push, "C", 20, 21)},
       {"button \"C\" -> 2", "button \"B\" -> 1", "button \"A\" -> 0"}},
      {"controls at the same x keep the order of their centres",
       {control(push, "Low", 10, 8), control(push, "High", 10, 5)},
       {"button \"High\" -> 1", "button \"Low\" -> 0"}},
      {"a static text of several lines gives one label a line, placed by its top",
       {control(push, "Mid", 10, 35), control(words, "First\r\n&Second\r\n", 10, 30, 40), control(push, "Top", 10, 20)},
       {"button \"Top\" -> 2", "label \"First\"", "label \"Second\"", "button \"Mid\" -> 0"}},
      {"an edit field shows as a label of the caption and its text",
       {control(edit, "42", 10, 10), control(words, "Name:", 4, 40), control(edit, "Bob", 50, 40),
        control(words, "Empty:", 4, 70), control(edit, "", 50, 70)},
       {"label \"42\"", "label \"Name: Bob\"", "label \"Empty:\""}},
      {"a slider takes the caption",
       {control(words, "Volume", 4, 10), track_bar(50, 10, -10, 100, 50)},
       {"slider \"Volume\": 50 of -10 to 100 -> 1"}},
      {"disabled buttons are greyed and other controls are buttons",
       {disabled(control(push, "&Join", 10, 10)), control(other, "Pick", 60, 10)},
       {"button \"Join\" greyed -> 0", "button \"Pick\" -> 1"}},
      {"hidden controls and pictures give nothing, not even captions",
       {hidden(control(words, "Hidden", 4, 10)), control(picture, "#101", 20, 10), control(push, "OK", 60, 10),
        hidden(control(push, "Gone", 10, 40)), hidden(list_box(60, {"x"}, std::nullopt))},
       {"button \"OK\" -> 2"}},
      {"list lines expand their tabs and mark the selected line",
       {list_box(30, {"a\tb", "Second"}, 1), control(push, "Top", 10, 5)},
       {"button \"Top\" -> 1", "line \"a       b\" -> 0:0", "line \"Second\" (selected) -> 0:1"}},
      {"the lines of a disabled list are greyed",
       {disabled(list_box(30, {"&One"}, std::nullopt))},
       {"line \"&One\" greyed -> 0:0"}},
  };
  for (const Case& c : cases) {
    // The title isn't part of the items, so it is checked apart from the rendered lines. The
    // case's name in both messages tells which entry failed, and the loop goes on to the next.
    const DialogPanel panel = build_dialog_panel("Options", c.controls);
    EXPECT_EQ(panel.title, "Options") << c.name;
    EXPECT_EQ(render(panel), c.items) << c.name;
  }
}

// Compares the addresses of the characters, since equal text alone would also pass if each item
// had its own copy. With a caption of 100000 characters and 150 items, separate copies would come
// to 15 million characters.
TEST(PanelLayout, ControlsThatTakeTheRowsCaptionShareOneCopy) {
  // A long caption and many controls without text in one row: each keeps the
  // caption without a copy of its own.
  const std::string long_caption(100000, 'v');
  // Every control here has y 0 and the same height, so all of them fall into one row with the
  // caption at its left end.
  std::vector<DialogControl> controls{control(words, long_caption, 0, 0)};
  for (i32 i = 1; i <= 50; ++i) {
    controls.push_back(control(check, "", i, 0));
    controls.push_back(control(slider, "", i, 0));
    controls.push_back(control(edit, "", i, 0));
  }
  const DialogPanel panel = build_dialog_panel("", controls);
  // Three items for each of the 50 rounds. The static text gives no label of its own because the
  // controls without text take it.
  ASSERT_EQ(panel.items.size(), 150u);
  for (const PanelItem& item : panel.items) {
    EXPECT_EQ(item.text, long_caption);
    EXPECT_EQ(item.text.str().data(), panel.items[0].text.str().data());
  }

  // A caption with white space around it: edit fields show it trimmed, the
  // others as it stands, each kind from one copy.
  const DialogPanel spaced = build_dialog_panel(
      "", std::vector{control(words, " Name ", 0, 0), control(edit, "", 10, 0), control(edit, "", 20, 0),
                      control(check, "", 30, 0)});
  ASSERT_EQ(spaced.items.size(), 3u);
  EXPECT_EQ(spaced.items[0].text, "Name");
  // The trimmed text is a second string beside the caption as it stands, but it too is made once
  // and shared by both edit fields.
  EXPECT_EQ(spaced.items[1].text.str().data(), spaced.items[0].text.str().data());
  EXPECT_EQ(spaced.items[2].text, " Name ");
}

// Builds a panel, then builds others from altered controls and compares the items. Changes that
// leave the picture alone must compare equal, and each change to a visible property must not.
TEST(PanelLayout, ItemsCompareByKindTextEnabledAndKindFieldsButNotTargets) {
  // The changes below go by index: 1 and 2 are the radio buttons of one choice, 3 the check box, 4
  // the slider and 5 the list.
  const std::vector<DialogControl> controls = {
      control(words, "Speed:", 4, 10), control(radio, "Slow", 50, 10), control(radio, "Fast", 90, 10),
      control(check, "Sound", 10, 30), track_bar(10, 50, 0, 100, 20), list_box(70, {"a", "b"}, 0)};
  const DialogPanel panel = build_dialog_panel("", controls);
  EXPECT_TRUE(panel_items_equal(panel.items, build_dialog_panel("another title", controls).items));

  std::vector<DialogControl> moved = controls;
  // The list's centre goes from 100 to 120. It was already the last row, so the order of the items
  // stays the same.
  moved[5].y = 90;  // the same items...
  // Must come after the change to moved[5], because the insertion shifts every index by one. The
  // check box's target, for example, goes from 3 to 4.
  moved.insert(moved.begin(), hidden(control(push, "x", 0, 0)));  // ...for other control indices
  const DialogPanel same = build_dialog_panel("", moved);
  EXPECT_TRUE(panel_items_equal(panel.items, same.items));
  EXPECT_NE(panel.targets, same.targets);

  // Each call starts from a fresh copy of the controls, so changes don't add up and every check
  // stands for one difference alone.
  const auto changed = [&](auto change) {
    std::vector<DialogControl> copy = controls;
    change(copy);
    return !panel_items_equal(panel.items, build_dialog_panel("", copy).items);
  };
  // Neither radio button was checked before, so the choice goes from no selection to its second
  // option.
  EXPECT_TRUE(changed([](auto& c) { c[2].checked = true; }));
  EXPECT_TRUE(changed([](auto& c) { c[2].text = "Quick"; }));
  EXPECT_TRUE(changed([](auto& c) { c[3].checked = true; }));
  EXPECT_TRUE(changed([](auto& c) { c[3].disabled = true; }));
  // Keeps the text "Sound" and swaps only the kind, so the toggle becomes a button.
  EXPECT_TRUE(changed([](auto& c) { c[3].kind = push; }));
  EXPECT_TRUE(changed([](auto& c) { c[4].slider_pos = 30; }));
  EXPECT_TRUE(changed([](auto& c) { c[4].slider_max = 50; }));
  EXPECT_TRUE(changed([](auto& c) { c[5].selection = 1; }));
  EXPECT_TRUE(changed([](auto& c) { c[5].lines.pop_back(); }));

  // A label and a button of the same text differ.
  const PanelItem as_label{"OK", false, LabelItem{}};
  const PanelItem as_button{"OK", false, ButtonItem{}};
  // The text and the flag are the same in both, so only the kind can tell them apart.
  EXPECT_FALSE(panel_items_equal(std::vector{as_label}, std::vector{as_button}));
}

}  // namespace
}  // namespace recomp
