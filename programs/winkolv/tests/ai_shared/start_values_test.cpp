// The Windows release's start values of the game options, and the checksum
// of the listed state values, as the computer player's module holds them.
#include <vector>

#include "../core_services/release_harness.h"
#include "orders/settings.h"

namespace kolv {
namespace {

using testing::ReleaseHarness;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// Checks two routines on values in memory: the one that sets the start values and the one that
// sums up the state values. The first is run against a table of address, width and expected value,
// with marker bytes around the variables to show stray writes. The second gets a list of addresses
// and widths, and a stubbed CRC routine shows which buffer and count it is handed and where its
// result goes.
struct StartValue {
  u32 address, width, value;
};

// The width comes from the global's own type, so a byte, word or dword variable is compared at its
// declared size.
template <class T>
StartValue start(recomp::Global<T> g, u32 value) {
  return {g.address, sizeof(T), value};
}

class LevelDefaultsWindows : public ReleaseHarness<Win> {};

TEST_F(LevelDefaultsWindows, WritesItsTwentyVariablesAndNothingBesideThem) {
  using L = Win;
  const std::vector<StartValue> values{
      start(L::option_word_a, 1),        start(L::level_start_copy_word, 0xFFFF),
      start(L::session_switch, 1),       start(L::music_on, 1),
      start(L::sound_effects_on, 1),     start(L::announce_wait_flag, 0),
      start(L::descriptor_byte_32_copy, 20), start(L::option_word_c, 600),
      start(L::option_word_b, 0),        start(L::screen_mode_choice, 27),
      start(L::option_word_d, 1),        start(L::option_word_e, 1),
      start(L::task_routing_word, 1),    start(L::option_word_f, 1),
      start(option_word_g<L>, 1),        start(L::option_word_h, 1),
      start(L::option_word_i, 1),        start(L::screen_height, 400),
      start(L::settings_file_enabled, 1), start(L::percentage_factor, 24),
  };
  // Every byte near a variable starts as a marker.
  for (const StartValue& v : values)
    for (u32 a = v.address - 4; a < v.address + v.width + 4; ++a) set_byte(a, 0xA5);
  // The four-byte margin of one variable can reach into another listed one; such bytes are left
  // out of the marker check.
  auto written = [&](u32 a) {
    for (const StartValue& v : values)
      if (a >= v.address && a < v.address + v.width) return true;
    return false;
  };
  // The second pass starts from the values already written instead of the markers and must give
  // the same result.
  for (int pass = 0; pass < 2; ++pass) {
    t.poison_registers();
    const CpuState before = t.c;
    run(L::set_up_level_defaults);
    expect_registers_kept(before);
    for (const StartValue& v : values) {
      const u32 got = v.width == 1 ? byte(v.address) : v.width == 2 ? word(v.address) : dword(v.address);
      EXPECT_EQ(got, v.value) << std::hex << v.address << " pass " << pass;
      for (u32 a = v.address - 4; a < v.address + v.width + 4; ++a)
        if (!written(a)) {
          EXPECT_EQ(byte(a), 0xA5) << std::hex << a;
        }
    }
  }
}

template <class L>
class StateValuesChecksum : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StateValuesChecksum, Releases);

TYPED_TEST(StateValuesChecksum, FourWordsGatherSixteenBytesAndCheckFour) {
  using L = TypeParam;
  constexpr u32 variables = 0x02400000;
  this->stub(L::crc16_block, {.body = [](CpuState& c) { c.edx = 0x9876; }, .kept = kept::all & ~kept::edx});
  // A list entry is 8 bytes: the value's address, then its width in bytes.
  for (u32 k = 0; k < 4; ++k) {
    this->set_word(variables + 2 * k, 0x1111 * (k + 1));
    this->set_dword(L::checksum_value_list + 8 * k, variables + 2 * k);
    this->set_dword(L::checksum_value_list + 8 * k + 4, 2);
  }
  // The dword 0xFFFFFFFF in the address place of the fifth entry, at 4 * 8 = 32, ends the list.
  this->set_dword(L::checksum_value_list + 32, 0xFFFFFFFFu);
  this->run(L::checksum_state_values);
  const auto crc = this->calls_of(L::crc16_block);
  ASSERT_EQ(crc.size(), 1u);
  EXPECT_EQ(crc[0].esi, L::type_cost_scratch);
  EXPECT_EQ(crc[0].ecx & 0xFFFF, 4u) << "count bytes: the first value's dword";
  // Each word is widened to a dword with a zero upper half, so the values lie 4 bytes apart
  // although they were 2 apart at the source.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->dword(L::type_cost_scratch + 4 * k), 0x1111u * (k + 1));
  EXPECT_EQ(this->get(L::state_values_checksum), 0x9876u);
}

}  // namespace
}  // namespace kolv
