// The level start routines: the local player's type, the DOS level byte
// table, the fade-out before a picture screen and the language block.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "pictures/level_start.h"

namespace kolv::testing {
namespace {

// Runs the level start routines on guest memory filled beforehand, then compares the bytes,
// registers and calls they leave with expected values. The typed tests repeat this for each
// release in the suite, and L::is_dos picks the expectation where releases differ. The last test
// uses the DOS harness alone. Outputs mostly start from marker values, so a routine that stores
// nothing can be told from one that stores the right value.
template <class L>
using LevelStartRoutines = ReleaseHarness<L>;
TYPED_TEST_SUITE(LevelStartRoutines, Releases);

TYPED_TEST(LevelStartRoutines, TheLocalSidesTypeServesThisMachine) {
  using L = TypeParam;
  struct Case {
    u8 side, type, first;
  };
  for (const Case k : {Case{0, 0, 1}, Case{1, 1, 0}, Case{2, 2, 0}, Case{3, 3, 0}}) {
    SCOPED_TRACE(int{k.side});
    // Neither this filler nor the 9 below is a value that a case expects, so both results must
    // really be stored.
    this->set_dword(L::side_player_type_table, 0x77777777);
    this->put(L::local_player_side, k.side);
    this->put(L::local_player_is_first, 9);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::set_local_player_type);
    // Read as little-endian bytes this is 0, 1, 2, 3: side n gets type n, whichever side is local.
    EXPECT_EQ(this->dword(L::side_player_type_table), 0x03020100u);
    EXPECT_EQ(this->get(L::local_player_type), k.type);
    EXPECT_EQ(this->get(L::local_player_is_first), k.first);
    // The registers were poisoned, so the type must fill the whole of eax, not just its low byte.
    EXPECT_EQ(this->t.c.eax, k.type);
    EXPECT_EQ(this->t.c.zf != 0, k.type == 0);
    this->expect_registers_kept(before, kept_registers::eax);
  }
}

TYPED_TEST(LevelStartRoutines, ThePaletteFadesToBlackInFourSteps) {
  using L = TypeParam;
  this->stub(L::measure_display_refresh);
  this->stub(L::fade_out_to_black, {.kept = kept_registers::none});
  std::vector<u8> dac(768);
  // Values run from 0 to 63, the range of a six-bit colour component.
  for (u32 k = 0; k < 768; ++k) dac[k] = static_cast<u8>(k % 64);
  if constexpr (L::is_dos) {
    // The palette is handed over only for a block read of 256 colours from colour 0, which is 768
    // bytes. Any other request leaves the 0x3F filler in place and the final loop fails.
    this->t.interrupt(0x10, {.body = [&dac](CpuState& c) {
                               if (recomp::ax(c) == 0x1017 && recomp::bx(c) == 0 && recomp::cx(c) == 256)
                                 recomp::copy_to_guest(c, c.edx, dac.data(), dac.size());
                             }});
  }
  for (u32 k = 0; k < 768; ++k) this->set_byte(L::working_palette + k, 0x3F);
  this->run(L::save_palette_and_fade_out);

  std::vector<u32> expected{L::measure_display_refresh.address, L::fade_out_to_black.address};
  // An interrupt is listed among the calls under its number, so the palette read must come before
  // both stubs.
  if constexpr (L::is_dos) expected.insert(expected.begin(), 0x10);
  EXPECT_EQ(this->calls(), expected);
  const StubCall fade = this->calls_of(L::fade_out_to_black)[0];
  // The step count is passed in ah, bits 8 to 15 of eax.
  EXPECT_EQ((fade.eax >> 8) & 0xFF, 4u);
  EXPECT_EQ(fade.edx, L::working_palette);
  // The DOS copy reads the display's palette into the buffer first; the
  // Windows buffer keeps what the game last uploaded.
  for (u32 k = 0; k < 768; ++k)
    ASSERT_EQ(this->byte(L::working_palette + k), L::is_dos ? dac[k] : 0x3F) << k;
}

// The block a language byte selects, by release: -1 = none.
struct LanguageCase {
  u8 language;
  int dos_block, windows_block;
};

TYPED_TEST(LevelStartRoutines, TheLanguageBlockOfTheLanguageBecomesTheWorkingBlock) {
  using L = TypeParam;
  const LanguageCase cases[] = {{0, -1, -1}, {1, 0, 0}, {2, 1, 1}, {3, 2, 2}, {4, 3, 3},
                                {5, 4, 4},   {6, -1, 3}, {7, -1, 3}, {8, -1, -1}, {255, -1, -1}};
  // The high digit tells the block and the low digit the offset modulo 7: byte 8 of block 2 is
  // 0x31. No value reaches the 0xEE filler.
  for (u32 b = 0; b < 5; ++b)
    for (u32 k = 0; k < L::language_block_size; ++k)
      this->set_byte(L::language_block_sources + b * L::language_block_size + k, 0x10 * (b + 1) + k % 7);
  this->stub(L::place_language_block_boxes, {.kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
  for (const LanguageCase& k : cases) {
    SCOPED_TRACE(int{k.language});
    const int expected = L::is_dos ? k.dos_block : k.windows_block;
    for (u32 n = 0; n < L::language_block_size; ++n) this->set_byte(L::language_block_work + n, 0xEE);
    this->put(L::language_number, k.language);
    this->t.c.esi = 0x51;
    const std::size_t calls_before = this->calls().size();
    this->run(L::select_language_block);
    // The boxes are placed once even when the language selects no block.
    EXPECT_EQ(this->calls().size(), calls_before + 1);
    EXPECT_EQ(this->calls().back(), L::place_language_block_boxes.address);
    for (u32 n : {0u, 1u, L::language_block_size - 1}) {
      const u32 want = expected < 0 ? 0xEE : 0x10 * (expected + 1) + n % 7;
      EXPECT_EQ(this->byte(L::language_block_work + n), want) << n;
    }
    if (expected >= 0) {
      // A forward copy leaves both pointers just past its end: language 3 takes block 2, so esi
      // stops where block 3 begins.
      EXPECT_EQ(this->t.c.esi, L::language_block_sources + (expected + 1) * L::language_block_size);
      EXPECT_EQ(this->t.c.edi, L::language_block_work + L::language_block_size);
    } else {
      EXPECT_EQ(this->t.c.esi, 0x51u);
    }
    // Nothing is written past the working block.
    EXPECT_EQ(this->byte(L::language_block_work + L::language_block_size), 0);
  }
}

using LevelStartRoutinesDos = ReleaseHarness<Dos>;

TEST_F(LevelStartRoutinesDos, TheLevelByteTableIsCleared) {
  ReleaseHarness<Dos>& h = *this;
  // The one byte beyond the table is a guard that must still hold 0x99 afterwards.
  for (u32 k = 0; k < LEVEL_BYTE_TABLE_SIZE + 1; ++k) h.set_byte(Dos::level_byte_table + k, 0x99);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(Dos::clear_level_byte_table);
  for (u32 k = 0; k < LEVEL_BYTE_TABLE_SIZE; ++k) ASSERT_EQ(h.byte(Dos::level_byte_table + k), 0) << k;
  EXPECT_EQ(h.byte(Dos::level_byte_table + LEVEL_BYTE_TABLE_SIZE), 0x99);
  EXPECT_EQ(h.t.c.eax, 0u);
  EXPECT_EQ(h.t.c.ecx, 0u);
  EXPECT_EQ(h.t.c.edi, Dos::level_byte_table + LEVEL_BYTE_TABLE_SIZE);
  h.expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::edi);
}

}  // namespace
}  // namespace kolv::testing
