// Small routines of the module: the DOS release's marker circles, the fixed
// table file, the link request block and the forwarder to the key read.
#include "core_services/service_routines.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::return_point;

template <class L>
void load_fixed_table_file(CpuState& c) {
  recomp::function_entry(c, L::load_fixed_table_file);
  c.edx = L::fixed_table_file_name;
  c.ebx = get(c, L::fixed_table_buffer);
  // EBP is borrowed to pass 3 to open_data_file, so the caller's value is saved around the call;
  // EDX and EBX are not restored.
  push32(c, c.ebp);
  c.ebp = 3;
  GUEST_CALL(c, L::open_data_file, return_point(L::load_fixed_table_file, 1));
  c.ebp = pop32(c);
  guest_return(c);
}

template <class L>
void forward_to_shared_routine(CpuState& c) {
  recomp::function_entry(c, L::forward_to_shared_routine);
  // The target is fixed at compile time by release. Both names must exist in both layouts, because
  // both arms of the conditional are compiled.
  constexpr recomp::Routine target = L::is_dos ? L::shared_session_routine : L::read_waiting_key;
  GUEST_CALL(c, target, return_point(L::forward_to_shared_routine, 1));
  guest_return(c);
}

// The DOS release's own routines.
namespace {
using D = Dos;
}  // namespace

void draw_marker_circles(CpuState& c) {
  recomp::function_entry(c, D::draw_marker_circles);
  recomp::push_all_registers(c);
  // The radius by the current level (its number byte and the byte after).
  c.eax = recomp::rd32(c, D::marker_radius_table + 4 * recomp::rd16(c, D::current_level_number.address));
  struct Marker {
    u32 point;
    u8 colour;
  };
  constexpr Marker markers[] = {{0, 34}, {1, 18}, {2, 50}, {3, 66}};
  // The count is compared as signed: 2 players in link play give two circles and 3 give four.
  // Outside link play there are two, whatever the count.
  const bool four = get(c, D::link_play_active) != 0 && static_cast<i16>(get(c, D::player_count)) > 2;
  for (u32 k = 0; k < (four ? 4u : 2u); ++k) {
    const u32 point = D::special_tile_points + 4 * markers[k].point;
    // EAX holds the radius, but its low word is about to take the x coordinate, so it is saved for
    // the next round and copied to EBP for draw_circle. A point (100, 60) is drawn at (180, 140).
    push32(c, c.eax);
    c.ebp = c.eax;
    recomp::set_ax(c, recomp::rd16(c, point) + 80);
    recomp::set_bx(c, recomp::rd16(c, point + 2) + 80);
    recomp::set_cl(c, markers[k].colour);
    GUEST_CALL(c, D::draw_circle, return_point(D::draw_marker_circles, 1 + k));
    c.eax = pop32(c);
  }
  recomp::pop_all_registers(c);
  guest_return(c);
}

// Takes AX as the word at offset 4. The two 22-byte areas passed on are adjacent, the second
// starting at 0x16 = 22, so growing the first would overlap the second.
void submit_request_block(CpuState& c) {
  recomp::function_entry(c, D::submit_request_block);
  c.edi = D::link_request_area;
  recomp::wr16(c, D::link_request_area + 0x04, recomp::ax(c));
  recomp::wr16(c, D::link_request_area + 0x0c, get(c, D::link_index));
  GUEST_CALL_CDECL(c, D::call_run_time_routine, return_point(D::submit_request_block, 1), D::link_request_area, 22u,
                   D::link_request_area + 0x16, 22u, 17u);
  guest_return(c);
}

void get_link_index(CpuState& c) {
  recomp::function_entry(c, D::get_link_index);
  c.eax = get(c, D::link_index);
  guest_return(c);
}

// The whole of EAX is the index, so its upper bits must be clear.
void mark_link_entry(CpuState& c) {
  recomp::function_entry(c, D::mark_link_entry);
  recomp::wr8(c, D::link_byte_table + c.eax, 255);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_fixed_table_file)
KOLV_FOR_BOTH_RELEASES(forward_to_shared_routine)

}  // namespace kolv
