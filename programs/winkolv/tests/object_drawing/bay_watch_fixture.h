// The unit bay and the watch structure on a battle map for their tests: a
// structure in an owned territory in view of the camera, the display
// driver's image slot and the player-type routines as recording stubs, and
// the owner test answering from the territory's owner.
#pragma once

#include <vector>

#include "../../../../tests/support/panic_message.h"
#include "effects/draw_list.h"
#include "object_drawing/structure_decorations.h"
#include "structure_fixture.h"

namespace kolv {

template <class L>
class BayWatchHarness : public StructureHarness<L> {
 protected:
  static constexpr u32 draw_routine = 0x00F20000;
  static constexpr u32 player_type_routine = 0x00F21000;  // + 16 x type
  static constexpr u16 camera_x = 1000, camera_y = 2000;
  static constexpr u16 view_width = 272, view_height = 200;
  static constexpr u32 s = StructureHarness<L>::structure(3);
  static constexpr u32 overlay_list = 0x00F30000;

  struct Draw {
    u16 image, x, y;
    bool operator==(const Draw&) const = default;
  };

  BayWatchHarness() {
    this->set_dword(L::render_driver_table + driver_slot::draw_image, draw_routine);
    this->t.stub(draw_routine, {.body = {}, .kept = kept::all & ~(kept::edx | kept::esi | kept::edi)});
    for (u32 type = 0; type < 8; ++type) {
      this->set_dword(L::player_routine_table + 4 * type, player_type_routine + 16 * type);
      this->t.stub(player_type_routine + 16 * type, {.body = {}, .kept = kept::all & ~(kept::ecx | kept::edx)});
    }
    this->stub(L::structure_region_is_owned, {.body = [](CpuState& c) {
                                                const u32 region = recomp::rd32(c, c.ebp + StructureRecord::region);
                                                c.cf = recomp::rd8(c, region + Region::owner) < 4;
                                              }});
    this->stub(L::stamp_open_door_block);
    this->put(L::camera_x, camera_x);
    this->put(L::camera_y, camera_y);
    this->put(L::view_width, view_width);
    this->put(L::view_height, view_height);
    this->put(L::alternate_frame_flag, 0);
    this->set_region(5, 1);
    this->set_region(6, 4);
    // A structure of side 1 at view position (100, 50) with a full pool.
    this->place(3, 0, 5, 100, 100, camera_x + 100, camera_y + 50);
    this->set_dword(s + StructureRecord::extra_pointer, overlay_list);
    this->t.c.ebp = s;
  }

  void set_owner(u8 owner) { this->set_byte(this->region(5) + Region::owner, owner); }
  void set_view_position(i16 x, i16 y) {
    this->set_word(s + StructureRecord::x, static_cast<u16>(camera_x + x));
    this->set_word(s + StructureRecord::y, static_cast<u16>(camera_y + y));
  }
  // The images drawn through the driver, in order.
  std::vector<Draw> draws() const {
    std::vector<Draw> out;
    for (const auto& k : this->t.calls())
      if (k.address == draw_routine)
        out.push_back({static_cast<u16>(k.ecx), static_cast<u16>(k.eax), static_cast<u16>(k.ebx)});
    return out;
  }
  // Runs a routine on the structure with its frame byte preset.
  void run_on_structure(recomp::Routine r) {
    this->t.c.ebp = s;
    this->t.forget_calls();
    this->run(r);
  }
};

}  // namespace kolv
