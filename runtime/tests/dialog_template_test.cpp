/*
 * Checks how the bytes of a Windows dialog template, plain or extended, become a DialogTemplate,
 * and what is then made of it: control kinds, handles, cleaned-up texts and printed descriptions.
 * Most parsing tests fill in a DialogTemplateSpec, turn it into bytes with write_dialog_template
 * and hand them to parse, some after cutting or altering them. The lookup tests instead place the
 * bytes in guest memory and let a ResourceGuest finder say where they are. Where an item starts
 * depends on its guest address, so bytes and address have to match.
 */
#include "host/dialog_box/dialog_template.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialog_template_writer.h"
#include "guest_harness.h"
#include "host/kernel32/kernel32_state.h"

namespace recomp {
namespace {

using testing::DialogItemSpec;
using testing::DialogTemplateSpec;
using testing::GuestHarness;
using testing::write_dialog_template;

constexpr u32 child_visible = 0x50000000;  // WS_CHILD | WS_VISIBLE

// Parses a copy of exactly these bytes, so that any read past them is caught
// by the address sanitizer.
std::optional<DialogTemplate> parse(const std::vector<u8>& bytes, u32 address = 0) {
  // The allocation has exactly the size of the data. A vector may own spare capacity, where a read
  // past the end could go unnoticed.
  const std::unique_ptr<u8[]> copy = std::make_unique<u8[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.get());
  // The address doesn't say where to read from here; it supplies the alignment of the items.
  return read_dialog_template(std::span<const u8>(copy.get(), bytes.size()), address);
}

// Describes one dialog for all four combinations of form and font. The negative width and y check
// that 16-bit sizes and positions keep their sign, and the id 0xFFFF that ids don't take one.
// Three bytes of creation data leave the next item to be realigned. The id 0x12345 needs the
// extended form's 32 bits, so the plain form gets 0x2345.
DialogTemplateSpec options_dialog(bool extended, bool font) {
  DialogTemplateSpec spec{.extended = extended, .style = 0x80C80000u | (font ? ds_setfont : 0), .cx = -20, .cy = 150};
  // The menu and window class have no place in the expected result. They are here so that the
  // reader has to step over an ordinal and a string to reach the title.
  spec.menu = u16{7};
  spec.window_class = u"KolvDialog";
  spec.title = u"Options";
  spec.items = {
      {.class_field = u16{0x80}, .text = u"&OK", .x = 10, .y = -4, .cx = 50, .cy = 14, .id = 1,
       .style = 0x50010001},
      {.class_field = u"static", .text = u"Speed:", .x = 4, .y = 30, .cx = 40, .cy = 8, .id = 0xFFFF,
       .style = 0x50000000, .creation_data = {1, 2, 3}},
      {.class_field = u16{0x81}, .text = u"", .x = 50, .y = 28, .cx = 60, .cy = 12, .id = extended ? 0x12345u : 0x2345u,
       .style = 0x50810080},
  };
  return spec;
}

// Must be kept in step with options_dialog. Classes given by ordinal come out under their
// predefined names, while "static" keeps the spelling it has in the template.
DialogTemplate expected_options_dialog(bool extended, bool font) {
  return {
      .title = "Options",
      .items =
          {
              {"Button", "&OK", 10, -4, 50, 14, 1, 0x50010001},
              {"static", "Speed:", 4, 30, 40, 8, 0xFFFF, 0x50000000},
              {"Edit", "", 50, 28, 60, 12, extended ? 0x12345u : 0x2345u, 0x50810080},
          },
      .width = -20,
      .height = 150,
      .style = 0x80C80000u | (font ? ds_setfont : 0),
  };
}

TEST(DialogTemplate, BothFormsWithAndWithoutAFontParseToTheSameTemplate) {
  for (const bool extended : {false, true}) {
    for (const bool font : {false, true}) {
      SCOPED_TRACE(std::string(extended ? "extended" : "plain") + (font ? " with font" : ""));
      EXPECT_EQ(parse(write_dialog_template(options_dialog(extended, font))), expected_options_dialog(extended, font));
    }
  }
}

TEST(DialogTemplate, FontSkipsTwoBytesInThePlainFormAndSixInTheExtended) {
  // The typeface is the ordinal 0xFFFF and the header ends on a multiple of 4,
  // so a skip of two bytes too many or too few reads the font fields or the
  // first item as part of the typeface and puts the items elsewhere.
  for (const bool extended : {false, true}) {
    DialogTemplateSpec spec = options_dialog(extended, true);
    // One letter less than "Options" brings the header to a multiple of 4. In the plain form that
    // is 18 fixed bytes, 4 of menu, 22 of class, 14 of title, 2 of point size and 4 of typeface,
    // 64 in all; the extended form has 26 fixed bytes and 6 of font fields, which makes 76.
    spec.title = u"Option";
    spec.point_size = 1;
    // 0xFFFF at the start of a name marks an ordinal in the next two bytes. A reader that skipped
    // just the point size in the extended form would take the weight for such a marker, and end
    // the header 4 bytes early.
    spec.weight = 0xFFFF;
    spec.italic = 1;
    spec.character_set = 0;
    spec.typeface = u16{0xFFFF};
    DialogTemplate expected = expected_options_dialog(extended, true);
    expected.title = "Option";
    EXPECT_EQ(parse(write_dialog_template(spec)), expected) << extended;
  }
}

TEST(DialogTemplate, ClassOrdinalsNameThePredefinedClassesAndOthersByNumber) {
  struct Case {
    u16 ordinal;
    const char* class_name;
    ControlKind kind;
  };
  // The last two ordinals lie just outside the predefined range of 0x80 to 0x85, one on either
  // side. They are named by their decimal value, so 0x86 gives "#134".
  const Case cases[] = {
      {0x80, "Button", button_kind(ButtonKind::Push)},  {0x81, "Edit", control_kind(ControlType::Edit)},
      {0x82, "Static", control_kind(ControlType::Words)}, {0x83, "ListBox", control_kind(ControlType::List)},
      {0x84, "ScrollBar", control_kind(ControlType::Other)}, {0x85, "ComboBox", control_kind(ControlType::Other)},
      {0x86, "#134", control_kind(ControlType::Other)},   {0x7F, "#127", control_kind(ControlType::Other)},
  };
  DialogTemplateSpec spec;
  for (const Case& c : cases) spec.items.push_back({.class_field = c.ordinal, .text = u"x", .id = c.ordinal});
  const std::optional<DialogTemplate> dialog = parse(write_dialog_template(spec));
  ASSERT_TRUE(dialog);
  // Stops the test here on a mismatch, since the loop below indexes both lists with the same i.
  ASSERT_EQ(dialog->items.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(dialog->items[i].class_name, cases[i].class_name);
    EXPECT_EQ(classify_control(dialog->items[i]), cases[i].kind) << cases[i].class_name;
  }
}

// An ordinal is treated differently in the two places: as the dialog's title it gives an empty
// string, as an item's text it gives "#" and the number. That text is also what makes a static
// control a picture.
TEST(DialogTemplate, OrdinalTextsAndCaptions) {
  DialogTemplateSpec spec{.extended = true, .title = u16{3}};
  spec.items = {{.class_field = u16{0x82}, .text = u16{101}, .style = child_visible}};
  const std::optional<DialogTemplate> dialog = parse(write_dialog_template(spec));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title, "");
  ASSERT_EQ(dialog->items.size(), 1u);
  EXPECT_EQ(dialog->items[0].text, "#101");
  EXPECT_EQ(classify_control(dialog->items[0]), control_kind(ControlType::Picture));
}

TEST(DialogTemplate, SixteenBitUnitsBecomeCharactersAndSurrogateHalvesQuestionMarks) {
  // The die lies outside the 16-bit range and is stored as two surrogate halves. Units are
  // converted one at a time, so even a proper pair gives two question marks, like the lone halves
  // in the item below.
  DialogTemplateSpec spec{.title = u"Caf\u00e9 \U0001F3B2 !"};
  spec.items = {{.class_field = u"Button", .text = u"\u20ac\xD800x\xDC00"}};
  const std::optional<DialogTemplate> dialog = parse(write_dialog_template(spec));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title, "Caf\u00e9 ?? !");
  ASSERT_EQ(dialog->items.size(), 1u);
  EXPECT_EQ(dialog->items[0].text, "\u20ac?x?");
}

TEST(DialogTemplate, ItemsAlignToTheGuestAddressNotToTheResource) {
  // A one-character caption ends the header at 26; at address 0 the item
  // starts at 28, at address 2 straight away at 26.
  DialogTemplateSpec spec{.title = u"A"};
  spec.items = {{.class_field = u16{0x80}, .text = u"OK", .id = 1}};
  const std::vector<u8> at_zero = write_dialog_template(spec);
  // Makes sure that the two bytes removed below are padding and not part of the template.
  ASSERT_EQ(at_zero[26], 0);
  ASSERT_EQ(at_zero[27], 0);
  std::vector<u8> at_two = at_zero;
  at_two.erase(at_two.begin() + 26, at_two.begin() + 28);

  const std::optional<DialogTemplate> expected = parse(at_zero, 0);
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->items.size(), 1u);
  // 0x401002 + 26 is 0x40101C, a multiple of 4, so the item follows the caption without padding.
  EXPECT_EQ(parse(at_two, 0x401002), expected);
  EXPECT_EQ(parse(at_zero, 0x401000), expected);
}

TEST(DialogTemplate, ItemsThatDontFitAreLeftOutAndTheOnesBeforeThemKept) {
  DialogTemplateSpec five;
  for (u16 id = 1; id <= 5; ++id) five.items.push_back({.class_field = u16{0x80}, .text = u"Go", .id = id});
  const std::vector<u8> full = write_dialog_template(five);
  DialogTemplateSpec three = five;
  three.items.resize(3);
  // The header still declares five items, so its bytes agree with those of the full template up to
  // the end of the third item.
  three.item_count = 5;
  const std::vector<u8> declared_five_holding_three = write_dialog_template(three);

  DialogTemplateSpec lying_data = five;
  // Declares 200 bytes of creation data without supplying them.
  lying_data.items[3].creation_data_count = 200;

  // Rounds the end of the third item up to the multiple of 4 where the fourth starts; an end at
  // 118 would give 120.
  const std::size_t fourth = (declared_five_holding_three.size() + 3) / 4 * 4;
  const auto cut = [&](std::size_t size) { return std::vector<u8>(full.begin(), full.begin() + size); };

  struct Case {
    const char* name;
    std::vector<u8> bytes;
    std::size_t items;
  };
  // Reading stops at the first item that doesn't fit. With the false creation data count the
  // result is three items, not four, although a whole fifth item was written after the bad one.
  const std::vector<Case> cases = {
      {"all five", full, 5},
      {"five declared, three written", declared_five_holding_three, 3},
      {"three and part of the fourth's fixed part", cut(fourth + 10), 3},
      // The fourth item's first 18 bytes are there, its 4-byte class field is not.
      {"the fourth cut in its class field", cut(fourth + 18 + 3), 3},
      {"the fourth's creation data runs past the end", write_dialog_template(lying_data), 3},
      {"the last byte missing", {full.begin(), full.end() - 1}, 4},
  };
  for (const Case& c : cases) {
    const std::optional<DialogTemplate> dialog = parse(c.bytes);
    ASSERT_TRUE(dialog) << c.name;
    ASSERT_EQ(dialog->items.size(), c.items) << c.name;
    // The ids were given out from 1 in order, so this shows that the items kept are the first ones
    // and not just the right number of them.
    for (std::size_t i = 0; i < c.items; ++i) EXPECT_EQ(dialog->items[i].id, i + 1) << c.name;
  }
}

TEST(DialogTemplate, TemplatesDeclaringTooManyItemsAreNone) {
  for (const bool extended : {false, true}) {
    DialogTemplateSpec spec{.extended = extended};
    spec.items.resize(max_dialog_items + 1);
    // One item more than the limit is written but the limit itself is declared. The declared count
    // rules, so the template is accepted and the extra item ignored.
    spec.item_count = static_cast<u16>(max_dialog_items);
    const std::optional<DialogTemplate> most = parse(write_dialog_template(spec));
    ASSERT_TRUE(most) << extended;
    EXPECT_EQ(most->items.size(), max_dialog_items);
    // Without an override the writer declares the items really there, one above the limit, and the
    // whole template is refused rather than shortened.
    spec.item_count.reset();
    EXPECT_FALSE(parse(write_dialog_template(spec))) << extended;
    // Declared, whether or not they are there.
    spec.items.resize(1);
    spec.item_count = static_cast<u16>(max_dialog_items + 1);
    EXPECT_FALSE(parse(write_dialog_template(spec))) << extended;
  }
}

TEST(DialogTemplate, AHeaderThatDoesntFitIsNoTemplate) {
  for (const bool extended : {false, true}) {
    DialogTemplateSpec spec = options_dialog(extended, true);
    // With no items the bytes are the header alone, so each shorter size, 0 included, cuts a
    // header field.
    spec.items.clear();
    const std::vector<u8> header = write_dialog_template(spec);
    for (std::size_t size = 0; size < header.size(); ++size)
      EXPECT_FALSE(parse({header.begin(), header.begin() + size})) << "extended " << extended << ", size " << size;
    EXPECT_TRUE(parse(header));
  }
}

TEST(DialogTemplate, EveryCutOfATemplateGivesNoneOrItsFirstItems) {
  for (const bool extended : {false, true}) {
    const std::vector<u8> full = write_dialog_template(options_dialog(extended, true));
    const DialogTemplate expected = expected_options_dialog(extended, true);
    for (std::size_t size = 0; size <= full.size(); ++size) {
      const std::optional<DialogTemplate> dialog = parse({full.begin(), full.begin() + size});
      // A cut inside the header gives no template; the test above covers those sizes.
      if (!dialog) continue;
      ASSERT_LE(dialog->items.size(), expected.items.size());
      // Comparing with the whole expected template, shortened to the same number of items, also
      // catches a cut that garbles the title, the size or an item that was kept.
      DialogTemplate prefix = expected;
      prefix.items.resize(dialog->items.size());
      EXPECT_EQ(*dialog, prefix) << size;
    }
  }
}

// A guest with one dialog resource at 0x450002.
struct ResourceGuest {
  GuestHarness t;
  // Not a multiple of 4, so a parser that aligned items to the start of the resource would
  // misplace them.
  u32 address = 0x450002;
  std::vector<u8> bytes;
  // The type and id of each lookup, in the order asked.
  std::vector<std::pair<u32, u32>> asked;

  // The function returned gives the same answer whatever it is asked for, and notes the request in
  // `asked`. It holds a pointer to this guest and must not outlive it.
  ResourceFinder finder(std::optional<FoundResource> answer) {
    return [this, answer](u32 type, u32 id) {
      asked.emplace_back(type, id);
      return answer;
    };
  }
};

TEST(DialogTemplate, LookupReadsTheDialogResourceFromGuestMemory) {
  ResourceGuest g;
  DialogTemplateSpec spec{.title = u"A"};
  spec.items = {{.class_field = u16{0x80}, .text = u"OK", .id = 1}};
  g.bytes = write_dialog_template(spec);
  g.bytes.erase(g.bytes.begin() + 26, g.bytes.begin() + 28);  // aligned for 0x450002
  std::memcpy(g.t.c.memory + g.address, g.bytes.data(), g.bytes.size());

  const std::optional<DialogTemplate> dialog =
      parse_dialog_template(g.t.c, 0x65, g.finder(FoundResource{g.address, static_cast<u32>(g.bytes.size())}));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title, "A");
  ASSERT_EQ(dialog->items.size(), 1u);
  EXPECT_EQ(dialog->items[0].text, "OK");
  // 5 is the resource type of dialogs. This has to be checked before the lookups below add their
  // own entries.
  EXPECT_EQ(g.asked, (std::vector<std::pair<u32, u32>>{{5, 0x65}}));

  EXPECT_FALSE(parse_dialog_template(g.t.c, 0x66, g.finder(std::nullopt)));
  // A size running past the end of the guest space is refused, not read.
  EXPECT_FALSE(parse_dialog_template(g.t.c, 0x67, g.finder(FoundResource{0xFFFFFF00u, 0x1000})));
}

// Class names are compared without regard to case but as a whole, so "listBox" is a list while
// "buttons" is no button.
TEST(DialogTemplate, ClassifyControl) {
  struct Case {
    const char* class_name;
    u32 style;
    const char* text;
    ControlKind kind;
  };
  const ControlKind push = button_kind(ButtonKind::Push);
  // The low four bits of a button's style select its kind: 0x50010009 gives 9, a radio button.
  // `own` is true for the automatic styles 3, 6 and 9, and the three-state styles 5 and 6 count as
  // check boxes. For a static control five bits count: 0x13 cut to four bits would be 3, an icon,
  // where it should be words. A text beginning with "#" also makes a picture.
  const Case cases[] = {
      {"EDIT", 0, "", control_kind(ControlType::Edit)},
      {"Button", 0, "", push},
      {"Button", 1, "", push},
      {"button", 2, "", button_kind(ButtonKind::Check, false)},
      {"button", 3, "", button_kind(ButtonKind::Check, true)},
      {"button", 4, "", button_kind(ButtonKind::Radio, false)},
      {"button", 5, "", button_kind(ButtonKind::Check, false)},
      {"button", 6, "", button_kind(ButtonKind::Check, true)},
      {"button", 7, "", button_kind(ButtonKind::Frame)},
      {"button", 8, "", push},
      {"BUTTON", 0x50010009, "", button_kind(ButtonKind::Radio, true)},
      {"button", 10, "", push},
      {"button", 0xF, "", push},
      {"Static", 3, "", control_kind(ControlType::Picture)},          // SS_ICON
      {"Static", 0x5000000E, "", control_kind(ControlType::Picture)}, // SS_BITMAP
      {"Static", 0x13, "", control_kind(ControlType::Words)},        // only the low five bits count
      {"Static", 0, "#7", control_kind(ControlType::Picture)},
      {"Static", 0, "", control_kind(ControlType::Words)},
      {"Static", 1, "Speed", control_kind(ControlType::Words)},
      {"listBox", 0, "", control_kind(ControlType::List)},
      {"MSCTLS_TRACKBAR32", 0, "", control_kind(ControlType::Slider)},
      {"ComboBox", 0, "", control_kind(ControlType::Other)},
      {"ScrollBar", 0, "", control_kind(ControlType::Other)},
      {"#134", 0, "", control_kind(ControlType::Other)},
      {"buttons", 0, "", control_kind(ControlType::Other)},
  };
  for (const Case& c : cases) {
    const DialogItem item{.class_name = c.class_name, .text = c.text, .style = c.style};
    EXPECT_EQ(classify_control(item), c.kind) << c.class_name << " " << c.style << " " << c.text;
  }
}

TEST(DialogTemplate, PrintedFormsOfTheKinds) {
  // Check and Radio print their `own` flag; the other kinds here print the name alone.
  EXPECT_EQ(format_control_kind(button_kind(ButtonKind::Push)), "Button(Push)");
  EXPECT_EQ(format_control_kind(button_kind(ButtonKind::Check, true)), "Button(Check { own: true })");
  EXPECT_EQ(format_control_kind(button_kind(ButtonKind::Radio, false)), "Button(Radio { own: false })");
  EXPECT_EQ(format_control_kind(button_kind(ButtonKind::Frame)), "Button(Frame)");
  EXPECT_EQ(format_control_kind(control_kind(ControlType::Words)), "Words");
  EXPECT_EQ(format_control_kind(control_kind(ControlType::Slider)), "Slider");
}

TEST(DialogTemplate, ControlsTakeConsecutiveHandlesAfterTheDialog) {
  const std::vector<DialogItem> items = {
      {"Button", "&OK", 10, 20, 50, 14, 1, 0x50010001},
      {"Button", "Sound", 10, 40, 50, 14, 2, 0x58010003},  // disabled
      {"msctls_trackbar32", "", 10, 60, 80, 14, 0x12345, 0x40000000},  // not visible
  };
  Kernel32State kernel32;
  // The field holds the last handle given out, not the next: a new handle is this value plus 4.
  // After the dialog and three controls it stands at 0x210, the last control's handle.
  kernel32.next_handle = 0x200;
  EXPECT_EQ(new_guest_handle(kernel32), 0x204u);  // the dialog's own
  const std::vector<DialogControl> controls = build_dialog_controls(items, kernel32);
  EXPECT_EQ(kernel32.next_handle, 0x210u);

  ASSERT_EQ(controls.size(), 3u);
  // Fields not set here keep their defaults, so the comparison also proves that the first control
  // is neither hidden nor disabled.
  DialogControl ok;
  ok.text = "&OK";
  ok.x = 10, ok.y = 20, ok.width = 50, ok.height = 14;
  ok.handle = 0x208, ok.id = 1, ok.style = 0x50010001;
  ok.kind = button_kind(ButtonKind::Push);
  EXPECT_EQ(controls[0], ok);
  EXPECT_EQ(controls[1].handle, 0x20Cu);
  EXPECT_EQ(controls[1].kind, button_kind(ButtonKind::Check, true));
  EXPECT_TRUE(controls[1].disabled);
  EXPECT_FALSE(controls[1].hidden);
  EXPECT_EQ(controls[2].handle, 0x210u);
  EXPECT_EQ(controls[2].id, 0x12345u);
  EXPECT_FALSE(controls[2].disabled);
  EXPECT_TRUE(controls[2].hidden);
  // A slider starts with the range 0 to 100 at position 0, before the program sets anything.
  EXPECT_EQ(controls[2].slider_min, 0);
  EXPECT_EQ(controls[2].slider_max, 100);
  EXPECT_EQ(controls[2].slider_pos, 0);
  EXPECT_FALSE(controls[2].selection);
  EXPECT_FALSE(controls[2].checked);
}

TEST(DialogTemplate, StripMnemonicsAndExpandTabs) {
  EXPECT_EQ(strip_mnemonics("&&Word"), "Word");
  // Doubled ampersands go as well as single ones, which leaves the two spaces that stood around
  // them.
  EXPECT_EQ(strip_mnemonics("Save && &Quit"), "Save  Quit");
  EXPECT_EQ(strip_mnemonics(""), "");

  struct Case {
    const char* text;
    const char* expanded;
  };
  // A tab moves to the next multiple of 8 columns and adds at least one space, so from column 8 it
  // goes to 16. After seven characters the first tab ends at 8 and the second at 16. Columns count
  // characters, not bytes: the accented letter takes one and is followed by seven spaces.
  const Case cases[] = {
      {"a\tb", "a       b"},
      {"\t", "        "},
      {"12345678\tx", "12345678        x"},
      {"1234567\t\tx", "1234567         x"},
      {"\u00e9\tb", "\u00e9       b"},  // one character, two bytes
      {"no tabs", "no tabs"},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_tabs(c.text), c.expanded) << c.text;
}

TEST(DialogTemplate, DescriptionOfATemplate) {
  DialogTemplateSpec spec = options_dialog(true, true);
  // A quote, a tab and a backslash each need escaping to keep the printed title on one line and
  // readable.
  spec.title = u"Say \"hi\"\t\\";
  const std::optional<DialogTemplate> dialog = parse(write_dialog_template(spec));
  ASSERT_TRUE(dialog);
  // The style ends in 40 because the font flag is added to 0x80C80000. Ids and styles are printed
  // in hex, positions and sizes in decimal.
  EXPECT_EQ(describe_dialog_template(0x65, dialog),
            "dialog 0x65 \"Say \\\"hi\\\"\\t\\\\\" -20x150 style 0x80c80040\n"
            "  0x1 Button \"&OK\" at 10,-4 50x14 style 0x50010001\n"
            "  0xffff static \"Speed:\" at 4,30 40x8 style 0x50000000\n"
            "  0x12345 Edit \"\" at 50,28 60x12 style 0x50810080\n");
  EXPECT_EQ(describe_dialog_template(0x1A, std::nullopt), "no dialog 0x1a\n");
}

TEST(DialogTemplate, PrintingLooksTheTemplateUp) {
  ResourceGuest g;
  // Only the title is set, so the size 200x100 and the style in the expected line are the spec's
  // defaults.
  g.bytes = write_dialog_template(DialogTemplateSpec{.title = u"Hi"});
  std::memcpy(g.t.c.memory + 0x450000, g.bytes.data(), g.bytes.size());

  ::testing::internal::CaptureStdout();
  print_dialog_template(g.t.c, 0x65, g.finder(FoundResource{0x450000, static_cast<u32>(g.bytes.size())}));
  // A failed lookup still prints a line, which names the id asked for.
  print_dialog_template(g.t.c, 0x66, g.finder(std::nullopt));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "dialog 0x65 \"Hi\" 200x100 style 0x80c80000\nno dialog 0x66\n");
}

}  // namespace
}  // namespace recomp
