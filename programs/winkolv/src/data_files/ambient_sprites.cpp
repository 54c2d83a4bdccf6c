// The ambient sprite pair: two small animated map sprites of no side that
// arrive now and then, idle, react to a click or a nearby object and leave.
// They draw from the game's random generator, so they do nothing in a
// linked game. And the Windows release's test for an owned structure of
// type 8, which stands in the same game module.
#include "data_files/ambient_sprites.h"

#include "data_files/common.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
namespace field = object_field;

// The fields of a sprite record.
namespace sprite {
// Six 32-bit fields in a row, 24 bytes in all. `place` and the copy loops in
// update_ambient_sprites go through them by index, so their order and number must stay in step
// with those.
inline constexpr u32 x = 0, y = 4, step = 8, sequence = 12, countdown = 16, table = 20;
}
constexpr u32 end_of_sequence = 0xFFFFFFFFu;
// Sequence numbers, used as indexes into the sprite's table. A sprite starts with 1, goes on to 2
// and then to idle sequences drawn from 4 upwards; a touch puts it in 0, which leads to 3 and its
// removal.
constexpr u32 leaving = 3, reacting = 0, arriving = 1, first_idle = 4;
constexpr recomp::i32 touch_distance_sq = 0x8D00;  // 36096: about 190 pixels
// Counted down once per call of schedule_ambient_sprites.
constexpr u32 spawn_pause_frames = 10000;
// A sequence table holds 11 entries: more sequence changes than that in one
// step come from sequences that all end at once.
constexpr u32 sequence_changes_limit = 11;

// Field access goes to sprite A's storage whichever sprite is being stepped, so sprite B has to be
// copied there first.
template <class L>
u32 field_of(CpuState& c, u32 offset) {
  return rd32(c, L::ambient_sprite_a + offset);
}
template <class L>
void set_field(CpuState& c, u32 offset, u32 value) {
  wr32(c, L::ambient_sprite_a + offset, value);
}

// The table holds addresses of sequences. A sequence is an image base, a frame duration and then
// the frame entries up to the end mark, each 32 bits wide.
template <class L>
u32 sequence_address(CpuState& c) {
  return rd32(c, field_of<L>(c, sprite::table) + 4 * field_of<L>(c, sprite::sequence));
}

// The low two bits of the flags must not both be clear and bit 2 must be set: flags of 5 pass, 4
// and 1 fail. Then the mode has to be one of the five listed.
bool counts_for_distance(CpuState& c, u32 object) {
  const u8 flags = rd8(c, object + field::side_flags);
  if ((flags & 3) == 0 || !(flags & 4)) return false;
  const u8 mode = rd8(c, object + field::mode);
  return mode == 1 || mode == 0 || mode == 3 || mode == 15 || mode == 16;
}

// The values stand in field order: position, step 0, the arriving sequence, a countdown of 2 and
// the sequence table.
template <class L>
void place(CpuState& c, u32 record, u32 x, u32 y, u32 table) {
  const u32 values[6] = {x, y, 0, arriving, 2, table};
  for (u32 i = 0; i < 6; ++i) wr32(c, record + 4 * i, values[i]);
}

}  // namespace

// Steps both sprites, then applies a touch to the pair. The reset waits until both records are
// back in their own storage; done earlier, it would be overwritten by the copies.
template <class L>
void update_ambient_sprites(CpuState& c) {
  recomp::function_entry(c, L::update_ambient_sprites);
  auto at = [](u32 call_site) { return recomp::return_point(L::update_ambient_sprites, call_site); };
  if (get(c, L::linked_game_flag) != 0) return recomp::guest_return(c);
  put(c, L::ambient_sprite_instance, 0);
  put(c, L::ambient_sprite_touched, 0);
  GUEST_CALL(c, L::step_ambient_sprite, at(1));
  // Sprite B is stepped in sprite A's storage.
  for (u32 i = 0; i < 6; ++i) recomp::push32(c, rd32(c, L::ambient_sprite_a + 4 * i));
  // Tells step_ambient_sprite which of the two marker images to draw.
  put(c, L::ambient_sprite_instance, 1);
  for (u32 i = 0; i < 6; ++i) wr32(c, L::ambient_sprite_a + 4 * i, rd32(c, L::ambient_sprite_b + 4 * i));
  GUEST_CALL(c, L::step_ambient_sprite, at(2));
  for (u32 i = 0; i < 6; ++i) wr32(c, L::ambient_sprite_b + 4 * i, rd32(c, L::ambient_sprite_a + 4 * i));
  // The fields were pushed from first to last, so they are popped from last to first.
  for (u32 i = 6; i-- > 0;) wr32(c, L::ambient_sprite_a + 4 * i, recomp::pop32(c));
  if (get(c, L::ambient_sprite_touched) != 0)
    GUEST_CALL(c, L::reset_paired_state_records, at(3));
  recomp::guest_return(c);
}

// Draws the current frame, looks for a touch and counts the frame down. A sequence that has ended
// is replaced within the same call, so the loop normally goes round again to draw the new one's
// first frame.
template <class L>
void step_ambient_sprite(CpuState& c) {
  recomp::function_entry(c, L::step_ambient_sprite);
  auto at = [](u32 call_site) { return recomp::return_point(L::step_ambient_sprite, call_site); };
  const u32 x = field_of<L>(c, sprite::x), y = field_of<L>(c, sprite::y);
  // A position of 0, 0 means that the sprite isn't on the map.
  if ((x | y) == 0) return recomp::guest_return(c);

  u32 changes = 0;
  for (;;) {
    const u32 sequence = sequence_address<L>(c);
    const u32 base = rd32(c, sequence);
    put(c, L::ambient_frame_duration, rd32(c, sequence + 4));
    const u32 entry = rd32(c, sequence + 8 + 4 * field_of<L>(c, sprite::step));
    if (entry != end_of_sequence) {
      // Draw the frame; the sprite's view position.
      const u16 view_x = static_cast<u16>(x - get(c, L::camera_x)), view_y = static_cast<u16>(y - get(c, L::camera_y));
      c.eax = (x & 0xFFFF0000u) | view_x;
      c.ebx = (y & 0xFFFF0000u) | view_y;
      c.edx = 0;
      // Frame entries are relative to the sequence's base: base 500 and entry 3 draw image 503.
      c.ecx = base + entry;
      GUEST_CALL(c, L::add_sprite_to_draw_list, at(1));

      const u32 current = field_of<L>(c, sprite::sequence);
      GUEST_CALL(c, L::pointer_view_position, at(2));
      const recomp::i16 dx = static_cast<recomp::i16>(view_x - recomp::ax(c));
      const recomp::i16 dy = static_cast<recomp::i16>(view_y - recomp::bx(c));
      // The pointer has to be 1 to 12 pixels to the right of and below the sprite's position. With
      // the sprite at 100, a pointer at 101 or 112 counts, one at 100 or 113 doesn't.
      if (dx < 0 && dy < 0 && -dx <= 12 && -dy <= 12) {
        recomp::push_all_registers(c);
        c.ecx = L::ambient_marker_image + get(c, L::ambient_sprite_instance);
        c.eax = view_x;
        c.ebx = static_cast<u16>(view_y - 12);
        c.edx = 0;
        GUEST_CALL(c, L::add_sprite_to_draw_list, at(3));
        recomp::pop_all_registers(c);
        // A leaving sprite still shows its marker but can't be clicked. A click during the
        // reaction counts and starts it again. The early return leaves the countdown alone, since
        // the reset will write it.
        if (current != leaving && (get(c, L::button_state_byte) & 3) != 0) {
          put(c, L::ambient_sprite_touched, 1);
          return recomp::guest_return(c);
        }
      }
      // Nearby objects are ignored during the reaction as well; otherwise one that stays close
      // would restart it on every step and the sprites would never leave.
      if (current != leaving && current != reacting) {
        c.eax = x, c.ebx = y;
        GUEST_CALL(c, L::nearest_object_distance_sq, at(4));
        // The "no object" answer must be tested first: read as signed it is -1 and would pass as
        // very near. Straight along one axis, 189 pixels (35721) is a touch and 190 (36100) is
        // not.
        if (c.eax != 0xFFFFFFFFu && static_cast<recomp::i32>(c.eax) <= touch_distance_sq) {
          put(c, L::ambient_sprite_touched, 1);
          return recomp::guest_return(c);
        }
      }
      c.eax = 0;
      // A frame stays until its countdown reaches 0; a countdown of 2 shows it for two steps.
      const u32 left = field_of<L>(c, sprite::countdown) - 1;
      set_field<L>(c, sprite::countdown, left);
      if (left != 0) return recomp::guest_return(c);
      u32 next = get(c, L::ambient_frame_duration);
      // Idle frames, sequence 4 and up, last a random 8 to 15 steps instead of the sequence's own
      // duration.
      if (static_cast<recomp::i32>(current) >= static_cast<recomp::i32>(first_idle)) {
        GUEST_CALL(c, L::random_next, at(5));
        next = (c.eax & 7) | 8;
      }
      set_field<L>(c, sprite::countdown, next);
      // The step may now point at the end mark, which the next call handles.
      set_field<L>(c, sprite::step, field_of<L>(c, sprite::step) + 1);
      return recomp::guest_return(c);
    }

    // The sequence has ended.
    const u32 current = field_of<L>(c, sprite::sequence);
    // Clearing the position takes the sprite off the map; for sprite A it also lets
    // spawn_ambient_sprites place a new pair.
    if (current == leaving) {
      set_field<L>(c, sprite::x, 0);
      set_field<L>(c, sprite::y, 0);
      return recomp::guest_return(c);
    }
    // This default is what a finished reaction gets. Arriving goes on to 2, while sequence 2 and
    // the idle ones draw their successor with the bounds 4 and 8.
    u32 next = leaving;
    if (current == arriving) {
      next = 2;
    } else if (current != reacting) {
      c.ebx = 4, c.ecx = 8;
      GUEST_CALL(c, L::random_between, at(6));
      next = c.eax;
    }
    set_field<L>(c, sprite::sequence, next & 15);
    set_field<L>(c, sprite::step, 0);
    // The address is looked up anew here, so the new sequence number has to be stored first.
    set_field<L>(c, sprite::countdown, rd32(c, sequence_address<L>(c) + 4));
    // Gives up without drawing when no sequence yields a frame; the next call carries on from the
    // state reached.
    if (++changes == sequence_changes_limit) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

// Takes a point in EAX and EBX and returns the smallest squared distance in EAX, or 0xFFFFFFFF
// when no object counts. It also leaves the list, sorted by distance, and its length in globals.
template <class L>
void nearest_object_distance_sq(CpuState& c) {
  recomp::function_entry(c, L::nearest_object_distance_sq);
  put(c, L::distance_reference_x, c.eax);
  put(c, L::distance_reference_y, c.ebx);
  const u32 px = c.eax, py = c.ebx;
  u32 count = 0;
  c.edi = L::object_distance_list;
  for (u32 k = 0; k < object_record_count; ++k) {
    const u32 object = L::object_table + k * object_record_size;
    if (counts_for_distance(c, object)) {
      // Differences are taken as signed 16-bit words and squared, so the direction doesn't matter:
      // -300 and 400 give 90000 + 160000 = 250000. The sum is unsigned because two differences of
      // -32768 add up to 2^31, too much for a signed 32-bit value.
      const recomp::i32 dx = static_cast<recomp::i16>(rd16(c, object + field::x) - px);
      const recomp::i32 dy = static_cast<recomp::i16>(rd16(c, object + field::y) - py);
      wr32(c, c.edi, object);
      wr32(c, c.edi + 4, static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy));
      ++count;
      c.edi += 8;
    }
    recomp::service_check(c);
  }
  put(c, L::object_distance_count, count);
  if (count == 0) {
    c.eax = 0xFFFFFFFFu;
    return recomp::guest_return(c);
  }
  if (count > 1) {
    // Count passes over the neighbouring pairs; equal distances swap too.
    for (u32 pass = 0; pass < count; ++pass) {
      for (u32 i = 0; i + 1 < count; ++i) {
        const u32 a = L::object_distance_list + 8 * i, b = a + 8;
        if (static_cast<recomp::i32>(rd32(c, a + 4)) >= static_cast<recomp::i32>(rd32(c, b + 4))) {
          // Both words of an entry move together, so each distance stays with its object.
          for (u32 w = 0; w < 8; w += 4) {
            const u32 t = rd32(c, a + w);
            wr32(c, a + w, rd32(c, b + w));
            wr32(c, b + w, t);
          }
        }
        recomp::service_check(c);
      }
      recomp::service_check(c);
    }
  }
  // ESI points at the nearest object's entry, whose first word is the object's address.
  c.esi = L::object_distance_list;
  c.eax = rd32(c, L::object_distance_list + 4);
  recomp::guest_return(c);
}

// Puts both sprites at the start of the reaction, even if only one was touched. Position and table
// stay, so a sprite that is off the map remains off it.
template <class L>
void reset_paired_state_records(CpuState& c) {
  recomp::function_entry(c, L::reset_paired_state_records);
  for (u32 record : {L::ambient_sprite_a, L::ambient_sprite_b}) {
    wr32(c, record + sprite::step, 0);
    wr32(c, record + sprite::sequence, reacting);
    wr32(c, record + sprite::countdown, 2);
  }
  recomp::guest_return(c);
}

// Runs the pause down first and tests the other conditions only once it is 0. Side 0 must then
// hold a share of at least 80 and side 1 at most 15, at a moment when the frame phase is 0.
template <class L>
void schedule_ambient_sprites(CpuState& c) {
  recomp::function_entry(c, L::schedule_ambient_sprites);
  if (get(c, L::linked_game_flag) != 0) return recomp::guest_return(c);
  if (const u32 pause = get(c, L::ambient_spawn_pause); pause != 0) {
    put(c, L::ambient_spawn_pause, pause - 1);
    return recomp::guest_return(c);
  }
  const recomp::i8 side_0 = static_cast<recomp::i8>(rd8(c, L::side_territory_shares));
  const recomp::i8 side_1 = static_cast<recomp::i8>(rd8(c, L::side_territory_shares + 1));
  if (side_1 > 15 || side_0 < 80 || get(c, L::frame_phase_counter) != 0) return recomp::guest_return(c);
  recomp::set_bx(c, 0);
  recomp::set_cx(c, 2500);
  GUEST_CALL(c, L::random_between, recomp::return_point(L::schedule_ambient_sprites, 1));
  // Values up to 42 out of a range up to 2500 pass, fewer than two in a hundred if the draw is
  // even.
  if (static_cast<recomp::i16>(recomp::ax(c)) > 42) return recomp::guest_return(c);
  GUEST_CALL(c, L::spawn_ambient_sprites, recomp::return_point(L::schedule_ambient_sprites, 2));
  // The pause starts even when the spawn found no place, so a failed attempt also costs the full
  // wait.
  put(c, L::ambient_spawn_pause, spawn_pause_frames);
  recomp::guest_return(c);
}

// Places the pair either beside the home point or on a random tile of the region around it. It
// does nothing while sprite A is still on the map.
template <class L>
void spawn_ambient_sprites(CpuState& c) {
  recomp::function_entry(c, L::spawn_ambient_sprites);
  auto at = [](u32 call_site) { return recomp::return_point(L::spawn_ambient_sprites, call_site); };
  if (get(c, L::linked_game_flag) != 0) return recomp::guest_return(c);
  if (rd32(c, L::ambient_sprite_a + sprite::x) != 0 || rd32(c, L::ambient_sprite_a + sprite::y) != 0)
    return recomp::guest_return(c);
  const u16 home_x = get(c, L::home_point_x), home_y = get(c, L::home_point_y);
  c.eax = home_x;
  c.ebx = (c.ebx & 0xFFFF0000u) | home_y;
  GUEST_CALL(c, L::find_region_at_point, at(1));
  // Carry means that no region was found at the home point; otherwise ESI holds the region's
  // record.
  if (c.cf) return recomp::guest_return(c);
  const u32 region = c.esi;
  GUEST_CALL(c, L::random_next, at(2));
  u32 x = 0, y = 0;
  // Four of the 64 values, one in 16, choose the spot near the home point, which skips the terrain
  // test.
  if ((c.eax & 0x3F) < 4) {
    x = static_cast<u16>(home_x + 64);
    y = static_cast<u16>(home_y + 48);
  } else {
    // The region's words at 0 and 4 bound the tile column, those at 2 and 6 the row.
    recomp::set_bx(c, rd16(c, region + 0));
    recomp::set_cx(c, rd16(c, region + 4));
    GUEST_CALL(c, L::random_between, at(3));
    const u32 tile_x = recomp::ax(c);
    recomp::set_bx(c, rd16(c, region + 2));
    recomp::set_cx(c, rd16(c, region + 6));
    GUEST_CALL(c, L::random_between, at(4));
    const u32 tile_y = recomp::ax(c);
    // Tiles are 16 pixels wide, so tile 20 becomes 320; the mask keeps the result at 4080 or less.
    x = (tile_x & 0xFF) * 16;
    y = (tile_y & 0xFF) * 16;
    recomp::push32(c, x);
    recomp::push32(c, y);
    c.eax = x, c.ebx = y;
    GUEST_CALL(c, L::tile_cell_address, at(5));
    GUEST_CALL(c, L::test_spawn_terrain, at(6));
    // Both values come off the stack before the carry is looked at, so the early return leaves the
    // stack balanced.
    y = recomp::pop32(c);
    x = recomp::pop32(c);
    if (c.cf) return recomp::guest_return(c);
  }
  place<L>(c, L::ambient_sprite_a, x, y, L::ambient_sequences_a);
  place<L>(c, L::ambient_sprite_b, x + 16, y, L::ambient_sequences_b);
  // The pair is already placed, so the returns below skip only the effect. It needs one bit from
  // each of two draws, one chance in four if the bits are even, and the second draw is made only
  // after the first succeeds.
  if (get(c, L::ambient_effect_mode) == 2) {
    GUEST_CALL(c, L::random_next, at(7));
    if (!(c.eax & 0x20)) return recomp::guest_return(c);
    GUEST_CALL(c, L::random_next, at(8));
    if (!(c.eax & 0x40)) return recomp::guest_return(c);
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    GUEST_CALL(c, L::start_map_point_effect, at(9));
  }
  recomp::guest_return(c);
}

// Takes a cell address in ESI and sets carry unless all four codes are 0 or 7. Bit 7 is masked off
// first, so 0x87 passes as 7 while 5 fails.
template <class L>
void test_spawn_terrain(CpuState& c) {
  recomp::function_entry(c, L::test_spawn_terrain);
  for (u32 offset : {0x4000u, 0x4001u, 0x4080u, 0x4081u}) {
    const u8 code = rd8(c, c.esi + offset) & 0x7F;
    recomp::set_al(c, code);
    if (code != 0 && code != 7) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// Searches 35 records of 80 bytes and stops at the first match. The answer is the carry flag; the
// registers come back as they were.
void local_side_owns_structure_type_8(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::local_side_owns_structure_type_8);
  recomp::push_all_registers(c);
  u8 owns = 0;
  c.ebp = L::structure_table;
  for (c.ecx = 35; c.ecx != 0; --c.ecx) {
    // The word at 28 is tested before the address at 30 is followed, so that address is read only
    // for a record of type 8 whose word isn't zero.
    if (rd8(c, c.ebp + 4) == 8 && rd16(c, c.ebp + 28) != 0 &&
        rd8(c, rd32(c, c.ebp + 30) + 8) == get(c, L::local_player_side)) {
      owns = 1;
      break;
    }
    c.ebp += 80;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  // The result waits in a local and becomes the carry flag only after the registers are restored.
  c.cf = owns;
  recomp::guest_return(c);
}

// The template bodies are in this source file, so each release's version has to be instantiated
// here for other files to link to it.
template void update_ambient_sprites<Dos>(CpuState&);
template void update_ambient_sprites<Win>(CpuState&);
template void step_ambient_sprite<Dos>(CpuState&);
template void step_ambient_sprite<Win>(CpuState&);
template void nearest_object_distance_sq<Dos>(CpuState&);
template void nearest_object_distance_sq<Win>(CpuState&);
template void reset_paired_state_records<Dos>(CpuState&);
template void reset_paired_state_records<Win>(CpuState&);
template void schedule_ambient_sprites<Dos>(CpuState&);
template void schedule_ambient_sprites<Win>(CpuState&);
template void spawn_ambient_sprites<Dos>(CpuState&);
template void spawn_ambient_sprites<Win>(CpuState&);
template void test_spawn_terrain<Dos>(CpuState&);
template void test_spawn_terrain<Win>(CpuState&);

}  // namespace kolv
