#include <algorithm>
#include <map>
#include <vector>

#include "orders/order_submission.h"
#include "orders/sides.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

template <class L>
class EliminationSequence : public OrdersHarness<L> {
 protected:
  EliminationSequence() {
    auto& c = this->t.c;
    const recomp::Routine stop = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
    const recomp::Routine sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
    for (const recomp::Routine r : {stop, L::start_defeat_walk, L::start_victory_walk, L::remove_side_from_play,
                                    L::transfer_side_regions, L::deselect_current_object, L::set_hotspot_list,
                                    L::set_game_screen_hotspots, L::order_other_sides_out_of_rect,
                                    L::spawn_short_effects, L::spawn_drifting_effects, L::start_scroll_to_position})
      this->stub(r, keeping(kept::none));
    this->stub(sound, keeping(kept::none, [](CpuState& c) { c.eax = 0x42; }));
    this->stub(L::is_on_screen, keeping(kept::all, [this](CpuState& c) { c.cf = !on_screen; }));
    this->stub(L::random_next, keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = draws++ * 0x0101u; }));
    for (u32 k = 0; k < 4; ++k) {
      wr16(c, L::side_home_points + 4 * k, 1000 + 100 * k);
      wr16(c, L::side_home_points + 4 * k + 2, 2000 + 100 * k);
    }
    for (u32 k = 0; k < 5; ++k) wr16(c, L::second_burst_pictures + 2 * k, 500 + k);
    put(c, L::sound_effects_on, 1);
    put(c, L::sides_in_play, 2);
    put(c, L::local_player_side, 0);
    for (u32 s = 0; s < 4; ++s) {
      wr8(c, L::side_state + s, 255);
      wr8(c, L::side_present + s, 255);
    }
  }
  // Starts the elimination of side index `side` and runs `calls` frames;
  // returns the routines called on each frame (by counter value).
  std::map<u32, std::vector<u32>> run_frames(u8 side, u32 calls, u32 heir = 2) {
    auto& c = this->t.c;
    put(c, L::eliminated_side, side + 1);
    put(c, L::elimination_counter, 1);
    put(c, L::region_heir_side, heir);
    std::map<u32, std::vector<u32>> log;
    for (u32 k = 0; k < calls; ++k) {
      this->t.forget_calls();
      c.ecx = 0xFFFF0003u;  // the session core's entry count, upper half dirty
      c.edx = 0xFFFF0000u;
      const u32 frame = get(c, L::elimination_counter) + 1;
      this->run(L::run_side_elimination_sequence);
      carry[frame] = c.cf;
      for (const u32 a : this->calls())
        if (a != L::random_next.address && a != L::is_on_screen.address) log[frame].push_back(a);
    }
    return log;
  }
  bool on_screen = true;
  u32 draws = 1;
  std::map<u32, u8> carry;
};

TYPED_TEST_SUITE(EliminationSequence, Releases);

TYPED_TEST(EliminationSequence, ThePerFrameCalleeLog) {
  using L = TypeParam;
  auto& c = this->t.c;
  const recomp::Routine stop = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  const recomp::Routine sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  // Side index 1 alone: removed from play on every frame. The (n - 1)-th
  // call runs frame n.
  put(c, L::detail_setting, 0);
  const auto log = this->run_frames(1, 169);
  const auto with_removal = [](std::vector<recomp::Routine> routines) {
    std::vector<u32> out;
    for (const recomp::Routine r : routines) out.push_back(r.address);
    return out;
  };
  EXPECT_EQ(log.at(2), with_removal({stop, L::start_victory_walk, L::remove_side_from_play, L::deselect_current_object,
                                     L::start_scroll_to_position}));
  EXPECT_EQ(log.at(3), with_removal({L::remove_side_from_play, L::order_other_sides_out_of_rect}));
  std::vector<recomp::Routine> frame15{L::remove_side_from_play, sound};
  for (u32 k = 0; k < 4; ++k) frame15.push_back(L::spawn_short_effects);
  EXPECT_EQ(log.at(15), with_removal(frame15));
  std::vector<recomp::Routine> frame16{L::remove_side_from_play};
  for (u32 k = 0; k < 8; ++k) frame16.push_back(L::spawn_drifting_effects);  // through spawn_offset_effect
  frame16.push_back(L::spawn_drifting_effects);
  EXPECT_EQ(log.at(16), with_removal(frame16));
  EXPECT_EQ(log.at(4), with_removal({L::remove_side_from_play}));
  EXPECT_EQ(log.at(170), with_removal({L::remove_side_from_play}));
  for (const auto& [frame, carried] : this->carry) EXPECT_EQ(carried, frame == 170 ? 1 : 0) << frame;
  // Frame 17 took the side out; the game ended with the clock stopped.
  EXPECT_EQ(rd8(c, L::side_state + 1), 0);
  EXPECT_EQ(rd8(c, L::side_present + 1), 0);
  EXPECT_EQ(rd8(c, L::side_state + 0), 255);
  EXPECT_EQ(get(c, L::pulsing_side), 2);
  EXPECT_EQ(get(c, L::pulse_level), 20);
  EXPECT_EQ(get(c, L::pulse_step), 0xFF);
  if constexpr (L::is_dos) {
    EXPECT_EQ(get(c, L::game_clock_stop_flag), 1);
  } else {
    EXPECT_EQ(get(c, L::menu_active_flag), 1u);
    EXPECT_EQ(get(c, L::elimination_end_flag), 1u);
  }
  EXPECT_EQ(get(c, L::elimination_counter), 170u);
  EXPECT_EQ(get(c, L::eliminated_side_index), 1u);
  EXPECT_EQ(get(c, L::effect_sound_result), 0x42);
  EXPECT_EQ(get(c, L::sound1_guard), 1);
  // The other sides alone are never removed through the sequence.
  for (const u8 side : {0, 2, 3}) {
    const auto other = this->run_frames(side, 3);
    for (const auto& [frame, calls] : other)
      for (const u32 a : calls) EXPECT_NE(a, L::remove_side_from_play.address) << int{side};
  }
}

TYPED_TEST(EliminationSequence, FrameSeventeenClearsOnlyTheBytesOfOneOfTheFourSides) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The per-side tables, the heir after them and the bytes a side of 0 or
  // 255 would reach, all but the tables marked before frame 17.
  const u32 from = L::side_present - 32, to = L::side_state + 0x120;
  for (const u8 eliminated : {1, 4, 0, 5, 6, 255}) {
    this->run_frames(static_cast<u8>(eliminated - 1), 15);  // frames 2 to 16
    ASSERT_EQ(get(c, L::elimination_counter), 16u);
    std::vector<u8> want;
    for (u32 a = from; a < to; ++a) {
      if (a < L::side_present || a >= L::side_state + 4) wr8(c, a, 0x5A);
      want.push_back(rd8(c, a));
    }
    if (eliminated >= 1 && eliminated <= 4) {
      want[L::side_state + eliminated - 1 - from] = 0;
      want[L::side_present + eliminated - 1 - from] = 0;
    }
    this->run(L::run_side_elimination_sequence);
    for (u32 a = from; a < to; ++a)
      ASSERT_EQ(rd8(c, a), want[a - from]) << "side " << int{eliminated} << ": byte " << a - L::side_present
                                           << " from the presence table";
    EXPECT_EQ(get(c, L::pulsing_side), eliminated);
    EXPECT_EQ(get(c, L::pulse_level), 20);
    EXPECT_EQ(c.cf, 0);
    for (u32 s = 0; s < 4; ++s) {
      wr8(c, L::side_state + s, 255);
      wr8(c, L::side_present + s, 255);
    }
  }
}

TYPED_TEST(EliminationSequence, WalksTheViewAndTheHomeArea) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The local side's own elimination starts the defeat walk.
  put(c, L::local_player_side, 2);
  this->run_frames(2, 1);
  ASSERT_EQ(this->calls_of(L::start_defeat_walk).size(), 1u);
  EXPECT_EQ(this->calls_of(L::start_defeat_walk)[0].eax & 0xFF, 2u);
  EXPECT_EQ(get(c, L::local_player_side), 2);
  // The scroll goes to the eliminated side's home, as the local side for the
  // call.
  u8 local_during_scroll = 0;
  this->stub(L::start_scroll_to_position, keeping(kept::none, [&](CpuState& c) {
               local_during_scroll = get(c, L::local_player_side);
             }));
  put(c, L::local_player_side, 0);
  this->run_frames(3, 2);
  EXPECT_EQ(local_during_scroll, 3);
  EXPECT_EQ(get(c, L::local_player_side), 0);
  EXPECT_EQ(get(c, L::current_group_set), 255);
  // Frame 3: the rectangle of the home, ECX and EDX whole.
  const auto out = this->calls_of(L::order_other_sides_out_of_rect);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].eax, 1300u);
  EXPECT_EQ(out[0].ebx, 2300u);
  EXPECT_EQ(out[0].ecx, 1460u);
  EXPECT_EQ(out[0].edx, 2460u);
  EXPECT_EQ(out[0].esi, 3u);
  EXPECT_EQ(out[0].ebp, 0u);
  // Eliminated side 2 (index 1) sends the others below its home.
  this->run_frames(1, 2);
  EXPECT_EQ(this->calls_of(L::order_other_sides_out_of_rect)[0].ebp, 1u);
  EXPECT_EQ(this->calls_of(L::order_other_sides_out_of_rect)[0].eax, 1000u);  // entry 0
}

TYPED_TEST(EliminationSequence, LinkedGamesHandRegionsOnAndGoOn) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::link_play_flag, 1);
  put(c, L::sides_in_play, 3);
  const auto log = this->run_frames(2, 169, 3);
  EXPECT_EQ(this->carry.at(170), 1);
  // Three sides in play: no victory walk; every frame removes the side and
  // hands its regions on.
  for (const auto& [frame, calls] : log) {
    EXPECT_EQ(std::count(calls.begin(), calls.end(), L::start_victory_walk.address), 0);
    EXPECT_EQ(calls[frame == 2 ? 1 : 0], L::remove_side_from_play.address);
    EXPECT_EQ(calls[frame == 2 ? 2 : 1], L::transfer_side_regions.address);
  }
  const auto transfers = this->calls_of(L::transfer_side_regions);
  EXPECT_EQ(transfers.back().eax, 2u);
  EXPECT_EQ(transfers.back().ebx, 3u);
  // Two or more sides left at frame 170: back to idle, the game screen's hot
  // spots again.
  EXPECT_EQ(log.at(170).back(), L::set_game_screen_hotspots.address);
  EXPECT_EQ(get(c, L::elimination_counter), 0u);
  EXPECT_EQ(get(c, L::eliminated_side), 0);
  if constexpr (L::is_dos) {
    EXPECT_EQ(get(c, L::game_clock_stop_flag), 0);
  } else {
    EXPECT_EQ(get(c, L::menu_active_flag), 0u);
  }
  // With one side left, frame 2 sets the hot spots of the end.
  put(c, L::sides_in_play, 1);
  this->run_frames(1, 1);
  ASSERT_EQ(this->calls_of(L::set_hotspot_list).size(), 1u);
  EXPECT_EQ(this->calls_of(L::set_hotspot_list)[0].esi, L::elimination_hotspot_list);
}

TYPED_TEST(EliminationSequence, BurstCountsSoundAndEffects) {
  using L = TypeParam;
  auto& c = this->t.c;
  const recomp::Routine sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  struct Case {
    u8 detail;
    u32 first, second;
  };
  for (const Case k : {Case{0, 4, 8}, Case{1, 6, 12}, Case{2, 8, 16}, Case{3, 12, 24}, Case{200, 12, 24}}) {
    put(c, L::detail_setting, k.detail);
    const auto log = this->run_frames(0, 16);
    EXPECT_EQ(std::count(log.at(15).begin(), log.at(15).end(), L::spawn_short_effects.address), k.first);
    EXPECT_EQ(std::count(log.at(16).begin(), log.at(16).end(), L::spawn_drifting_effects.address), k.second + 1);
  }
  // The home off the screen, or the guard set: no sound, the result kept.
  for (const bool visible : {false, true}) {
    this->on_screen = visible;
    put(c, L::sound1_guard, visible ? 1 : 0);
    put(c, L::effect_sound_result, 7);
    this->t.forget_calls();
    this->run_frames(0, 15);
    EXPECT_TRUE(this->calls_of(sound).empty());
    EXPECT_EQ(get(c, L::effect_sound_result), 7);
  }
  // Sounds off: no sound, but the guard is set and the result is 255.
  this->on_screen = true;
  put(c, L::sound1_guard, 0);
  put(c, L::sound_effects_on, 0);
  this->run_frames(0, 15);
  EXPECT_EQ(get(c, L::effect_sound_result), 0xFF);
  EXPECT_EQ(get(c, L::sound1_guard), 1);

  // Positions and pictures of the first burst's first effect and the final
  // effect, from the draws 1, 2, ... (value d * 0x101).
  put(c, L::detail_setting, 0);
  this->draws = 1;
  std::vector<std::pair<u16, u16>> positions;
  std::vector<u16> pictures;
  this->stub(L::spawn_short_effects, keeping(kept::none, [&](CpuState& c) {
               positions.emplace_back(get(c, L::effect_position_x), get(c, L::effect_position_y));
               EXPECT_EQ(this->t.calls().back().ecx, 1u);
             }));
  this->stub(L::spawn_drifting_effects, keeping(kept::none, [&](CpuState& c) {
               positions.emplace_back(get(c, L::effect_position_x), get(c, L::effect_position_y));
               pictures.push_back(get(c, L::effect_picture));
             }));
  this->run_frames(0, 16);  // eliminated side 1: entry 1 at (1100, 2100)
  const u16 r1 = 0x0101, r2 = 0x0202;
  EXPECT_EQ(positions[0], std::make_pair(u16(1100 - 128 + (r1 & 31) + ((r1 >> 8) & 63)), u16(2100 + 16 + (r2 & 63) - 92)));
  // Second burst, first effect: draws 9, 10, 11 -> picture (9 & 1) + (9 & 3).
  const u16 r9 = 9 * 0x101, r10 = 10 * 0x101, r11 = 11 * 0x101;
  EXPECT_EQ(pictures[0], 500 + (r9 & 1) + ((r9 >> 8) & 3));
  EXPECT_EQ(positions[4], std::make_pair(u16(1100 + (r11 & 127) - 160), u16(2100 + (r10 & 127) - 92)));
  EXPECT_EQ(positions.back(), std::make_pair(u16(1100 - 83), u16(2100 - 59)));
  EXPECT_EQ(pictures.back(), L::final_effect_picture_1);
}

TYPED_TEST(EliminationSequence, NothingRunsAtCounterZero) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::elimination_counter, 0);
  c.cf = 1;
  this->run(L::run_side_elimination_sequence);
  EXPECT_EQ(c.cf, 0);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(get(c, L::elimination_counter), 0u);
  put(c, L::elimination_counter, 9);
  put(c, L::eliminated_side, 4);
  this->run(L::cancel_side_elimination);
  EXPECT_EQ(get(c, L::elimination_counter), 0u);
  EXPECT_EQ(get(c, L::eliminated_side), 0);
}

template <class L>
class SideCommands : public OrdersHarness<L> {
 protected:
  SideCommands() {
    this->stub(L::step_object_orders_saving_registers);
    this->stub(L::submit_order, keeping(kept::none, [this](CpuState& c) {
                 commands.push_back(get(c, L::order_object));
                 EXPECT_EQ(get(c, L::order_code), 248);
                 EXPECT_EQ(get(c, L::local_order_flag), 1);
                 EXPECT_EQ(get(c, L::internal_order_flag), 1);
                 EXPECT_EQ(get(c, L::side_orders_busy_flag), 1);
               }));
  }
  std::vector<u32> commands;
};

TYPED_TEST_SUITE(SideCommands, Releases);

TYPED_TEST(SideCommands, EveryLiveObjectOfTheSideStepsOrIsCommanded) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->place_object(1, 2, 0, 0);
  this->place_object(5, 2, 0, 0);
  this->place_object(240, 2, 0, 0);
  this->place_object(6, 1, 0, 0);                           // another side
  wr8(c, this->record(7) + ObjectRecord::side_flags, 2);   // not live
  wr8(c, this->record(5) + ObjectRecord::flags103, 0x80);  // steps its own orders
  put(c, L::order_object, 0xABCD0000u);
  for (const u8 present : {255, 0}) {
    this->commands.clear();
    this->t.forget_calls();
    wr8(c, L::side_present + 2, present);
    c.eax = 2;
    this->run(L::command_side_objects);
    EXPECT_EQ(get(c, L::side_orders_busy_flag), 0);
    const std::vector<u32> steps = {this->record(5)};
    std::vector<u32> stepped;
    for (const auto& call : this->calls_of(L::step_object_orders_saving_registers)) stepped.push_back(call.ebp);
    if (present) {
      EXPECT_EQ(this->commands, (std::vector<u32>{0xABCD0000u, 0xABCD00EFu}));
      EXPECT_EQ(stepped, steps);
      EXPECT_EQ(c.ecx, 0u);
      EXPECT_EQ(c.ebp, L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE);
    } else {
      // A side no longer present: the DOS copy does nothing, the Windows
      // copy still steps the objects that step their own orders.
      EXPECT_TRUE(this->commands.empty());
      EXPECT_EQ(stepped, L::is_dos ? std::vector<u32>{} : steps);
    }
  }
  EXPECT_EQ(get(c, L::local_order_flag), 0);
  EXPECT_EQ(get(c, L::internal_order_flag), 0);
}

}  // namespace
}  // namespace kolv
