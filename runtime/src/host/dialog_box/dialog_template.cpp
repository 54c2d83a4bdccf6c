/*
 * Reads a dialog resource from guest memory into a host record, sorts its items into kinds of
 * control, makes live controls from them and prints a template as text. The resource has no table
 * of offsets, so one cursor walks it in strict field order, and a field that is of no use must
 * still be read to reach the next. The cursor's failure flag stays down once a read fails, which
 * lets a run of reads be checked once at its end.
 */
#include "host/dialog_box/dialog_template.h"

#include <cstdio>
#include <iterator>

#include "cpu/guest_memory.h"
#include "host/kernel32/kernel32_state.h"
#include "cpu/guest_strings.h"
#include "base/text.h"

namespace recomp {
namespace {

// A cursor over the resource's bytes. Every read checks the end first; a read
// that doesn't fit leaves `ok` false and gives 0 or empty text, so a parse can
// run to its next check point and look once.
struct TemplateReader {
  std::span<const u8> bytes;
  u32 address = 0;  // the guest address of bytes[0]
  std::size_t pos = 0;
  bool ok = true;

  // The position is compared first because `align4` can move it past the end, where the
  // subtraction would wrap round to a huge count.
  bool has(std::size_t count) const { return ok && pos <= bytes.size() && bytes.size() - pos >= count; }

  // Low byte first: the bytes 05 01 give 0x0105. It doesn't check the end, so the caller must have
  // called `has`.
  u16 u16_at(std::size_t offset) const { return static_cast<u16>(bytes[offset] | bytes[offset + 1] << 8); }

  u16 read16() {
    if (!has(2)) {
      ok = false;
      return 0;
    }
    const u16 value = u16_at(pos);
    pos += 2;
    return value;
  }
  u32 read32() {
    // Read in a statement of its own, because C++ doesn't fix which side of the `|` below is
    // evaluated first.
    const u32 low = read16();
    return low | u32{read16()} << 16;
  }
  // The step through i16 carries the sign: 0xFFFE gives -2, not 65534.
  i32 read_signed16() { return static_cast<i16>(read16()); }

  void skip(std::size_t count) {
    if (!has(count)) {
      ok = false;
      return;
    }
    pos += count;
  }

  // Up to the next multiple of 4 of the guest address; may land past the end.
  void align4() { pos += (4 - (address + pos) % 4) % 4; }
};

// A string-or-ordinal field.
struct TemplateString {
  std::string text;
  // Set when the field was 0xFFFF and a number; `text` is then empty.
  std::optional<u16> ordinal;
};

TemplateString read_template_string(TemplateReader& r) {
  TemplateString field;
  // The first unit decides the form: 0xFFFF announces an ordinal, 0 is an empty string, and
  // anything else is already the first character.
  const u16 first = r.read16();
  if (!r.ok) return field;
  if (first == 0xFFFF) {
    field.ordinal = r.read16();
    return field;
  }
  // A failed read gives 0, so a string without its closing zero ends the loop too, and the next
  // line drops the part read.
  for (u16 unit = first; unit != 0 && r.ok; unit = r.read16()) append_wide_unit(field.text, unit);
  if (!r.ok) field.text.clear();
  return field;
}

std::string ordinal_text(u16 ordinal) { return "#" + std::to_string(ordinal); }

std::string class_text(const TemplateString& field) {
  static constexpr std::string_view predefined[] = {"Button", "Edit", "Static", "ListBox", "ScrollBar", "ComboBox"};
  if (!field.ordinal) return field.text;
  const u16 ordinal = *field.ordinal;
  // Ordinal 0x82 gives entry 2, "Static"; 0x86 is past the table and becomes "#134".
  if (ordinal >= 0x80 && ordinal < 0x80 + std::size(predefined)) return std::string(predefined[ordinal - 0x80]);
  return ordinal_text(ordinal);
}

// One item at the reader's (aligned) position; none when any part of it,
// creation data included, lies past the resource's end.
std::optional<DialogItem> read_item(TemplateReader& r, bool extended) {
  DialogItem item;
  if (extended) {
    // The two forms hold the style and the extended style in opposite order, so the skip comes
    // before the style here and after it below.
    r.skip(8);  // help id, extended style
    item.style = r.read32();
  } else {
    item.style = r.read32();
    r.skip(4);  // extended style
  }
  item.x = r.read_signed16();
  item.y = r.read_signed16();
  item.width = r.read_signed16();
  item.height = r.read_signed16();
  item.id = extended ? r.read32() : r.read16();
  item.class_name = class_text(read_template_string(r));
  const TemplateString text = read_template_string(r);
  item.text = text.ordinal ? ordinal_text(*text.ordinal) : text.text;
  r.skip(r.read16());  // creation data
  // One look covers all the reads since the item began.
  if (!r.ok) return std::nullopt;
  return item;
}

std::string hex(u32 value) {
  // The longest result, "0xffffffff", takes 11 bytes with its closing zero.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

std::string format_control_kind(ControlKind kind) {
  switch (kind.type) {
    case ControlType::Button: {
      const std::string own = kind.own ? "true" : "false";
      switch (kind.button) {
        case ButtonKind::Push: return "Button(Push)";
        case ButtonKind::Check: return "Button(Check { own: " + own + " })";
        case ButtonKind::Radio: return "Button(Radio { own: " + own + " })";
        case ButtonKind::Frame: return "Button(Frame)";
      }
      break;
    }
    case ControlType::Words: return "Words";
    case ControlType::Picture: return "Picture";
    case ControlType::Edit: return "Edit";
    case ControlType::List: return "List";
    case ControlType::Slider: return "Slider";
    case ControlType::Other: return "Other";
  }
  // Reached only with a value outside the enumerators, as every named kind returns above.
  return "Other";
}

std::optional<DialogTemplate> read_dialog_template(std::span<const u8> resource, u32 address) {
  TemplateReader r{resource, address};
  // Looks at the first four bytes without moving the cursor. They are the style in the plain form,
  // and 1 followed by 0xFFFF in the extended one.
  const bool extended = r.has(4) && r.u16_at(0) == 1 && r.u16_at(2) == 0xFFFF;

  DialogTemplate dialog;
  if (extended) {
    r.skip(12);  // version, signature, help id, extended style
    dialog.style = r.read32();
  } else {
    dialog.style = r.read32();
    r.skip(4);  // extended style
  }
  const u16 item_count = r.read16();
  r.skip(4);  // x, y
  dialog.width = r.read_signed16();
  dialog.height = r.read_signed16();

  // Menu and class are dropped, but their lengths vary, so the title can't be found without
  // reading them.
  read_template_string(r);  // menu
  read_template_string(r);  // window class
  dialog.title = read_template_string(r).text;
  // The font fields exist only when this style bit is set; reading them without it would eat into
  // the first item.
  if (dialog.style & ds_setfont) {
    r.skip(extended ? 6 : 2);  // point size; weight, italic flag, character set
    read_template_string(r);   // typeface
  }
  // Covers the whole header, so the item loop starts with `ok` true.
  if (!r.ok || item_count > max_dialog_items) return std::nullopt;

  // A template may declare more items than it holds: reading stops at the
  // first item that doesn't fit, and the items before it stay.
  for (u32 i = 0; i < item_count; ++i) {
    // With the resource at 0x1002 and the cursor at 0x1F, the guest address is 0x1021; three bytes
    // are skipped to reach 0x1024.
    r.align4();
    // The fixed part of a plain item is 18 bytes: two styles of 4, four coordinates of 2 and an id
    // of 2. An extended item needs more, which `read_item` checks as it goes.
    if (!r.has(18)) break;
    std::optional<DialogItem> item = read_item(r, extended);
    if (!item) break;
    dialog.items.push_back(std::move(*item));
  }
  return dialog;
}

std::optional<DialogTemplate> parse_dialog_template(CpuState& c, u32 template_id, const ResourceFinder& find) {
  const std::optional<FoundResource> found = find(dialog_resource_type, template_id);
  // The range must be checked before the span is formed, since the span points straight into guest
  // memory.
  if (!found || !guest_range_ok(found->address, found->size)) return std::nullopt;
  return read_dialog_template(std::span<const u8>(c.memory + found->address, found->size), found->address);
}

ControlKind classify_control(const DialogItem& item) {
  const std::string_view name = item.class_name;
  // Case is ignored because a template can spell out the class as text, while an ordinal gives the
  // spelling in `class_text`.
  if (equals_ignore_ascii_case(name, "edit")) return control_kind(ControlType::Edit);
  if (equals_ignore_ascii_case(name, "button")) {
    // The low four bits hold the button's type. Types not named below, such as 1
    // (BS_DEFPUSHBUTTON), count as push buttons.
    switch (item.style & 0xF) {
      case 2:  // BS_CHECKBOX
      case 5:  // BS_3STATE
        return button_kind(ButtonKind::Check, false);
      case 3:  // BS_AUTOCHECKBOX
      case 6:  // BS_AUTO3STATE
        return button_kind(ButtonKind::Check, true);
      case 4: return button_kind(ButtonKind::Radio, false);  // BS_RADIOBUTTON
      case 9: return button_kind(ButtonKind::Radio, true);   // BS_AUTORADIOBUTTON
      case 7: return button_kind(ButtonKind::Frame);         // BS_GROUPBOX
      default: return button_kind(ButtonKind::Push);
    }
  }
  if (equals_ignore_ascii_case(name, "static")) {
    const u32 type = item.style & 0x1F;
    // A leading "#" counts as a picture because `read_item` writes an ordinal, such as an icon's
    // id, in that form.
    const bool picture = type == 3 /* SS_ICON */ || type == 0xE /* SS_BITMAP */ || item.text.starts_with('#');
    return control_kind(picture ? ControlType::Picture : ControlType::Words);
  }
  if (equals_ignore_ascii_case(name, "listbox")) return control_kind(ControlType::List);
  if (equals_ignore_ascii_case(name, "msctls_trackbar32")) return control_kind(ControlType::Slider);
  return control_kind(ControlType::Other);
}

std::vector<DialogControl> build_dialog_controls(std::span<const DialogItem> items, Kernel32State& kernel32) {
  std::vector<DialogControl> controls;
  controls.reserve(items.size());
  for (const DialogItem& item : items) {
    DialogControl& control = controls.emplace_back();
    control.text = item.text;
    control.x = item.x;
    control.y = item.y;
    control.width = item.width;
    control.height = item.height;
    control.handle = new_guest_handle(kernel32);
    control.id = item.id;
    control.style = item.style;
    control.kind = classify_control(item);
    // The two tests run opposite ways: a set WS_DISABLED bit disables the control, a missing
    // WS_VISIBLE bit hides it.
    control.disabled = (item.style & ws_disabled) != 0;
    control.hidden = (item.style & ws_visible) == 0;
  }
  return controls;
}

std::string strip_mnemonics(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text)
    if (ch != '&') out.push_back(ch);
  return out;
}

std::string expand_tabs(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t column = 0;  // characters written so far
  for (const char ch : text) {
    if (ch == '\t') {
      // The body runs before the test, so a tab at a multiple of 8 still moves on: from column 3
      // it writes 5 spaces, from column 8 it writes 8.
      do {
        out.push_back(' ');
        ++column;
      } while (column % 8 != 0);
      continue;
    }
    out.push_back(ch);
    // Continuation bytes carry on the character their lead byte began.
    if ((static_cast<u8>(ch) & 0xC0) != 0x80) ++column;
  }
  return out;
}

std::string describe_dialog_template(u32 template_id, const std::optional<DialogTemplate>& dialog) {
  if (!dialog) return "no dialog " + hex(template_id) + "\n";
  std::string out = "dialog " + hex(template_id) + " " + quote_text(dialog->title) + " " +
                    std::to_string(dialog->width) + "x" + std::to_string(dialog->height) + " style " +
                    hex(dialog->style) + "\n";
  for (const DialogItem& item : dialog->items) {
    out += "  " + hex(item.id) + " " + item.class_name + " " + quote_text(item.text) + " at " +
           std::to_string(item.x) + "," + std::to_string(item.y) + " " + std::to_string(item.width) + "x" +
           std::to_string(item.height) + " style " + hex(item.style) + "\n";
  }
  return out;
}

void print_dialog_template(CpuState& c, u32 template_id, const ResourceFinder& find) {
  const std::string text = describe_dialog_template(template_id, parse_dialog_template(c, template_id, find));
  // Written by its length and not as a format, so a percent sign in a title comes out unchanged.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::optional<DialogTemplate> parse_dialog_template(CpuState& c, u32 template_id) {
  // Holding `c` by reference is enough, as the finder is used only during this call.
  return parse_dialog_template(c, template_id, [&c](u32 type, u32 id) { return find_resource(c, type, id); });
}

}  // namespace recomp
