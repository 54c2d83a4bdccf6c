// The overlay sequences of the DOS release's frame: up to 64 short animated
// sequences placed on the map, one frame of each drawn per pass, from the
// last frame down to frame 1. Frame 7 plays a sound (rate-limited by a shared
// cooldown); frame 1 finishes the record the sequence belongs to (a structure,
// or a record that counts its runs), plays a second sound, reports the end and
// frees the slot.
#include "display_driver/driver.h"
#include "session_dos/fault_exits.h"

namespace kolv {
namespace {

using L = dos_session::FaultExitsLayout;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 overlay_slots = 64;
constexpr u32 overlay_slot_size = 24;
constexpr u32 overlay_item_size = 10;
// A frame holds at most 39 items: 40 or more is fatal.
constexpr i16 overlay_items_limit = 40;
constexpr u32 overlay_draw_slot = 7;
constexpr u8 overlay_kind_b = 0x80;
constexpr u8 overlay_items_mask = 0x7F;
constexpr u16 overlay_sound_frame = 7, overlay_last_frame = 1;
constexpr u32 overlay_frame_sound = 44, overlay_end_sound = 46;
constexpr u32 overlay_cooldown_passes = 100;
constexpr u8 overlay_no_channel = 255;
constexpr u8 overlay_any_side = 4;
// Items are drawn when they lie within this margin around the view.
constexpr i16 overlay_near_margin = 200, overlay_far_margin = 70;
constexpr i16 overlay_base_image_limit = 16;

// Slot fields.
constexpr u32 slot_target = 4, slot_x = 8, slot_y = 10, slot_frames_left = 12, slot_report_record = 16,
              slot_delay = 20;
// Sequence fields.
constexpr u32 sequence_origin_x = 6, sequence_origin_y = 8, sequence_end_value = 10, sequence_end_copy = 11,
              sequence_frames = 12;

// AX, BX = the target's position; whether it lies in the view.
bool target_on_screen(CpuState& c, u32 target, u32 return_address, bool& on_screen) {
  recomp::set_ax(c, rd16(c, target));
  recomp::set_bx(c, rd16(c, target + 2));
  GUEST_CALL_OR(c, L::is_on_screen, return_address, false);
  on_screen = !c.cf;
  return true;
}

// Sound `effect` on a channel of its own (255 with the sounds off); the
// cooldown starts again either way.
bool play_overlay_sound(CpuState& c, u32 effect, u32 return_address) {
  put(c, L::overlay_sound_channel, overlay_no_channel);
  if (get(c, L::sound_effects_option) != 0) {
    c.eax = effect;
    recomp::push32(c, 0);
    GUEST_CALL_OR(c, L::play_sound_effect_dos, return_address, false);
    c.esp += 4;
    put(c, L::overlay_sound_channel, recomp::al(c));
  }
  put(c, L::overlay_sound_cooldown, overlay_cooldown_passes);
  return true;
}

// The end sound at the target, when it is in view; the channel's level is
// set only when a sound started.
bool play_end_sound(CpuState& c, u32 target, u32 site) {
  bool on_screen = false;
  GUEST_GO_ON_OR(target_on_screen(c, target, return_point(L::run_overlay_sequences, site), on_screen), false);
  if (!on_screen) return true;
  GUEST_GO_ON_OR(play_overlay_sound(c, overlay_end_sound, return_point(L::run_overlay_sequences, site + 1)), false);
  if (get(c, L::overlay_sound_channel) == overlay_no_channel) return true;
  recomp::set_al(c, get(c, L::overlay_sound_channel));
  GUEST_CALL_OR(c, L::set_channel_sound_level, return_point(L::run_overlay_sequences, site + 2), false);
  return true;
}

bool reported_here(CpuState& c, u8 side) { return side == overlay_any_side || side == get(c, L::local_player_side); }

// Draws the buffered items of the frame, each where it lies relative to the
// slot's position, when it is near the view.
bool draw_overlay_items(CpuState& c, u32 items, u32 return_address) {
  const u16 origin_x = get(c, L::overlay_origin_x), origin_y = get(c, L::overlay_origin_y);
  const u16 place_x = get(c, L::overlay_slot_x), place_y = get(c, L::overlay_slot_y);
  for (u32 i = 0; i < items; ++i) {
    const u32 item = L::overlay_item_buffer + overlay_item_size * i;
    put(c, L::overlay_item_param, rd8(c, item + 6));
    put(c, L::overlay_item_shade, static_cast<i8>(get(c, L::graphics_detail_level)) > 2 ? rd8(c, item + 7) : 0);
    const u16 x = rd16(c, item), y = rd16(c, item + 2);
    u16 image = rd16(c, item + 4);
    recomp::service_check(c);
    if (x == 0 && y == 0 && image == 0) continue;
    const u16 px = static_cast<u16>(x - origin_x + place_x), py = static_cast<u16>(y - origin_y + place_y);
    put(c, L::overlay_item_x, px);
    put(c, L::overlay_item_y, py);
    const auto word = [&c](recomp::Global<u16> g) { return static_cast<i16>(get(c, g)); };
    const i16 sx = static_cast<i16>(px - get(c, L::camera_x));
    const i16 sy = static_cast<i16>(py - get(c, L::camera_y));
    const bool near_view = static_cast<i16>(sx + overlay_near_margin) > word(L::view_left_bound) &&
                           static_cast<i16>(sx - overlay_far_margin) < word(L::view_width) &&
                           static_cast<i16>(sy + overlay_near_margin) > word(L::view_top_bound) &&
                           static_cast<i16>(sy - overlay_far_margin) < word(L::view_height);
    if (!near_view) continue;
    if (static_cast<i16>(image) <= overlay_base_image_limit) image = static_cast<u16>(image + get(c, L::overlay_image_base));
    recomp::set_ax(c, static_cast<u16>(sx));
    recomp::set_bx(c, static_cast<u16>(sy));
    recomp::set_cx(c, image);
    GUEST_GO_ON_OR(call_slot<L>(c, overlay_draw_slot, return_address), false);
  }
  return true;
}

// Frame 1 of a structure's sequence: the structure starts again from its
// type, and the end is reported where its owner plays.
bool finish_structure(CpuState& c, u32 slot) {
  static constexpr recomp::Routine self = L::run_overlay_sequences;
  const u32 structure = c.ebp;
  recomp::set_al(c, rd8(c, structure + 4));
  GUEST_CALL_OR(c, L::init_structure_from_type, return_point(self, 5), false);
  wr8(c, structure + 55, 0);
  const u16 reload = rd16(c, structure + 73);
  wr32(c, structure + 69, reload == 0xFFFF ? 0xFFFFFFFFu : u32{static_cast<u16>(reload * 17)} * 100);
  GUEST_GO_ON_OR(play_end_sound(c, structure, 6), false);
  bool report = get(c, L::link_play_flag) == 0;
  if (!report) {
    const u8 side = rd8(c, rd32(c, structure + 30) + 8);
    put(c, L::structure_owner_side, side);
    report = reported_here(c, side);
  }
  if (!report) return true;
  c.ebp = rd32(c, slot + slot_report_record);
  GUEST_CALL_OR(c, L::report_sequence_end_a, return_point(self, 9), false);
  return true;
}

// Frame 1 of another record's sequence: the record counts its runs down and
// finishes when one run is left.
bool finish_counted_record(CpuState& c, u32 slot) {
  static constexpr recomp::Routine self = L::run_overlay_sequences;
  const u32 target = c.ebp;
  const u8 runs = static_cast<u8>(rd8(c, target + 16) - 1);
  wr8(c, target + 16, runs);
  if (runs != 1) return true;
  wr8(c, target + 15, rd8(c, target + 15) & 0xD1);
  wr8(c, target + 25, 0);
  const u16 next = rd16(c, target + 10);
  wr16(c, target + 8, next == 0 ? 300 : next);
  wr32(c, target + 0x140, u32{rd8(c, target + 18)} * 17 * 100);
  put(c, L::screen_copy_state, 1);
  GUEST_GO_ON_OR(play_end_sound(c, target, 10), false);
  bool report = get(c, L::link_play_flag) == 0;
  if (!report) {
    // The carry of the search isn't looked at: past the table, ESI is the
    // end of the region records.
    recomp::set_ax(c, rd16(c, target));
    recomp::set_bx(c, rd16(c, target + 2));
    GUEST_CALL_OR(c, L::find_region_at_point, return_point(self, 13), false);
    const u8 side = rd8(c, c.esi + 8);
    put(c, L::point_owner_side, side);
    report = reported_here(c, side);
  }
  if (!report) return true;
  c.ebp = rd32(c, slot + slot_report_record);
  GUEST_CALL_OR(c, L::report_sequence_end_b, return_point(self, 14), false);
  return true;
}

}  // namespace

void run_overlay_sequences(CpuState& c) {
  static constexpr recomp::Routine self = L::run_overlay_sequences;
  recomp::function_entry(c, self);
  for (u32 k = 0; k < overlay_slots; ++k) {
    const u32 slot = L::overlay_sequence_slots + overlay_slot_size * k;
    c.esi = slot;
    recomp::set_cx(c, overlay_slots - k);
    recomp::service_check(c);
    const u32 sequence = rd32(c, slot);
    c.edi = sequence;
    if (sequence == 0) continue;
    recomp::push_all_registers(c);
    put(c, L::overlay_origin_x, rd16(c, sequence + sequence_origin_x));
    put(c, L::overlay_origin_y, rd16(c, sequence + sequence_origin_y));
    put(c, L::overlay_slot_x, rd16(c, slot + slot_x));
    put(c, L::overlay_slot_y, rd16(c, slot + slot_y));
    if (const u16 delay = rd16(c, slot + slot_delay); delay != 0) {
      wr16(c, slot + slot_delay, delay - 1);
      recomp::pop_all_registers(c);
      continue;
    }
    const u16 frame = static_cast<u16>(rd8(c, slot + slot_frames_left) - 1);
    put(c, L::overlay_frame_index, frame);
    wr8(c, slot + slot_frames_left, rd8(c, slot + slot_frames_left) - 1);
    put(c, L::overlay_current_slot, slot);
    put(c, L::overlay_current_sequence, sequence);
    const u16 items = rd16(c, sequence) & overlay_items_mask;
    put(c, L::shared_step_word, items);
    if (static_cast<i16>(items) >= overlay_items_limit)
      return recomp::enter_guest_function(c, L::fatal_error_exit_14.address);
    const u32 first = sequence + sequence_frames + static_cast<u16>(frame * items * overlay_item_size);
    for (u32 i = 0; i < overlay_item_size * items; ++i) wr8(c, L::overlay_item_buffer + i, rd8(c, first + i));
    if (!draw_overlay_items(c, items, return_point(self, 1))) return;

    const u32 target = rd32(c, slot + slot_target);
    if (frame == overlay_sound_frame) {
      c.ebp = target;
      bool on_screen = false;
      if (!target_on_screen(c, target, return_point(self, 2), on_screen)) return;
      if (on_screen && get(c, L::overlay_sound_cooldown) == 0) {
        if (!play_overlay_sound(c, overlay_frame_sound, return_point(self, 3))) return;
        recomp::set_al(c, get(c, L::overlay_sound_channel));
        GUEST_CALL(c, L::set_channel_sound_level, return_point(self, 4));
      }
    }
    recomp::pop_all_registers(c);
    if (frame != overlay_last_frame) continue;

    c.esi = slot;
    c.edi = sequence;
    c.ebp = target;
    const bool finished = (rd8(c, sequence) & overlay_kind_b) == 0 ? finish_structure(c, slot)
                                                                     : finish_counted_record(c, slot);
    if (!finished) return;
    wr32(c, slot, 0);
    wr8(c, sequence + sequence_end_copy, rd8(c, sequence + sequence_end_value));
  }
  c.esi = L::overlay_sequence_slots + overlay_slot_size * overlay_slots;
  recomp::set_cx(c, 0);
  if (const u32 cooldown = get(c, L::overlay_sound_cooldown); cooldown != 0)
    put(c, L::overlay_sound_cooldown, cooldown - 1);
  recomp::guest_return(c);
}

}  // namespace kolv
