// A guest machine with one release's routines installed, for the tests of
// the effects and the sprite draw list: entries and parts written straight
// into the list, and the display driver's slots and the colour routines as
// stubs that record what the view's clip limits were at each call.
#pragma once

#include <array>
#include <deque>
#include <vector>

#include "../core_services/release_harness.h"
#include "effects/draw_list.h"

namespace kolv::testing {

// What a drawing slot or colour routine saw when it was called.
struct SlotCall {
  u32 address;
  u16 ax, bx, cx;
  u32 ebx;
  u16 clip_top, clip_bottom;
  u16 shade;
  u32 blend;
};

template <class L>
class EffectsHarness : public ReleaseHarness<L> {
 protected:
  // Where the tests put the drawing slots and the 16 colour routines.
  static constexpr u32 slot_base = 0x00F00000;
  static constexpr u32 draw_image = slot_base + driver_slot::draw_image;
  static constexpr u32 draw_image_alt = slot_base + driver_slot::draw_image_alt;
  static constexpr u32 draw_image_shaded = slot_base + driver_slot::draw_image_shaded;
  static constexpr u32 colour_routine(u32 index) { return 0x00F01000 + 0x10 * index; }

  EffectsHarness() {
    // The game's own data: the slot before the list holds the lowest key.
    this->set_word(L::sprite_draw_sentinel + SpriteDrawEntry::y, 0x8000);
    clear_list();
  }

  void clear_list() {
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
  }

  static constexpr u32 entry(u32 n) { return L::sprite_draw_list + n * SpriteDrawEntry::size; }
  static constexpr u32 part(u32 n) { return L::sprite_part_area + n * SpriteDrawPart::size; }

  // Appends an entry as the producers that write the list themselves do.
  void append(u16 x, u16 y, u16 image, u16 attributes) {
    const u32 at = this->get(L::sprite_draw_list_end);
    this->set_word(at + SpriteDrawEntry::x, x);
    this->set_word(at + SpriteDrawEntry::y, y);
    this->set_word(at + SpriteDrawEntry::image, image);
    this->set_word(at + SpriteDrawEntry::attributes, attributes);
    this->put(L::sprite_draw_list_end, at + SpriteDrawEntry::size);
  }

  // Stubs at the three drawing slots and the colour routines; each call is
  // kept in `drawn` with the clip limits of the moment. `colour_dx` is what
  // the colour routines leave in DX.
  void stub_drawing(u16 colour_dx = 0) {
    colour_dx_ = colour_dx;
    if (drawing_stubbed_) return;
    drawing_stubbed_ = true;
    for (u32 offset : {driver_slot::draw_image, driver_slot::draw_image_alt, driver_slot::draw_image_shaded}) {
      this->set_dword(L::render_driver_table + offset, slot_base + offset);
      this->t.stub(slot_base + offset, {.body = [this](CpuState&) { record(); }, .kept = kept_registers::none});
    }
    for (u32 i = 0; i < 16; ++i) {
      this->set_dword(L::player_routine_table + 4 * i, colour_routine(i));
      this->t.stub(colour_routine(i), {.body =
                                           [this](CpuState& c) {
                                             record();
                                             recomp::set_dx(c, colour_dx_);
                                           },
                                       .kept = kept_registers::none});
    }
  }

  // The second stream of the generator, scripted the same way.
  void script_second_random(std::vector<u16> values) {
    this->script_stream(L::random_second_stream, std::move(values), second_scripted, second_draws, second_stubbed_);
  }

  // The tile cell of a map point by the game's formula (ESI), and the
  // terrain code of the cell under a point.
  static constexpr u32 tile_cell(u16 x, u16 y) { return ((y & 0xFFF0u) * 8u) + ((x >> 4) & 0xFFFu) + L::tile_map; }
  void stub_tile_cells() {
    this->stub(L::tile_cell_address, {.body = [](CpuState& c) {
                                        c.esi = tile_cell(static_cast<u16>(c.eax), static_cast<u16>(c.ebx));
                                      },
                                      .kept = kept_registers::all & ~kept_registers::esi});
  }
  void set_terrain(u16 x, u16 y, u8 code) { this->set_byte(tile_cell(x, y) + 0x4000, code); }

  std::vector<SlotCall> drawn;
  std::deque<u16> second_scripted;
  u32 second_draws = 0;

 private:
  bool drawing_stubbed_ = false;
  bool second_stubbed_ = false;
  u16 colour_dx_ = 0;

  void record() {
    const recomp::testing::StubCall& call = this->t.calls().back();
    drawn.push_back({call.address, static_cast<u16>(call.eax), static_cast<u16>(call.ebx),
                     static_cast<u16>(call.ecx), call.ebx, this->word(L::clip_top.address),
                     this->word(L::view_height.address), this->word(L::image_shade_level.address),
                     this->dword(L::image_blend_level.address)});
  }
};

}  // namespace kolv::testing
