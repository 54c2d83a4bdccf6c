// A release's machine for the tests of the mover pool: an empty pool, spot
// table and roamer table, a kind table of the test's own and the tile map's
// terrain layer.
#pragma once

#include <vector>

#include "../map/map_fixture.h"
#include "movers/mover_record.h"

namespace kolv::testing {

template <class L>
class MoverHarness : public MapHarness<L> {
 public:
  MoverHarness() {
    for (u32 i = 0; i < MOVER_COUNT; ++i) this->set_word(mover(i), free_record);
    for (u32 i = 0; i < MOVER_SPOT_COUNT; ++i) this->set_word(spot(i), free_record);
    for (u32 i = 0; i < ROAMER_COUNT; ++i) this->set_word(roamer_record<L>(i), free_record);
    this->put(L::mover_option, 1);
  }
  static constexpr u32 mover(u32 i) { return mover_record<L>(i); }
  static constexpr u32 spot(u32 i) { return mover_spot<L>(i); }

  u8 field8(u32 i, u32 field) { return this->byte(mover(i) + field); }
  u16 field16(u32 i, u32 field) { return this->word(mover(i) + field); }
  void set8(u32 i, u32 field, u32 v) { this->set_byte(mover(i) + field, v); }
  void set16(u32 i, u32 field, u32 v) { this->set_word(mover(i) + field, v); }

  // A mover in slot i at (x, y), every other field 0.
  u32 place_mover(u32 i, u16 x, u16 y) {
    for (u32 k = 0; k < MOVER_RECORD_SIZE; ++k) this->set_byte(mover(i) + k, 0);
    set16(i, Mover::x, x);
    set16(i, Mover::y, y);
    return mover(i);
  }
  void set_spot(u32 i, u16 x, u16 y) {
    this->set_word(spot(i) + MoverSpot::x, x);
    this->set_word(spot(i) + MoverSpot::y, y);
  }
  // Runs a step on slot i's record with the registers poisoned; the state
  // before the run.
  CpuState step(recomp::Routine r, u32 i) {
    this->t.poison_registers();
    this->t.c.esi = mover(i);
    const CpuState before = this->t.c;
    this->run(r);
    return before;
  }
  void expect_kept(const CpuState& before, unsigned kept) {
    const std::pair<unsigned, u32 CpuState::*> registers[] = {
        {kept_registers::eax, &CpuState::eax}, {kept_registers::ecx, &CpuState::ecx},
        {kept_registers::edx, &CpuState::edx}, {kept_registers::ebx, &CpuState::ebx},
        {kept_registers::ebp, &CpuState::ebp}, {kept_registers::esi, &CpuState::esi},
        {kept_registers::edi, &CpuState::edi}};
    for (const auto& [bit, r] : registers) {
      if (kept & bit) {
        EXPECT_EQ(this->t.c.*r, before.*r) << bit;
      }
    }
  }
};

}  // namespace kolv::testing
