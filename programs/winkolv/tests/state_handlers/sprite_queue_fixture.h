// A guest machine with one release's routines installed, for the tests of
// the object sprite queue: the camera at (1000, 2000) over a 272 x 184 view,
// empty draw and clip lists, level 2, and a state sprite table whose state
// `s` starts at sprite 100 + s with 5 sprites a direction step (state 0: 40
// and 2). The object under test is index 6 on the terrain cell 0x600000.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

// An entry of the sprite draw list.
struct SpriteEntry {
  u16 x, y, sprite, attributes;
  bool operator==(const SpriteEntry&) const = default;
};
inline std::ostream& operator<<(std::ostream& o, const SpriteEntry& e) {
  return o << "{" << e.x << ", " << e.y << ", " << e.sprite << ", 0x" << std::hex << e.attributes << std::dec << "}";
}

inline constexpr u16 queue_camera_x = 1000, queue_camera_y = 2000;
inline constexpr u32 queue_terrain_cell = 0x600000;

// The structure finders are left to the tests; the terrain depth and the
// search for any structure find nothing.
template <class L>
struct SpriteQueueMachine {
  SpriteQueueMachine() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    t.stub(L::follow_terrain_depth.address, {.body = [](CpuState& c) { c.cf = 0; }});
    t.stub(L::find_any_structure_at_point.address, {.body = [](CpuState& c) { c.cf = 0; }});
    put(t.c, L::camera_x, queue_camera_x);
    put(t.c, L::camera_y, queue_camera_y);
    put(t.c, L::view_width, 272);
    put(t.c, L::view_height, 184);
    put(t.c, L::sprite_draw_list_end, L::sprite_draw_list);
    put(t.c, L::sprite_clip_list_end, L::sprite_clip_list);
    put(t.c, L::current_level_number, 2);
    for (u32 state = 0; state < 75; ++state) {
      recomp::wr16(t.c, L::state_sprite_table + 4 * state, 100 + state);
      recomp::wr8(t.c, L::state_sprite_table + 4 * state + 2, 5);
    }
    recomp::wr16(t.c, L::state_sprite_table, 40);
    recomp::wr8(t.c, L::state_sprite_table + 2, 2);
  }
  // Object 6 at (x, y) in state `state` and mode `mode`, facing 4.
  u32 object(u16 x, u16 y, u8 state, u8 mode = 0) {
    const u32 o = L::object_table + 184 * 6;
    recomp::wr16(t.c, o + 44, x);
    recomp::wr16(t.c, o + 46, y);
    recomp::wr8(t.c, o + 53, state);
    recomp::wr8(t.c, o + 121, mode);
    recomp::wr8(t.c, o + 103, 4);
    recomp::wr32(t.c, o + 16, queue_terrain_cell);
    return o;
  }
  // Queues object `o`; ECX comes back as it was.
  bool queue(u32 o) {
    t.c.ebp = o;
    t.c.ecx = 0xC0C0C0C0;
    const bool back = t.run(L::queue_object_sprites.address);
    EXPECT_EQ(t.c.ecx, 0xC0C0C0C0u);
    return back;
  }
  std::vector<SpriteEntry> entries() {
    std::vector<SpriteEntry> out;
    for (u32 a = L::sprite_draw_list; a < get(t.c, L::sprite_draw_list_end); a += 8)
      out.push_back({recomp::rd16(t.c, a), recomp::rd16(t.c, a + 2), recomp::rd16(t.c, a + 4), recomp::rd16(t.c, a + 6)});
    return out;
  }
  recomp::testing::GuestHarness t;
};

}  // namespace kolv::testing
