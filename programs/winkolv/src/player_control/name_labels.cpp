// The name labels. Over a unit the label is its group's type name, placed
// above the group's leader and centred on a point that depends on how the
// leader stands, with the group's badge behind it; the DOS release draws it
// for the unit under the pointer and for 35 frames after a selection for the
// selected one, the Windows release draws the name only during those frames
// and the group's picture under the label every frame. Over a named map
// thing the label is its type name. Two names are changed on the way: a name
// that begins with the language's abbreviation shows the replacement text,
// and "Flamer" is rewritten in place as "Pyros".
#include "player_control/name_labels.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 label_draw_image_slot = 0;  // byte offset of driver slot 0
constexpr u32 type_name_offset = 2;       // the name text in a type record
constexpr u32 thing_type_record = 4;      // a map thing's type record
constexpr u32 thing_x = 0;
constexpr u32 thing_y = 2;
constexpr u32 type_label_flags = 18;
constexpr u8 type_is_named = 0x20;
constexpr u8 shown_to_other_sides = 0x80;  // ObjectRecord +135
constexpr u8 no_kind = 255;
constexpr u32 group_badge = 67;
// An entry is two 16-bit words, the x offset and then the y offset, which is why the reader takes
// the y word from entry + 2.
constexpr u32 label_offset_entry_size = 4;
// The frame count is raised before it is compared, so a count of 34 still passes and 35 is the
// first that fails.
constexpr u32 label_frames_shown = 35;
constexpr u32 unit_label_centre = 14;
constexpr u32 moving_unit_label_centre = 18;
constexpr u32 thing_label_centre = 28;
// Negative offsets are kept as 16-bit words that wrap when added: -10 is 65526, and 100 + 65526
// comes out as 90 in 16 bits.
constexpr u16 unit_label_dx = static_cast<u16>(-10);
constexpr u16 moving_unit_label_dx = static_cast<u16>(-8);
constexpr u16 unit_label_dy = static_cast<u16>(-11);
constexpr u16 thing_label_dx = 8;
constexpr u16 thing_label_dy = 10;
// The group's badge byte is added to this base to get the image number, so badge 2 is image 720 in
// the DOS release and 721 in the Windows release.
constexpr u32 dos_badge_base = 718;
constexpr u32 windows_badge_base = 719;
constexpr u16 windows_name_raise = 6;
constexpr u16 windows_picture_drop = 3;
constexpr u32 label_picture = 184;
constexpr u32 label_picture_saved_bytes = 136;
constexpr u32 none = 0xFFFFFFFFu;

// The text to show for the type name at `name`: the replacement text when
// the name begins with the language's abbreviation, and "Flamer" rewritten
// in place as "Pyros".
template <class L>
u32 label_text(CpuState& c, u32 name) {
  // Any language number other than 2 or 3 looks for "APC". Three bytes are compared, so a longer
  // name with that beginning is replaced as a whole.
  const u8 language = get(c, L::language_number);
  const char* abbreviation = language == 3 ? "BMT" : language == 2 ? "VTB" : "APC";
  if (rd8(c, name) == static_cast<u8>(abbreviation[0]) && rd8(c, name + 1) == static_cast<u8>(abbreviation[1]) &&
      rd8(c, name + 2) == static_cast<u8>(abbreviation[2]))
    name = get(c, L::replacement_name);
  const auto text = [&](u32 at, const char* s, u32 n) {
    for (u32 i = 0; i < n; ++i)
      if (rd8(c, at + i) != static_cast<u8>(s[i])) return false;
    return true;
  };
  // This runs on whichever text was chosen above, so a replacement text that begins with "Flamer"
  // would be rewritten too.
  if (text(name, "Flam", 4) && text(name + 4, "er", 2)) {
    // The four letters, the 's' and the zero cover the six bytes of "Flamer", and the zero ends
    // the string there. The type record itself is changed, so later calls find "Pyros" and skip
    // this step.
    for (u32 i = 0; i < 4; ++i) wr8(c, name + i, static_cast<u8>("Pyro"[i]));
    wr8(c, name + 4, 's');
    wr8(c, name + 5, 0);
  }
  return name;
}

// The group label's first tests: the object's group record, or 0 when the
// object gets no label (another side's unit not shown to others, no group,
// or a group without members).
template <class L>
u32 labelled_group(CpuState& c, u32 object) {
  // Only the side bits of the flags byte are compared. An object of another side goes on only when
  // its shown_to_other_sides bit is set.
  if ((rd8(c, object + ObjectRecord::side_flags) & side_mask) != get(c, L::local_player_side) &&
      (rd8(c, object + ObjectRecord::flags135) & shown_to_other_sides) == 0)
    return 0;
  // The index must be tested against no_group before it is scaled, because that value does not
  // stand for a record of the table.
  const u8 index = rd8(c, object + ObjectRecord::group_index);
  if (index == no_group) return 0;
  const u32 group = L::group_table + index * GROUP_RECORD_SIZE;
  // Both callers turn the first member straight into an object record address, so an empty group
  // has to be refused here.
  if (rd8(c, group + GroupRecord::first_member) == empty_member) return 0;
  return group;
}

// A leader that stands (mode 0 or 3) has its label centred on 14, any other
// on 18 and 2 pixels further right.
bool leader_stands(CpuState& c, u32 leader) {
  const u8 mode = rd8(c, leader + ObjectRecord::mode);
  return mode == 0 || mode == 3;
}

// AX, BX: the label's corner on the screen before the kind's offset.
template <class L>
void place_over(CpuState& c, u32 record, u32 x_field, u32 y_field, u16 dx, u16 dy) {
  // The sum is taken in 16 bits: a record at x 500 with the camera at 420 and dx -11 gives 69. A
  // point left of the view wraps to a large word that reads as negative when taken as signed.
  recomp::set_ax(c, static_cast<u16>(dx + rd16(c, record + x_field) - get(c, L::camera_x)));
  recomp::set_bx(c, static_cast<u16>(dy + rd16(c, record + y_field) - get(c, L::camera_y)));
}

// Measures the text at ESI keeping EAX, EBX and ESI; the width's half.
template <class L>
[[nodiscard]] bool half_label_width(CpuState& c, recomp::Routine self, u32 site, u32& half) {
  // The pops below must mirror these pushes. The half width is taken from AX before EAX is
  // restored, or the measured width would be lost; an odd width rounds down, so 25 gives 12. On
  // false the caller must return at once.
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.esi);
  GUEST_CALL_OR(c, L::measure_label_string, return_point(self, site), false);
  half = recomp::ax(c) >> 1;
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  return true;
}

// Calls the driver routine whose address stands in the table at that moment. The caller first puts
// the image number in ECX and the screen position in EAX and EBX; on false it must return without
// going on.
template <class L>
[[nodiscard]] bool draw_image(CpuState& c, recomp::Routine self, u32 site) {
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + label_draw_image_slot),
                                             return_point(self, site)),
                 false);
  return true;
}

}  // namespace

// Draws the selected unit's label by lending its record to hovered_object_record and running the
// pointer's label routine on it. The frame count goes up even when nothing is selected, because
// the object id is tested after the count is stored.
void draw_current_object_label_dos(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_current_object_label;
  recomp::function_entry(c, self);
  if (get(c, L::game_end_flag) != 0) return recomp::guest_return(c);
  const u32 frames = get(c, L::selection_label_frames) + 1;
  put(c, L::selection_label_frames, frames);
  if (frames >= label_frames_shown) return recomp::guest_return(c);
  if (get(c, L::current_object_id) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  // The record under the pointer waits on the guest stack and is put back after the call;
  // otherwise the selected unit would pass for the one under the pointer.
  push32(c, get(c, L::hovered_object_record));
  put(c, L::hovered_object_record, c.ebp);
  GUEST_CALL(c, L::draw_group_name_label, return_point(self, 2));
  put(c, L::hovered_object_record, pop32(c));
  recomp::guest_return(c);
}

// Goes from the hovered object to its group and from there to the first member, so pointing at any
// member puts the label over the leader. The group's address is also kept in label_group, from
// which the badge is read again after the text is drawn.
void draw_group_name_label_dos(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_group_name_label;
  recomp::function_entry(c, self);
  if (get(c, L::hovered_object_record) == 0 || get(c, L::game_end_flag) != 0) return recomp::guest_return(c);
  c.ebp = get(c, L::hovered_object_record);
  const u32 group = labelled_group<L>(c, c.ebp);
  if (group == 0) return recomp::guest_return(c);
  c.esi = group;
  c.ebp = L::object_table + rd8(c, group + GroupRecord::first_member) * OBJECT_RECORD_SIZE;
  c.edi = group;
  put(c, L::label_group, group);
  c.eax = label_text<L>(c, rd32(c, group + GroupRecord::type_record) + type_name_offset);
  c.esi = c.eax;
  // For a standing leader the x parts add up to -10 - 1 + 3 + 14 = 6, so the text is centred 6
  // pixels right of the leader's x before the kind's offset. For any other leader it is -8 - 1 + 3
  // + 18 = 12.
  u16 dx = unit_label_dx;
  put(c, L::label_centre, unit_label_centre);
  if (!leader_stands(c, c.ebp)) {
    dx = moving_unit_label_dx;
    put(c, L::label_centre, moving_unit_label_centre);
  }
  c.edx = rd8(c, group + group_badge);
  c.ecx = dos_badge_base + c.edx;
  place_over<L>(c, c.ebp, ObjectRecord::x, ObjectRecord::y, static_cast<u16>(dx - 1),
                static_cast<u16>(unit_label_dy - 1));
  // add_kind_label_offset overwrites ECX, and the text, group and leader are wanted afterwards, so
  // they are saved here and popped in reverse order. AX and BX are left out because they carry its
  // result.
  push32(c, c.ecx);
  push32(c, c.esi);
  push32(c, c.edi);
  push32(c, c.ebp);
  GUEST_CALL(c, L::add_kind_label_offset, return_point(self, 1));
  c.ebp = pop32(c);
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.ecx = pop32(c);
  recomp::set_ax(c, recomp::ax(c) + 3);
  recomp::set_bx(c, recomp::bx(c) + 2);
  u32 half = 0;
  if (!half_label_width<L>(c, self, 2, half)) return;
  // With centre 14 and a half width of 20 this is -6, and adding its low word to AX moves the
  // text's start 6 pixels left.
  c.edx = get(c, L::label_centre) - half;
  recomp::set_ax(c, recomp::ax(c) + recomp::dx(c));
  GUEST_CALL(c, L::draw_label_string, return_point(self, 3));
  c.ecx = dos_badge_base + rd8(c, get(c, L::label_group) + group_badge);
  // The badge is placed 2 pixels right of and below the text cursor, read once the string has been
  // drawn, so the two draws cannot change places.
  c.eax = static_cast<u16>(get(c, L::text_cursor_x) + 2);
  c.ebx = static_cast<u16>(get(c, L::text_cursor_y) + 2);
  if (!draw_image<L>(c, self, 4)) return;
  recomp::guest_return(c);
}

// Works like the DOS routine, but a count of 35 does not end it: the group label is drawn on every
// frame with a selection, and the count merely decides through recent_selection_flag whether the
// name goes with it.
void draw_current_object_label_windows(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::draw_current_object_label;
  recomp::function_entry(c, self);
  if (get(c, L::game_end_flag) != 0) return recomp::guest_return(c);
  const u32 frames = get(c, L::frames_since_selection) + 1;
  put(c, L::frames_since_selection, frames);
  if (get(c, L::current_object_id) == 0) return recomp::guest_return(c);
  // Count 34 sets the flag to 1 and count 35 to 0. With no current object the return above leaves
  // the flag as it was.
  put(c, L::recent_selection_flag, static_cast<u8>(frames < label_frames_shown ? 1 : 0));
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  push32(c, get(c, L::own_object_under_pointer));
  put(c, L::own_object_under_pointer, c.ebp);
  GUEST_CALL(c, L::draw_object_group_label, return_point(self, 2));
  put(c, L::own_object_under_pointer, pop32(c));
  recomp::guest_return(c);
}

// Places the label as the DOS routine does, but also demands the present_on_map bit. The corner is
// kept in label_x and label_y because draw_label_image_184 takes its position from there.
void draw_object_group_label(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::draw_object_group_label;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::own_object_under_pointer);
  if (object == 0 || get(c, L::game_end_flag) != 0 ||
      (rd8(c, object + ObjectRecord::side_flags) & present_on_map) == 0)
    return recomp::guest_return(c);
  c.ebp = object;
  const u32 group = labelled_group<L>(c, object);
  if (group == 0) return recomp::guest_return(c);
  c.ebp = L::object_table + rd8(c, group + GroupRecord::first_member) * OBJECT_RECORD_SIZE;
  put(c, L::label_group_record, group);
  c.esi = label_text<L>(c, rd32(c, group + GroupRecord::type_record) + type_name_offset);
  u16 dx = unit_label_dx;
  put(c, L::label_x_offset, unit_label_centre);
  if (!leader_stands(c, c.ebp)) {
    dx = moving_unit_label_dx;
    put(c, L::label_x_offset, moving_unit_label_centre);
  }
  // The badge number sits in a local, so the calls below cannot disturb it and ESI is the one
  // register that needs saving.
  const u32 badge = windows_badge_base + rd8(c, group + group_badge);
  place_over<L>(c, c.ebp, ObjectRecord::x, ObjectRecord::y, static_cast<u16>(dx - 1),
                static_cast<u16>(unit_label_dy - 1));
  push32(c, c.esi);
  GUEST_CALL(c, L::add_kind_label_offset, return_point(self, 1));
  c.esi = pop32(c);
  recomp::set_ax(c, recomp::ax(c) + 3);
  recomp::set_bx(c, recomp::bx(c) + 2);
  u32 half = 0;
  if (!half_label_width<L>(c, self, 2, half)) return;
  // With AX 100, half 20 and centre 14 the text starts at 94. The picture below uses the same x.
  put(c, L::label_x, static_cast<u16>(recomp::ax(c) - half + get(c, L::label_x_offset)));
  put(c, L::label_y, recomp::bx(c));
  if (get(c, L::recent_selection_flag) != 0) {
    recomp::set_ax(c, get(c, L::label_x));
    // The name is raised in BX alone, while label_y keeps the corner: for a corner at y 100 the
    // name is drawn at 94 and the picture at 103.
    recomp::set_bx(c, static_cast<u16>(recomp::bx(c) - windows_name_raise));
    GUEST_CALL(c, L::draw_label_string, return_point(self, 3));
    c.ecx = badge;
    c.eax = static_cast<u16>(get(c, L::text_cursor_x) + 2);
    c.ebx = static_cast<u16>(get(c, L::text_cursor_y) + 2);
    if (!draw_image<L>(c, self, 4)) return;
  }
  put(c, L::label_y, static_cast<u16>(get(c, L::label_y) + windows_picture_drop));
  GUEST_CALL(c, L::draw_label_image_184, return_point(self, 5));
  recomp::guest_return(c);
}

// Renders the label record's image and draws it under image number 184. The record's bytes, the
// image source word and the loaded flag of 184 are borrowed for this and put back at the end.
void draw_label_image_184(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::draw_label_image_184;
  recomp::function_entry(c, self);
  const u32 record = get(c, L::label_image_record);
  if (record == none) return recomp::guest_return(c);
  push32(c, record);
  put(c, L::label_image_record_copy, record);
  // Whatever the calls below write into the record's first 136 bytes is undone from this copy at
  // the end.
  for (u32 i = 0; i < label_picture_saved_bytes; ++i) wr8(c, L::label_image_save + i, rd8(c, record + i));
  c.ebp = record;
  GUEST_CALL(c, L::prepare_record_image_state, return_point(self, 1));
  c.eax = 1;
  c.ebx = rd16(c, L::record_image_words);
  c.ecx = rd16(c, L::record_image_words + 2);
  c.edx = rd16(c, L::record_image_words + 4);
  GUEST_CALL(c, L::render_record_image, return_point(self, 2));
  const u16 source = get(c, L::image_source_word);
  put(c, L::image_source_word, static_cast<u16>(label_picture));
  // The flag is forced to 1 for the driver call, and its former value is put back right after it.
  const u8 loaded = rd8(c, L::image_loaded_flags + label_picture);
  wr8(c, L::image_loaded_flags + label_picture, 1);
  c.esi = record;
  GUEST_CALL(c, L::copy_record_colours, return_point(self, 3));
  c.ecx = label_picture;
  c.eax = get(c, L::label_x);
  c.ebx = get(c, L::label_y);
  if (!draw_image<L>(c, self, 4)) return;
  wr8(c, L::image_loaded_flags + label_picture, loaded);
  put(c, L::image_source_word, source);
  // The address comes from the stack and not from label_image_record, so the bytes return to the
  // record they were taken from even if that field has changed.
  const u32 saved = pop32(c);
  for (u32 i = 0; i < label_picture_saved_bytes; ++i) wr8(c, saved + i, rd8(c, L::label_image_save + i));
  recomp::guest_return(c);
}

// Takes the leader in EBP and moves the corner in AX and BX by its kind's offset. The kind selects
// an index byte and that byte a table entry, so several kinds can share one: index 3 reads its
// words at offsets 12 and 14. ECX is overwritten.
template <class L>
void add_kind_label_offset(CpuState& c) {
  recomp::function_entry(c, L::add_kind_label_offset);
  c.ecx = rd8(c, c.ebp + ObjectRecord::kind);
  if (c.ecx == no_kind) return recomp::guest_return(c);
  recomp::set_cl(c, rd8(c, L::label_offset_index + c.ecx));
  const u32 entry = L::label_offset_table + recomp::cl(c) * label_offset_entry_size;
  recomp::set_ax(c, recomp::ax(c) + rd16(c, entry));
  recomp::set_bx(c, recomp::bx(c) + rd16(c, entry + 2));
  recomp::guest_return(c);
}

template <class L>
void draw_hovered_thing_label(CpuState& c) {
  constexpr recomp::Routine self = L::draw_hovered_thing_label;
  recomp::function_entry(c, self);
  if (get(c, L::game_end_flag) != 0 || get(c, L::hovered_thing_record) == 0) return recomp::guest_return(c);
  c.ebp = get(c, L::hovered_thing_record);
  c.edi = rd32(c, c.ebp + thing_type_record);
  if ((rd8(c, c.edi + type_label_flags) & type_is_named) == 0) return recomp::guest_return(c);
  c.esi = c.edi + type_name_offset;
  put(c, L::label_centre, thing_label_centre);
  // Together with the centre of 28 this puts the middle of the text 20 pixels right of the thing's
  // point, and its y 10 pixels above it.
  place_over<L>(c, c.ebp, thing_x, thing_y, static_cast<u16>(-thing_label_dx), static_cast<u16>(-thing_label_dy));
  u32 half = 0;
  if (!half_label_width<L>(c, self, 1, half)) return;
  c.edx = thing_label_centre - half;
  recomp::set_ax(c, recomp::ax(c) + recomp::dx(c));
  GUEST_CALL(c, L::draw_label_string, return_point(self, 2));
  recomp::guest_return(c);
}

// The template bodies are in this source file, so they have to be instantiated here for callers
// that see just the header.
KOLV_FOR_BOTH_RELEASES(add_kind_label_offset)
KOLV_FOR_BOTH_RELEASES(draw_hovered_thing_label)

}  // namespace kolv
