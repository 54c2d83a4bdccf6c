#include <string>
#include <utility>
#include <vector>

#include "orders/announcements.h"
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
class Proximity : public OrdersHarness<L> {
 protected:
  Proximity() {
    auto& c = this->t.c;
    // Home-zone corners: side s at (1000 s, 2000 s), through pairs of
    // addresses.
    for (u32 s = 0; s < 4; ++s) {
      const u32 pair = 0x00450000 + 16 * s, words = 0x00451000 + 8 * s;
      wr32(c, L::home_zone_table + 4 * s, pair);
      wr32(c, pair, words);
      wr32(c, pair + 4, words + 2);
      wr16(c, words, 1000 * s);
      wr16(c, words + 2, 2000 * s);
      wr8(c, L::side_present + s, 255);
      wr8(c, L::side_state + s, 255);
    }
    put(c, L::player_count, 4);
  }
  bool search(recomp::Routine r, u16 x, u16 y, u8 side, u32 limit) {
    auto& c = this->t.c;
    c.eax = x;
    c.ebx = y;
    c.ecx = side;
    c.edx = limit;
    this->run(r);
    return c.cf;
  }
};

TYPED_TEST_SUITE(Proximity, Releases);

TYPED_TEST(Proximity, DistanceSquared) {
  using L = TypeParam;
  auto& c = this->t.c;
  c.eax = 0;
  c.ebx = 0;
  c.ecx = 3;
  c.edx = 4;
  this->run(L::distance_squared);
  EXPECT_EQ(c.eax, 25u);
  EXPECT_EQ(c.ecx, 4u);
  EXPECT_EQ(c.ebx, 0u);
  EXPECT_EQ(c.edx, 0u);
  EXPECT_EQ(get(c, L::distance_sum), 25u);
  // A y difference of 65536 or more: EDX holds the product's high half.
  c.eax = 1;
  c.ecx = 0;
  c.ebx = 0x10000;
  c.edx = 0;
  this->run(L::distance_squared);
  EXPECT_EQ(c.edx, 1u);
  EXPECT_EQ(c.eax, 1u);
}

TYPED_TEST(Proximity, SideSearchesByTheLimit) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->place_object(10, 2, 100, 100);
  this->place_object(20, 1, 103, 104);  // 25 from (100, 100)
  wr8(c, this->record(30) + ObjectRecord::side_flags, 1);  // side 1, not targetable, on the point
  wr16(c, this->record(30) + ObjectRecord::x, 100);
  wr16(c, this->record(30) + ObjectRecord::y, 100);
  EXPECT_TRUE(this->search(L::find_side_object_near, 100, 100, 1, 25));  // exactly at the limit
  EXPECT_EQ(c.edi, this->record(20));
  EXPECT_EQ(c.eax, 25u);
  EXPECT_EQ(c.ecx, OBJECT_COUNT - 19);
  EXPECT_FALSE(this->search(L::find_side_object_near, 100, 100, 1, 24));
  EXPECT_EQ(c.ecx, 0u);
  // The other-side search finds side 2's object first.
  EXPECT_TRUE(this->search(L::find_other_side_object_near, 100, 100, 1, 0));
  EXPECT_EQ(c.edi, this->record(10));
  EXPECT_EQ(get(c, L::search_side), 1);
  EXPECT_EQ(get(c, L::search_threshold), 0u);
  // Windows, linked: a side that the searching side's row names is passed
  // over.
  put(c, L::link_play_flag, 1);
  wr8(c, L::side_relation_table + 4 * 1 + 2, 2);
  const bool found = this->search(L::find_other_side_object_near, 100, 100, 1, 0);
  EXPECT_EQ(found, L::is_dos);
  // A negative limit (as a signed number) finds nothing.
  EXPECT_FALSE(this->search(L::find_side_object_near, 100, 100, 1, 0x80000000u));
}

TYPED_TEST(Proximity, OtherZonesSkipTheOwnZoneAndSidesOutOfPlay) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Side 1's object near side 2's zone centre (2080, 4080).
  this->place_object(40, 1, 2080, 4083);
  EXPECT_TRUE(this->search(L::find_side_object_near_other_zones, 1080, 2080, 1, 9));
  EXPECT_EQ(c.edi, this->record(40));
  EXPECT_EQ(c.eax, 9u);
  EXPECT_EQ(c.esi, L::home_zone_table + 8);
  EXPECT_EQ(c.ebp, 3u);
  // The zone whose centre is the search point isn't measured.
  EXPECT_FALSE(this->search(L::find_side_object_near_other_zones, 2080, 4080, 1, 9));
  // Sides beyond the player count, not present, or out of play.
  for (const int which : {0, 1, 2}) {
    put(c, L::player_count, which == 0 ? 2 : 4);
    wr8(c, L::side_present + 2, which == 1 ? 0 : 255);
    wr8(c, L::side_state + 2, which == 2 ? 0 : 255);
    EXPECT_FALSE(this->search(L::find_side_object_near_other_zones, 1080, 2080, 1, 9)) << which;
  }
}

// The battle music with the searches as stubs whose results the test sets.
template <class L>
class BattleMusic : public OrdersHarness<L> {
 protected:
  BattleMusic() {
    auto& c = this->t.c;
    this->stub(L::find_side_object_near, keeping(kept::none, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 c.cf = static_cast<u8>(in.ecx) == 0 ? raid : threat;
               }));
    this->stub(L::find_other_side_object_near, keeping(kept::none, [this](CpuState& c) { c.cf = threat; }));
    this->stub(L::find_side_object_near_other_zones, keeping(kept::none, [this](CpuState& c) { c.cf = raid; }));
    this->stub(L::raise_base_alarm, keeping(kept::none));
    this->stub(L::random_second_stream, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0xABC3; }));
    const recomp::Routine select = L::is_dos ? L::select_music_section_dos : L::select_music_section_win;
    this->stub(select, keeping(kept::none, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 if constexpr (L::is_dos) sections.push_back({in.eax, in.edx, in.ebx});
                 else sections.push_back({rd32(c, in.esp + 4), rd32(c, in.esp + 8), rd32(c, in.esp + 12)});
               }));
    // Table k's entries are 10 k + i.
    for (u32 k = 0; k < 6; ++k)
      for (u32 i = 0; i < 16; ++i) wr8(c, L::mood_section_tables + 16 * (5 - k) + i, 10 * k + i);
    put(c, L::raid_sections_base, 100);
    put(c, L::raid_sections_mask, 1);
    put(c, L::threat_sections_base, 200);
    put(c, L::threat_sections_mask, 7);
    put(c, L::music_mood, 1);
    put(c, L::mood_hold_countdown, 1700);
  }
  struct Section {
    u32 slot, section, mode;
    bool operator==(const Section&) const = default;
  };
  // One call; returns the section sent, or -1.
  i32 step() {
    sections.clear();
    this->run(L::select_battle_music);
    return sections.empty() ? -1 : static_cast<i32>(sections[0].section);
  }
  bool raid = false, threat = false;
  std::vector<Section> sections;
};

TYPED_TEST_SUITE(BattleMusic, Releases);

TYPED_TEST(BattleMusic, TheTransitionTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 from;
    bool raid, threat;
    i16 fighting;
    u8 to;
    i32 section;
  };
  // Sections: table k gives 10 k + 3 (the draw & 15); raid 100 + (0xABC3 & 1);
  // threat 200 + (0xABC3 & 7).
  const Case cases[] = {
      {1, true, false, 0, 7, 53},    {5, false, true, 0, 7, 53},    {7, false, true, 0, 8, 203},
      {8, true, false, 0, 7, 101},   {7, false, false, 3, 4, 33},   {8, false, false, 4, 4, 33},
      {8, false, false, 1, 4, 33},   {8, false, false, 5, 7, 53},   {1, false, false, 4, 5, 43},
      {1, false, false, 2, 3, 23},   {5, false, false, 1, 2, 13},   {3, false, false, 0, 1, 3},
      {3, false, false, -5, 1, 3},   {2, false, false, 9, 7, 53},
  };
  for (const Case& k : cases) {
    put(c, L::music_mood, k.from);
    put(c, L::music_change_delay, 0);
    this->raid = k.raid;
    this->threat = k.threat;
    put(c, L::fighting_group_count, static_cast<u16>(k.fighting));
    EXPECT_EQ(this->step(), k.section) << int{k.from} << " " << k.fighting;
    EXPECT_EQ(get(c, L::music_mood), k.to) << int{k.from};
    EXPECT_EQ(get(c, L::mood_hold_countdown), 255u);
    EXPECT_EQ(get(c, L::music_section), static_cast<u32>(k.section));
    EXPECT_EQ(get(c, L::music_change_delay), 1);
    EXPECT_EQ(this->sections[0].slot, 0u);
  }
}

TYPED_TEST(BattleMusic, HoldsAMoodAndRedrawsAfter255Calls) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::fighting_group_count, 2);
  put(c, L::music_mood, 1);
  EXPECT_EQ(this->step(), 23);  // mood 3
  put(c, L::section_change_mode, 1);
  // With music off the delay isn't looked at: 254 calls send nothing, the
  // 255th a new section. The DOS copy draws from the call's table, the
  // Windows copy from the calm table.
  for (u32 k = 0; k < 254; ++k) EXPECT_EQ(this->step(), -1) << k;
  EXPECT_EQ(this->step(), L::is_dos ? 23 : 3);
  EXPECT_EQ(this->sections[0].mode, 0xFFFFFFFFu);
  EXPECT_EQ(get(c, L::music_mood), 3);
  // With music on, the call after a change only counts the delay down.
  put(c, L::music_on, 1);
  put(c, L::fighting_group_count, 0);
  EXPECT_EQ(this->step(), -1);
  EXPECT_EQ(get(c, L::music_change_delay), 0);
  EXPECT_EQ(this->step(), 3);
  EXPECT_EQ(this->step(), -1);
  // A raid held by mood 7 redraws from the calm table and keeps its mood.
  put(c, L::music_mood, 7);
  put(c, L::music_on, 0);
  put(c, L::mood_hold_countdown, 1);
  this->raid = true;
  EXPECT_EQ(this->step(), 3);
  EXPECT_EQ(get(c, L::music_mood), 7);
  // While an elimination runs nothing changes, not even the delay.
  put(c, L::music_on, 1);
  put(c, L::music_change_delay, 5);
  put(c, L::elimination_counter, 1);
  this->t.forget_calls();
  EXPECT_EQ(this->step(), -1);
  EXPECT_EQ(get(c, L::music_change_delay), 5);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(BattleMusic, ThreatsRaiseTheAlarmOnceAndLinkedPlayUsesTheZones) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->threat = true;
  for (u32 k = 0; k < 3; ++k) this->step();
  EXPECT_EQ(this->calls_of(L::raise_base_alarm).size(), 1u);
  EXPECT_EQ(get(c, L::alarm_given), 1);
  this->t.forget_calls();
  put(c, L::alarm_given, 0);
  this->step();
  EXPECT_EQ(this->calls_of(L::raise_base_alarm).size(), 1u);
  this->step();
  EXPECT_EQ(this->calls_of(L::raise_base_alarm).size(), 1u);
  // Two sides: the raid test looks at side 1's zone for side 0, the threat
  // test at side 0's zone for side 1, whatever the local side.
  for (u32 k = 0; k < 4; ++k) {
    wr16(c, L::side_home_points + 4 * k, 100 * (k + 1));
    wr16(c, L::side_home_points + 4 * k + 2, 1000 * (k + 1));
  }
  put(c, L::local_player_side, 3);
  if constexpr (L::is_dos) {
    put(c, L::current_level_number, 2);
    wr32(c, L::proximity_radius + 8, 30);
  } else {
    wr32(c, L::proximity_radius, 30);
  }
  this->threat = false;
  this->t.forget_calls();
  this->step();
  const auto searches = this->calls_of(L::find_side_object_near);
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0].eax & 0xFFFF, 180u);
  EXPECT_EQ(searches[0].ebx & 0xFFFF, 1080u);
  EXPECT_EQ(searches[0].ecx & 0xFF, 0u);
  EXPECT_EQ(searches[0].edx, 900u);
  EXPECT_EQ(searches[1].eax & 0xFFFF, 280u);
  EXPECT_EQ(searches[1].ecx & 0xFF, 1u);
  // Linked: threat, then raid from the local side's zone centre; a side out
  // of play tests neither and clears the alarm.
  put(c, L::link_play_flag, 1);
  const u32 pair = 0x00460000, words = 0x00461000;
  wr32(c, L::home_zone_table + 12, pair);
  wr32(c, pair, words);
  wr32(c, pair + 4, words + 2);
  wr16(c, words, 500);
  wr16(c, words + 2, 600);
  wr8(c, L::side_state + 3, 255);
  this->t.forget_calls();
  put(c, L::alarm_given, 1);
  this->step();
  EXPECT_EQ(this->calls(), this->addresses({L::find_other_side_object_near, L::find_side_object_near_other_zones,
                                            L::random_second_stream, L::is_dos ? L::select_music_section_dos
                                                                               : L::select_music_section_win}));
  EXPECT_EQ(this->t.calls()[0].eax & 0xFFFF, 580u);
  EXPECT_EQ(this->t.calls()[0].ebx & 0xFFFF, 680u);
  EXPECT_EQ(get(c, L::own_zone_centre_x), 580);
  EXPECT_EQ(get(c, L::alarm_given), 0);
  wr8(c, L::side_state + 3, 0);
  put(c, L::alarm_given, 1);
  this->t.forget_calls();
  this->step();
  EXPECT_TRUE(this->calls_of(L::find_other_side_object_near).empty());
  EXPECT_EQ(get(c, L::alarm_given), 0);
}

template <class L>
class GraphicSets : public OrdersHarness<L> {};
TYPED_TEST_SUITE(GraphicSets, Releases);

TYPED_TEST(GraphicSets, TheTableIsLoadedAndTheLevelsStateCleared) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->stub(L::open_data_file, keeping(kept::all & ~kept::eax));
  this->stub(L::clear_event_report_state, keeping(kept::all & ~kept::eax, [](CpuState& c) { recomp::set_al(c, 0); }));
  put(c, L::panel_state_word_1, 1);
  put(c, L::panel_state_word_2, 2);
  put(c, L::graphics_countdown, 3);
  c.ebp = 0x4444;
  this->run(L::load_graphic_set_table);
  ASSERT_EQ(this->calls(), this->addresses({L::open_data_file, L::clear_event_report_state}));
  const auto open = this->t.calls()[0];
  EXPECT_EQ(open.edx, L::graphic_set_file_name);
  EXPECT_EQ(open.ebx, L::graphic_set_table);
  EXPECT_EQ(open.ebp, 3u);
  EXPECT_EQ(get(c, L::panel_state_word_1), 0u);
  EXPECT_EQ(get(c, L::panel_state_word_2), 0u);
  EXPECT_EQ(get(c, L::graphics_countdown), 0u);
  EXPECT_EQ(c.ebp, 0x4444u);
  EXPECT_EQ(c.ebx, L::graphic_set_table);
  EXPECT_EQ(c.edx, L::graphic_set_file_name);
  EXPECT_EQ(recomp::al(c), 0);
}

// The two stored volumes reach the sound layer, effects first, without their
// bit 7.
template <class L>
class VolumeSettings : public OrdersHarness<L> {};

TYPED_TEST_SUITE(VolumeSettings, Releases);

TYPED_TEST(VolumeSettings, TheStoredVolumesReachTheSoundLayerWithoutBit7) {
  using L = TypeParam;
  auto& c = this->t.c;
  std::vector<std::pair<char, u32>> seen;
  const auto record = [&seen](char which) {
    // The DOS layer takes the volume in EAX, the Windows layer as a stack argument.
    return keeping(kept::all, [&seen, which](CpuState& c) { seen.push_back({which, L::is_dos ? c.eax : rd32(c, c.esp + 4)}); });
  };
  if constexpr (L::is_dos) {
    this->stub(L::set_sound_effects_volume_dos, record('e'));
    this->stub(L::set_music_volume_dos, record('m'));
  } else {
    this->stub(L::set_sound_effects_volume_win, record('e'));
    this->stub(L::set_music_volume_win, record('m'));
  }
  struct Case {
    u8 effects, music;
    u32 effects_out, music_out;
  };
  for (const Case k : {Case{0xC0, 0xC0, 64, 64}, Case{40, 127, 40, 127}, Case{0x80, 0xFF, 0, 127}, Case{0, 0x87, 0, 7}}) {
    seen.clear();
    put(c, L::sound_effects_volume, k.effects);
    put(c, L::music_volume, k.music);
    const u32 esp = c.esp;
    this->run(L::apply_volume_settings);
    EXPECT_EQ(seen, (std::vector<std::pair<char, u32>>{{'e', k.effects_out}, {'m', k.music_out}})) << int(k.effects);
    EXPECT_EQ(c.esp, esp);
  }
}

class DosMusic : public OrdersHarness<Dos> {};

TEST_F(DosMusic, FixedMusicWaitsSixtyFrames) {
  using L = Dos;
  auto& c = t.c;
  constexpr u32 wait_routine = 0x00470000;
  wr32(c, L::render_driver_table + 4 * 25, wait_routine);
  t.stub(wait_routine, keeping(kept::none));
  stub(L::start_music_sequence_dos, keeping(kept::none));
  stub(L::play_music_sequence_dos, keeping(kept::none));
  stub(L::stop_music_sequence_dos, keeping(kept::none));
  c.ebx = 0x1234;
  run(L::start_fixed_music_and_wait);
  const auto calls = t.calls();
  ASSERT_EQ(calls.size(), 62u);
  EXPECT_EQ(calls[0].address, L::start_music_sequence_dos.address);
  EXPECT_EQ(calls[0].eax, 0u);
  EXPECT_EQ(calls[0].edx, L::fixed_music_name);
  EXPECT_EQ(calls[1].address, L::play_music_sequence_dos.address);
  EXPECT_EQ(calls[1].eax, 0u);
  for (u32 k = 2; k < 62; ++k) EXPECT_EQ(calls[k].address, wait_routine);
  // Every register kept around each frame wait.
  EXPECT_EQ(calls[61].ebx, calls[2].ebx);
  EXPECT_EQ(calls[61].ecx, 1u);
  EXPECT_EQ(c.ecx, 0u);
  t.forget_calls();
  c.eax = 3;
  run(L::stop_music_slot_0);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].eax, 0u);
}

}  // namespace
}  // namespace kolv
