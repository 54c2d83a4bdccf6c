/*
 * Serialises a dialog description into the little-endian bytes of a dialog resource. Out is a
 * growing buffer whose wider writers build on the byte writer, and write_dialog_template sends it
 * the header, the optional font block and then the items, with the extended flag choosing field
 * order and widths. Values go out as given, without checks for consistency.
 */
#include "dialog_template_writer.h"

namespace recomp::testing {
namespace {

struct Out {
  std::vector<u8> bytes;

  void u8_(u8 v) { bytes.push_back(v); }
  void u16_(u16 v) {
    bytes.push_back(static_cast<u8>(v));
    bytes.push_back(static_cast<u8>(v >> 8));
  }
  void u32_(u32 v) {
    u16_(static_cast<u16>(v));
    u16_(static_cast<u16>(v >> 16));
  }
  // An ordinal is marked by a leading 0xFFFF, so u16{0x80} gives FF FF 80 00. A string ends in a
  // zero unit: u"OK" gives 4F 00 4B 00 00 00, and an empty one the zero unit alone.
  void field(const TemplateField& f) {
    if (const u16* ordinal = std::get_if<u16>(&f)) {
      u16_(0xFFFF);
      u16_(*ordinal);
      return;
    }
    for (const char16_t unit : std::get<std::u16string>(f)) u16_(unit);
    u16_(0);
  }
  void align4() {
    while (bytes.size() % 4 != 0) bytes.push_back(0);
  }
};

}  // namespace

std::vector<u8> write_dialog_template(const DialogTemplateSpec& spec) {
  Out out;
  // An overriding count changes this number only; the loop below still writes every item.
  const u16 count = spec.item_count.value_or(static_cast<u16>(spec.items.size()));
  if (spec.extended) {
    out.u16_(1);
    out.u16_(0xFFFF);
    out.u32_(spec.help_id);
    out.u32_(spec.extended_style);
    out.u32_(spec.style);
  } else {
    out.u32_(spec.style);
    out.u32_(spec.extended_style);
  }
  out.u16_(count);
  out.u16_(static_cast<u16>(spec.x));
  out.u16_(static_cast<u16>(spec.y));
  out.u16_(static_cast<u16>(spec.cx));
  out.u16_(static_cast<u16>(spec.cy));
  out.field(spec.menu);
  out.field(spec.window_class);
  out.field(spec.title);
  if (spec.style & 0x40) {
    out.u16_(spec.point_size);
    if (spec.extended) {
      out.u16_(spec.weight);
      out.u8_(spec.italic);
      out.u8_(spec.character_set);
    }
    out.field(spec.typeface);
  }

  for (const DialogItemSpec& item : spec.items) {
    // Padding comes before an item, so nothing is padded after the last one or when there are no
    // items.
    out.align4();
    if (spec.extended) {
      out.u32_(item.help_id);
      out.u32_(item.extended_style);
      out.u32_(item.style);
    } else {
      out.u32_(item.style);
      out.u32_(item.extended_style);
    }
    out.u16_(static_cast<u16>(item.x));
    out.u16_(static_cast<u16>(item.y));
    out.u16_(static_cast<u16>(item.cx));
    out.u16_(static_cast<u16>(item.cy));
    if (spec.extended)
      out.u32_(item.id);
    else
      out.u16_(static_cast<u16>(item.id));
    out.field(item.class_field);
    out.field(item.text);
    out.u16_(item.creation_data_count.value_or(static_cast<u16>(item.creation_data.size())));
    out.bytes.insert(out.bytes.end(), item.creation_data.begin(), item.creation_data.end());
  }
  return out.bytes;
}

}  // namespace recomp::testing
