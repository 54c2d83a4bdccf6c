/*
 * Runs effect routines in a guest machine, with stubs for some of the code they call, and checks
 * the registers and memory they leave. The first suite runs for each release in Releases, the
 * other tests for Dos alone. EffectTestScreen's pointer stub writes back the position it is given,
 * and pointer_moves() reads those calls from the stub log, so a test must clear the log before
 * each run it counts.
 */
#include "effects/effect_tests.h"

#include "effects/effect_update.h"
#include "effects_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class SpawnEffectType : public EffectsHarness<L> {};
TYPED_TEST_SUITE(SpawnEffectType, Releases);

// The entry is AL & 63, so 65 picks 1 and 0xFF picks 63. The entry must see its byte offset in
// EBX, 4 for entry 1, and EAX unchanged, bits above AL included.
TYPED_TEST(SpawnEffectType, TheLowSixBitsPickTheEntry) {
  using L = TypeParam;
  for (u32 n = 0; n < 64; ++n) {
    this->set_dword(L::effect_type_table + 4 * n, 0x00E00000 + 16 * n);
    this->t.stub(0x00E00000 + 16 * n, {});
  }
  for (auto [al, entry] : std::initializer_list<std::pair<u8, u32>>{{0, 0}, {1, 1}, {65, 1}, {63, 63}, {0xFF, 63}}) {
    SCOPED_TRACE(static_cast<int>(al));
    this->t.forget_calls();
    this->t.c.eax = 0x12345600u | al;
    this->run(L::spawn_effect_type);
    ASSERT_EQ(this->t.calls().size(), 1u);
    EXPECT_EQ(this->t.calls()[0].address, 0x00E00000 + 16 * entry);
    EXPECT_EQ(this->t.calls()[0].eax, 0x12345600u | al);
    EXPECT_EQ(this->t.calls()[0].ebx, 4 * entry);
  }
}

class EffectTestScreen : public EffectsHarness<Dos> {
 protected:
  using L = Dos;
  EffectTestScreen() {
    // Storing the move keeps the guest's pointer position true for a routine that reads it again
    // between two moves.
    stub(L::set_mouse_position, {.body = [this](CpuState& c) {
                                   put(L::mouse_x, recomp::ax(c));
                                   put(L::mouse_y, recomp::bx(c));
                                 }});
    set_word(L::effect_eye, 1000);
    set_word(L::effect_eye + 2, 2000);
  }
  std::vector<std::pair<u16, u16>> pointer_moves() {
    std::vector<std::pair<u16, u16>> moves;
    for (const StubCall& call : calls_of(L::set_mouse_position))
      moves.emplace_back(static_cast<u16>(call.eax), static_cast<u16>(call.ebx));
    return moves;
  }
};

TEST_F(EffectTestScreen, TheEyeFollowsThePointer) {
  struct Case {
    u16 x, y;
    u16 eye_x, eye_y;
    std::vector<std::pair<u16, u16>> moves;
  };
  // The pointer rests at (152, 92). The eye takes its distance from there and the pointer is put
  // back one axis at a time, X first. From (150, 100) the eye goes -2 and +8, to 998 and 2008.
  const Case cases[] = {
      {152, 92, 1000, 2000, {}},
      {160, 92, 1008, 2000, {{152, 92}}},
      {152, 80, 1000, 1988, {{152, 92}}},
      {150, 100, 998, 2008, {{152, 100}, {152, 92}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    SCOPED_TRACE(k.y);
    set_word(L::effect_eye, 1000);
    set_word(L::effect_eye + 2, 2000);
    put(L::mouse_x, k.x);
    put(L::mouse_y, k.y);
    t.forget_calls();
    run(L::steer_effect_eye);
    EXPECT_EQ(word(L::effect_eye), k.eye_x);
    EXPECT_EQ(word(L::effect_eye + 2), k.eye_y);
    EXPECT_EQ(pointer_moves(), k.moves);
  }
}

TEST_F(EffectTestScreen, TheGridThroughTheProjection) {
  // A sine table and a tilt so that the projection is not trivial.
  const u32 sine = 0x00E00000;
  for (u32 k = 0; k < 640; ++k) set_word(sine + 2 * k, static_cast<u16>(k * 3));
  put(L::sine_table_ptr, sine);
  put(L::effect_view_angle, 40);
  set_word(L::effect_eye + 4, 300);
  struct Line {
    u16 ax, bx, cx, dx;
    u32 ebp;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines;
  const u32 slot = 0x00F00000 + 52;
  set_dword(L::render_driver_table + 52, slot);
  t.stub(slot, {.body = [&](CpuState&) {
                  const StubCall& call = t.calls().back();
                  lines.push_back({static_cast<u16>(call.eax), static_cast<u16>(call.ebx), static_cast<u16>(call.ecx),
                                   static_cast<u16>(call.edx), call.ebp});
                },
                .kept = kept_registers::none});
  // The projection of a ground point, by the projection routine itself.
  const auto projected = [this](u16 x, u16 y) {
    set_word(L::effect_project_in, x);
    set_word(L::effect_project_in + 2, y);
    set_word(L::effect_project_in + 4, 0);
    run(L::project_effect_point);
    return std::pair<u16, u16>{word(L::effect_project_out), word(L::effect_project_out + 2)};
  };
  std::vector<Line> expected;
  // Starts run from 0 to 1920, 31 a side, and the last edges end at 1984. Each point gives its
  // right edge, then its lower one, with the far end in AX, BX and the point itself in CX, DX: 31
  // * 31 * 2 = 1922 lines.
  for (u16 y = 0; y < 31 * 64; y += 64) {
    for (u16 x = 0; x < 31 * 64; x += 64) {
      const auto from = projected(x, y);
      const auto right = projected(static_cast<u16>(x + 64), y);
      const auto down = projected(x, static_cast<u16>(y + 64));
      expected.push_back({right.first, right.second, from.first, from.second, 51});
      expected.push_back({down.first, down.second, from.first, from.second, 51});
    }
  }
  // Lines are drawn with EBP at 51 and the stub is declared to keep no register, so the routine
  // itself has to bring back EAX and EBP.
  t.c.ebp = 0x7777;
  t.c.eax = 0x1111;
  run(L::draw_projection_grid);
  ASSERT_EQ(lines.size(), 31u * 31u * 2u);
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(t.c.ebp, 0x7777u);
  EXPECT_EQ(t.c.eax, 0x1111u);
}

}  // namespace
}  // namespace kolv::testing
