// The creators of the movers' fixed combinations. An entry creator tests the
// terrain at its point and makes the first movers; the event routines that it
// stores in them make the next ones where they end (or at an age), so a chain
// carries its next step only in its movers' event routines and directions.
#include "movers/mover_creators.h"

#include "map/map_area.h"
#include "movers/mover_pool.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;

// Event ages: the routine runs when the mover ends, at age 4, or never.
inline constexpr u8 at_end = 127;
inline constexpr u8 at_age_4 = 4;
inline constexpr u8 no_event = 255;
inline constexpr u32 none = 0xFFFFFFFFu;
// EDI 0 in place of -1 makes a walking, translucent mover.
inline constexpr u32 walking = 0;
inline constexpr u8 link_step_delay = 20;
inline constexpr u8 step_delay = 2;
inline constexpr u16 marker_draw = 16;
inline constexpr u16 quadrant_wait = 50;

// One call of `create_mover`: the point, the registers and the words of
// `working_point`.
struct Made {
  u16 x, y;
  u8 kind;
  u8 ch = 0;
  u8 dl = step_delay;
  u8 dh = no_event;
  u32 event = none;
  u32 edi = none;
  u16 heading = 0;
  u16 delay = 0;
  u16 draw = 0;
};

// Makes one mover; false when the call did not come back.
template <class L>
[[nodiscard]] bool make(CpuState& c, recomp::Routine self, u32 site, const Made& m) {
  put(c, L::working_point_x, m.heading);
  put(c, L::working_point_y, m.delay);
  put(c, L::working_point_z, m.draw);
  recomp::set_ax(c, m.x);
  recomp::set_bx(c, m.y);
  recomp::set_cl(c, m.kind);
  recomp::set_ch(c, m.ch);
  recomp::set_dl(c, m.dl);
  recomp::set_dh(c, m.dh);
  c.esi = m.event;
  c.edi = m.edi;
  return recomp::call_guest(c, L::create_mover, recomp::return_point(self, site));
}

// A routine that saves the eight general registers around its body; the
// body gets the registers at entry and answers false when a call of it did
// not come back.
template <class Body>
void keeping_registers(CpuState& c, recomp::Routine self, Body body) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const CpuState in = c;
  if (!body(in)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

u16 ax_of(const CpuState& in) { return static_cast<u16>(in.eax); }
u16 bx_of(const CpuState& in) { return static_cast<u16>(in.ebx); }
u16 cx_of(const CpuState& in) { return static_cast<u16>(in.ecx); }
u16 corner(u16 v) { return v & 0xFFF0; }
u16 minus(u16 v, u32 d) { return static_cast<u16>(v - d); }
u8 quadrant_of_direction(u16 cx) { return (cx >> 6) & 3; }

// An entry of one of the byte offset tables, sign-extended.
struct Offset {
  u16 dx, dy;
};
Offset byte_offset(CpuState& c, u32 table, u32 entry) {
  return {static_cast<u16>(static_cast<i8>(rd8(c, table + 2 * entry))),
          static_cast<u16>(static_cast<i8>(rd8(c, table + 2 * entry + 1)))};
}

// One draw of the main stream with AX kept.
template <class L>
[[nodiscard]] bool draw_random(CpuState& c, recomp::Routine self, u32 site, u16& r) {
  recomp::push32(c, c.eax);
  if (!recomp::call_guest(c, L::random_next, recomp::return_point(self, site))) return false;
  r = recomp::ax(c);
  c.eax = recomp::pop32(c);
  return true;
}

// The kinds of one chain: its markers, its first mover and its links.
struct ChainKinds {
  u8 marker, start, link;
};
inline constexpr ChainKinds chain_a{26, 36, 35};
inline constexpr ChainKinds chain_b{50, 46, 46};
inline constexpr ChainKinds chain_c{31, 44, 43};
inline constexpr u8 chain_b_end_kind = 51;
inline constexpr u8 quadrant_kind_a = 21;
inline constexpr u8 quadrant_kind_c = 27;

// A chain's start on the tile corner of a point whose terrain passes.
template <class L>
void start_chain(CpuState& c, recomp::Routine self, const ChainKinds& k, recomp::Routine first_link) {
  keeping_registers(c, self, [&](const CpuState& in) {
    if (!recomp::call_guest(c, L::terrain_ahead_test_at_point, recomp::return_point(self, 1))) return false;
    if (c.cf) return true;
    const u16 tx = corner(ax_of(in)), ty = corner(bx_of(in));
    return make<L>(c, self, 2, {.x = tx, .y = minus(ty, 2), .kind = k.marker, .draw = 2}) &&
           make<L>(c, self, 3,
                   {.x = tx, .y = ty, .kind = k.start, .dh = at_end, .event = first_link.address});
  });
}

// The first link, on one of eight headings.
template <class L>
void first_link(CpuState& c, recomp::Routine self, u8 link, recomp::Routine next) {
  keeping_registers(c, self, [&](const CpuState& in) {
    u16 r = 0;
    if (!draw_random<L>(c, self, 1, r)) return false;
    return make<L>(c, self, 2,
                   {.x = ax_of(in), .y = bx_of(in), .kind = link, .dl = link_step_delay, .dh = at_end,
                    .event = next.address, .heading = static_cast<u16>(32 * (r & 7))});
  });
}

// A further link, an eighth of a turn to either side of the ended one, and a
// marker above the point.
template <class L>
void turn_link(CpuState& c, recomp::Routine self, const ChainKinds& k, recomp::Routine next) {
  keeping_registers(c, self, [&](const CpuState& in) {
    u16 r = 0;
    if (!draw_random<L>(c, self, 1, r)) return false;
    const u16 heading = static_cast<u16>((r & 1 ? cx_of(in) + 32 : cx_of(in) - 32) & 0xFF);
    const u16 x = ax_of(in), y = bx_of(in);
    return make<L>(c, self, 2,
                   {.x = x, .y = y, .kind = k.link, .dl = link_step_delay, .dh = at_end, .event = next.address,
                    .heading = heading}) &&
           make<L>(c, self, 3, {.x = x, .y = minus(y, 16), .kind = k.marker, .draw = marker_draw});
  });
}

// The end of a chain's last link: a marker and the first mover again at the
// point, then, 50 passes later, a marker on the tile corner and the quadrant
// mover of the link's direction.
template <class L>
void last_link(CpuState& c, recomp::Routine self, const ChainKinds& k, u8 quadrant_kind,
               recomp::Routine marker_event) {
  keeping_registers(c, self, [&](const CpuState& in) {
    const u16 x = ax_of(in), y = bx_of(in);
    if (!make<L>(c, self, 1, {.x = x, .y = minus(y, 16), .kind = k.marker, .draw = marker_draw}) ||
        !make<L>(c, self, 2, {.x = x, .y = y, .kind = k.start}))
      return false;
    const u8 q = quadrant_of_direction(cx_of(in));
    const u16 tx = corner(x), ty = corner(y);
    const Offset d = byte_offset(c, L::quadrant_offset_table, q);
    put(c, L::quadrant_offset_x, d.dx);
    put(c, L::quadrant_offset_y, d.dy);
    return make<L>(c, self, 3,
                   {.x = tx, .y = minus(ty, 16), .kind = k.marker, .delay = quadrant_wait, .draw = marker_draw}) &&
           make<L>(c, self, 4,
                   {.x = static_cast<u16>(tx + get(c, L::quadrant_offset_x)),
                    .y = static_cast<u16>(ty + get(c, L::quadrant_offset_y)), .kind = static_cast<u8>(quadrant_kind + q),
                    .dh = at_age_4, .event = marker_event.address, .delay = quadrant_wait});
  });
}

// A marker and a quadrant mover on the tile corner of a point whose terrain
// passes; the caller's CX is the quadrant.
template <class L>
void place_quadrant_mover(CpuState& c, recomp::Routine self, u8 marker, u8 quadrant_kind,
                          recomp::Routine marker_event) {
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::terrain_ahead_test_at_point, recomp::return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  const u16 cx = recomp::cx(c);
  const u16 tx = corner(recomp::ax(c)), ty = corner(recomp::bx(c));
  const Offset d = byte_offset(c, L::quadrant_offset_table, cx & 3);
  if (!make<L>(c, self, 2,
               {.x = minus(tx, d.dx), .y = minus(minus(ty, d.dy), 16), .kind = marker, .draw = marker_draw}))
    return;
  if (!make<L>(c, self, 3,
               {.x = tx, .y = ty, .kind = static_cast<u8>(quadrant_kind + cx), .dh = at_age_4,
                .event = marker_event.address}))
    return;
  recomp::guest_return(c);
}

// A quadrant mover at age 4: one more marker, placed by the low bits of its
// kind's image word (in DL).
template <class L>
void quadrant_marker(CpuState& c, recomp::Routine self, u8 marker) {
  keeping_registers(c, self, [&](const CpuState& in) {
    const Offset d = byte_offset(c, L::marker_offset_table, in.edx & 3);
    return make<L>(c, self, 1,
                   {.x = minus(ax_of(in), d.dx), .y = minus(minus(bx_of(in), d.dy), 16), .kind = marker,
                    .draw = marker_draw});
  });
}

// A mover of the pair that ended: back by the pair's first offset of its
// direction (AX and BX come back moved), then its follower.
template <class L>
void pair_follower(CpuState& c, recomp::Routine self, u8 kind) {
  const u32 entry = L::pair_offset_table_1 + 2 * (recomp::cx(c) >> 5);
  recomp::set_ax(c, minus(recomp::ax(c), rd16(c, entry)));
  recomp::set_bx(c, minus(recomp::bx(c), rd16(c, entry + 2)));
  keeping_registers(c, self, [&](const CpuState& in) {
    return make<L>(c, self, 1,
                   {.x = ax_of(in), .y = bx_of(in), .kind = kind, .ch = 4, .dh = at_end,
                    .event = L::create_kind48_event.address, .edi = walking, .heading = cx_of(in)});
  });
}

// A mover with a companion above it, where the cell and its four neighbours
// pass the cross test.
template <class L>
void place_with_companion(CpuState& c, recomp::Routine self, u8 kind, u16 heading) {
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  GUEST_CALL(c, L::tile_cell_address, recomp::return_point(self, 1));
  GUEST_CALL(c, L::terrain_cross_test, recomp::return_point(self, 2));
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (c.cf) return recomp::guest_return(c);
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  if (!make<L>(c, self, 3,
               {.x = x, .y = y, .kind = kind, .dh = at_end, .event = L::create_kind7_and_kind0_event.address,
                .edi = walking, .heading = heading}))
    return;
  if (!make<L>(c, self, 4, {.x = static_cast<u16>(x + 2), .y = minus(y, 46), .kind = 0, .draw = 48})) return;
  recomp::guest_return(c);
}

// The terrain walks: neighbours in the order right, left, up, down from a
// layer-1 cell, each read in layer 2.
inline constexpr u32 layer_2 = 0x4000;
inline constexpr u32 neighbours[] = {layer_2 + 1, layer_2 - 1, layer_2 - MAP_COLUMNS, layer_2 + MAP_COLUMNS};
enum Step : unsigned { right, left, up, down };

bool open_code(u8 code) { return code == 9 || code == 39 || code == 42; }
inline constexpr u8 continue_code = 42;

// Reads a layer-2 code into AL.
u8 read_code(CpuState& c, u32 address) {
  const u8 code = rd8(c, address) & 0x7F;
  recomp::set_al(c, code);
  return code;
}

// From the first step on: 9 or 39 passes, 42 goes on to the next step (and
// passes at the last), any other code fails. Answers in CF.
void walk_from(CpuState& c, unsigned first) {
  for (unsigned step = first; step <= down; ++step) {
    const u8 code = read_code(c, c.esi + neighbours[step]);
    if (code == continue_code && step != down) continue;
    c.cf = !open_code(code);
    return;
  }
}

unsigned ahead_first_step(u16 q) { return q == 0 ? up : q == 2 ? down : q == 3 ? left : right; }
unsigned behind_first_step(u16 q) { return q == 0 ? down : q == 2 ? up : q == 1 ? left : right; }

// A test under a point: the point's cell, then the test on it.
template <class L>
void test_at_point(CpuState& c, recomp::Routine self, recomp::Routine test) {
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::tile_cell_address, recomp::return_point(self, 1));
  GUEST_CALL(c, test, recomp::return_point(self, 2));
  c.esi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// The layer-2 cell of a point.
template <class L>
u32 point_layer_2_cell(const CpuState& c) {
  return terrain_layer<L>() + (c.ebx & 0xFFF0) * 8 + (recomp::ax(c) >> 4);
}

}  // namespace

template <class L>
void create_kind5_and_kind12_event(CpuState& c) {
  constexpr recomp::Routine self = L::create_kind5_and_kind12_event;
  keeping_registers(c, self, [&](const CpuState& in) {
    const u16 x = ax_of(in), y = bx_of(in);
    return make<L>(c, self, 1,
                   {.x = x, .y = y, .kind = 5, .ch = 255, .dl = 3, .dh = at_end,
                    .event = L::create_kind14_one_shot_event.address, .edi = walking, .heading = cx_of(in)}) &&
           make<L>(c, self, 2,
                   {.x = x, .y = minus(y, 5), .kind = 12, .ch = 16, .dh = at_end,
                    .event = L::create_kind13_one_shot_event.address, .draw = 5});
  });
}

// A one-shot mover at the point (its y negated).
template <class L>
void create_one_shot(CpuState& c, recomp::Routine self, u8 kind) {
  keeping_registers(c, self, [&](const CpuState& in) {
    return make<L>(c, self, 1, {.x = ax_of(in), .y = static_cast<u16>(-bx_of(in)), .kind = kind});
  });
}

template <class L>
void create_kind13_one_shot_event(CpuState& c) {
  create_one_shot<L>(c, L::create_kind13_one_shot_event, 13);
}
template <class L>
void create_kind14_one_shot_event(CpuState& c) {
  create_one_shot<L>(c, L::create_kind14_one_shot_event, 14);
}

template <class L>
void start_chain_a(CpuState& c) {
  start_chain<L>(c, L::start_chain_a, chain_a, L::chain_a_first_link_event);
}
template <class L>
void chain_a_first_link_event(CpuState& c) {
  first_link<L>(c, L::chain_a_first_link_event, chain_a.link, L::chain_a_turn_link_event_1);
}
template <class L>
void chain_a_turn_link_event_1(CpuState& c) {
  turn_link<L>(c, L::chain_a_turn_link_event_1, chain_a, L::chain_a_turn_link_event_2);
}
template <class L>
void chain_a_turn_link_event_2(CpuState& c) {
  turn_link<L>(c, L::chain_a_turn_link_event_2, chain_a, L::chain_a_last_event);
}
template <class L>
void chain_a_last_event(CpuState& c) {
  last_link<L>(c, L::chain_a_last_event, chain_a, quadrant_kind_a, L::quadrant_marker_a_event);
}
template <class L>
void place_quadrant_mover_a(CpuState& c) {
  place_quadrant_mover<L>(c, L::place_quadrant_mover_a, chain_a.marker, quadrant_kind_a, L::quadrant_marker_a_event);
}
template <class L>
void quadrant_marker_a_event(CpuState& c) {
  quadrant_marker<L>(c, L::quadrant_marker_a_event, chain_a.marker);
}

template <class L>
void place_mover_pair(CpuState& c) {
  constexpr recomp::Routine self = L::place_mover_pair;
  recomp::function_entry(c, self);
  c.ecx &= 3;
  const u32 q = c.ecx;
  const u32 first = L::pair_offset_table_1 + 4 * q, second = L::pair_offset_table_2 + 4 * q;
  recomp::set_ax(c, recomp::ax(c) + rd16(c, first));
  recomp::set_bx(c, recomp::bx(c) + rd16(c, first + 2));
  put(c, L::behind_test_flag, 1);
  GUEST_CALL(c, L::terrain_ahead_test_at_point, recomp::return_point(self, 1));
  put(c, L::behind_test_flag, 0);
  if (c.cf) return recomp::guest_return(c);
  const u16 x = recomp::ax(c), y = recomp::bx(c), heading = static_cast<u16>(64 * q);
  if (!make<L>(c, self, 2,
               {.x = x, .y = y, .kind = 49, .dh = at_end, .event = L::create_kind45_event.address,
                .heading = heading}))
    return;
  if (!make<L>(c, self, 3,
               {.x = static_cast<u16>(x + rd16(c, second)), .y = static_cast<u16>(y + rd16(c, second + 2)),
                .kind = 49, .dh = at_end, .event = L::create_kind47_event.address, .heading = heading}))
    return;
  recomp::guest_return(c);
}
template <class L>
void create_kind45_event(CpuState& c) {
  pair_follower<L>(c, L::create_kind45_event, 45);
}
template <class L>
void create_kind47_event(CpuState& c) {
  pair_follower<L>(c, L::create_kind47_event, 47);
}
template <class L>
void create_kind48_event(CpuState& c) {
  constexpr recomp::Routine self = L::create_kind48_event;
  keeping_registers(c, self, [&](const CpuState& in) {
    return make<L>(c, self, 1,
                   {.x = ax_of(in), .y = bx_of(in), .kind = 48, .heading = static_cast<u16>(cx_of(in) & 64)});
  });
}

template <class L>
void start_chain_b(CpuState& c) {
  start_chain<L>(c, L::start_chain_b, chain_b, L::chain_b_first_link_event);
}
template <class L>
void chain_b_first_link_event(CpuState& c) {
  first_link<L>(c, L::chain_b_first_link_event, chain_b.link, L::chain_b_turn_link_event_1);
}
template <class L>
void chain_b_turn_link_event_1(CpuState& c) {
  turn_link<L>(c, L::chain_b_turn_link_event_1, chain_b, L::chain_b_turn_link_event_2);
}
template <class L>
void chain_b_turn_link_event_2(CpuState& c) {
  turn_link<L>(c, L::chain_b_turn_link_event_2, chain_b, L::chain_b_last_event);
}
template <class L>
void chain_b_last_event(CpuState& c) {
  constexpr recomp::Routine self = L::chain_b_last_event;
  keeping_registers(c, self, [&](const CpuState& in) {
    return make<L>(c, self, 1,
                   {.x = ax_of(in), .y = minus(bx_of(in), 16), .kind = chain_b_end_kind, .draw = marker_draw});
  });
}

template <class L>
void start_chain_c(CpuState& c) {
  start_chain<L>(c, L::start_chain_c, chain_c, L::chain_c_first_link_event);
}
template <class L>
void chain_c_first_link_event(CpuState& c) {
  first_link<L>(c, L::chain_c_first_link_event, chain_c.link, L::chain_c_turn_link_event_1);
}
template <class L>
void chain_c_turn_link_event_1(CpuState& c) {
  turn_link<L>(c, L::chain_c_turn_link_event_1, chain_c, L::chain_c_turn_link_event_2);
}
template <class L>
void chain_c_turn_link_event_2(CpuState& c) {
  turn_link<L>(c, L::chain_c_turn_link_event_2, chain_c, L::chain_c_last_event);
}
template <class L>
void chain_c_last_event(CpuState& c) {
  last_link<L>(c, L::chain_c_last_event, chain_c, quadrant_kind_c, L::quadrant_marker_c_event);
}
template <class L>
void place_quadrant_mover_c(CpuState& c) {
  place_quadrant_mover<L>(c, L::place_quadrant_mover_c, chain_c.marker, quadrant_kind_c, L::quadrant_marker_c_event);
}
template <class L>
void quadrant_marker_c_event(CpuState& c) {
  quadrant_marker<L>(c, L::quadrant_marker_c_event, chain_c.marker);
}

template <class L>
void place_kind1_mover(CpuState& c) {
  recomp::function_entry(c, L::place_kind1_mover);
  place_with_companion<L>(c, L::place_kind1_mover, 1, 0);
}
template <class L>
void place_kind38_or_40_mover(CpuState& c) {
  recomp::function_entry(c, L::place_kind38_or_40_mover);
  const bool left = recomp::cx(c) == 1;
  place_with_companion<L>(c, L::place_kind38_or_40_mover, left ? 40 : 38, left ? 192 : 64);
}
template <class L>
void create_kind7_and_kind0_event(CpuState& c) {
  constexpr recomp::Routine self = L::create_kind7_and_kind0_event;
  keeping_registers(c, self, [&](const CpuState& in) {
    const u16 x = static_cast<u16>(ax_of(in) + 1), y = bx_of(in);
    return make<L>(c, self, 1, {.x = x, .y = y, .kind = 7}) &&
           make<L>(c, self, 2, {.x = x, .y = minus(y, 48), .kind = 0, .draw = 48});
  });
}

template <class L>
void terrain_ahead_test_at_point(CpuState& c) {
  test_at_point<L>(c, L::terrain_ahead_test_at_point, L::terrain_ahead_test);
}
template <class L>
void terrain_cross_test_at_point(CpuState& c) {
  test_at_point<L>(c, L::terrain_cross_test_at_point, L::terrain_cross_test);
}

template <class L>
void terrain_ahead_test(CpuState& c) {
  constexpr recomp::Routine self = L::terrain_ahead_test;
  recomp::function_entry(c, self);
  c.cf = !open_code(read_code(c, c.esi + layer_2));
  if (!c.cf) walk_from(c, ahead_first_step(recomp::cx(c)));
  if (c.cf || get(c, L::behind_test_flag) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::terrain_behind_test, recomp::return_point(self, 1));
  recomp::guest_return(c);
}
template <class L>
void terrain_behind_test(CpuState& c) {
  recomp::function_entry(c, L::terrain_behind_test);
  walk_from(c, behind_first_step(recomp::cx(c)));
  recomp::guest_return(c);
}
template <class L>
void terrain_cross_test(CpuState& c) {
  recomp::function_entry(c, L::terrain_cross_test);
  c.cf = !open_code(read_code(c, c.esi + layer_2));
  for (unsigned step = right; step <= down && !c.cf; ++step) c.cf = !open_code(read_code(c, c.esi + neighbours[step]));
  recomp::guest_return(c);
}
template <class L>
void terrain_code_zero_test(CpuState& c) {
  recomp::function_entry(c, L::terrain_code_zero_test);
  c.edi = point_layer_2_cell<L>(c);
  c.cf = terrain_code(c, c.edi) != 0;
  recomp::guest_return(c);
}
void read_terrain_byte(CpuState& c) {
  recomp::function_entry(c, Dos::read_terrain_byte);
  recomp::set_dl(c, rd8(c, point_layer_2_cell<Dos>(c)));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(create_kind5_and_kind12_event)
KOLV_FOR_BOTH_RELEASES(create_kind13_one_shot_event)
KOLV_FOR_BOTH_RELEASES(create_kind14_one_shot_event)
KOLV_FOR_BOTH_RELEASES(start_chain_a)
KOLV_FOR_BOTH_RELEASES(chain_a_first_link_event)
KOLV_FOR_BOTH_RELEASES(chain_a_turn_link_event_1)
KOLV_FOR_BOTH_RELEASES(chain_a_turn_link_event_2)
KOLV_FOR_BOTH_RELEASES(chain_a_last_event)
KOLV_FOR_BOTH_RELEASES(place_quadrant_mover_a)
KOLV_FOR_BOTH_RELEASES(quadrant_marker_a_event)
KOLV_FOR_BOTH_RELEASES(place_mover_pair)
KOLV_FOR_BOTH_RELEASES(create_kind45_event)
KOLV_FOR_BOTH_RELEASES(create_kind47_event)
KOLV_FOR_BOTH_RELEASES(create_kind48_event)
KOLV_FOR_BOTH_RELEASES(start_chain_b)
KOLV_FOR_BOTH_RELEASES(chain_b_first_link_event)
KOLV_FOR_BOTH_RELEASES(chain_b_turn_link_event_1)
KOLV_FOR_BOTH_RELEASES(chain_b_turn_link_event_2)
KOLV_FOR_BOTH_RELEASES(chain_b_last_event)
KOLV_FOR_BOTH_RELEASES(start_chain_c)
KOLV_FOR_BOTH_RELEASES(chain_c_first_link_event)
KOLV_FOR_BOTH_RELEASES(chain_c_turn_link_event_1)
KOLV_FOR_BOTH_RELEASES(chain_c_turn_link_event_2)
KOLV_FOR_BOTH_RELEASES(chain_c_last_event)
KOLV_FOR_BOTH_RELEASES(place_quadrant_mover_c)
KOLV_FOR_BOTH_RELEASES(quadrant_marker_c_event)
KOLV_FOR_BOTH_RELEASES(place_kind1_mover)
KOLV_FOR_BOTH_RELEASES(place_kind38_or_40_mover)
KOLV_FOR_BOTH_RELEASES(create_kind7_and_kind0_event)
KOLV_FOR_BOTH_RELEASES(terrain_ahead_test_at_point)
KOLV_FOR_BOTH_RELEASES(terrain_cross_test_at_point)
KOLV_FOR_BOTH_RELEASES(terrain_ahead_test)
KOLV_FOR_BOTH_RELEASES(terrain_behind_test)
KOLV_FOR_BOTH_RELEASES(terrain_cross_test)
KOLV_FOR_BOTH_RELEASES(terrain_code_zero_test)

}  // namespace kolv
