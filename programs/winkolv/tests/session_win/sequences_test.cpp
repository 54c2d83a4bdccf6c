/*
 * Runs the guest routines for structure sequences and side event sequences in a simulated guest
 * and checks the memory they leave and the stub calls they make. A world object installs the
 * function table, puts stubs over the callees, and lets a test write records straight into guest
 * memory before the run. Afterwards the test reads those records back and filters the call log by
 * address. The stubs take their answers from static members which the world constructors reset, so
 * a test has to set them after it builds its world.
 */
#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "session_win/session_body.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using recomp::testing::initial_stack_pointer;
namespace kept = recomp::testing::kept_registers;
using L = Win;

constexpr u32 slot7_code = 0x4f0070;
// Layout as the helpers below fill it: part count at +0, base x and y at +6 and +8, a byte at +10,
// and the part list from +12 on.
constexpr u32 descriptor = 0x5e0000;
// Index 5 in a table of 80-byte entries. The tests write to it as the owner of the sequence.
constexpr u32 structure = 0x522514 + 80 * 5;
// Index 2 in a table of 24-byte records, so a run has to walk past the first two records to reach
// it.
constexpr u32 record = 0x56bfcc + 24 * 2;

struct SequenceWorld {
  SequenceWorld() {
    // The table goes in first. The stubs below then replace single addresses, and whatever is not
    // stubbed runs the table's routine.
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    t.stub(slot7_code);
    wr32(t.c, L::render_driver_table + 4 * 7, slot7_code);
    // The answer is in the carry flag and is inverted: carry clear means on screen.
    t.stub(L::is_on_screen.address, {.body = [](CpuState& c) { c.cf = !on_screen; }});
    // The channel comes back in AL. The value 2 is what the sound test later expects as the stored
    // channel.
    t.stub(L::play_sound_effect_win.address, {.body = [](CpuState& c) { recomp::set_al(c, 2); }});
    for (recomp::Routine r : {L::set_channel_sound_level, L::reset_structure_after_sequence, L::announce_message_2095,
                              L::announce_message_2096, L::find_region_at_point, L::fatal_error_exit_14,
                              L::no_op_routine, L::stop_music_win_2, L::end_mission})
      t.stub(r.address);
    // These sizes fix the limits in the drawing test: 272 + 70 = 342 is the first x not drawn, and
    // 184 + 70 = 254 the first y.
    put(t.c, L::view_width, 272);
    put(t.c, L::view_height, 184);
    on_screen = true;
  }
  // A sequence of a structure with `parts` parts per step, `steps` left.
  void sequence(u8 parts, u8 steps) {
    // A zero here marks the record as free, which is how the tests recognise a finished sequence.
    wr32(t.c, record, descriptor);
    wr32(t.c, record + 4, structure);
    wr8(t.c, record + 12, steps);
    // An arbitrary-looking pointer that the routine hands on: the reset test expects it in EBP
    // when the announcement is made.
    wr32(t.c, record + 16, 0x509290);
    wr8(t.c, descriptor, parts);
    // When a sequence ends, this byte is expected to turn up at +11 as well, so it needs a value
    // other than zero.
    wr8(t.c, descriptor + 10, 9);
  }
  void part(u32 step, u32 index, u8 parts, u16 x, u16 y, u16 image, u8 p6 = 0) {
    // Parts are 10 bytes each, grouped by step. With 3 parts per step, step 2 and index 1 give 12
    // + 10 * (2 * 3 + 1) = 82. The `parts` argument must match the count given to sequence(), or
    // the part lands in another step's place.
    const u32 at = descriptor + 12 + 10 * (step * parts + index);
    wr16(t.c, at, x);
    wr16(t.c, at + 2, y);
    wr16(t.c, at + 4, image);
    wr8(t.c, at + 6, p6);
  }
  bool run() { return t.run(L::run_structure_sequences.address); }
  // Copies the matching calls in the order of the log, so that index 0 is the first call to that
  // address.
  std::vector<recomp::testing::StubCall> calls_of(u32 address) const {
    std::vector<recomp::testing::StubCall> out;
    for (const auto& call : t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }
  // Static because the stub's lambda captures nothing and has no other way to reach it. All worlds
  // share it, and each new world sets it back to true.
  static inline bool on_screen = true;
  GuestHarness t;
};

// Each test gets a new guest through the fixture. Tests that loop over cases build a local world
// per case instead, so that neither memory nor the call log carries over.
class StructureSequences : public ::testing::Test, public SequenceWorld {};

TEST_F(StructureSequences, PartsAreDrawnOnlyNearTheView) {
  struct Case {
    int16_t x, y;
    bool drawn;
  };
  // Each pair of cases straddles one limit: x is drawn from -199 to 341 and y from -199 to 253.
  const Case cases[] = {{-200, 50, false}, {-199, 50, true}, {341, 50, true}, {342, 50, false},
                        {50, -200, false}, {50, -199, true}, {50, 253, true}, {50, 254, false}};
  for (const Case& k : cases) {
    SequenceWorld w;
    w.sequence(1, 3);
    // The step shown is the number of steps left minus one, so 3 left selects step 2.
    w.part(2, 0, 1, static_cast<u16>(k.x), static_cast<u16>(k.y), 100);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.calls_of(slot7_code).size(), k.drawn ? 1u : 0u) << k.x << " " << k.y;
  }
}

TEST_F(StructureSequences, PartsArePlacedFromTheOwnerAndSmallImagesOffsetByTheBase) {
  sequence(3, 3);
  wr16(t.c, descriptor + 6, 10);
  wr16(t.c, descriptor + 8, 20);
  wr16(t.c, record + 8, 500);
  wr16(t.c, record + 10, 600);
  put(t.c, L::camera_x, 400);
  put(t.c, L::camera_y, 500);
  put(t.c, L::image_base_word, 1000);
  put(t.c, L::effect_level, 3);
  // Image 16 gets the image base added (16 + 1000 = 1016), while image 17 below stays 17, so the
  // two parts sit on either side of that limit.
  part(2, 0, 3, 30, 40, 16, 5);
  part(2, 1, 3, 0, 0, 0, 7);  // empty: skipped, but its parameter is stored
  part(2, 2, 3, 30, 40, 17);
  ASSERT_TRUE(run());
  const auto draws = calls_of(slot7_code);
  ASSERT_EQ(draws.size(), 2u);
  // 30 - 10 + 500 - 400 = 120: part offset minus base, plus owner position, minus camera. The y
  // value also comes to 120.
  EXPECT_EQ(draws[0].eax & 0xFFFF, 30u - 10 + 500 - 400);
  EXPECT_EQ(draws[0].ebx & 0xFFFF, 40u - 20 + 600 - 500);
  EXPECT_EQ(draws[0].ecx & 0xFFFF, 1016u);
  EXPECT_EQ(draws[1].ecx & 0xFFFF, 17u);
  EXPECT_EQ(get(t.c, L::draw_parameter_a), 0u) << "the last part's parameter";
  EXPECT_EQ(rd8(t.c, record + 12), 2);
  EXPECT_EQ(get(t.c, L::sequence_step_index), 2u);
}

TEST_F(StructureSequences, AWaitingSequenceOnlyCountsDown) {
  sequence(1, 3);
  // A wait of 2 drops to 1 in this run, while the steps left stay at 3 and nothing is called.
  wr16(t.c, record + 20, 2);
  ASSERT_TRUE(run());
  EXPECT_EQ(rd16(t.c, record + 20), 1);
  EXPECT_EQ(rd8(t.c, record + 12), 3);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(StructureSequences, Step7PlaysItsSoundWhenOnScreenAndNonePlayedLately) {
  struct Case {
    bool on_screen, sounds;
    u32 delay;
    std::size_t plays;
    bool level_call;
    u8 channel;
  };
  // Channel 2 is the stub's answer, 255 is stored and passed on when sounds are off, and 0x77
  // shows that the routine left the channel alone. A running delay of 5 or an owner off screen
  // stops both the sound and the level call.
  const Case cases[] = {{true, true, 0, 1, true, 2},
                        {true, false, 0, 0, true, 255},
                        {true, true, 5, 0, false, 0x77},
                        {false, true, 0, 0, false, 0x77}};
  for (const Case& k : cases) {
    SequenceWorld w;
    // Has to follow the construction of `w`, which sets the flag to true.
    SequenceWorld::on_screen = k.on_screen;
    // 8 steps left means step 7, the one with the sound.
    w.sequence(1, 8);
    put(w.t.c, L::sounds_enabled, k.sounds);
    put(w.t.c, L::sequence_sound_delay, k.delay);
    put(w.t.c, L::sequence_sound_channel, 0x77);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.calls_of(L::play_sound_effect_win.address).size(), k.plays);
    const auto levels = w.calls_of(L::set_channel_sound_level.address);
    ASSERT_EQ(levels.size(), k.level_call ? 1u : 0u);
    if (k.level_call) {
      EXPECT_EQ(levels[0].eax & 0xFF, k.channel);
    }
    EXPECT_EQ(get(w.t.c, L::sequence_sound_channel), k.channel);
    if (k.plays) {
      EXPECT_EQ(get(w.t.c, L::sequence_sound_delay), 99u) << "set to 100, one counted off";
    }
  }
}

TEST_F(StructureSequences, TheLastStepResetsAStructureAndFreesTheSlot) {
  struct Case {
    bool link;
    u8 side;
    u16 reload;
    u32 countdown;
    bool announced;
  };
  // A reload value of 3 gives 3 * 1700 = 5100, but 0xFFFF gives 0xFFFFFFFF instead of a product.
  // In a link game the message is left out for side 2 while the local side is 1. Side 1 itself and
  // side 4 still get it, and outside a link game side 2 does too.
  const Case cases[] = {{false, 2, 3, 5100, true},
                        {true, 1, 0xFFFF, 0xFFFFFFFF, true},
                        {true, 4, 3, 5100, true},
                        {true, 2, 3, 5100, false}};
  for (const Case& k : cases) {
    SequenceWorld w;
    // With 2 steps left a single run finishes the sequence.
    w.sequence(1, 2);
    constexpr u32 region = 0x524a00;
    // The side is found through a pointer: the structure holds the region's address at +30, and
    // the region holds the side at +8.
    wr32(w.t.c, structure + 30, region);
    wr8(w.t.c, region + 8, k.side);
    wr16(w.t.c, structure + 73, k.reload);
    wr8(w.t.c, structure + 55, 9);
    put(w.t.c, L::link_game_active, k.link);
    put(w.t.c, L::local_player_side, 1);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.calls_of(L::reset_structure_after_sequence.address).size(), 1u);
    EXPECT_EQ(rd32(w.t.c, structure + 69), k.countdown);
    EXPECT_EQ(rd8(w.t.c, structure + 55), 0);
    const auto announcements = w.calls_of(L::announce_message_2096.address);
    ASSERT_EQ(announcements.size(), k.announced ? 1u : 0u);
    if (k.announced) {
      EXPECT_EQ(announcements[0].ebp, 0x509290u);
    }
    EXPECT_EQ(rd32(w.t.c, record), 0u);
    EXPECT_EQ(rd8(w.t.c, descriptor + 11), 9);
  }
}

TEST_F(StructureSequences, AMapModuleOwnerIsCountedDownToItsCompletion) {
  constexpr u32 owner = 0x5f0000;
  // A count of 2 drops to 1 and changes nothing else in the owner; a count of 1 drops to 0 and
  // completes it.
  for (u8 runs : {2, 1}) {
    SequenceWorld w;
    // The part count has its top bit set here, unlike in the structure tests, and the end of the
    // sequence goes to the owner's counter at +16.
    w.sequence(0x81, 2);
    wr32(w.t.c, record + 4, owner);
    wr8(w.t.c, owner + 16, runs);
    // Starting from all ones shows which bits the completion clears: 0xFF becomes 0xD1, so 0x2E is
    // gone.
    wr8(w.t.c, owner + 15, 0xFF);
    wr8(w.t.c, owner + 18, 2);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(rd8(w.t.c, owner + 16), runs - 1);
    const bool done = runs == 1;
    EXPECT_EQ(rd8(w.t.c, owner + 15), done ? 0xD1 : 0xFF);
    EXPECT_EQ(rd16(w.t.c, owner + 8), done ? 300 : 0);
    // The 2 stored at +18 gives 2 * 1700 = 3400, the same factor as for structures.
    EXPECT_EQ(rd32(w.t.c, owner + 528), done ? 3400u : 0u);
    EXPECT_EQ(w.calls_of(L::announce_message_2095.address).size(), done ? 1u : 0u);
    EXPECT_EQ(rd32(w.t.c, record), 0u) << "the slot is freed either way";
  }
}

TEST_F(StructureSequences, FortyPartsStopTheGame) {
  // The stub for the fatal exit returns, so the run can finish and show that no part was drawn.
  sequence(40, 3);
  ASSERT_TRUE(run());
  EXPECT_EQ(calls_of(L::fatal_error_exit_14.address).size(), 1u);
  EXPECT_TRUE(calls_of(slot7_code).empty());
}

// The side event sequences.
struct SideWorld : SequenceWorld {
  SideWorld() {
    // Four slots of 20 bytes each; 0xFFFFFFFF in the first word marks a slot as free.
    for (u32 k = 0; k < 4; ++k) wr32(t.c, L::elimination_queue + 20 * k, 0xFFFFFFFF);
    // Stands for one step of a sequence: it notes the side that was loaded, raises the value by
    // one and sets carry once the value reaches `finish_at`. A slot at step 3 is therefore written
    // back as 4.
    t.stub(L::step_event_sequence.address, {.body = [](CpuState& c) {
             stepped.push_back(get(c, L::sequence_side));
             put(c, L::side_event_value, get(c, L::side_event_value) + 1);
             c.cf = get(c, L::side_event_value) >= finish_at;
           }});
    stepped.clear();
    // High enough that no sequence ends by itself; a test sets 0 to make the first step an ending.
    finish_at = 100;
  }
  void slot(u32 k, u32 step, u8 side) {
    wr32(t.c, L::elimination_queue + 20 * k, step);
    wr32(t.c, L::elimination_queue + 20 * k + 4, 40 + k);
    wr8(t.c, L::elimination_queue + 20 * k + 8, side);
  }
  static inline std::vector<u32> stepped;
  static inline u32 finish_at = 100;
};

class SideSequences : public ::testing::Test, public SideWorld {};

TEST_F(SideSequences, EachSlotInUseStepsOnceAndTheGlobalsComeBack) {
  slot(0, 3, 1);
  slot(2, 7, 3);
  // Values that differ from those in the slots, so that a global left over from a slot would be
  // noticed.
  put(t.c, L::side_event_value, 11);
  put(t.c, L::sequence_param, 12);
  put(t.c, L::sequence_side, 13);
  ASSERT_TRUE(t.run(L::run_side_event_sequences.address));
  EXPECT_EQ(stepped, (std::vector<u32>{1, 3}));
  EXPECT_EQ(rd32(t.c, L::elimination_queue), 4u);
  EXPECT_EQ(rd32(t.c, L::elimination_queue + 40), 8u);
  EXPECT_EQ(get(t.c, L::side_event_value), 11u);
  EXPECT_EQ(get(t.c, L::sequence_param), 12u);
  EXPECT_EQ(get(t.c, L::sequence_side), 13u);
  EXPECT_EQ(get(t.c, L::fatal_error_text), L::label_sequences_done);
}

TEST_F(SideSequences, TwoEndingInALinkGameWithPlayersLeftFreeBothSlots) {
  slot(0, 3, 1);
  slot(1, 7, 2);
  // Both slots end on their first step, yet with two sides in play the mission goes on.
  finish_at = 0;
  put(t.c, L::link_game_active, 1);
  put(t.c, L::sides_in_play, 2);
  ASSERT_TRUE(t.run(L::run_side_event_sequences.address));
  EXPECT_EQ(rd32(t.c, L::elimination_queue), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(t.c, L::elimination_queue + 20), 0xFFFFFFFFu);
  EXPECT_TRUE(calls_of(L::end_mission.address).empty());
}

TEST_F(SideSequences, AnEndingAloneEndsTheMissionOnTheSessionsStack) {
  for (bool link : {false, true}) {
    SideWorld w;
    w.slot(0, 3, 1);
    w.slot(1, 7, 2);
    // Set after `w` is built, because its constructor puts 100 back.
    SideWorld::finish_at = 0;
    put(w.t.c, L::link_game_active, link);
    put(w.t.c, L::sides_in_play, 1);
    put(w.t.c, L::session_stack_pointer, 0x6FFF0000);
    // The result is ignored: the routine moves to the session's stack before it ends the mission,
    // so it does not return to this call in the usual way.
    w.t.run(L::run_side_event_sequences.address);
    EXPECT_EQ(SideWorld::stepped.size(), 1u) << "the other slot waits";
    const auto ends = w.calls_of(L::end_mission.address);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].esp, 0x6FFF0000u);
    EXPECT_EQ(get(w.t.c, L::menu_active_flag), 1u);
    EXPECT_EQ(w.calls_of(L::stop_music_win_2.address).size(), link ? 1u : 0u);
    EXPECT_EQ(get(w.t.c, L::fatal_error_text), link ? L::label_last_player_left : L::label_mission_decided);
  }
}

}  // namespace
}  // namespace kolv
