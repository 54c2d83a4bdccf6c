// The callees of the effects' end routines as recording stubs: the tile
// cell of a point (by its formula), the on-screen test, the impacts, the
// map sprites, the sound requests and the bursts they start.
#pragma once

#include <vector>

#include "effects/effect_kinds.h"
#include "effects/effect_records.h"
#include "effects_harness.h"

namespace kolv::testing {

// One call of an impact routine: AX, BX and DL on entry, and the two impact flags as they stood at
// that moment.
struct ImpactSeen {
  u32 routine;
  u16 x, y;
  u8 strength;
  u8 sound_off, from_effect;
};
// One call of a spawn routine. The parameters are copied because a caller can change the same
// memory before it starts its next burst.
struct BurstSeen {
  u32 routine;
  u32 ecx;
  u16 point_x, point_y, image;
  u8 flags, draw_flags, anim_delay, last_frame;
};

// The constructor installs the stubs, and land runs one end routine and leaves what they saw in
// impacts, bursts and sounds(). Each landing empties those lists first, so read them before
// calling land again.
template <class L>
class LandingHarness : public EffectsHarness<L> {
 protected:
  LandingHarness() {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(record(n), effect_free);
    // A row is 128 cells of 16 units, hence y without its low four bits times 8. The point (300,
    // 400) gives 3200 + 18 = 3218. ESI carries the result and is the one register not kept.
    this->stub(L::tile_cell_address, {.body = [](CpuState& c) {
                                        c.esi = ((c.ebx & 0xFFF0u) * 8) + ((c.eax >> 4) & 0xFFFu) + L::tile_map;
                                      },
                                      .kept = kept_registers::all & ~kept_registers::esi});
    // Carry set means off the screen; a test chooses the answer through on_screen.
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = on_screen ? 0 : 1; }});
    for (recomp::Routine impact : {L::apply_impact_at_point, L::spawn_impacts_around_object})
      this->stub(impact, {.body =
                              [this, impact](CpuState&) {
                                // The call record holds the registers as they were on entry.
                                const StubCall& call = this->t.calls().back();
                                impacts.push_back({impact.address, static_cast<u16>(call.eax),
                                                   static_cast<u16>(call.ebx), static_cast<u8>(call.edx),
                                                   this->get(L::impact_sound_off), this->get(L::impact_from_effect)});
                              },
                          .kept = kept_registers::none});
    for (recomp::Routine spawn : {L::spawn_small_pieces, L::spawn_effects_forced})
      this->stub(spawn, {.body =
                             [this, spawn](CpuState&) {
                               const StubCall& call = this->t.calls().back();
                               bursts.push_back({spawn.address, call.ecx, this->get(L::effect_point_x),
                                                 this->get(L::effect_point_y), this->get(L::effect_param_image),
                                                 this->get(L::effect_param_flags),
                                                 this->get(L::effect_param_draw_flags),
                                                 this->get(L::effect_param_anim_delay),
                                                 this->get(L::effect_param_last_frame)});
                             },
                         .kept = kept_registers::none});
    this->stub(L::find_free_map_sprite, {.body = [this](CpuState& c) {
                                           // Carry set means that no sprite is free, and EDI is
                                           // then left alone. Otherwise it points at the fourth
                                           // record of 48 bytes.
                                           c.cf = sprite_free ? 0 : 1;
                                           if (sprite_free) c.edi = L::map_sprite_table + 48 * 3;
                                         }});
    // The sound's number: EAX in the DOS release, the stack argument in the
    // Windows release (read while the call runs).
    const auto note_sound = [this](CpuState& c) {
      const StubCall& call = this->t.calls().back();
      sounds_.push_back(L::is_dos ? call.eax : this->dword(call.esp + 4));
      // The result 7 differs from the 0x42 that land puts into last_sound_result, so a stored
      // result can be told from an untouched one.
      recomp::set_al(c, 7);
    };
    // The two releases differ in what the sound routine keeps: everything but EAX in DOS, only the
    // callee-saved registers in Windows.
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos, {.body = note_sound, .kept = kept_registers::all & ~kept_registers::eax});
    } else {
      this->stub(L::play_sound_effect_win, {.body = note_sound, .kept = kept_registers::callee_saved});
    }
    this->put(L::sound_effects_on, 1);
    this->script_random({});
  }

  static constexpr u32 record(u32 n) { return L::effect_table + n * EffectRecord::size; }

  // Runs `end` for a record ending at map (x, y) on terrain `code`, and
  // expects every register but those in `changed` back.
  u32 land(recomp::Routine end, u16 x, u16 y, u8 code, u16 image = 600, bool keeps_registers = true) {
    const u32 r = record(6);
    // Any x other than the free mark will do: it makes the record count as in use, so that freed()
    // can tell whether the routine released it.
    this->set_word(r + EffectRecord::x, 0);
    // The end point is the origin plus the projected offset (10, 20) written below. For a landing
    // at (300, 400) the origin is therefore (290, 380).
    this->set_word(r + EffectRecord::origin_x, x - 10);
    this->set_word(r + EffectRecord::origin_y, y - 20);
    this->set_word(r + EffectRecord::image, image);
    this->set_word(L::effect_project_out, 10);
    this->set_word(L::effect_project_out + 2, 20);
    this->set_byte(r + EffectRecord::draw_flags, 0x0E);
    this->set_dword(r + EffectRecord::end_routine, end.address);
    const u32 cell = ((y & 0xFFF0u) * 8) + ((x >> 4) & 0xFFFu);
    // Same formula as the stub's. A point off the map has no terrain byte, and writing one would
    // change memory outside the layer.
    if (cell < effect_kinds::tile_map_cells)
      this->set_byte(L::tile_map + effect_kinds::terrain_layer_offset + cell, code);
    this->put(L::last_sound_result, 0x42);
    impacts.clear();
    bursts.clear();
    sounds_.clear();
    // Forgets the calls made during set-up, so that the lists and the call log cover this landing
    // only.
    this->t.forget_calls();
    this->t.poison_registers();
    // EBP must be set after the poisoning, which would overwrite it, and before the copy below is
    // taken.
    this->t.c.ebp = r;
    const CpuState before = this->t.c;
    this->run(end);
    EXPECT_EQ(this->t.c.ebp, r);
    if (keeps_registers) {
      for (auto reg : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                       &CpuState::edi})
        EXPECT_EQ(this->t.c.*reg, before.*reg);
    }
    return r;
  }
  std::vector<u32> sounds() const { return sounds_; }
  bool freed(u32 r) { return this->word(r + EffectRecord::x) == effect_free; }
  u32 end_of(u32 r) { return this->dword(r + EffectRecord::end_routine); }

  bool on_screen = true;
  bool sprite_free = true;
  std::vector<ImpactSeen> impacts;
  std::vector<BurstSeen> bursts;

 private:
  std::vector<u32> sounds_;
};

}  // namespace kolv::testing
