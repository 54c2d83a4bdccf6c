// The DOS session's per-side end tests: the walk of the elimination queue.
#include <cstdio>
#include <string>
#include <vector>

#include "function_tables.h"
#include "panic_message.h"
#include "play_start_fixture.h"
#include "session_dos/play_start.h"

namespace kolv::testing {
namespace {

using recomp::rd32;
using recomp::wr32;
using recomp::wr8;

// What the elimination sequence stub does for each entry it is run for: the
// counter it leaves, and whether the side's end is reached.
struct SideEndScript {
  // Indexed by run number, not by queue entry, and read with at(), so a run beyond the script
  // throws instead of passing unnoticed.
  std::vector<u32> counters;
  std::vector<bool> ended;
  // Counts the stub's calls and is also the index of the next script element, so a fresh script
  // must start it at 0.
  u32 runs = 0;
  u32 esp_at_level_end = 0;
  u32 level_ends = 0;
};
// The level-end body captures nothing and notes its findings here, so the object outlives a test
// and the constructor has to reset it.
SideEndScript side_script;

constexpr u32 startup_stack = 0x6FFF0000u;

class DosBodyPlayStartSideEndTest : public ::testing::Test, public DosBodyPlayStartWorld {
 protected:
  // Installs the real walk and stubs what it calls, then frees all four entries and gives the
  // three globals values that no entry uses.
  DosBodyPlayStartSideEndTest() {
    side_script = SideEndScript{};
    t.install(D::run_side_end_tests.address, &dos_session::play_start::run_side_end_tests);
    // The stub is declared to keep no registers, so the walk has to hold its own count and entry
    // address across the call. Carry is the answer: set means the side has ended.
    t.stub(D::side_end_test.address, {.body = [](CpuState& c) {
             const u32 n = side_script.runs++;
             put(c, D::elimination_counter, side_script.counters.at(n));
             c.cf = side_script.ended.at(n) ? 1 : 0;
           }, .kept = recomp::testing::kept_registers::none});
    t.stub(D::stop_all_music_sequences_dos.address);
    // The level end, a label of the body: here it notes the stack and unwinds.
    t.install(D::level_end_point.address, [](CpuState& c) {
      side_script.esp_at_level_end = c.esp;
      ++side_script.level_ends;
      // The unwind mark makes run() return false, which is how the tests tell a level end from a
      // walk that returned normally.
      c.return_check = recomp::body_unwind_mark;
    });
    put(t.c, D::startup_stack_pointer, startup_stack);
    // Entries are 20 bytes apart, and all ones in the first dword marks one free; entry 3 starts
    // at offset 60.
    for (u32 k = 0; k < 4; ++k) wr32(t.c, D::elimination_queue + 20 * k, 0xFFFFFFFFu);
    put(t.c, D::elimination_counter, 0x1111);
    put(t.c, D::region_heir_side, 0x2222);
    put(t.c, D::eliminated_side, 0x33);
  }

  // Entry k in use for side `side` with its counter and heir.
  void use_entry(u32 k, u32 counter, u32 heir, u8 side) {
    // The first dword is both the counter and the in-use mark, so a counter of 0xFFFFFFFF would
    // leave the entry free. The heir is a dword at +4 and the side a byte at +8.
    wr32(t.c, D::elimination_queue + 20 * k, counter);
    wr32(t.c, D::elimination_queue + 20 * k + 4, heir);
    wr8(t.c, D::elimination_queue + 20 * k + 8, side);
  }

  u32 entry_state(u32 k) { return rd32(t.c, D::elimination_queue + 20 * k); }

  // The walk loads each entry into these globals for the sequence, so the constructor's values
  // must be back once it returns.
  void expect_globals_restored() {
    EXPECT_EQ(get(t.c, D::elimination_counter), 0x1111u);
    EXPECT_EQ(get(t.c, D::region_heir_side), 0x2222u);
    EXPECT_EQ(get(t.c, D::eliminated_side), 0x33u);
  }
};

TEST_F(DosBodyPlayStartSideEndTest, FourFreeEntriesRunNothingAndKeepTheGlobals) {
  // Every byte differs from the saved side 0x33, so the result shows that only AL changes:
  // 0xAABBCCDD becomes 0xAABBCC33.
  t.c.eax = 0xAABBCCDD;
  ASSERT_TRUE(t.run(D::run_side_end_tests.address));
  EXPECT_TRUE(t.calls().empty());
  expect_globals_restored();
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  // EAX comes back with the saved side in AL.
  EXPECT_EQ(t.c.eax, 0xAABBCC33u);
  // The count runs down from 4 even when no entry is in use.
  EXPECT_EQ(t.c.ecx, 0u);
}

TEST_F(DosBodyPlayStartSideEndTest, EachEntryInUseRunsTheSequenceWithItsValuesAndKeepsTheNewCounter) {
  // Entries 1 and 3 stay free, so the runs come at counts 4 and 2, the second with ESI at 2 * 20 =
  // 40 bytes into the queue.
  use_entry(0, 5, 2, 1);
  use_entry(2, 9, 3, 4);
  side_script.counters = {6, 10};
  side_script.ended = {false, false};
  ASSERT_TRUE(t.run(D::run_side_end_tests.address));
  const std::vector<StubCall> runs = calls_of(D::side_end_test.address);
  ASSERT_EQ(runs.size(), 2u);
  // The walk's count (4, 3, ...) in ECX and the entry in ESI, as saved around the call.
  EXPECT_EQ(runs[0].ecx, 4u);
  EXPECT_EQ(runs[0].esi, D::elimination_queue);
  EXPECT_EQ(runs[1].ecx, 2u);
  EXPECT_EQ(runs[1].esi, D::elimination_queue + 40);
  EXPECT_EQ(entry_state(0), 6u);
  EXPECT_EQ(entry_state(1), 0xFFFFFFFFu);
  EXPECT_EQ(entry_state(2), 10u);
  expect_globals_restored();
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(side_script.level_ends, 0u);
}

TEST_F(DosBodyPlayStartSideEndTest, TheSequenceSeesTheEntrysCounterHeirAndSide) {
  use_entry(1, 17, 3, 2);
  side_script.counters = {18};
  side_script.ended = {false};
  static u32 seen[3];
  // This body replaces the fixture's stub and leaves the counter alone, so entry 1 gets its own 17
  // written back.
  t.stub(D::side_end_test.address, {.body = [](CpuState& c) {
           seen[0] = get(c, D::elimination_counter);
           seen[1] = get(c, D::region_heir_side);
           seen[2] = get(c, D::eliminated_side);
           c.cf = 0;
         }});
  ASSERT_TRUE(t.run(D::run_side_end_tests.address));
  EXPECT_EQ(seen[0], 17u);
  EXPECT_EQ(seen[1], 3u);
  EXPECT_EQ(seen[2], 2u);
  EXPECT_EQ(entry_state(1), 17u);  // the counter as the sequence left it
}

TEST_F(DosBodyPlayStartSideEndTest, AnEndedSideFreesItsEntryAndLeavesForTheLevelEndOnTheStartupStack) {
  struct Case {
    const char* what;
    bool link;
    u16 sides;
    bool level_end;
    bool music_stopped;
  };
  const Case cases[] = {
      {"no link", false, 4, true, false},
      {"link, two sides left", true, 2, false, false},
      {"link, one side left", true, 1, true, true},
      {"link, none left", true, 0, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    side_script = SideEndScript{};
    // The first run ends its side, so entry 0 becomes free and 40 is not kept; 50 reaches entry 3
    // only if the walk goes on.
    side_script.counters = {40, 50};
    side_script.ended = {true, false};
    t.forget_calls();
    // A case that left for the level end has moved ESP to the start-up stack, so each case sets it
    // again.
    t.c.esp = recomp::testing::initial_stack_pointer;
    put(t.c, D::game_suspended, 0);
    put(t.c, D::elimination_counter, 0x1111);
    put(t.c, D::region_heir_side, 0x2222);
    put(t.c, D::eliminated_side, 0x33);
    use_entry(0, 30, 1, 1);
    use_entry(3, 7, 0, 4);
    put(t.c, D::link_play_flag, k.link ? 1 : 0);
    put(t.c, D::sides_in_play, k.sides);

    EXPECT_EQ(t.run(D::run_side_end_tests.address), !k.level_end);
    EXPECT_EQ(entry_state(0), 0xFFFFFFFFu);
    EXPECT_EQ(side_script.level_ends, k.level_end ? 1u : 0u);
    EXPECT_EQ(count(D::stop_all_music_sequences_dos.address), k.music_stopped ? 1u : 0u);
    if (k.level_end) {
      EXPECT_EQ(side_script.esp_at_level_end, startup_stack);
      EXPECT_EQ(get(t.c, D::game_suspended), 1u);
      EXPECT_EQ(side_script.runs, 1u);  // the rest of the walk is abandoned
      // Entry 3 still holds 7 because the walk left before reaching it.
      EXPECT_EQ(entry_state(3), 7u);
      EXPECT_EQ(t.c.interrupts_disabled, 0);
    } else {
      EXPECT_EQ(side_script.runs, 2u);
      EXPECT_EQ(entry_state(3), 50u);
      EXPECT_EQ(get(t.c, D::game_suspended), 0u);
      EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
      expect_globals_restored();
    }
  }
}

TEST(DosBodyPlayStartEntries, TheDataBeforeTheLevelSetUpStopsTheGameWhenEntered) {
  GuestHarness t;
  // The table is a list of parts, each a list of entries, and all are installed so that the
  // addresses below resolve as they do in the release.
  for (const auto& part : dos_session_play_start_table.dos)
    for (const recomp::FunctionEntry& e : part) t.install(e.address, e.function);
  for (const u32 address : {0x1003dc4u, 0x1003dcfu, 0x1003dd3u}) {
    char where[16];
    std::snprintf(where, sizeof where, "0x%08x", address);
    const std::string message = recomp::testing::panic_message([&] { t.run(address); });
    EXPECT_NE(message.find("an entry inside another routine's code"), std::string::npos) << message;
    EXPECT_NE(message.find(where), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace kolv::testing
