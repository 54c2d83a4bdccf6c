// A producing structure for the tests of the production code: the image
// routine of the display driver and the player-type routines as recording
// stubs, and the shared structure routines as stubs whose results the test
// chooses.
#pragma once

#include <vector>

#include "structure_fixture.h"

namespace kolv {

// One image drawn: its number and view position.
struct Drawn {
  u16 image;
  i16 x, y;
  bool operator==(const Drawn&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << "{" << d.image << ", " << d.x << ", " << d.y << "}";
}

template <class L>
class ProductionHarness : public StructureHarness<L> {
 protected:
  static constexpr u32 draw_routine = 0x00F50000;
  static constexpr u32 player_routines = 0x00F60000;
  static constexpr u32 record0 = structure_record<L>(0);

  std::vector<Drawn> drawn;
  bool owned = true;         // the result of the region test
  bool no_unit_room = false; // the carry of the unit room check
  u32 player_ebx = 0;        // what the player-type routines leave in EBX

  ProductionHarness() {
    this->set_dword(L::render_driver_table, draw_routine);
    this->t.stub(draw_routine, {.body =
                                    [this](CpuState&) {
                                      const auto& k = this->t.calls().back();
                                      drawn.push_back({static_cast<u16>(k.ecx), static_cast<i16>(k.eax),
                                                       static_cast<i16>(k.ebx)});
                                    },
                                .kept = kept::none});
    for (u32 type = 0; type < 4; ++type) {
      this->set_dword(L::player_type_handler_table + 4 * type, player_routine(type));
      this->t.stub(player_routine(type), {.body = [this](CpuState& c) { c.ebx = player_ebx; }, .kept = kept::none});
    }
    this->stub(L::structure_region_is_owned, {.body = [this](CpuState& c) { c.cf = owned; }});
    this->stub(L::check_unit_room, {.body = [this](CpuState& c) { c.cf = no_unit_room; }});
    this->stub(L::spawn_random_map_sprite, {.body = nullptr, .kept = kept::none});
    for (u8 owner = 0; owner <= 4; ++owner) this->set_region(owner, owner);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
    this->put(L::camera_x, 900);
    this->put(L::camera_y, 1900);
  }

  static constexpr u32 player_routine(u32 type) { return player_routines + 16 * type; }

  // Runs `r` on record 0.
  void run_on_record(recomp::Routine r) {
    this->t.c.ebp = record0;
    this->run(r);
  }
  u8 field8(u32 offset) { return this->byte(record0 + offset); }
  u16 field16(u32 offset) { return this->word(record0 + offset); }
  u32 field32(u32 offset) { return this->dword(record0 + offset); }
  void set8(u32 offset, u32 v) { this->set_byte(record0 + offset, v); }
  void set16(u32 offset, u32 v) { this->set_word(record0 + offset, v); }
  void set32(u32 offset, u32 v) { this->set_dword(record0 + offset, v); }
};

// The Windows release numbers the structure images 11 higher.
template <class L>
constexpr u16 image_of(u16 dos_number) {
  return L::is_dos ? dos_number : static_cast<u16>(dos_number + 11);
}

}  // namespace kolv
