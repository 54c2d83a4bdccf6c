// Two per-frame steps of the frame that the Windows session code holds: the
// picture sequences of structures and map-module records, and the side event
// sequences, whose end ends the mission.
#include "session_win/sequences.h"

#include "session_win/session_body.h"

namespace kolv {
namespace {

using L = Win;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// A record is 24 bytes long and its place is free while its first dword, the descriptor address,
// is 0. Finished records leave gaps, so the walk has to visit all 64 places instead of stopping at
// the first free one.
constexpr u32 sequence_records = 64;
// Each part takes 10 bytes, so at most 390 bytes are copied to the parts buffer. A larger count
// goes to the fatal error before the copy starts.
constexpr u32 max_parts = 39;

// A sequence sound: on its channel, or 255 when sounds are off.
bool play_sequence_sound(CpuState& c, u32 effect, u32 return_address) {
  // Set first, so that with sounds off the channel still reads 255, the value the callers test
  // before they set a sound level.
  put(c, L::sequence_sound_channel, 255);
  if (get(c, L::sounds_enabled) != 0) {
    push32(c, effect);
    GUEST_GO_ON_OR(recomp::call_guest(c, L::play_sound_effect_win, return_address), false);
    c.esp += 4;
    put(c, L::sequence_sound_channel, recomp::al(c));
  }
  // Set even with sounds off. run_structure_sequences takes 1 off per call, and until the value is
  // 0 the step 7 sound stays silent; the closing sounds do not wait for it.
  put(c, L::sequence_sound_delay, 100);
  return true;
}

// The owner's first two words are its position, handed over in AX and BX; a clear carry means on
// screen. The returned bool only tells whether the guest call came back, so callers must stop on
// false and read the answer from on_screen.
bool owner_on_screen(CpuState& c, u32 owner, u32 return_address, bool& on_screen) {
  recomp::set_ax(c, rd16(c, owner));
  recomp::set_bx(c, rd16(c, owner + 2));
  GUEST_GO_ON_OR(recomp::call_guest(c, L::is_on_screen, return_address), false);
  on_screen = !c.cf;
  return true;
}

// Draws the parts of the sequence's current step, in order.
bool draw_step(CpuState& c, u32 parts, u32 return_address) {
  const u16 origin_x = get(c, L::sequence_origin_x), origin_y = get(c, L::sequence_origin_y);
  const u16 place_x = get(c, L::sequence_place_x), place_y = get(c, L::sequence_place_y);
  for (u32 i = 0; i < parts; ++i) {
    const u32 part = L::sequence_parts_buffer + 10 * i;
    // Pushed for every part, skipped ones included, because the pop at the end of the loop body
    // runs for every part too.
    recomp::push_all_registers(c);
    put(c, L::draw_parameter_a, rd8(c, part + 6));
    // The level is compared as a signed byte, so values from 0x80 up count as negative and give 0,
    // as levels up to 2 do.
    put(c, L::draw_parameter_b, static_cast<int8_t>(get(c, L::effect_level)) > 2 ? rd8(c, part + 7) : 0);
    const u16 x = rd16(c, part), y = rd16(c, part + 2);
    u16 image = rd16(c, part + 4);
    // A part whose position and image are all zero is an empty place; the parts after it are still
    // drawn.
    if (x != 0 || y != 0 || image != 0) {
      // Moves the part from the descriptor's origin to the record's place. A part at x 120 with
      // origin 100 and place 500 lands on 520, and with the camera at 400 it is drawn at 120.
      const u16 px = static_cast<u16>(x - origin_x + place_x), py = static_cast<u16>(y - origin_y + place_y);
      put(c, L::sequence_part_x, px);
      put(c, L::sequence_part_y, py);
      const int16_t sx = static_cast<int16_t>(px - get(c, L::camera_x));
      const int16_t sy = static_cast<int16_t>(py - get(c, L::camera_y));
      const auto word = [&](recomp::Global<u16> g) { return static_cast<int16_t>(get(c, g)); };
      // The margins keep images that only reach into the view from the side. With a left clip of 0
      // and a view width of 640, sx passes from -199 to 709.
      const bool visible = word(L::view_clip_left) < static_cast<int16_t>(sx + 200) &&
                           static_cast<int16_t>(sx - 70) < word(L::view_width) &&
                           word(L::view_clip_top) < static_cast<int16_t>(sy + 200) &&
                           static_cast<int16_t>(sy - 70) < word(L::view_height);
      if (visible) {
        // Image numbers up to 16, compared as signed, are relative to the base word: with a base
        // of 300, image 5 becomes 305. Larger numbers are used as they are.
        if (static_cast<int16_t>(image) <= 16) image = static_cast<u16>(image + get(c, L::image_base_word));
        recomp::set_ax(c, static_cast<u16>(sx));
        recomp::set_bx(c, static_cast<u16>(sy));
        recomp::set_cx(c, image);
        GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * 7), return_address), false);
      }
    }
    recomp::pop_all_registers(c);
    recomp::service_check(c);
  }
  return true;
}

}  // namespace

// Each call draws one step of each waiting-free record. The step counter in the record runs
// downwards, and when step 1 has been drawn the owner is updated, the result is announced where it
// applies, and the record is freed.
void run_structure_sequences(CpuState& c) {
  static constexpr recomp::Routine self = L::run_structure_sequences;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  // Put back after the loop, because the body and its calls use them. ESI and EDI are not kept,
  // and ECX leaves as 0.
  const u32 eax = c.eax, ebx = c.ebx, edx = c.edx, ebp = c.ebp;
  for (u32 k = 0; k < sequence_records; ++k) {
    const u32 record = L::sequence_records + 24 * k;
    const u32 descriptor = rd32(c, record);
    if (descriptor == 0) continue;
    c.esi = record;
    c.edi = descriptor;
    put(c, L::sequence_origin_x, rd16(c, descriptor + 6));
    put(c, L::sequence_origin_y, rd16(c, descriptor + 8));
    put(c, L::sequence_place_x, rd16(c, record + 8));
    put(c, L::sequence_place_y, rd16(c, record + 10));
    // A delay of 3 makes three calls that only count down; the fourth draws the first step.
    if (const u16 delay = rd16(c, record + 20); delay != 0) {
      wr16(c, record + 20, delay - 1);
      continue;
    }
    // The counter is one above the step: 8 draws step 7 and leaves 7 in the record for the next
    // call.
    const u16 step = static_cast<u16>(rd8(c, record + 12) - 1);
    put(c, L::sequence_step_index, step);
    wr8(c, record + 12, rd8(c, record + 12) - 1);
    put(c, L::current_sequence_record, record);
    put(c, L::current_sequence_descriptor, descriptor);
    // The low seven bits are the number of parts in each step; bit 7 selects which of the two
    // endings below is used.
    const u32 parts = rd8(c, descriptor) & 0x7F;
    put(c, L::working_point_x, parts);
    if (parts > max_parts) return recomp::enter_guest_function(c, L::fatal_error_exit_14.address);
    // The steps follow a 12-byte head, each taking 10 bytes per part. Step 7 of a 5-part sequence
    // starts 350 bytes into them, at descriptor + 362. The product is cut to 16 bits before it is
    // added.
    const u32 first = descriptor + 12 + static_cast<u16>(step * parts * 10);
    for (u32 i = 0; i < 10 * parts; ++i) wr8(c, L::sequence_parts_buffer + i, rd8(c, first + i));
    if (!draw_step(c, parts, at(1))) return;

    const u32 owner = rd32(c, record + 4);
    // Step 7 starts the opening sound, but only for an owner on screen and only when no sequence
    // sound was started within the last 100 calls.
    if (step == 7) {
      bool on_screen = false;
      if (!owner_on_screen(c, owner, at(2), on_screen)) return;
      if (on_screen && get(c, L::sequence_sound_delay) == 0) {
        if (!play_sequence_sound(c, 44, at(3))) return;
        recomp::set_al(c, get(c, L::sequence_sound_channel));
        GUEST_CALL(c, L::set_channel_sound_level, at(4));
      }
    }
    if (step != 1) continue;

    // The last step: the owner is reset or counted down.
    c.esi = record;
    c.edi = descriptor;
    c.ebp = owner;
    bool completed = true;
    // With bit 7 clear the owner is a structure and this single run resets it. With bit 7 set the
    // owner counts its runs and changes only after the last one.
    if ((rd8(c, descriptor) & 0x80) == 0) {
      recomp::set_al(c, rd8(c, owner + 4));
      GUEST_CALL(c, L::reset_structure_after_sequence, at(5));
      wr8(c, owner + 55, 0);
      const u16 reload = rd16(c, owner + 73);
      // 0xFFFF is widened to a full dword of ones instead of being scaled. Otherwise 10 gives 170
      // and then 17000; the product with 17 wraps at 16 bits, so 3856 gives 16 and then 1600.
      wr32(c, owner + 69, reload == 0xFFFF ? 0xFFFFFFFFu : u32{static_cast<u16>(reload * 17)} * 100);
      bool on_screen = false;
      if (!owner_on_screen(c, owner, at(6), on_screen)) return;
      if (on_screen) {
        if (!play_sequence_sound(c, 46, at(7))) return;
        if (get(c, L::sequence_sound_channel) != 255) {
          recomp::set_al(c, get(c, L::sequence_sound_channel));
          GUEST_CALL(c, L::set_channel_sound_level, at(8));
        }
      }
      // Outside a linked game the message is announced without a look at the side. In a linked
      // game it is announced only for side 4 or the local player's side.
      bool announce = get(c, L::link_game_active) == 0;
      if (!announce) {
        const u8 side = rd8(c, rd32(c, owner + 30) + 8);
        put(c, L::sequence_structure_side, side);
        announce = side == 4 || side == get(c, L::local_player_side);
      }
      if (announce) {
        // The record's dword at 16 goes to the message routine in EBP, which is why EBP is saved
        // at the top.
        c.ebp = rd32(c, record + 16);
        GUEST_CALL(c, L::announce_message_2096, at(9));
      }
    } else {
      // The owner's byte at 16 holds the runs still to go. With 3 in it, two endings only count
      // down and the third completes the owner.
      const u8 runs = rd8(c, owner + 16) - 1;
      wr8(c, owner + 16, runs);
      completed = runs == 0;
      if (completed) {
        // Clears bits 1, 2, 3 and 5 and keeps the rest.
        wr8(c, owner + 15, rd8(c, owner + 15) & 0xD1);
        wr8(c, owner + 25, 0);
        const u16 next = rd16(c, owner + 10);
        wr16(c, owner + 8, next == 0 ? 300 : next);
        // A byte times 17 is at most 4335, so nothing wraps here: 10 gives 17000.
        wr32(c, owner + 528, u32{static_cast<u16>(rd8(c, owner + 18) * 17)} * 100);
        put(c, L::sequence_refresh_byte, 1);
        bool on_screen = false;
        if (!owner_on_screen(c, owner, at(10), on_screen)) return;
        if (on_screen) {
          if (!play_sequence_sound(c, 46, at(11))) return;
          if (get(c, L::sequence_sound_channel) != 255) {
            recomp::set_al(c, get(c, L::sequence_sound_channel));
            GUEST_CALL(c, L::set_channel_sound_level, at(12));
          }
        }
        bool announce = get(c, L::link_game_active) == 0;
        if (!announce) {
          recomp::set_ax(c, rd16(c, owner));
          recomp::set_bx(c, rd16(c, owner + 2));
          GUEST_CALL(c, L::find_region_at_point, at(13));
          // The region comes back in ESI, and its byte at 8 is the side. The value must be read
          // before another call changes ESI.
          const u8 side = rd8(c, c.esi + 8);
          put(c, L::sequence_region_side, side);
          announce = side == 4 || side == get(c, L::local_player_side);
        }
        if (announce) {
          c.ebp = rd32(c, record + 16);
          GUEST_CALL(c, L::announce_message_2095, at(14));
        }
      }
    }
    (void)completed;
    // Both endings free the record, also when the owner has runs left. The descriptor's byte at 11
    // is then reloaded from its neighbour at 10.
    wr32(c, record, 0);
    wr8(c, descriptor + 11, rd8(c, descriptor + 10));
  }
  // Outside the loop, so the delay falls by one per call however many records are running.
  if (get(c, L::sequence_sound_delay) != 0) put(c, L::sequence_sound_delay, get(c, L::sequence_sound_delay) - 1);
  c.eax = eax, c.ebx = ebx, c.edx = edx, c.ebp = ebp;
  c.ecx = 0;
  recomp::guest_return(c);
}

namespace {

// An activity label: the address of a short text of the game that the
// fatal-error report shows, then the empty routine.
bool activity_label(CpuState& c, u32 text, u32 return_address) {
  put(c, L::fatal_error_text, text);
  return recomp::call_guest(c, L::no_op_routine, return_address);
}

}  // namespace

// step_event_sequence works on three globals, so each used slot is loaded into them, stepped, and
// its value written back. The globals' earlier contents wait on the guest stack meanwhile and are
// popped in reverse order at the end.
void run_side_event_sequences(CpuState& c) {
  static constexpr recomp::Routine self = L::run_side_event_sequences;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  push32(c, get(c, L::side_event_value));
  push32(c, get(c, L::sequence_param));
  recomp::set_al(c, get(c, L::sequence_side));
  push32(c, c.eax);
  for (u32 k = 0; k < 4; ++k) {
    const u32 slot = L::elimination_queue + 20 * k;
    c.esi = slot;
    c.ecx = 4 - k;
    // A value of 0xFFFFFFFF marks a free slot.
    if (rd32(c, slot) == 0xFFFFFFFFu) continue;
    put(c, L::sequence_side, rd8(c, slot + 8));
    put(c, L::side_event_value, rd32(c, slot));
    put(c, L::sequence_param, rd32(c, slot + 4));
    recomp::push_all_registers(c);
    if (!activity_label(c, L::label_stepping_sequence, at(1))) return;
    GUEST_CALL(c, L::step_event_sequence, at(2));
    // The carry is the routine's answer, so it is taken straight after the call.
    const u8 finished = c.cf;
    recomp::pop_all_registers(c);
    // Only the value goes back to the slot; the side and the parameter are inputs and stay as
    // stored.
    wr32(c, slot, get(c, L::side_event_value));
    if (!finished) continue;

    // A finished sequence ends the mission, in a linked game once fewer
    // than two players are left.
    wr32(c, slot, 0xFFFFFFFFu);
    const bool link = get(c, L::link_game_active) != 0;
    if (link && static_cast<int16_t>(get(c, L::sides_in_play)) >= 2) continue;
    if (!activity_label(c, link ? L::label_last_player_left : L::label_mission_decided, at(3))) return;
    // Drops the three saved dwords and the frames of all nested calls at once, so the globals are
    // not put back on this path and control must not return to the caller.
    c.esp = get(c, L::session_stack_pointer);
    put(c, L::menu_active_flag, 1);
    if (link) {
      recomp::push_all_registers(c);
      push32(c, 0);
      GUEST_CALL(c, L::stop_music_win_2, at(4));
      c.esp += 4;
      recomp::pop_all_registers(c);
    }
    return jump_to_session(c, L::end_mission.address);
  }
  c.eax = pop32(c);
  put(c, L::sequence_side, recomp::al(c));
  put(c, L::sequence_param, pop32(c));
  put(c, L::side_event_value, pop32(c));
  if (!activity_label(c, L::label_sequences_done, at(5))) return;
  recomp::guest_return(c);
}

}  // namespace kolv
