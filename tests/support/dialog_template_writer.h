// Writes dialog resources for tests, in the plain or the extended form.
//
//   DialogTemplateSpec spec{.title = u"Options"};
//   spec.items.push_back({.class_field = u16{0x80}, .text = u"OK", .id = 1, .style = 0x50010001});
//   std::vector<u8> bytes = write_dialog_template(spec);
//
// Items start at multiples of 4 from the first byte. Counts can be made to
// lie (`item_count`, `creation_data_count`) and the result cut short by the
// caller, for templates that a damaged resource would hold.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cpu/types.h"

namespace recomp::testing {

// A string-or-ordinal field: a string of 16-bit units or an ordinal.
using TemplateField = std::variant<std::u16string, u16>;

struct DialogItemSpec {
  TemplateField class_field = u16{0x80};
  TemplateField text = u"";
  i16 x = 0, y = 0, cx = 0, cy = 0;
  u32 id = 0;  // the plain form keeps the low 16 bits
  u32 style = 0x50000000;  // WS_CHILD | WS_VISIBLE
  u32 extended_style = 0;
  u32 help_id = 0;  // extended form only
  std::vector<u8> creation_data = {};
  std::optional<u16> creation_data_count = {};  // default: the data's size
};

struct DialogTemplateSpec {
  bool extended = false;
  u32 style = 0x80C80000;  // WS_POPUP | WS_CAPTION | WS_SYSMENU
  u32 extended_style = 0;
  u32 help_id = 0;
  std::optional<u16> item_count = {};  // default: the number of items
  i16 x = 0, y = 0, cx = 200, cy = 100;
  TemplateField menu = u"";
  TemplateField window_class = u"";
  TemplateField title = u"";
  // Written when the style has DS_SETFONT (0x40).
  u16 point_size = 8;
  u16 weight = 400;  // extended form only, as are italic and character set
  u8 italic = 0;
  u8 character_set = 1;
  TemplateField typeface = u"MS Sans Serif";
  std::vector<DialogItemSpec> items = {};
};

std::vector<u8> write_dialog_template(const DialogTemplateSpec& spec);

}  // namespace recomp::testing
