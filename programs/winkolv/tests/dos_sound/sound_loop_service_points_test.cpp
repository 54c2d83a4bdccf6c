// The service points of the sound layer's loops: the channel loops, the
// loops over the sound numbers, the music slots and the block table, and
// the wait for the stream's first buffer pass one on each pass.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "dos_sound/sound_data.h"
#include "sound_layer_fixture.h"

namespace kolv::testing {
namespace {

namespace block_field {
// Byte offsets within one entry of the block table.
constexpr u32 address = 0, length = 4;
}

class DosSoundServicePoints : public DosSoundLayerFixture {
 protected:
  // Guest address used as the base of the sound data area, and as a nonzero data address where the
  // contents do not matter.
  static constexpr u32 area = 0x00800000;
  std::size_t visits = 0;

  // Counts the service points passed during one run of `r`. Counting starts just before the run
  // and the total is read before it is stopped, so the setup of a test does not add to it.
  std::size_t count_run(recomp::Routine r) {
    visits = 0;
    t.count_service_points([this](CpuState&) { ++visits; });
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    return n;
  }
  // Accepts a loop that passes a point on each pass, or only when it turns back: 5 passes give 4
  // or 5. The lower bound is written as `n + 1` because `passes - 1` would wrap for an unsigned 0,
  // and a loop with no passes must give exactly 0.
  static void expect_loop(std::size_t n, std::size_t passes) {
    EXPECT_GE(n + 1, passes) << "at least one per turn back";
    EXPECT_LE(n, passes) << "at most one per pass";
  }
  static u32 block_entry(u32 i) { return Dos::sound_block_table + i * dos_sound::sound_block_bytes; }
  // `used` blocks of 16 bytes packed from the area's base.
  void fill_blocks(u32 used) {
    recomp::put(t.c, Dos::sound_data_area_base, area);
    recomp::put(t.c, Dos::sound_data_area_size, 0x10000u);
    // The entries above `used` are zeroed too, so nothing is left from an earlier fill. Address 0
    // marks a free entry. With 3 blocks the addresses are the base, base + 16 and base + 32, with
    // no gap between them.
    for (u32 i = 0; i < dos_sound::sound_block_entries; ++i) {
      wr32(t.c, block_entry(i) + block_field::address, i < used ? area + 16 * i : 0);
      wr32(t.c, block_entry(i) + block_field::length, i < used ? 16 : 0);
    }
  }
};

TEST_F(DosSoundServicePoints, LoopsOverTheChannelsPassOnePerChannel) {
  // The routines called inside the loops are stubbed, so that points of their own cannot add to
  // the count.
  stub(Dos::stop_sound_effect_dos, {.body = {}, .kept = kept::all});
  // Answering free for each channel keeps the busy query going to the end; a busy channel would
  // settle its answer early.
  stub(Dos::effect_channel_free_dos, {.body = [](CpuState& c) { c.eax = 1; }, .kept = kept::all & ~kept::eax});
  for (const i32 count : {0, 1, 2, 5, 16}) {
    SCOPED_TRACE(std::to_string(count) + " channels");
    recomp::put(t.c, Dos::effect_channel_count, count);
    expect_loop(count_run(Dos::stop_all_sound_effects_dos), static_cast<std::size_t>(count));
    expect_loop(count_run(Dos::effect_channels_busy_dos), static_cast<std::size_t>(count));
  }
  // With sound off both routines leave before their loops.
  recomp::put(t.c, Dos::digital_sound_on, 0);
  EXPECT_EQ(count_run(Dos::stop_all_sound_effects_dos), 0u);
  EXPECT_EQ(count_run(Dos::effect_channels_busy_dos), 0u);
}

TEST_F(DosSoundServicePoints, TheChannelSearchPassesOnePerChannelAskedInEitherPass) {
  // Declared outside the case loop because the stub holds a reference to it; each case assigns its
  // own pattern.
  std::vector<bool> free;
  stub(Dos::effect_channel_free_dos,
       {.body =
            [this, &free](CpuState& c) {
              // The harness records a call before running the stub's body, so the last record is
              // the present call and its eax is the channel asked about.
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
  // The new effect has priority 6. In the third row all 3 channels are asked and none is free. The
  // second pass then skips priority 9 and stops at 5, after 2 channels, although channel 2 has an
  // even lower priority.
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
    // The channel count follows the length of the case's pattern.
    recomp::put(t.c, Dos::effect_channel_count, static_cast<i32>(k.free.size()));
    for (u32 ch = 0; ch < k.priorities.size(); ++ch) occupy(ch, 0x53000100u + ch, k.priorities[ch]);
    t.c.eax = 6;
    const std::size_t n = count_run(Dos::find_effect_channel_dos);
    // Each of the two loops may pass one point fewer than it has passes, so the allowances add up:
    // 3 and 2 channels asked give 3 to 5. The second loop does not run when a free channel was
    // found. At least one channel is asked in each row, so the subtraction cannot wrap.
    std::size_t low = k.first_pass - 1, high = k.first_pass;
    if (k.second_pass > 0) low += k.second_pass - 1, high += k.second_pass;
    EXPECT_GE(n, low);
    EXPECT_LE(n, high);
  }
}

TEST_F(DosSoundServicePoints, ReleasingAllRequestsPassesOnePerNumber) {
  stub(Dos::release_sound_request_dos, {.body = {}, .kept = kept::all});
  expect_loop(count_run(Dos::release_all_sound_requests), dos_sound::sound_request::count);
  // The release routine is called for every number, whether it is loaded or not.
  EXPECT_EQ(calls_of(Dos::release_sound_request_dos).size(), dos_sound::sound_request::count);
  recomp::put(t.c, Dos::digital_sound_on, 0);
  EXPECT_EQ(count_run(Dos::release_all_sound_requests), 0u);
}

TEST_F(DosSoundServicePoints, TheRoutinesOverAllMusicSlotsPassOnePerSlot) {
  stub(Dos::stop_music_sequence_dos, {.body = {}, .kept = kept::all});
  stub(Dos::release_music_sequence_dos, {.body = {}, .kept = kept::all});
  for (const recomp::Routine r : {Dos::stop_all_music_sequences_dos, Dos::release_all_music_sequences_dos}) {
    SCOPED_TRACE(r.address);
    // The recorded calls are dropped so that the second routine is not credited with those of the
    // first.
    t.forget_calls();
    expect_loop(count_run(r), dos_sound::music_slot_count);
    EXPECT_EQ(t.calls().size(), dos_sound::music_slot_count);
  }
  // This routine needs no stub here; its own loop over the slots is what is counted.
  expect_loop(count_run(Dos::clear_music_slots_dos), dos_sound::music_slot_count);
}

TEST_F(DosSoundServicePoints, PlayingAndPostingASectionPassNone) {
  // The sequence callback may run at any service point but these two's.
  wr32(t.c, slot(2) + slot_field::data, area);
  // A data address and a sequence handle make slot 2 count as loaded, so the routines get as far
  // as their library calls.
  wr32(t.c, slot(2) + slot_field::sequence, 0x51000002u);
  t.c.eax = 2;
  EXPECT_EQ(count_run(Dos::play_music_sequence_dos), 0u);
  for (const u32 at_once : {0u, 1u}) {
    SCOPED_TRACE(at_once);
    t.c.eax = 2, t.c.edx = 12, t.c.ebx = at_once;
    EXPECT_EQ(count_run(Dos::select_music_section_dos), 0u);
  }
  // Shows that both routines reached the library. Without this, a count of 0 could also come from
  // an early exit.
  EXPECT_FALSE(library.calls_of("start_sequence").empty());
  EXPECT_FALSE(library.calls_of("branch_sequence").empty());
}

TEST_F(DosSoundServicePoints, TheStreamStartPassesOnePerPollOfTheBuffer) {
  std::size_t polls = 0, ready_at = 0;
  // Answers ready from the poll numbered `ready_at` onwards. It holds the counters by reference,
  // so each case can reset them.
  stub(Dos::poll_stream_buffer_dos, {.body = [&](CpuState& c) { c.eax = ++polls >= ready_at ? 1 : 0; },
                                     .kept = kept::all & ~kept::eax});
  for (const std::size_t k : {1u, 2u, 4u, 30u}) {
    SCOPED_TRACE(std::to_string(k) + " polls");
    polls = 0;
    ready_at = k;
    t.c.eax = 0x400000;
    t.c.edx = 0x440000;
    const std::size_t n = count_run(Dos::start_sample_stream_dos);
    // The wait ends with the first ready answer and does not poll again.
    EXPECT_EQ(polls, k);
    expect_loop(n, k);
  }
}

TEST_F(DosSoundServicePoints, TheBlockTableLoopsPassOnePerEntryVisited) {
  constexpr std::size_t entries = dos_sound::sound_block_entries;
  // Emptying and totalling walk the whole table.
  fill_blocks(5);
  // The total is taken before the table is cleared, while there are still 5 blocks to add up.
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
    // The blocks are packed without gaps, so the new one goes directly behind them: with 3 in use,
    // at the base plus 48.
    EXPECT_EQ(t.c.eax, area + 16 * used);
    std::size_t low = used, high = used + 1;  // the free entry is the (used + 1)th looked at
    // A table with blocks in it adds two more loops, one over the gaps before the free entry and
    // one that shifts the entries above it. They make `used` and `entries - 1 - used` passes, and
    // each may pass one point fewer. An empty table has neither loop.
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
    // The search ends at its first entry and the shift moves `entries - 1` entries. Both may leave
    // out one point, which gives `entries - 2` to `entries`.
    EXPECT_GE(removal, entries - 1 - 1);
    EXPECT_LE(removal, 1 + entries - 1);
    // The shift leaves the last entry empty, so the table does not end with a duplicate.
    EXPECT_EQ(rd32(t.c, block_entry(entries - 1) + block_field::address), 0u);
  }
}

// The loads of one request and of a list, with the library's text and file
// routines as stand-ins: the counts are those of the routines' own loops.
class DosSoundRequestServicePoints : public DosSoundServicePoints {
 protected:
  static constexpr u32 file_name = 0x00600000, list_stream = 0x00700010;
  std::deque<std::string> lines;

  DosSoundRequestServicePoints() {
    stub(Dos::release_sound_request_dos, {.body = {}, .kept = kept::all});
    // The base name written whole: 8 characters, no padding needed.
    stub(Dos::_splitpath, {.body =
                               [this](CpuState& c) {
                                 // The buffer for the base name is the fourth argument and arrives
                                 // in ecx. The fifth lies on the stack, which is why the stub
                                 // removes 4 bytes.
                                 const u32 base = t.calls().back().ecx;
                                 for (u32 i = 0; i < 8; ++i) wr8(c, base + i, static_cast<u8>("SHOTSHOT"[i]));
                                 wr8(c, base + 8, 0);
                               },
                           .kept = kept::all & ~kept::eax,
                           .popped_bytes = 4});
    stub(Dos::strlen, {.body =
                           [this](CpuState& c) {
                             // The characters are counted in host code, so the length routine adds
                             // no service points to those of its caller.
                             u32 n = 0;
                             for (const u32 s = t.calls().back().eax; rd8(c, s + n) != 0;) ++n;
                             c.eax = n;
                           },
                       .kept = kept::all & ~kept::eax});
    stub(Dos::strcat, {.body = {}, .kept = kept::all & ~kept::eax});
    stub(Dos::strncmp, {.body =
                            [this](CpuState& c) {
                              const StubCall& call = t.calls().back();
                              // Only equal or different is reported, as 0 or 1, with no ordering.
                              // It compares 8 characters, the length of the names used here.
                              u32 differ = 0;
                              for (u32 i = 0; i < 8; ++i) differ |= rd8(c, call.eax + i) != rd8(c, call.edx + i);
                              c.eax = differ;
                            },
                        .kept = kept::all & ~kept::eax});
    stub(Dos::load_sound_file_dos, {.body =
                                        [this](CpuState& c) {
                                          // The loader returns the file's length through the
                                          // pointer in edx and its address in eax.
                                          wr32(c, t.calls().back().edx, 16);
                                          c.eax = area;
                                        },
                                    .kept = kept::all & ~kept::eax});
    stub(Dos::open_sound_file_dos, {.body = [](CpuState& c) { c.eax = list_stream; }, .kept = kept::all & ~kept::eax});
    stub(Dos::fgets, {.body =
                          [this](CpuState& c) {
                            const u32 buffer = t.calls().back().eax;
                            // An empty queue plays the end of the file, for which the result is a
                            // null pointer.
                            if (lines.empty()) {
                              c.eax = 0;
                              return;
                            }
                            const std::string line = lines.front();
                            lines.pop_front();
                            // Runs one step past the text to write the terminator.
                            for (u32 i = 0; i <= line.size(); ++i)
                              wr8(c, buffer + i, i < line.size() ? static_cast<u8>(line[i]) : 0);
                            c.eax = buffer;
                          },
                      .kept = kept::all & ~kept::eax});
    stub(Dos::fclose, {.body = {}, .kept = kept::all & ~kept::eax});
    for (u32 n = 0; n < request_field::count; ++n) wr32(t.c, request(n) + request_field::data, 0);
  }
  // An entry loaded under the test's base name.
  void loaded(u32 n) {
    // A sharer needs both a matching name and a nonzero data address, so the two are set together.
    for (u32 i = 0; i < 8; ++i) wr8(t.c, request(n) + request_field::name + i, static_cast<u8>("SHOTSHOT"[i]));
    wr32(t.c, request(n) + request_field::data, area + 0x100);
  }
  std::size_t count_load(u32 number) {
    // The last three arguments go on the stack, in reverse order. The load routine must remove
    // them itself, because `run` expects the stack pointer back at its initial value.
    recomp::push32(t.c, 127);
    recomp::push32(t.c, 11025);
    recomp::push32(t.c, 0);
    t.c.eax = number, t.c.edx = file_name, t.c.ebx = 5, t.c.ecx = 0;
    return count_run(Dos::load_sound_request_dos);
  }
};

TEST_F(DosSoundRequestServicePoints, TheSearchForASharerPassesOnePerNumberLookedAt) {
  struct Case {
    const char* what;
    u32 number;
    u32 sharer;  // 0: none
    std::size_t looked_at;
  };
  // The search starts at number 1 and stops at the first sharer, so a sharer at 5 costs 5 looks
  // and none costs 249. In the last row number 3 is loaded under the same name but does not count
  // as its own sharer.
  const Case cases[] = {
      {"no sharer: numbers 1 to 249", 0, 0, 249},
      {"number 1 shares", 0, 1, 1},
      {"number 5 shares", 0, 5, 5},
      {"number 200 shares with 7", 7, 200, 200},
      {"the number itself is passed over", 3, 0, 249},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A load leaves its entry filled, so the table is emptied again for each case.
    for (u32 n = 0; n < request_field::count; ++n) wr32(t.c, request(n) + request_field::data, 0);
    if (k.sharer != 0) loaded(k.sharer);
    if (k.number == 3) loaded(3);
    t.forget_calls();
    expect_loop(count_load(k.number), k.looked_at);
    EXPECT_EQ(t.c.eax, 0u);
    // A request that finds a sharer uses the data already loaded and does not read the file again.
    EXPECT_EQ(calls_of(Dos::load_sound_file_dos).size(), k.sharer == 0 ? 1u : 0u);
  }
  recomp::put(t.c, Dos::digital_sound_on, 0);
  EXPECT_EQ(count_load(0), 0u);
}

TEST_F(DosSoundRequestServicePoints, TheListPassesOnePerLineAndPerCharacterLookedAtForItsComment) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::size_t looked_at;  // characters looked at by the comment cut, over all lines
  };
  // The cut stops at the first comment sign or line end, so each of these lines costs one
  // character. None of them names a sound, so no load adds points of its own.
  const Case cases[] = {
      {"an empty list", {}, 0},
      {"one empty line", {"\n"}, 1},
      {"three comment lines", {"# a\n", "#\n", "# sounds\n"}, 3},
      {"ten lines of both kinds",
       {"\n", "# a\n", "\n", "\n", "#\n", "# list\n", "\n", "#\n", "\n", "# end\n"},
       10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The queue is refilled for each case, because the line stub uses it up.
    lines.assign(k.lines.begin(), k.lines.end());
    t.c.eax = file_name;
    const std::size_t n = count_run(Dos::load_sound_list_dos);
    EXPECT_EQ(t.c.eax, 0u);
    EXPECT_TRUE(lines.empty());
    // The line loop's passes (the last one meets the end of the file), and
    // the cut's passes on each line.
    const std::size_t passes = k.lines.size() + 1;
    // For three comment lines there are 4 passes of the line loop and 3 characters looked at, so 3
    // to 7 points are accepted. The `min` keeps the unsigned subtraction from wrapping if fewer
    // characters than lines are looked at.
    EXPECT_GE(n, passes - 1 + (k.looked_at - std::min(k.looked_at, k.lines.size())));
    EXPECT_LE(n, passes + k.looked_at);
  }
}

}  // namespace
}  // namespace kolv::testing
