// The service points of the sound layer's loops: the channel loops, the
// loops over the sound numbers, the music slots and the block table, and
// the wait for the stream's first buffer pass one on each pass.
#include <cstddef>
#include <string>
#include <vector>

#include "dos_sound/sound_data.h"
#include "sound_layer_fixture.h"

namespace kolv::testing {
namespace {

namespace block_field {
constexpr u32 address = 0, length = 4;
}

class DosSoundServicePoints : public DosSoundLayerFixture {
 protected:
  static constexpr u32 area = 0x00800000;
  std::size_t visits = 0;

  std::size_t count_run(recomp::Routine r) {
    visits = 0;
    t.count_service_points([this](CpuState&) { ++visits; });
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    return n;
  }
  static void expect_loop(std::size_t n, std::size_t passes) {
    EXPECT_GE(n + 1, passes) << "at least one per turn back";
    EXPECT_LE(n, passes) << "at most one per pass";
  }
  static u32 block_entry(u32 i) { return Dos::sound_block_table + i * dos_sound::sound_block_bytes; }
  // `used` blocks of 16 bytes packed from the area's base.
  void fill_blocks(u32 used) {
    recomp::put(t.c, Dos::sound_data_area_base, area);
    recomp::put(t.c, Dos::sound_data_area_size, 0x10000u);
    for (u32 i = 0; i < dos_sound::sound_block_entries; ++i) {
      wr32(t.c, block_entry(i) + block_field::address, i < used ? area + 16 * i : 0);
      wr32(t.c, block_entry(i) + block_field::length, i < used ? 16 : 0);
    }
  }
};

TEST_F(DosSoundServicePoints, LoopsOverTheChannelsPassOnePerChannel) {
  stub(Dos::stop_sound_effect_dos, {.body = {}, .kept = kept::all});
  stub(Dos::effect_channel_free_dos, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept::all & ~kept::eax});
  for (const i32 count : {0, 1, 2, 5, 16}) {
    SCOPED_TRACE(std::to_string(count) + " channels");
    recomp::put(t.c, Dos::effect_channel_count, count);
    expect_loop(count_run(Dos::stop_all_sound_effects_dos), static_cast<std::size_t>(count));
    expect_loop(count_run(Dos::effect_channels_busy_dos), static_cast<std::size_t>(count));
  }
  recomp::put(t.c, Dos::digital_sound_on, 0);
  EXPECT_EQ(count_run(Dos::stop_all_sound_effects_dos), 0u);
  EXPECT_EQ(count_run(Dos::effect_channels_busy_dos), 0u);
}

TEST_F(DosSoundServicePoints, TheChannelSearchPassesOnePerChannelAskedInEitherPass) {
  std::vector<bool> free;
  stub(Dos::effect_channel_free_dos,
       {.body =
            [this, &free](CpuState& c) {
              const u32 ch = t.calls().back().eax;
              c.eax = ch < free.size() && free[ch] ? 1 : 0;
            },
        .kept = kept::all & ~kept::eax});
  struct Case {
    const char* what;
    std::vector<bool> free;
    std::vector<i32> priorities;
    std::size_t first_pass, second_pass;  // channels asked
  };
  const Case cases[] = {
      {"channel 0 free", {true, false}, {9, 9}, 1, 0},
      {"channel 3 of 8 free", {false, false, false, true, false, false, false, false}, {9, 9, 9, 9, 9, 9, 9, 9}, 4, 0},
      {"none free, channel 1 displaced", {false, false, false}, {9, 5, 1}, 3, 2},
      {"none free, none displaced", {false, false, false, false}, {9, 9, 9, 9}, 4, 4},
      {"sixteen busy, the last displaced", std::vector<bool>(16, false), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0}, 16, 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    free = k.free;
    recomp::put(t.c, Dos::effect_channel_count, static_cast<i32>(k.free.size()));
    for (u32 ch = 0; ch < k.priorities.size(); ++ch) occupy(ch, 0x53000100u + ch, k.priorities[ch]);
    t.c.eax = 6;
    const std::size_t n = count_run(Dos::find_effect_channel_dos);
    std::size_t low = k.first_pass - 1, high = k.first_pass;
    if (k.second_pass > 0) low += k.second_pass - 1, high += k.second_pass;
    EXPECT_GE(n, low);
    EXPECT_LE(n, high);
  }
}

TEST_F(DosSoundServicePoints, ReleasingAllRequestsPassesOnePerNumber) {
  stub(Dos::release_sound_request_dos, {.body = {}, .kept = kept::all});
  expect_loop(count_run(Dos::release_all_sound_requests), dos_sound::sound_request::count);
  EXPECT_EQ(calls_of(Dos::release_sound_request_dos).size(), dos_sound::sound_request::count);
  recomp::put(t.c, Dos::digital_sound_on, 0);
  EXPECT_EQ(count_run(Dos::release_all_sound_requests), 0u);
}

TEST_F(DosSoundServicePoints, TheRoutinesOverAllMusicSlotsPassOnePerSlot) {
  stub(Dos::stop_music_sequence_dos, {.body = {}, .kept = kept::all});
  stub(Dos::release_music_sequence_dos, {.body = {}, .kept = kept::all});
  for (const recomp::Routine r : {Dos::stop_all_music_sequences_dos, Dos::release_all_music_sequences_dos}) {
    SCOPED_TRACE(r.address);
    t.forget_calls();
    expect_loop(count_run(r), dos_sound::music_slot_count);
    EXPECT_EQ(t.calls().size(), dos_sound::music_slot_count);
  }
  expect_loop(count_run(Dos::clear_music_slots_dos), dos_sound::music_slot_count);
}

TEST_F(DosSoundServicePoints, TheStreamStartPassesOnePerPollOfTheBuffer) {
  std::size_t polls = 0, ready_at = 0;
  stub(Dos::poll_stream_buffer_dos, {.body = [&](CpuState& c) { c.eax = ++polls >= ready_at ? 1 : 0; },
                                     .kept = kept::all & ~kept::eax});
  for (const std::size_t k : {1u, 2u, 4u, 30u}) {
    SCOPED_TRACE(std::to_string(k) + " polls");
    polls = 0;
    ready_at = k;
    t.c.eax = 0x400000;
    t.c.edx = 0x440000;
    const std::size_t n = count_run(Dos::start_sample_stream_dos);
    EXPECT_EQ(polls, k);
    expect_loop(n, k);
  }
}

TEST_F(DosSoundServicePoints, TheBlockTableLoopsPassOnePerEntryVisited) {
  constexpr std::size_t entries = dos_sound::sound_block_entries;
  // Emptying and totalling walk the whole table.
  fill_blocks(5);
  expect_loop(count_run(Dos::sound_data_free_bytes_dos), entries);
  expect_loop(count_run(Dos::clear_sound_block_table_dos), entries);
  for (u32 i = 0; i < entries; ++i) ASSERT_EQ(rd32(t.c, block_entry(i) + block_field::address), 0u) << i;

  for (const u32 used : {0u, 1u, 3u, 40u}) {
    SCOPED_TRACE(std::to_string(used) + " blocks in use");
    // A new block after the last: the search for a free entry, the gaps up
    // to it and the shift of the entries above it.
    fill_blocks(used);
    t.c.eax = 16;
    const std::size_t n = count_run(Dos::allocate_sound_block_dos);
    EXPECT_EQ(t.c.eax, area + 16 * used);
    std::size_t low = used, high = used + 1;  // the free entry is the (used + 1)th looked at
    if (used > 0) {
      low += (used - 1) + (entries - 1 - used - 1);
      high += used + (entries - 1 - used);
    }
    EXPECT_GE(n, low);
    EXPECT_LE(n, high);
    // Removing block 0 again: found at once, the entries above shifted down.
    fill_blocks(used + 1);
    t.c.eax = area;
    const std::size_t removal = count_run(Dos::remove_sound_block_dos);
    EXPECT_GE(removal, entries - 1 - 1);
    EXPECT_LE(removal, 1 + entries - 1);
    EXPECT_EQ(rd32(t.c, block_entry(entries - 1) + block_field::address), 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
