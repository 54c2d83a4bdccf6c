// The current object's route: a dotted line through its waypoints to its
// end, the marker at the destination, and the marks of what its references
// name.
#include "level_loading/route_line.h"

#include "core_services/object_record.h"
#include "display_driver/driver.h"
#include "object_actions/group_record.h"
#include "routes/path_node.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The reference words of an object and of its queued record.
constexpr u32 saved_tag = 80;  // ObjectRecord: tag, then two words
// In the saved reference the tag decides what these two words mean: under point_tag they are the x
// and y of a map point, under group_tag or object_tag the first is a byte offset into that table.
constexpr u32 saved_first = 82;
constexpr u32 saved_second = 84;
constexpr u32 queued_tag = 14;
constexpr u32 queued_value = 16;
constexpr u32 queued_hook_byte = 18;
constexpr u16 point_tag = 3456;
constexpr u16 group_tag = 0xFB2E;   // -1234
constexpr u16 object_tag = 0xEF1F;  // -4321
// With this bit set in a saved reference, the low byte names a group; with it clear, the low byte
// is an object number unless the word is point_tag.
constexpr u16 group_index_bit = 0x8000;

constexpr u8 follows_group_path = 0x20;  // ObjectRecord::side_flags
constexpr u8 ends_at_reference = 0x10;
constexpr u8 attacking_state = 8;
constexpr u32 route_colour = 90;
constexpr u32 centre_offset = 8;
constexpr u32 line_drop = 6;  // the line runs this far below the points
constexpr u32 entry_size = 8;
constexpr u32 no_point = 0xFFFFFFFFu;
constexpr u32 no_marker = 0xFFFFFFFFu;

constexpr u8 builder_kind = 36;
constexpr u8 carrier_kind = 34;
constexpr u8 no_marker_image_byte = 255;
constexpr u32 item_descriptor_size = 25;
constexpr u8 plain_item_descriptor = 28;
constexpr i8 first_gathered_descriptor = 71, last_gathered_descriptor = 77;
constexpr u32 marker_left_shift = 4;

// The marker images of the DOS release; the Windows release's are 11 higher.
constexpr u16 open_marker = 2747;
constexpr u16 item_marker = 2755;
constexpr u16 structure_marker = 2763;
constexpr u16 busy_marker = 2783;
constexpr u16 take_marker = 2833;
template <class L>
constexpr u16 in_release(u16 image) {
  // The sum is made in int, so it is narrowed again: open_marker 2747 stays 2747 on DOS and
  // becomes 2758 on Windows.
  return L::is_dos ? image : static_cast<u16>(image + 11);
}

template <class L>
bool route_display_on(CpuState &c) {
  if constexpr (L::is_dos)
    return get(c, Dos::option_byte_1125281) != 0;
  else
    return rd8(c, Win::route_display_option.address) != 0;
}

// The Windows copies read the game's default record for a queued record of
// 0 or -1; the DOS copies read at the pointer.
template <class L>
u32 queued_record_read(CpuState &c, u32 object) {
  const u32 record = rd32(c, object + ObjectRecord::queued_record);
  if constexpr (!L::is_dos) {
    if (record == 0 || record == 0xFFFFFFFFu) return L::default_queued_record;
  }
  return record;
}

void write_entry(CpuState &c, u32 entry, u32 x, u32 y) {
  wr32(c, entry, x);
  wr32(c, entry + 4, y);
}

}  // namespace

// Builds the point list downwards from the top of its area: an end mark, the object's own centre,
// the path nodes, then the target if there is one. The lowest entry is therefore the destination,
// and the polyline is drawn from there back to the object. The destination then goes to
// choose_destination_marker, which leaves its choice in globals for draw_destination_marker.
template <class L>
void draw_current_object_route(CpuState &c) {
  constexpr recomp::Routine self = L::draw_current_object_route;
  recomp::function_entry(c, self);
  // Cleared before the first test, so that each early return leaves draw_destination_marker
  // nothing to draw instead of the marker of an earlier call.
  put(c, L::marker_image, no_marker);
  if (get(c, L::current_object_id) == 0 || !route_display_on<L>(c)) return recomp::guest_return(c);
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  const u32 object = c.ebp;
  const u32 top = L::route_line_points_top;
  // The end mark fills the top entry with 0xFFFFFFFF in both dwords; the real points lie below it.
  write_entry(c, top, no_point, no_point);
  u32 path = rd32(c, object + ObjectRecord::own_path);
  // The flag is read again after the line is drawn, where a group path may need an extra segment,
  // so it is cleared here for an object on its own path.
  put(c, L::route_on_group_path, 0);
  const u8 side_flags = rd8(c, object + ObjectRecord::side_flags);
  if ((side_flags & follows_group_path) != 0) {
    path = rd32(c, object + ObjectRecord::group_path);
    put(c, L::route_on_group_path, 1);
  }
  // No path, or a first node that is marked free, means no line and no marker.
  if (path == 0 || path == free_node || rd32(c, path + PathNode::next) == free_node) return recomp::guest_return(c);
  u32 entry = top - entry_size;
  // An object's position is its corner, so 8 is added to reach the centre: x 100 is entered as
  // 108.
  write_entry(c, entry, rd16(c, object + ObjectRecord::x) + centre_offset,
              rd16(c, object + ObjectRecord::y) + centre_offset);
  // The list keeps to its area: a path longer than the area holds (or one
  // that runs round in a circle) is cut after the nodes that fit, and an
  // end point that finds the area full takes the last node's entry.
  constexpr u32 bottom = L::route_line_points_bottom;
  // With the list already at bottom, entry - 8 lies below the area, so the same entry is returned
  // and overwritten; one entry higher, it steps down to bottom itself.
  const auto end_entry = [&entry] {
    if (entry - entry_size >= bottom) entry -= entry_size;
    return entry;
  };
  // The room is tested before each step down, so the loop cannot move entry below bottom.
  for (u32 node = path; node != 0 && node != free_node && entry - entry_size >= bottom;) {
    entry -= entry_size;
    write_entry(c, entry, rd16(c, node + PathNode::x), rd16(c, node + PathNode::y));
    node = rd32(c, node + PathNode::next);
    recomp::service_check(c);
  }
  // An attacking object's line ends at what it attacks: a saved map point, or the object that
  // is_enemy_target leaves in ESI. If that call returns with carry set, nothing is drawn at all,
  // although the path has already been listed.
  if (rd8(c, object + ObjectRecord::state) == attacking_state) {
    u32 x, y;
    if (rd16(c, object + saved_tag) == point_tag) {
      x = rd16(c, object + saved_first);
      y = rd16(c, object + saved_second);
    } else {
      GUEST_CALL(c, L::is_enemy_target, return_point(self, 2));
      if (c.cf) return recomp::guest_return(c);
      x = rd16(c, c.esi + ObjectRecord::x);
      y = rd16(c, c.esi + ObjectRecord::y);
    }
    write_entry(c, end_entry(), x, y);
  } else if (rd8(c, object + ObjectRecord::mode) == 1 && (side_flags & ends_at_reference) != 0) {
    // The resolver takes the object in EBP and answers in CX and DX, unlike the EAX and EBX of
    // get_object_target_point.
    c.ebp = object;
    GUEST_CALL(c, L::resolve_saved_reference_point, return_point(self, 3));
    write_entry(c, end_entry(), recomp::cx(c), recomp::dx(c));
  }
  // The destination's y is lowered in the list itself for the polyline call and raised again
  // afterwards, because the marker position is read from the same entry: 200 is passed as 206 and
  // read back as 200.
  const u32 start = entry;
  wr32(c, start + 4, rd32(c, start + 4) + line_drop);
  recomp::set_al(c, route_colour);
  c.esi = start;
  GUEST_CALL(c, L::draw_dotted_polyline, return_point(self, 4));
  wr32(c, start + 4, rd32(c, start + 4) - line_drop);
  u32 marker_x = rd32(c, start), marker_y = rd32(c, start + 4);
  // The group's path may end away from this object's own target. In that case a further dotted
  // line joins the two, and the marker moves from the path's end to the target.
  if (get(c, L::route_on_group_path) == 1) {
    recomp::push_all_registers(c);
    c.ebp = object;
    GUEST_CALL(c, L::get_object_target_point, return_point(self, 5));
    // The point goes through the scratch globals because pop_all_registers puts back the old EAX
    // and EBX; the carry is taken into a local before that.
    put(c, L::route_scratch_point_x, c.eax);
    put(c, L::route_scratch_point_y, c.ebx);
    const bool none = c.cf;
    recomp::pop_all_registers(c);
    const u32 target_x = get(c, L::route_scratch_point_x), target_y = get(c, L::route_scratch_point_y);
    // No segment is needed without a target, or when the target is already the end of the path.
    if (!none && !(target_x == marker_x && target_y == marker_y)) {
      recomp::push_all_registers(c);
      c.eax = target_x;
      // Both ends get the same drop as the main line, while marker_x and marker_y keep the
      // undropped values.
      c.ebx = target_y + line_drop;
      c.ecx = marker_x;
      c.edx = marker_y + line_drop;
      c.ebp = route_colour;
      GUEST_CALL(c, L::draw_dotted_line, return_point(self, 6));
      recomp::pop_all_registers(c);
      marker_x = target_x;
      marker_y = target_y;
    }
  }
  c.eax = marker_x;
  c.ebx = marker_y;
  c.ebp = object;
  GUEST_CALL(c, L::choose_destination_marker, return_point(self, 7));
  recomp::guest_return(c);
}

// Takes the object in EBP and answers with the point in EAX and EBX and carry clear, or with carry
// set for no point. Where the point comes from a record, ESI is left on that record. The cases are
// tried in a fixed order: action sequence, queued record in mode 1, then the saved reference.
template <class L>
void get_object_target_point(CpuState &c) {
  recomp::function_entry(c, L::get_object_target_point);
  const u32 object = c.ebp;
  const auto point_of = [&c](u32 record) {
    c.esi = record;
    c.eax = rd16(c, record + ObjectRecord::x);
    c.ebx = rd16(c, record + ObjectRecord::y);
    c.cf = 0;
  };
  // The group's first member, or false (CF set) for an empty group.
  const auto first_member_of = [&c](u32 group, u32 &member) {
    c.esi = group;
    const u8 index = rd8(c, group + GroupRecord::first_member);
    if (index == empty_member) return c.cf = 1, false;
    member = object_record<L>(index);
    return true;
  };
  // The byte is signed, and the sign is dropped below so that a sequence and its negative are
  // treated alike.
  i8 sequence = static_cast<i8>(rd8(c, object + ObjectRecord::action_sequence));
  if constexpr (!L::is_dos) {
    // Sequence 0 has no target on Windows; on DOS it goes on to the mode and reference tests.
    if (sequence == 0) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  // For 0xFF, read as -1, the negation gives -255, whose low byte is 1, so it takes the branch for
  // sequence 1.
  if (sequence < 0) sequence = static_cast<i8>(-static_cast<u8>(sequence));
  // In sequence 1 the words at 80 and 82 are the coordinates themselves, so no tag may be looked
  // for in them.
  if (sequence == 1) {
    c.eax = rd16(c, object + saved_tag);
    c.ebx = rd16(c, object + saved_first);
    c.cf = 0;
    return recomp::guest_return(c);
  }
  u32 member = 0;
  // In mode 1 the target is in the queued record. Its value is a byte offset added directly to the
  // table, not an index; with neither tag, the two words are returned as the point. An empty group
  // returns with carry set.
  if (rd8(c, object + ObjectRecord::mode) == 1) {
    c.edi = queued_record_read<L>(c, object);
    const u16 tag = rd16(c, c.edi + queued_tag), value = rd16(c, c.edi + queued_value);
    recomp::set_ax(c, tag);
    recomp::set_bx(c, value);
    if (tag == group_tag) {
      if (first_member_of(L::group_table + value, member)) point_of(member);
    } else if (tag == object_tag) {
      point_of(L::object_table + value);
    } else {
      c.cf = 0;
    }
    return recomp::guest_return(c);
  }
  const u16 reference = rd16(c, object + saved_tag);
  // The group number counts down from empty_member: a low byte equal to it names group 0, one less
  // names group 1. This differs from the byte offset used in the queued record. point_tag, 3456,
  // has the high bit clear and so passes on to the next test.
  if ((reference & group_index_bit) != 0) {
    if (first_member_of(L::group_table + (empty_member - (reference & 0xFF)) * GROUP_RECORD_SIZE, member))
      point_of(member);
    return recomp::guest_return(c);
  }
  // A bare map point names no object, and the answer here is carry set; the callers that want the
  // point read the saved words themselves.
  if (reference == point_tag) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  point_of(object_record<L>(reference & 0xFF));
  recomp::guest_return(c);
}

// Turns the saved reference of the object in EBP into a point in CX and DX, keeping ESI for the
// caller. An unknown tag changes nothing further, so CX and DX then hold the tag and the first
// word as they were read.
template <class L>
void resolve_saved_reference_point(CpuState &c) {
  constexpr recomp::Routine self = L::resolve_saved_reference_point;
  recomp::function_entry(c, self);
  const u32 object = c.ebp, kept_esi = c.esi;
  recomp::set_cx(c, rd16(c, object + saved_tag));
  recomp::set_dx(c, rd16(c, object + saved_first));
  const u16 tag = recomp::cx(c);
  if (tag == group_tag) {
    c.esi = L::group_table + recomp::dx(c);
    GUEST_CALL(c, L::find_nearest_object, return_point(self, 1));
    // If the search returns with carry set, the object's own position stands in, so the caller
    // still gets a point.
    const u32 nearest = c.cf ? object : c.esi;
    recomp::set_cx(c, rd16(c, nearest + ObjectRecord::x));
    recomp::set_dx(c, rd16(c, nearest + ObjectRecord::y));
  } else if (tag == object_tag) {
    const u32 named = L::object_table + recomp::dx(c);
    recomp::set_cx(c, rd16(c, named + ObjectRecord::x));
    recomp::set_dx(c, rd16(c, named + ObjectRecord::y));
  } else if (tag == point_tag) {
    recomp::set_cx(c, rd16(c, object + saved_first));
    recomp::set_dx(c, rd16(c, object + saved_second));
  }
  c.esi = kept_esi;
  recomp::guest_return(c);
}

// Takes the map point in EAX and EBX and the object in EBP, picks a base image, adds the animation
// step and stores image, object and screen position. It draws nothing itself.
template <class L>
void choose_destination_marker(CpuState &c) {
  constexpr recomp::Routine self = L::choose_destination_marker;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, object = c.ebp;
  // The point and the object are put back afterwards, since the lookups below expect them in these
  // registers.
  GUEST_CALL(c, L::call_player_type_handler, return_point(self, 1));
  c.eax = x;
  c.ebx = y;
  c.ebp = object;
  u32 base = 0;
  bool chosen = false;
  // A structure found at the point takes precedence over the object's own image number; without
  // one, a builder is handled like other kinds.
  if (rd8(c, object + ObjectRecord::kind) == builder_kind) {
    GUEST_CALL(c, L::is_type_zero_structure_at_point, return_point(self, 2));
    if (c.cf) base = in_release<L>(structure_marker), chosen = true;
  }
  if (!chosen) {
    const u32 image = rd16(c, object + ObjectRecord::image_number);
    // A low byte of 255 asks for no marker. marker_image is left as it was, which is no_marker
    // when draw_current_object_route made the call.
    if ((image & 0xFF) == no_marker_image_byte) {
      c.eax = x;
      return recomp::guest_return(c);
    }
    if (image == in_release<L>(item_marker)) {
      // The filter is switched off for this one lookup and must be back at 0 before either outcome
      // is handled.
      put(c, L::map_item_filter_off, 1);
      GUEST_CALL(c, L::find_map_item_at_point_filtered, return_point(self, 3));
      const bool found = c.cf;
      c.eax = x;
      c.ebx = y;
      c.ebp = object;
      put(c, L::map_item_filter_off, 0);
      if (!found) {
        base = in_release<L>(open_marker);
      } else {
        // The descriptor's number is its byte offset divided by the record size: offset 700 gives
        // 700 / 25 = 28, the plain item. The quotient has to fit in AL, so offsets must stay below
        // 6400.
        const u32 difference = c.edi - L::map_item_descriptors;
        recomp::set_ax(c, difference);
        recomp::divide_u8(c, item_descriptor_size);
        const u8 n = recomp::al(c);
        c.eax = x;
        wr8(c, L::working_point_x.address, n);
        if (n == plain_item_descriptor) {
          base = in_release<L>(item_marker);
        } else if (rd8(c, object + ObjectRecord::kind) != carrier_kind && rd8(c, object + ObjectRecord::mode) == 1) {
          const i8 s = static_cast<i8>(n);
          base = in_release<L>(s >= first_gathered_descriptor && s <= last_gathered_descriptor ? open_marker
                                                                                                  : busy_marker);
        } else {
          // The class byte is signed: 0 and negative values give the open marker, 1 the take
          // marker, and anything higher the item marker.
          const i8 v = static_cast<i8>(rd8(c, L::map_item_marker_class + n));
          base = in_release<L>(v < 1 ? open_marker : v == 1 ? take_marker : item_marker);
        }
      }
    } else {
      // The object's own number is used as stored; in_release is applied just to the constants of
      // this file.
      base = image;
    }
  }
  // The image advances on every second count: a counter of 5 adds 2, so base 2747 shows image
  // 2749.
  const u32 image = base + (get(c, L::marker_animation_counter) >> 1);
  // The shift of 4 to the left belongs to the route's end; a move order's mark replaces both
  // coordinates and is used unshifted.
  u32 marker_x = x - marker_left_shift, marker_y = y;
  if (get(c, L::marker_at_order_point) != 0) {
    marker_x = get(c, L::move_order_mark_x);
    marker_y = get(c, L::move_order_mark_y);
  }
  // The camera's two dwords.
  put(c, L::marker_screen_x, marker_x - rd32(c, L::camera_x.address));
  put(c, L::marker_screen_y, marker_y - rd32(c, L::camera_y.address));
  put(c, L::marker_image, image);
  put(c, L::marker_object, object);
  recomp::guest_return(c);
}

// Draws what choose_destination_marker last stored, so that must have run, or marker_image must
// hold no_marker. The screen position was fixed when it was stored; a later camera move does not
// change it here.
template <class L>
void draw_destination_marker(CpuState &c) {
  constexpr recomp::Routine self = L::draw_destination_marker;
  recomp::function_entry(c, self);
  c.eax = get(c, L::marker_screen_x);
  c.ebx = get(c, L::marker_screen_y);
  c.ecx = get(c, L::marker_image);
  if (c.ecx == no_marker) return recomp::guest_return(c);
  CALL_SLOT(L, c, slot::draw_image, return_point(self, 1));
  recomp::guest_return(c);
}

namespace {

// The two entries' common step: the target image at the view point of the
// map point AX, BX.
template <class L>
void draw_target_mark_at(CpuState &c, recomp::Routine self) {
  // The sum is kept to 16 bits: a map x of 100 with the camera at 60 gives 100 + 8 - 60 = 48.
  recomp::set_ax(c, recomp::ax(c) + centre_offset - get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) + centre_offset - get(c, L::camera_y));
  // Return point 3 is shared by both callers, whose own calls use 1 and 2.
  GUEST_CALL(c, L::draw_target_mark_image, return_point(self, 3));
  recomp::guest_return(c);
}

}  // namespace

// Marks the target in the saved reference of the object in EBP: the saved point itself, or the
// position of the object that is_enemy_target leaves in ESI. Carry from that call means no mark.
// ECX is kept for the caller.
template <class L>
void draw_saved_target_mark(CpuState &c) {
  constexpr recomp::Routine self = L::draw_saved_target_mark;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (rd16(c, object + saved_tag) == point_tag) {
    recomp::set_ax(c, rd16(c, object + saved_first));
    recomp::set_bx(c, rd16(c, object + saved_second));
  } else {
    const u32 ecx = c.ecx;
    GUEST_CALL(c, L::is_enemy_target, return_point(self, 1));
    c.ecx = ecx;
    if (c.cf) return recomp::guest_return(c);
    recomp::set_ax(c, rd16(c, c.esi + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, c.esi + ObjectRecord::y));
  }
  draw_target_mark_at<L>(c, self);
}

// The resolver's carry picks the mark: clear gives the target image, set gives a circle around the
// same point.
template <class L>
void draw_queued_target_mark(CpuState &c) {
  constexpr recomp::Routine self = L::draw_queued_target_mark;
  recomp::function_entry(c, self);
  const u32 ecx = c.ecx;
  GUEST_CALL(c, L::resolve_target_reference_position, return_point(self, 1));
  const u16 x = recomp::cx(c), y = recomp::dx(c);
  c.ecx = ecx;
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  // This still tests the carry of the resolver call, so nothing placed in between may change it.
  if (!c.cf) return draw_target_mark_at<L>(c, self);
  // The circle's centre is passed in map coordinates; the camera is not subtracted here as it is
  // for the target image.
  recomp::set_ax(c, recomp::ax(c) + centre_offset);
  recomp::set_bx(c, recomp::bx(c) + centre_offset);
  GUEST_CALL(c, L::draw_circle, return_point(self, 2));
  recomp::guest_return(c);
}

// Calls the hook with the parameter byte taken from the queued record of the object in EBP, and
// does nothing while selection_state is nonzero.
template <class L>
void run_queued_record_hook(CpuState &c) {
  constexpr recomp::Routine self = L::run_queued_record_hook;
  recomp::function_entry(c, self);
  if (get(c, L::selection_state) != 0) return recomp::guest_return(c);
  c.esp -= 2;
  wr16(c, c.esp, get(c, L::hook_word_first));
  c.esp -= 2;
  wr16(c, c.esp, get(c, L::hook_word_second));
  c.edi = queued_record_read<L>(c, c.ebp);
  recomp::set_al(c, rd8(c, c.edi + queued_hook_byte));
  // The record's byte and the global change places. The old parameter travels in AL through the
  // push of EAX, so it outlasts the call and is written back after the pop.
  const u8 parameter = get(c, L::hook_parameter_byte);
  put(c, L::hook_parameter_byte, recomp::al(c));
  recomp::set_al(c, parameter);
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::queued_record_hook_routine, return_point(self, 1));
  c.eax = recomp::pop32(c);
  put(c, L::hook_parameter_byte, recomp::al(c));
  put(c, L::hook_word_first, rd16(c, c.esp));
  c.esp += 2;
  put(c, L::hook_word_second, rd16(c, c.esp));
  c.esp += 2;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_current_object_route)
KOLV_FOR_BOTH_RELEASES(get_object_target_point)
KOLV_FOR_BOTH_RELEASES(resolve_saved_reference_point)
KOLV_FOR_BOTH_RELEASES(choose_destination_marker)
KOLV_FOR_BOTH_RELEASES(draw_destination_marker)
KOLV_FOR_BOTH_RELEASES(draw_saved_target_mark)
KOLV_FOR_BOTH_RELEASES(draw_queued_target_mark)
KOLV_FOR_BOTH_RELEASES(run_queued_record_hook)

}  // namespace kolv
