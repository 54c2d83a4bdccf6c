// A structure whose pool an impact (or, in the DOS release, the fire in a
// damaged structure) uses up is demolished: its type's removal block goes
// into the ground, its collapse builder throws its pieces, sprites of fire
// and smoke are placed over it, its overlay moves on to the entry shown
// while unpowered, the unit it holds acts on its orders and the objects on
// its footprint are marked. A structure of type 2 only leaves the table.
#include "object_drawing/structure_demolition.h"

#include "core_services/object_record.h"
#include "map/map_sprite.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;
namespace TR = StructureTypeRecord;
namespace MS = MapSprite;

constexpr u8 removed_type = 2;  // leaves the table without a collapse
constexpr u32 TILE = 16;
constexpr u32 OVERLAY_ENTRY_SIZE = 18;
constexpr u32 OVERLAY_ENTRIES = 50;
// Byte offset of the word that is compared with shown_while_unpowered inside an 18-byte overlay
// entry.
constexpr u32 overlay_threshold = 10;
constexpr u16 overlay_list_end = 0xFFFF;
constexpr u16 shown_while_unpowered = 0xFFFE;
constexpr u32 impact_credited_object = 32;  // byte of the impact's source record

// The first sprite sits at the corner 30 pixels down, the other two at
// random points below it.
template <class L>
void fill_wreck_sprite(CpuState& c, u32 sprite, u16 x, u16 y, bool fire, u8 size) {
  wr16(c, sprite + MS::x, x);
  wr16(c, sprite + MS::y, y);
  wr16(c, sprite + MS::first_image, fire ? L::wreck_fire_first_image : L::wreck_smoke_first_image);
  wr16(c, sprite + MS::end_image, fire ? L::wreck_fire_end_image : L::wreck_smoke_end_image);
  wr8(c, sprite + MS::frame_offset, 0);
  wr8(c, sprite + MS::ticks, fire ? 2 : 3);
  wr8(c, sprite + MS::repeats, 0);
  wr8(c, sprite + MS::frames_per_step, fire ? 2 : 3);
  wr8(c, sprite + MS::rise_count, size);
  wr8(c, sprite + MS::shading, fire ? 226 : 225);
  wr8(c, sprite + MS::flags, 8);
}

// The hit level index of a structure's first hit: 10 less a tenth of the
// percentage of its pool left. A pool that is empty in full or fuller than
// full takes index 0.
template <class L>
u32 hit_level_index(CpuState& c, u32 record) {
  // With 45 left of 60 the percentage is 75, its tenth is 7 and the index is 3; a full pool gives
  // 0 and one below 10 percent gives 10.
  const u16 current = rd16(c, record + SR::pool_current);
  const u16 full = rd16(c, record + SR::pool_full);
  if (full == 0) return 0;
  c.eax = current * 100u;
  c.edx = 0;
  recomp::divide_u32(c, full);
  wr32(c, L::check_rectangle, c.eax);
  // Above 100 percent the subtraction below would wrap to a large byte and index far past the
  // table.
  if (current > full) return 0;
  recomp::divide_u8(c, 10);
  return static_cast<u8>(10 - recomp::al(c));
}

}  // namespace

// Expects the structure in EBP and restores no registers, so callers save what they still need.
// The steps share EBP as the structure and EDI as its type record, which is why both are pushed
// around calls.
template <class L>
void demolish_structure(CpuState& c) {
  constexpr recomp::Routine self = L::demolish_structure;
  recomp::function_entry(c, self);
  put(c, L::player_recheck_flag, 1);
  // Drops the global pointer if it names this structure, so it does not outlive the demolition.
  if (get(c, L::structure_pointer) == c.ebp) put(c, L::structure_pointer, 0);
  const u32 record = c.ebp;
  const u8 type = rd8(c, record + SR::type_index);
  // Of the paths here, only this one frees the table slot; the others leave type_index as it was.
  if (type == removed_type) {
    wr32(c, record + SR::product_history, 0xFFFFFFFF);
    wr8(c, record + SR::type_index, free_structure);
    return recomp::guest_return(c);
  }
  c.edi = structure_type_record<L>(type);
  const u32 type_record = c.edi;
  const u16 x = rd16(c, record + SR::x);
  const u16 y = rd16(c, record + SR::y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  // The type is parked here across the stamp call and read back below as the index into the
  // collapse builder table.
  put(c, L::working_point_z, type);
  c.esi = rd32(c, L::removal_block_table + 4u * type);
  c.ecx = rd8(c, type_record + TR::width);
  recomp::set_dl(c, rd8(c, type_record + TR::height));
  push32(c, c.edi);
  // Types other than 0 have their removal block stamped 32 pixels, or two cells, further down; the
  // footprint marked at the end still starts from the unshifted y.
  if (type != 0) recomp::set_bx(c, y + 32u);
  GUEST_CALL(c, L::stamp_terrain_block, recomp::return_point(self, 1));
  push32(c, c.ebp);
  c.ecx = get(c, L::working_point_z);
  GUEST_CALL_INDIRECT(c, rd32(c, L::collapse_builder_table + 4u * c.ecx), recomp::return_point(self, 2));
  c.ebp = pop32(c);
  c.edi = pop32(c);
  push32(c, c.ebp);
  push32(c, c.edi);
  GUEST_CALL(c, L::spawn_demolition_map_sprites, recomp::return_point(self, 3));
  c.edi = pop32(c);
  c.ebp = pop32(c);
  wr32(c, record + SR::product_history, 0xFFFFFFFF);
  // The carry result is ignored: without a matching entry the overlay stays where it was.
  GUEST_CALL(c, L::seek_unpowered_overlay_entry, recomp::return_point(self, 4));
  const u16 held = rd16(c, record + SR::held_object);
  if (held != no_held_object) {
    push32(c, c.ebp);
    // held_object is a byte offset into the object table, not an index, so it is added unscaled.
    c.ebp = L::object_table + held;
    GUEST_CALL(c, L::step_object_orders_saving_registers, recomp::return_point(self, 5));
    c.ebp = pop32(c);
  }
  // The footprint less one cell on each side.
  c.eax = x + TILE;
  // A structure 4 cells wide at x 160 gives the horizontal range 176 to 208.
  c.ebx = y + TILE;
  c.ecx = x + TILE * rd8(c, type_record + TR::width) - TILE;
  c.edx = y + TILE * rd8(c, type_record + TR::height) - TILE;
  put(c, L::footprint_mark_mode, 0);
  GUEST_CALL(c, L::check_object_visible_in_rect, recomp::return_point(self, 6));
  recomp::guest_return(c);
}

// Searches forward from the structure's current overlay entry, so an entry already passed is not
// found. Stops at the end mark or after 50 entries, and moves extra_pointer only on a match.
template <class L>
void seek_unpowered_overlay_entry(CpuState& c) {
  recomp::function_entry(c, L::seek_unpowered_overlay_entry);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  c.edi = rd32(c, record + SR::extra_pointer);
  bool found = false;
  for (c.ecx = OVERLAY_ENTRIES; c.ecx != 0; --c.ecx, c.edi += OVERLAY_ENTRY_SIZE) {
    if (rd16(c, c.edi) == overlay_list_end) break;
    if (rd16(c, c.edi + overlay_threshold) == shown_while_unpowered) {
      wr32(c, record + SR::extra_pointer, c.edi);
      found = true;
      break;
    }
  }
  recomp::pop_all_registers(c);
  // Carry is the result, clear when found and set when not. It is written after the registers are
  // restored, as the last thing before returning.
  c.cf = found ? 0 : 1;
  recomp::guest_return(c);
}

// Takes the structure in EBP and its type record in EDI, and keeps the caller's registers. Places
// up to three sprites, one fire and two smoke, and gives up quietly as soon as no free sprite is
// left.
template <class L>
void spawn_demolition_map_sprites(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_demolition_map_sprites;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  // find_free_map_sprite hands its slot back in EDI, so the type record moves to ESI first.
  c.esi = c.edi;
  const u16 x = rd16(c, record + SR::x);
  const u16 y = rd16(c, record + SR::y);
  const auto finish = [&] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  GUEST_CALL(c, L::find_free_map_sprite, recomp::return_point(self, 1));
  if (c.cf) return finish();
  // The rise count grows with the building: a width of 3 cells gives 12.
  fill_wreck_sprite<L>(c, c.edi, x, y + 30u, true, static_cast<u8>(rd8(c, c.esi + TR::width) * 4u));
  for (c.ecx = 2; c.ecx != 0; --c.ecx) {
    push32(c, c.ecx);
    GUEST_CALL(c, L::find_free_map_sprite, recomp::return_point(self, 2));
    c.ecx = pop32(c);
    if (c.cf) break;
    GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 3));
    // Smoke lands 0 to 31 pixels right of the corner and 31 to 62 below it. The y value is drawn
    // before x, and swapping the two calls would change the positions a given random sequence
    // produces.
    recomp::set_bx(c, y + 31u + (recomp::ax(c) & 31u));
    GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 4));
    recomp::set_ax(c, x + (recomp::ax(c) & 31u));
    fill_wreck_sprite<L>(c, c.edi, recomp::ax(c), recomp::bx(c), false, 8);
  }
  finish();
}

// Takes the impact point in AX and BX, the damage in DL and the impact's source record in EBP. The
// caller's registers and the search flag are restored on each way out through finish.
template <class L>
void damage_structure_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::damage_structure_at_point;
  recomp::function_entry(c, self);
  const u32 search_flag = L::structure_search_flag.address;
  const u32 source_scratch = L::check_rectangle + 4;
  // Pushed before the registers, so finish must pop the registers first and the flag last.
  push32(c, rd32(c, search_flag));
  recomp::push_all_registers(c);
  const auto finish = [&] {
    recomp::pop_all_registers(c);
    wr32(c, search_flag, pop32(c));
    recomp::guest_return(c);
  };
  if (get(c, L::impact_side_override) == 0) {
    recomp::set_ax(c, recomp::ax(c) + 16u);
    recomp::set_bx(c, recomp::bx(c) + 16u);
  }
  push32(c, c.edx);
  put(c, L::structure_search_flag, 1);
  GUEST_CALL(c, L::find_structure_at_point, recomp::return_point(self, 1));
  c.edx = pop32(c);
  // Carry set means a structure was found, and it is then read from saved_structure.
  if (!c.cf) return finish();
  // EBP is about to become the structure, so the source record is kept in the second dword of
  // check_rectangle. hit_level_index writes only the first dword, so the two do not collide.
  wr32(c, source_scratch, c.ebp);
  c.ebp = get(c, L::saved_structure);
  const u32 record = c.ebp;
  // An empty pool means the structure is already down; returning here keeps later hits from
  // demolishing it again.
  if (rd16(c, record + SR::pool_current) == 0) return finish();
  // The level is chosen once, from the pool before this hit is subtracted. The pushes protect the
  // point and the damage, since the index calculation overwrites EAX and EDX.
  if (rd8(c, record + SR::hit_level) == no_hit_level) {
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.edx);
    const u32 index = hit_level_index<L>(c, record);
    wr8(c, record + SR::hit_level, rd8(c, L::hit_level_table + index));
    c.edx = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
  }
  c.edx = recomp::dl(c);
  // The difference is taken in 32 bits, so a hit larger than the pool turns negative instead of
  // wrapping: 40 less 55 is -15 and is stored as 0.
  c.eax = rd16(c, record + SR::pool_current) - c.edx;
  if (static_cast<i32>(c.eax) <= 0) c.eax = 0;
  wr16(c, record + SR::pool_current, recomp::ax(c));
  if (c.eax != 0) return finish();
  // An impact from an effect reports no loss event. Otherwise the source record's byte is an
  // object index, scaled here to a record address, and the report goes out before the structure is
  // demolished.
  if (get(c, L::impact_from_effect) == 0) {
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.ebp);
    const u8 credited = rd8(c, rd32(c, source_scratch) + impact_credited_object);
    c.ebp = L::object_table + static_cast<u16>(credited * OBJECT_RECORD_SIZE);
    GUEST_CALL(c, L::report_structure_loss_event, recomp::return_point(self, 2));
    c.ebp = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
  }
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::demolish_structure, recomp::return_point(self, 3));
  recomp::pop_all_registers(c);
  finish();
}

// The loop keeps its counter in ECX and its record in EBP across the call, which works because
// burn_structure_step restores all registers.
void burn_damaged_structures(CpuState& c) {
  constexpr recomp::Routine self = Dos::burn_damaged_structures;
  recomp::function_entry(c, self);
  c.ebp = Dos::structure_records;
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.ebp += STRUCTURE_RECORD_SIZE) {
    if (rd8(c, c.ebp + SR::type_index) != free_structure)
      GUEST_CALL(c, Dos::burn_structure_step, recomp::return_point(self, 1));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Counts the structure's burn timer down by one per call. When it reaches 0, the current health
// sets the next delay and the strength lost, and a structure left with none is demolished.
void burn_structure_step(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::burn_structure_step;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const auto finish = [&] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  const u32 record = c.ebp;
  const u8 timer = rd8(c, record + SR::burn_timer);
  if (rd16(c, record + SR::strength) == 0 || timer == no_hit_level) return finish();
  wr8(c, record + SR::burn_timer, timer - 1);
  if (static_cast<u8>(timer - 1) != 0) return finish();
  // The health in percent picks the next delay and the share of the full
  // strength that burns away.
  c.eax = rd16(c, record + SR::strength) * 100u;
  c.edx = 0;
  recomp::divide_u32(c, rd16(c, record + SR::max_strength));
  wr32(c, L::check_rectangle, c.eax);
  recomp::divide_u8(c, 10);
  // Strength 150 of 400 is 37 percent, its tenth is 3 and k is 7; that same k indexes both the
  // delay and the damage table.
  const u8 k = static_cast<u8>(10 - recomp::al(c));
  wr8(c, record + SR::burn_timer, rd8(c, L::burn_delays + k));
  c.eax = rd16(c, record + SR::max_strength);
  c.edx = 0;
  recomp::divide_u16(c, 100);
  // The loss is the whole hundreds of full strength times the factor: for 400, four times the
  // table entry. A full strength below 100 therefore loses nothing.
  const u16 loss = static_cast<u16>(recomp::al(c) * rd8(c, L::burn_damage_factors + k));
  recomp::set_ax(c, loss);
  const u16 left = static_cast<u16>(rd16(c, record + SR::strength) - loss);
  wr16(c, record + SR::strength, left);
  // The signed test catches a loss greater than what was left: 5 less 8 reads as -3, and the
  // strength is set to 0 before demolition.
  if (static_cast<i16>(left) > 0) return finish();
  wr16(c, record + SR::strength, 0);
  push32(c, c.ebp);
  GUEST_CALL(c, L::demolish_structure, recomp::return_point(self, 1));
  c.ebp = pop32(c);
  // A demolished structure must not remain the info panel's subject; the event is logged only if
  // it was.
  if (get(c, L::info_panel_subject) == record) {
    put(c, L::info_panel_subject, 0);
    GUEST_CALL(c, L::log_event_code126, recomp::return_point(self, 2));
  }
  finish();
}

// Recounts from zero on each call rather than adjusting a running total. EBP and ECX are not
// preserved.
void count_used_structures(CpuState& c) {
  recomp::function_entry(c, Dos::count_used_structures);
  put(c, Dos::used_structure_count, 0);
  c.ebp = Dos::structure_records;
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.ebp += STRUCTURE_RECORD_SIZE)
    if (rd8(c, c.ebp + SR::type_index) != free_structure)
      put(c, Dos::used_structure_count, get(c, Dos::used_structure_count) + 1);
  recomp::guest_return(c);
}

// The template bodies live in this source file, so each needs its line here for both releases; the
// burn and count routines are plain functions bound to the Dos layout.
KOLV_FOR_BOTH_RELEASES(demolish_structure)
KOLV_FOR_BOTH_RELEASES(seek_unpowered_overlay_entry)
KOLV_FOR_BOTH_RELEASES(spawn_demolition_map_sprites)
KOLV_FOR_BOTH_RELEASES(damage_structure_at_point)

}  // namespace kolv
