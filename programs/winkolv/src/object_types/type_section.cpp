// The panel's type section. The type shown is the structure's first waiting
// unit, else its production, else the panel's type, else the level's default
// for the structure's kind (which then becomes the panel's type).
#include "object_types/type_section.h"

#include "object_types/panel_drawing.h"
#include "object_types/panel_images.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 part_list_entries = 21;
constexpr u16 empty_part = 0xFFFF;
constexpr u8 digit_zero = '0';
constexpr u32 panel_picture_image = 42;  // its data is pointed at the panel picture for one draw

// The tests run in order of precedence and the value 255 passes each one on, so a waiting unit
// hides whatever the structure is producing.
template <class L>
u8 shown_type(CpuState& c, u32 subject) {
  const u8 head = rd8(c, subject + StructureRecord::waiting);
  if (head != no_type) return head;
  const u8 producing = rd8(c, subject + StructureRecord::producing);
  if (producing != no_type) return producing;
  const u8 panel_type = get(c, L::panel_object_type);
  if (panel_type != no_type) return panel_type;
  const u8 structure_type = rd8(c, subject + StructureRecord::type_index);
  // Structure types 2 and 4 share one default. Every other structure type takes the type 1
  // default.
  const u8 t = static_cast<u8>(structure_type == 4 || structure_type == 2 ? get(c, L::default_production_type_2_4)
                                                                         : get(c, L::default_production_type_1));
  // Storing the default makes the next call stop at the panel type test above, so the choice holds
  // until the panel type goes back to 255. The second cell gets the same value in the same step.
  put(c, L::panel_object_type, t);
  put(c, L::kept_subject_type, t);
  return t;
}

// All 21 words are looked at, so an empty entry between two used ones does not end the count. The
// result lies between 0 and 21 and fits two digits.
u32 used_parts(CpuState& c, u32 record) {
  u32 n = 0;
  for (u32 k = 0; k < part_list_entries; ++k)
    if (rd16(c, record + ObjectTypeRecord::part_list + 2 * k) != empty_part) ++n;
  return n;
}

}  // namespace

template <class L>
void draw_panel_type_section(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_type_section;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, subject = c.ebp;
  const u32 record = type_record_address<L>(c, shown_type<L>(c, subject));
  // Record, main part and class go into guest memory before any drawing call, so a callee that
  // reads these cells finds the values of the type now shown.
  put(c, L::current_type_record, record);
  const u8 part = rd8(c, record + ObjectTypeRecord::part_list);
  put(c, L::panel_part_index, part);
  const u8 type_class = type_record_class<L>(c, record);
  put(c, L::panel_type_class, type_class);
  c.eax = x, c.ebx = y;
  // A nonzero entry for the class selects the unit scene, whose kind comes from a parallel table
  // with one byte per class. A zero entry selects the still picture with the part count. EBP still
  // holds the subject, which both routines read.
  if (rd32(c, L::panel_scene_table + 4 * type_class) != 0) {
    recomp::set_dl(c, rd8(c, L::panel_scene_kinds + type_class));
    GUEST_CALL(c, L::draw_panel_unit_scene, return_point(self, 1));
  } else {
    recomp::set_dl(c, part);
    GUEST_CALL(c, L::draw_panel_type_picture, return_point(self, 2));
    // The part count, with one digit below 10.
    recomp::set_dx(c, used_parts(c, record));
    recomp::set_cx(c, 2);
    GUEST_CALL(c, L::format_decimal_16, return_point(self, 3));
    // Seven parts arrive as "07": the '7' moves to the first place and the byte after it to the
    // second. A count such as 12 starts with another digit and stays as it is.
    if (rd8(c, L::number_text) == digit_zero) {
      wr8(c, L::number_text, rd8(c, L::number_text + 1));
      wr8(c, L::number_text + 1, rd8(c, L::number_text + 2));
    }
    c.esi = L::number_text;
    c.eax = x + 8;
    c.ebx = y + 24;
    GUEST_CALL(c, L::draw_panel_font_string, return_point(self, 4));
  }
  // Position and subject go back to their entry values, since the calls above were handed other
  // values in the same registers.
  c.eax = x, c.ebx = y, c.ebp = subject;
  recomp::guest_return(c);
}

template <class L>
void draw_panel_type_picture(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_type_picture;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, subject = c.ebp;
  // The part is taken from DL before the first call, because later calls may change the register.
  const u8 part = recomp::dl(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::copy_panel_block_cleared, return_point(self, 1));
  recomp::pop_all_registers(c);
  // The product is cut to 16 bits, but a byte index cannot reach that limit: part 255 gives 255 *
  // 44 = 11220, which also stays below the type records at 18000.
  const u32 part_record = get(c, L::object_type_data) + static_cast<u16>(part * PART_RECORD_SIZE);
  put(c, L::panel_picture_parameter, rd8(c, part_record + ObjectPartRecord::picture));
  put(c, L::panel_level_parameter, get(c, L::level_parameter_byte));
  GUEST_CALL(c, L::fill_remap_table_80, return_point(self, 2));
  // With nothing in production the picture left in the buffer is converted.
  if (rd8(c, subject + StructureRecord::producing) != no_type)
    GUEST_CALL(c, L::call_player_type_handler, return_point(self, 3));
  GUEST_CALL(c, L::build_panel_picture_planes, return_point(self, 4));
  // Entry 42 lies 168 bytes into the table of four-byte data pointers. Its pointer is swapped for
  // the panel buffer so that the ordinary image drawing can show the picture just built there.
  const u32 entry = L::image_data_table + 4 * panel_picture_image;
  const u32 saved = rd32(c, entry);
  wr32(c, entry, L::panel_image_buffer);
  if (!draw_screen_image<L>(c, return_point(self, 5), panel_picture_image, x + 5, y + 21)) return;
  // The old pointer must be back before anything else draws image 42, or that draw would show the
  // panel buffer.
  wr32(c, entry, saved);
  if (!draw_screen_image<L>(c, return_point(self, 6), panel_image<L>(4717), x + 50, y + 20)) return;
  GUEST_CALL(c, L::copy_panel_block, return_point(self, 7));
  c.eax = x, c.ebx = y, c.ebp = subject;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_panel_type_section)
KOLV_FOR_BOTH_RELEASES(draw_panel_type_picture)

}  // namespace kolv
