// Trigger records at the map's edges: the box sum of y and its offset wraps
// in 16 bits, the box edges and the object's feet below 0 are signed 32-bit
// values; and the flag bits that do not make a record skipped.
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

inline constexpr u32 record_size = 60;

template <class L>
class StatePathsTriggers : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsTriggers, Releases);

TYPED_TEST(StatePathsTriggers, BoxesAtTheEdgesOfTheMap) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 rx, ry;
    u8 offset, flags;
    u16 ox, oy;
    bool inside, close;
  };
  const Case cases[] = {
      {"feet above the top", 4, 0, 0, 0, 0, 20, true, true},            // feet at y -4, box from -8
      {"box left of 0", 4, 100, 0, 0, 0, 124, true, true},              // box from x -4
      {"y and offset wrap to 4", 4, 0xFFFC, 8, 0, 4, 32, true, false},  // dy = 8 - (-4) = 12
      {"y and offset wrap, outside", 4, 0xFFFC, 8, 0, 4, 45, false, false},
      {"feet far above the top", 4, 0, 0, 0, 0, 0, false, false},       // feet at -24
      {"other flag bits", 500, 500, 0, 0x47, 500, 524, true, true},
      {"bit 4 skips", 500, 500, 0, 0x10, 500, 524, false, false},
  };
  for (const Case& k : cases) {
    testing::Machine<L> h;
    for (u32 i = 0; i < 32; ++i) h.set_word(L::trigger_records + i * record_size, 0xFFFF);
    put(h.t.c, L::trigger_records_enabled, 1);
    put(h.t.c, L::trigger_effect_word, 0);
    h.stub(L::enter_state_70_if_idle);
    h.stub(L::spawn_trigger_particles);
    h.stub_carry(L::is_on_screen, true);  // off screen: no sounds
    const u32 r = L::trigger_records + 7 * record_size;
    h.set_word(r, k.rx);
    h.set_word(r + 2, k.ry);
    h.set_byte(r + 49, k.offset);
    h.set_byte(r + 51, k.flags);
    const u32 o = h.record(2);
    h.set_word(o + ObjectRecord::x, k.ox);
    h.set_word(o + ObjectRecord::y, k.oy);
    h.t.c.ebp = o;
    h.run(L::check_trigger_records);
    EXPECT_EQ(h.get(L::trigger_touched), k.inside ? 1 : 0) << k.what;
    EXPECT_EQ(h.calls_of(L::enter_state_70_if_idle).size(), k.inside ? 1u : 0u) << k.what;
    EXPECT_EQ(h.calls_of(L::spawn_trigger_particles).size(), k.close ? 1u : 0u) << k.what;
    EXPECT_EQ(h.byte(r + 51), k.close ? (k.flags | 0x80) : k.flags) << k.what;
    EXPECT_EQ(h.get(L::trigger_sound_played), 0) << k.what;
  }
}

}  // namespace
}  // namespace kolv
