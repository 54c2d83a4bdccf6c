// The roamers: creation from a kind entry, the three ground phases (landing,
// standing, taking off) with their moves, the turn away from the map's edges
// and the objects a roamer now and then sets into state 43.
#include "movers/roamers.h"

#include "core_services/object_record.h"
#include "map/record_pools.h"
#include "movers/mover_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// Five words of an entry are read here: first image, frames per quadrant, ground image, standing
// image and glide image.
inline constexpr u32 KIND_SIZE = 16;
inline constexpr u8 full_detail = 3;
// Makes a new roamer wait eight resting flight steps before its first landing try.
inline constexpr u8 first_counter = 8;
inline constexpr u8 scripted_motion = 0x44;
// Script words that carry no spin.
inline constexpr u16 plain_words[] = {124, 125, 126};
inline constexpr u8 take_off_counter = 20;
inline constexpr i16 edge_margin = 64;
// The right and bottom edges act earlier than the left and top ones: on a map 2048 pixels wide,
// turning starts at x = 1952 on the right, but at x = 64 on the left.
inline constexpr i16 far_edge_reach = 32;
// Objects this close (squared pixels) may be set into state 43, on 5 of 128
// calls.
inline constexpr u32 contact_reach = 256;
inline constexpr u16 contact_chance = 4;

// The record's x and y as signed words.
i16 field_s16(CpuState& c, u32 address) { return static_cast<i16>(rd16(c, address)); }
void add16(CpuState& c, u32 address, u32 delta) { wr16(c, address, static_cast<u16>(rd16(c, address) + delta)); }

// The step of an octant, sign-extended.
template <class L>
i32 heading_step(CpuState& c, u32 k) {
  return static_cast<i8>(rd8(c, L::heading_step_table + k));
}

// A product of the signed 16-bit multiply: its low word in AX, its high
// word in DX.
u16 product(CpuState& c, i32 step, u16 factor) {
  const i32 p = step * static_cast<i16>(factor);
  recomp::set_ax(c, static_cast<u16>(p));
  recomp::set_dx(c, static_cast<u16>(static_cast<u32>(p) >> 16));
  return static_cast<u16>(p);
}

// The move along the heading at speed s: x by s steps across, y by s - 1
// steps up the map; BX = s - 1.
template <class L>
void move_along_heading(CpuState& c, u16 s) {
  const u32 r = c.esi;
  // Heading 224 and above gives k = 7, and the y step then reads index 8, so the table needs nine
  // entries.
  const u32 k = rd8(c, r + Roamer::heading) >> 5;
  add16(c, r + Roamer::x, product(c, heading_step<L>(c, k), s));
  // BX is a result as well as a factor: run_roamer_phase_08 multiplies by it again for its extra
  // move across.
  recomp::set_bx(c, s - 1);
  add16(c, r + Roamer::y, static_cast<u16>(-product(c, heading_step<L>(c, k + 1), recomp::bx(c))));
}

u8 step8(CpuState& c, u32 address, int delta) {
  const u8 v = static_cast<u8>(rd8(c, address) + delta);
  wr8(c, address, v);
  return v;
}

// Ends a phase routine with its answer in CF.
void answer(CpuState& c, bool handled) {
  // For update_roamer, carry set ends the step; carry clear passes control to the next phase or to
  // the flight.
  c.cf = handled;
  recomp::guest_return(c);
}

}  // namespace

// Takes x in AX, y in BX, the kind in CL, the creator byte in CH, the tick reload in DL, a script
// address in ESI and the heading in working_point_x. All registers are restored on every normal
// way out, so the caller does not learn which record was used.
template <class L>
void create_roamer(CpuState& c) {
  constexpr recomp::Routine self = L::create_roamer;
  recomp::function_entry(c, self);
  // The arguments are read from this copy, because the search for a record changes the live
  // registers.
  const CpuState in = c;
  recomp::push_all_registers(c);
  recomp::push32(c, in.edi);
  const auto restore = [&c] {
    // Drops the separately pushed EDI, so that the full register set lies on top of the stack
    // again.
    c.esp += 4;
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  if (get(c, L::roamers_option) == 0 || get(c, L::detail_level) != full_detail) return restore();
  GUEST_CALL(c, L::find_word_in_record_table, recomp::return_point(self, 1));
  // Carry means that no record is free, and the request is dropped without an error.
  if (c.cf) return restore();
  const u32 r = c.edi;
  wr16(c, r + Roamer::x, static_cast<u16>(in.eax));
  wr16(c, r + Roamer::y, static_cast<u16>(in.ebx));
  wr16(c, r + Roamer::delay, 0);
  wr8(c, r + Roamer::heading, get(c, L::working_point_x) & 0xFF);
  put(c, L::working_point_z, static_cast<u16>(in.ecx));
  // Only CL selects the entry: kind 3 starts 48 bytes into the table.
  const u32 kind = L::roamer_kind_table + (in.ecx & 0xFF) * KIND_SIZE;
  const u16 first = rd16(c, kind), frames = rd16(c, kind + 2);
  wr16(c, r + Roamer::loop_first, first);
  wr16(c, r + Roamer::base_image, first);
  wr8(c, r + Roamer::frames_per_quadrant, frames & 0xFF);
  // This covers the first quadrant's images only; the first flight step replaces both loop bounds
  // with those of the actual heading.
  wr16(c, r + Roamer::loop_end, static_cast<u16>(first + frames));
  wr16(c, r + Roamer::ground_image, rd16(c, kind + 4));
  wr16(c, r + Roamer::phase20_image, rd16(c, kind + 6));
  wr16(c, r + Roamer::glide_image, rd16(c, kind + 8));
  wr8(c, r + Roamer::motion_flags, 0);
  wr8(c, r + Roamer::state_flags, 0);
  wr8(c, r + Roamer::counter, first_counter);
  wr8(c, r + Roamer::frame, 0);
  wr8(c, r + Roamer::half_step, 0);
  wr8(c, r + Roamer::tick, in.edx & 0xFF);
  wr8(c, r + Roamer::tick_reload, in.edx & 0xFF);
  wr8(c, r + Roamer::creator_byte, static_cast<u8>(in.ecx >> 8));
  wr8(c, r + Roamer::byte_47, 0);
  wr8(c, r + Roamer::spin, 0);
  wr8(c, r + Roamer::shade, 0);
  wr8(c, r + Roamer::speed, 0);  // the low byte only
  // An ESI of all ones stands for no script and leaves the motion flags at 0.
  if (in.esi == 0xFFFFFFFFu) return restore();
  wr8(c, r + Roamer::motion_flags, scripted_motion);
  if constexpr (L::is_dos) {
    u32 script = in.esi;
    const u16 word = rd16(c, script);
    // Any other first word gives the starting spin in its high byte and is skipped: 0x3000 sets
    // spin 0x30, and the script begins two bytes later.
    if (word != plain_words[0] && word != plain_words[1] && word != plain_words[2]) {
      wr8(c, r + Roamer::spin, static_cast<u8>(word >> 8));
      script += 2;
    }
    recomp::wr32(c, r + Roamer::script, script);
  }
  restore();
}

// create_roamer takes the record from EDI and reads carry as "none free".
template <class L>
void find_word_in_record_table(CpuState& c) {
  recomp::function_entry(c, L::find_word_in_record_table);
  find_free_record(c, L::roamer_table, ROAMER_COUNT, ROAMER_RECORD_SIZE);
  recomp::guest_return(c);
}

template <class L>
void move_roamer_phase_08(CpuState& c) {
  recomp::function_entry(c, L::move_roamer_phase_08);
  const i16 count = static_cast<i16>(recomp::ax(c));
  // AX is the number of landing rounds left, so the roamer slows as it comes down: from six
  // rounds, the first three go at speed 2 and the last three at 1, where the y factor is 0.
  move_along_heading<L>(c, count >= 8 ? 3 : count >= 4 ? 2 : 1);
  recomp::guest_return(c);
}

template <class L>
void move_roamer_phase_10(CpuState& c) {
  recomp::function_entry(c, L::move_roamer_phase_10);
  // AX is 9 less the take-off rounds left, so this one gathers speed: with six rounds it is 3 and
  // 4 at speed 2, then 5 and more at 3. A counter above 9 wraps to a large word and also gives 3.
  move_along_heading<L>(c, recomp::ax(c) >= 5 ? 3 : 2);
  recomp::guest_return(c);
}

template <class L>
void run_roamer_phase_08(CpuState& c) {
  constexpr recomp::Routine self = L::run_roamer_phase_08;
  recomp::function_entry(c, self);
  const u32 r = c.esi;
  if (!(rd8(c, r + Roamer::state_flags) & roamer_state::landing)) return answer(c, false);
  recomp::set_ax(c, rd8(c, r + Roamer::counter));
  GUEST_CALL(c, L::move_roamer_phase_08, recomp::return_point(self, 1));
  const u8 heading = rd8(c, r + Roamer::heading);
  // A second move across, by the BX that the call left behind. At speed 2 this makes three table
  // steps in x for one in y.
  add16(c, r + Roamer::x, product(c, heading_step<L>(c, heading >> 5), recomp::bx(c)));
  // One past the quadrant's last frame: heading 128 gives 12, for frames 8 to 11. A round is four
  // steps, and each adds one to shade.
  const u8 end = static_cast<u8>((heading >> 6) * 4 + 4);
  recomp::set_al(c, end);
  step8(c, r + Roamer::shade, 1);
  if (step8(c, r + Roamer::frame, 1) != end) return answer(c, true);
  wr8(c, r + Roamer::frame, end - 4);
  if (step8(c, r + Roamer::counter, -1) != 0) return answer(c, true);
  // Both flags change in one write. Carry is set on the way out, so standing begins with the next
  // behaviour step and not within this one.
  wr8(c, r + Roamer::state_flags,
      (rd8(c, r + Roamer::state_flags) & ~roamer_state::landing) | roamer_state::standing);
  add16(c, r + Roamer::y, 1);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  // Gives 3, 7, 11 or 15 rounds of standing.
  wr8(c, r + Roamer::counter, (recomp::ax(c) & 0x0C) | 3);
  answer(c, true);
}

template <class L>
void run_roamer_phase_20(CpuState& c) {
  constexpr recomp::Routine self = L::run_roamer_phase_20;
  recomp::function_entry(c, self);
  const u32 r = c.esi;
  if (!(rd8(c, r + Roamer::state_flags) & roamer_state::standing)) return answer(c, false);
  const u8 heading = rd8(c, r + Roamer::heading);
  // The quadrant's last frame, for example 11 at heading 128. It relies on the main heading that
  // try_landing demands.
  const u8 last = (heading >> 4) | 3;
  recomp::set_al(c, last);
  if (step8(c, r + Roamer::frame, 1) != last) return answer(c, true);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // Restarts at the quadrant's first or third frame, so the next round lasts three steps or just
  // one.
  wr8(c, r + Roamer::frame, static_cast<u8>(last - 3 + (recomp::ax(c) & 2)));
  if (step8(c, r + Roamer::counter, -1) != 0) return answer(c, true);
  wr8(c, r + Roamer::state_flags,
      (rd8(c, r + Roamer::state_flags) & ~roamer_state::standing) | roamer_state::taking_off);
  if (heading == 64) add16(c, r + Roamer::x, 2);
  if (heading == 192) add16(c, r + Roamer::x, static_cast<u32>(-2));
  // The reload stored by try_landing becomes the number of take-off rounds.
  wr8(c, r + Roamer::counter, rd8(c, r + Roamer::counter_reload));
  // The take-off plays the landing images backwards, so it begins at the last one.
  wr8(c, r + Roamer::frame, last);
  answer(c, true);
}

template <class L>
void run_roamer_phase_10(CpuState& c) {
  constexpr recomp::Routine self = L::run_roamer_phase_10;
  recomp::function_entry(c, self);
  const u32 r = c.esi;
  if (!(rd8(c, r + Roamer::state_flags) & roamer_state::taking_off)) return answer(c, false);
  recomp::set_ax(c, 9u - rd8(c, r + Roamer::counter));
  GUEST_CALL(c, L::move_roamer_phase_10, recomp::return_point(self, 1));
  const u8 heading = rd8(c, r + Roamer::heading);
  const u8 first = (heading >> 4) & 0x0C;
  recomp::set_al(c, first);
  const u8 shade = step8(c, r + Roamer::shade, -1);
  // A round takes three steps, since the frame is put back to the last one as soon as it reaches
  // the first. Six rounds therefore lower shade by 18.
  if (step8(c, r + Roamer::frame, -1) != first) return answer(c, true);
  wr8(c, r + Roamer::frame, first + 3);
  if (step8(c, r + Roamer::counter, -1) != 0) return answer(c, true);
  // Adds what is left of shade as a signed number. A six-round landing from shade 0 raises it to
  // 24, the take-off brings it down to 6, and y moves by 6.
  if (heading == 0) add16(c, r + Roamer::y, static_cast<u16>(static_cast<i8>(shade)));
  wr8(c, r + Roamer::state_flags, rd8(c, r + Roamer::state_flags) & ~roamer_state::taking_off);
  wr8(c, r + Roamer::counter, take_off_counter);
  // The flight loop counts from 0 in each quadrant, while the ground frames include the quadrant,
  // so the old number cannot be kept.
  wr8(c, r + Roamer::frame, 0);
  wr8(c, r + Roamer::tick, 1);
  // Carry is clear although the phase did its work, which lets the flight step follow at once.
  answer(c, false);
}

template <class L>
void turn_roamer_at_map_edge(CpuState& c) {
  recomp::function_entry(c, L::turn_roamer_at_map_edge);
  recomp::push_all_registers(c);
  const u32 r = c.esi;
  const i16 right = static_cast<i16>(get(c, L::map_pixel_width) - edge_margin);
  const i16 bottom = static_cast<i16>(get(c, L::map_pixel_height) - edge_margin);
  const i16 x = field_s16(c, r + Roamer::x), y = field_s16(c, r + Roamer::y);
  const u8 h = rd8(c, r + Roamer::heading);
  const auto reaches = [](i16 v, i16 edge) { return static_cast<i16>(v + far_edge_reach) >= edge; };
  bool turns = false;
  u8 target = 0;
  // The first edge in reach ends the chain, even if the heading needs no turn there, so in a
  // corner the x edges go before the y edges.
  if (x <= edge_margin) {
    turns = h >= 129, target = 128;
  } else if (reaches(x, right)) {
    turns = h >= 1 && h <= 128, target = 0;
  } else if (y <= edge_margin) {
    // This range wraps through 0: a heading of 10 is lowered past 0 into the 250s and on towards
    // 192.
    turns = h <= 63 || h >= 193, target = 192;
  } else if (reaches(y, bottom)) {
    turns = h >= 65 && h <= 192, target = 64;
  }
  if (turns) {
    wr8(c, r + Roamer::target_heading, target);
    // Each target lies just below its range of headings, so the turn can always go downwards.
    wr8(c, r + Roamer::state_flags,
        rd8(c, r + Roamer::state_flags) | roamer_state::turn_lowers_heading | roamer_state::turning);
  }
  recomp::pop_all_registers(c);
  // The registers are back as they were, and carry alone tells choose_turn whether a turn began.
  answer(c, turns);
}

template <class L>
void start_state_43_near_roamer(CpuState& c) {
  constexpr recomp::Routine self = L::start_state_43_near_roamer;
  recomp::function_entry(c, self);
  // Read before the random call, which returns its number in AX.
  const u16 px = recomp::ax(c), py = recomp::bx(c);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  if ((recomp::ax(c) & 0x7F) <= contact_chance) {
    put(c, L::roamer_contact_x, px);
    put(c, L::roamer_contact_y, py);
    for (u32 i = 0; i < OBJECT_COUNT; ++i) {
      if (i != 0) recomp::service_check(c);  // the jump back to the next object
      const u32 o = L::object_table + i * OBJECT_RECORD_SIZE;
      c.edi = o;
      if (!(rd8(c, o + ObjectRecord::side_flags) & 4)) continue;
      const u8 mode = rd8(c, o + ObjectRecord::mode), state = rd8(c, o + ObjectRecord::state);
      // Only objects in state 0 or 1 and in neither of the two excluded modes can be affected.
      if (mode == 1 || mode == 2 || state > 1) continue;
      const i32 dx = static_cast<i16>(get(c, L::roamer_contact_x) - rd16(c, o + ObjectRecord::x));
      const i32 dy = static_cast<i16>(get(c, L::roamer_contact_y) - rd16(c, o + ObjectRecord::y));
      // The squares are added unsigned: two differences of -32768 make 2^31, which a signed sum
      // could not hold.
      if (static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) > contact_reach) continue;
      recomp::push32(c, c.esi);
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      // start_object_state_43 gets the object in EBP. The loop goes on after the call, so one
      // roamer can affect several objects at a time.
      c.ebp = o;
      GUEST_CALL(c, L::start_object_state_43, recomp::return_point(self, 2));
      c.ecx = recomp::pop32(c);
      c.ebp = recomp::pop32(c);
      c.esi = recomp::pop32(c);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(create_roamer)
KOLV_FOR_BOTH_RELEASES(find_word_in_record_table)
KOLV_FOR_BOTH_RELEASES(run_roamer_phase_08)
KOLV_FOR_BOTH_RELEASES(run_roamer_phase_20)
KOLV_FOR_BOTH_RELEASES(run_roamer_phase_10)
KOLV_FOR_BOTH_RELEASES(move_roamer_phase_08)
KOLV_FOR_BOTH_RELEASES(move_roamer_phase_10)
KOLV_FOR_BOTH_RELEASES(turn_roamer_at_map_edge)
KOLV_FOR_BOTH_RELEASES(start_state_43_near_roamer)

}  // namespace kolv
