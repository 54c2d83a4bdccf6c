// Terrain probes: whether an object could stand at and around a map point,
// judged by its table of terrain codes (255 = cannot stand there), and the
// four special tile codes whose points lead to a side's start position.
#include "core_services/terrain_probes.h"

#include <span>

#include "core_services/object_record.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 second_layer = 0x4000;
constexpr u8 blocked = 255;

struct Offset {
  i16 dx, dy;
};
constexpr Offset small_pattern[] = {{-7, -7}, {7, -7}, {-7, 7}, {7, 7}};
constexpr Offset large_pattern[] = {{-15, -15}, {15, -15}, {-15, 15}, {15, 15}};
constexpr Offset footprint_pattern[] = {{0, 0}, {16, 0}, {0, 16}, {16, 16}};
constexpr u8 large_kinds[] = {6, 25, 30, 24, 32, 34, 36, 38};

// Runs probe_point at each offset of the pattern; CF = 1 at the first hit.
// ECX, EDX are left with the last probe's offsets and table entry. The
// calls of `caller` take the call sites from `first_site` on.
template <class L>
void run_pattern(CpuState& c, std::span<const Offset> pattern, recomp::Routine caller, u32 first_site) {
  for (u32 k = 0; k < pattern.size(); ++k) {
    recomp::set_cx(c, static_cast<u16>(pattern[k].dx));
    recomp::set_dx(c, static_cast<u16>(pattern[k].dy));
    GUEST_CALL(c, L::probe_point, return_point(caller, first_site + k));
    if (c.zf) {
      c.cf = 1;
      return guest_return(c);
    }
  }
  c.cf = 0;
  guest_return(c);
}

// The small pattern, where the two entries of the probe body meet.
template <class L>
void run_small_pattern(CpuState& c) {
  run_pattern<L>(c, small_pattern, L::probe_by_kind, 1);
}

}  // namespace

template <class L>
void probe_point(CpuState& c) {
  recomp::function_entry(c, L::probe_point);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.esi);
  recomp::set_ax(c, recomp::ax(c) + recomp::cx(c));
  recomp::set_bx(c, recomp::bx(c) + recomp::dx(c));
  GUEST_CALL(c, L::tile_cell_address, return_point(L::probe_point, 1));
  const u8 code = rd8(c, c.esi + second_layer) & 0x7F;
  const u8 entry = rd8(c, get(c, L::probe_terrain_table) + code);
  recomp::set_dl(c, entry);
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // CMP DL, 255
  const u8 difference = static_cast<u8>(entry - blocked);
  c.zf = entry == blocked;
  c.cf = entry < blocked;
  c.sf = difference >> 7;
  c.of = entry == 0x7F;
  c.last_result = difference;
  guest_return(c);
}

template <class L>
void probe_by_kind(CpuState& c) {
  recomp::function_entry(c, L::probe_by_kind);
  for (const u8 kind : large_kinds)
    if (recomp::cl(c) == kind) return run_pattern<L>(c, large_pattern, L::probe_by_kind, 5);
  run_small_pattern<L>(c);
}

template <class L>
void probe_around_current_object(CpuState& c) {
  recomp::function_entry(c, L::probe_around_current_object);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.edx);
  push32(c, c.ebp);
  push32(c, c.esi);
  push32(c, c.edi);
  GUEST_CALL(c, L::current_object_record, return_point(L::probe_around_current_object, 1));
  recomp::set_cl(c, rd8(c, c.ebp + ObjectRecord::kind));
  put(c, L::probe_terrain_table, rd32(c, c.ebp + ObjectRecord::terrain_table));
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.edx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // Whatever the kind: the small pattern.
  run_small_pattern<L>(c);
}

template <class L>
void probe_around_object(CpuState& c) {
  recomp::function_entry(c, L::probe_around_object);
  recomp::push_all_registers(c);
  recomp::set_cl(c, rd8(c, c.ebp + ObjectRecord::kind));
  put(c, L::probe_terrain_table, rd32(c, c.ebp + ObjectRecord::terrain_table));
  GUEST_CALL(c, L::probe_by_kind, return_point(L::probe_around_object, 1));
  recomp::pop_all_registers(c);
  guest_return(c);
}

template <class L>
void probe_footprint(CpuState& c) {
  recomp::function_entry(c, L::probe_footprint);
  run_pattern<L>(c, footprint_pattern, L::probe_footprint, 1);
}

template <class L>
void check_tile_at_position(CpuState& c) {
  recomp::function_entry(c, L::check_tile_at_position);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.esi);
  GUEST_CALL(c, L::tile_cell_address, return_point(L::check_tile_at_position, 1));
  const u8 code = rd8(c, c.esi + second_layer) & 0x7F;
  recomp::set_bl(c, code);
  // The codes in the order they are tested, with their point in the table
  // (the first point is code 21's).
  constexpr struct {
    u8 code;
    u32 point;
  } special[] = {{20, 1}, {21, 0}, {60, 2}, {61, 3}};
  for (const auto& s : special) {
    if (code != s.code) continue;
    put(c, L::special_tile_code, code);
    c.esi = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
    const u32 point = L::special_tile_points + 4 * s.point;
    recomp::set_ax(c, rd16(c, point) + 80);
    recomp::set_bx(c, rd16(c, point + 2) + 64);
    if (code == 21 && get(c, L::special_tile_no_delay) == 0)
      GUEST_CALL(c, L::delay_report, return_point(L::check_tile_at_position, 2));
    c.cf = 1;
    return guest_return(c);
  }
  put(c, L::special_tile_code, 255);
  c.cf = 0;
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(probe_point)
KOLV_FOR_BOTH_RELEASES(probe_around_object)
KOLV_FOR_BOTH_RELEASES(probe_around_current_object)
KOLV_FOR_BOTH_RELEASES(probe_by_kind)
KOLV_FOR_BOTH_RELEASES(probe_footprint)
KOLV_FOR_BOTH_RELEASES(check_tile_at_position)

}  // namespace kolv
