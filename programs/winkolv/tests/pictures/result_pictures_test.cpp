// The victory and defeat pictures of the level result screens: the cycle
// through a world's four candidates, the start table, missing pictures and
// the linked-game names.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "pictures/result_pictures.h"

namespace kolv::testing {
namespace {

// Runs the victory and the defeat picture routines of both releases through the same tests, with a
// table that names the memory each of them uses. The routine moves a stored index to the next of
// four candidates, tries to open it, goes on to the next on a miss and loads the first one found;
// a linked game builds a name in a buffer and loads it without trying. The index stays in memory
// between runs, so tests either rely on it or set it first, and reset_record() clears just the
// recorded calls and opens.
constexpr u32 scratch = 0x3000000;       // candidate lists, names, start table
constexpr u32 names_area = scratch + 0x1000;
constexpr u32 start_table = scratch + 0x2000;
constexpr u8 level = 3;
constexpr u8 world = 2;

// One outcome's routine and tables.
template <class L>
struct OutcomeTables {
  const char* name;
  recomp::Routine routine;
  // The number of the candidate used last. The routine moves it on before it looks up a name, so 0
  // leads to candidate 1.
  recomp::Global<u32> index;
  u32 lists, side_names, buffer;
  bool victory;
};

// The tests loop over both entries, so a routine that used the other outcome's index, lists or
// buffer would fail on the addresses.
template <class L>
std::vector<OutcomeTables<L>> outcomes() {
  return {{"victory", L::load_victory_picture, L::victory_candidate_index, L::victory_candidate_lists,
           L::victory_side_names, L::victory_name_buffer, true},
          {"defeat", L::load_defeat_picture, L::defeat_candidate_index, L::defeat_candidate_lists,
           L::defeat_side_names, L::defeat_name_buffer, false}};
}

template <class L>
class ResultPictures : public ReleaseHarness<L> {
 public:
  ResultPictures() {
    this->put(L::current_level_number, level);
    this->set_byte(L::level_records + level * 240 + 0x6e, world);
    // Stands in for the file search: the carry flag reports a miss. The abort flag is noted before
    // the stub may set it, so abort_at_open holds what the routine left there and not the stub's
    // own answer.
    this->stub(L::try_open_data_file, {.body = [this](CpuState& c) {
                                         const StubCall& call = this->t.calls().back();
                                         abort_at_open.push_back(recomp::get(c, L::file_abort_flag));
                                         opened.push_back(call.edx);
                                         // Names are told apart by address, not by text. The
                                         // candidates need no text at all, because nothing in
                                         // these tests reads one.
                                         const bool missing = missing_names.count(call.edx) != 0;
                                         c.cf = missing;
                                         if (missing && abort_on_miss) recomp::put(c, L::file_abort_flag, 1);
                                       }});
    this->stub(L::load_lbm_picture, {.body = {}, .kept = kept_registers::none});
    this->stub(L::fill_small_table_with_16, {.body = {}, .kept = kept_registers::none});
    // This stub returns instead of ending the program, which lets a test look at the calls and the
    // return address afterwards.
    this->stub(L::fatal_file_error_exit, {.body = {}, .kept = kept_registers::none});
  }

  // Candidate k of the world's list for an outcome's table.
  static u32 candidate(const OutcomeTables<L>& o, u32 k) { return names_area + (o.victory ? 0 : 0x100) + 0x10 * k; }
  void lay_out_candidates(const OutcomeTables<L>& o) {
    const u32 list = scratch + (o.victory ? 0 : 0x40);
    // Five worlds have an entry, but only the level's world gets a real list. With any other world
    // the opened address would not match.
    for (u32 w = 0; w < 5; ++w) this->set_dword(o.lists + 4 * w, w == world ? list : 0xDEAD0000u);
    for (u32 k = 0; k < 4; ++k) this->set_dword(list + 4 * k, candidate(o, k));
  }
  // Leaves memory, the index and the missing names as they are, so a cycle can continue from one
  // run to the next.
  void reset_record() {
    this->t.forget_calls();
    opened.clear();
    abort_at_open.clear();
  }
  // Reads a fixed number of bytes and does not stop at a zero, so the terminator and the filler
  // behind it can be compared as well.
  std::string text(u32 address, u32 size) {
    std::string s;
    for (u32 i = 0; i < size; ++i) s.push_back(static_cast<char>(this->byte(address + i)));
    return s;
  }

  std::set<u32> missing_names;
  bool abort_on_miss = false;
  std::vector<u32> opened;
  std::vector<u8> abort_at_open;
};
TYPED_TEST_SUITE(ResultPictures, Releases);

TYPED_TEST(ResultPictures, ConsecutiveResultsCycleThroughTheWorldsFourPictures) {
  using L = TypeParam;
  for (const OutcomeTables<L>& o : outcomes<L>()) {
    SCOPED_TRACE(o.name);
    this->lay_out_candidates(o);
    this->put(L::victory_streak_counter, 2);
    // The index is not set here: it counts on from 0 in a new fixture, and the fifth run shows the
    // wrap from 3 to 0 and on to 1.
    for (const u32 expected : {1u, 2u, 3u, 0u, 1u}) {
      SCOPED_TRACE(expected);
      this->reset_record();
      // Starts at 1 so that the 0 seen at the open proves the routine clears it before the first
      // try.
      this->put(L::file_abort_flag, 1);
      this->run(o.routine);
      EXPECT_EQ(this->get(o.index), expected);
      ASSERT_EQ(this->opened, std::vector<u32>{this->candidate(o, expected)});
      EXPECT_EQ(this->abort_at_open, std::vector<u8>{0});
      EXPECT_EQ(this->calls(), (std::vector<u32>{L::try_open_data_file.address, L::load_lbm_picture.address}));
      EXPECT_EQ(this->calls_of(L::load_lbm_picture)[0].edx, this->candidate(o, expected));
      EXPECT_EQ(this->get(L::current_world_type), world);
      EXPECT_EQ(this->get(L::picture_world_type), world);
      // Only the start table's path counts the streak.
      EXPECT_EQ(this->get(L::victory_streak_counter), 2u);
    }
  }
}

TYPED_TEST(ResultPictures, TheStartTableChoosesTheFirstCandidateAndCountsTheStreak) {
  using L = TypeParam;
  struct Case {
    u8 start_byte;
    u32 first;  // ((byte AND 7) + 1) AND 3
    u32 streak_before, victory_streak;
  };
  // For 0x0e the low three bits are 6, plus 1 is 7, and AND 3 leaves 3. For 0xff they are 7, and 8
  // AND 3 is 0. The streak goes up by one after a victory and wraps, so 3 and 7 both come to 0.
  const Case cases[] = {{0x00, 1, 0, 1}, {0x03, 0, 3, 0}, {0x05, 2, 1, 2}, {0x0e, 3, 2, 3}, {0xff, 0, 7, 0}};
  this->put(L::picture_start_flag, 1);
  this->put(L::picture_start_table_pointer, start_table);
  // The offsets end in 5 so that they cannot be mistaken for a plain multiple of the world: world
  // 2 reads byte 0x25 of the table, and the 0x55 put at 0x24 catches a read one byte too low.
  for (u32 w = 0; w < 5; ++w) this->set_dword(L::picture_start_offsets + 4 * w, 0x10 * w + 5);
  for (const OutcomeTables<L>& o : outcomes<L>()) {
    this->lay_out_candidates(o);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(o.name) + " start byte " + std::to_string(k.start_byte));
      this->set_byte(start_table + 0x10 * world + 5, k.start_byte);
      this->set_byte(start_table + 0x10 * world + 4, 0x55);
      // The normal cycle would go from 2 to 3. The start byte has to replace the index, not add to
      // it.
      this->put(o.index, 2);
      this->put(L::victory_streak_counter, k.streak_before);
      this->reset_record();
      this->run(o.routine);
      EXPECT_EQ(this->get(o.index), k.first);
      EXPECT_EQ(this->opened, std::vector<u32>{this->candidate(o, k.first)});
      // A defeat on this path sets the streak back to 0, whatever it was.
      EXPECT_EQ(this->get(L::victory_streak_counter), o.victory ? k.victory_streak : 0u);
    }
  }
}

TYPED_TEST(ResultPictures, MissingPicturesAreSkippedUntilFiveTriesEndTheGame) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::vector<u32> missing;  // candidate numbers
    bool abort;
    std::vector<u32> tried;
    bool loaded;
  };
  // From index 0 the first try is candidate 1. With all four missing, the fifth try is candidate 1
  // again, and its miss ends the search.
  const Case cases[] = {
      {"two missing", {1, 2}, false, {1, 2, 3}, true},
      {"only the first is there", {1, 2, 3}, false, {1, 2, 3, 0}, true},
      {"all missing", {0, 1, 2, 3}, false, {1, 2, 3, 0, 1}, false},
      {"a miss that may not be retried", {1}, true, {1}, false},
  };
  for (const OutcomeTables<L>& o : outcomes<L>()) {
    this->lay_out_candidates(o);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(o.name) + ": " + k.name);
      this->put(o.index, 0);
      this->missing_names.clear();
      for (const u32 m : k.missing) this->missing_names.insert(this->candidate(o, m));
      this->abort_on_miss = k.abort;
      this->reset_record();
      this->run(o.routine);
      std::vector<u32> expected;
      for (const u32 n : k.tried) expected.push_back(this->candidate(o, n));
      EXPECT_EQ(this->opened, expected);
      EXPECT_EQ(this->abort_at_open, std::vector<u8>(k.tried.size(), 0));
      // The index stays at the last candidate tried, even when the search failed.
      EXPECT_EQ(this->get(o.index), k.tried.back());
      const auto loads = this->calls_of(L::load_lbm_picture);
      const auto exits = this->calls_of(L::fatal_file_error_exit);
      if (k.loaded) {
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].edx, expected.back());
        EXPECT_TRUE(exits.empty());
      } else {
        EXPECT_TRUE(loads.empty());
        // Reached by a jump: the exit finds the routine's own return address.
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_EQ(exits[0].return_address, recomp::testing::sentinel_return_address);
        EXPECT_EQ(this->calls().back(), L::fatal_file_error_exit.address);
      }
    }
  }
}

TYPED_TEST(ResultPictures, ALinkedGameLoadsTheSidesNameWithTheWorldsLetter) {
  using L = TypeParam;
  struct Case {
    const char* name;
    const char* expected;  // the buffer's first 13 bytes
  };
  // The expected text holds zeros inside, so it is compared with an explicit length of 13: eight
  // characters, ".lbm" and a terminator. Where the name is shorter, the filler 0xee must still
  // follow the terminator.
  const Case cases[] = {
      {"hill", "Xill.lbm\0\xee\xee\xee\xee"},
      {"abcdefghijk", "Xbcdefgh.lbm\0"},
      {"abcdefgh", "Xbcdefgh.lbm\0"},
      {"", "Xlbm\0\xee\xee\xee\xee\xee\xee\xee\xee"},
  };
  constexpr u8 side = 2;
  this->put(L::link_game_flag, 1);
  this->put(L::local_player_side, side);
  this->put(L::picture_start_flag, 1);  // no start table in a linked game
  for (u32 w = 0; w < 5; ++w) this->set_byte(L::world_letters + w, w == world ? 'X' : 'q');
  for (const OutcomeTables<L>& o : outcomes<L>()) {
    this->lay_out_candidates(o);
    // From 3 the index wraps to 0 and then moves on by one with each run, so case n is always met
    // at name n.
    this->put(o.index, 3);
    this->put(L::victory_streak_counter, 1);
    for (u32 n = 0; n < std::size(cases); ++n) {
      const Case& k = cases[n];
      SCOPED_TRACE(std::string(o.name) + ": " + k.name);
      // The side's names in turn 0, 1, 2, 3; the other sides' point nowhere.
      const u32 name = names_area + 0x800 + 0x20 * n;
      // The bound includes the terminator, which the routine needs to find the end of a short
      // name. For the empty name it is the one byte written.
      for (u32 i = 0; i <= std::strlen(k.name); ++i) this->set_byte(name + i, static_cast<u8>(k.name[i]));
      for (u32 s = 0; s < 4; ++s) this->set_dword(o.side_names + 16 * s + 4 * n, s == side ? name : 0xBAD0000u);
      for (u32 i = 0; i < 16; ++i) this->set_byte(o.buffer + i, 0xee);
      this->reset_record();
      this->run(o.routine);
      EXPECT_EQ(this->get(o.index), n);
      EXPECT_EQ(this->text(o.buffer, 13), std::string(k.expected, 13));
      EXPECT_EQ(this->text(o.buffer + 13, 3), std::string("\xee\xee\xee"));
      // A linked game makes no try to open the file first, so there is no search and no skipping
      // here; the finished name goes straight to the load.
      EXPECT_EQ(this->calls(), (std::vector<u32>{L::load_lbm_picture.address, L::fill_small_table_with_16.address}));
      EXPECT_EQ(this->calls_of(L::load_lbm_picture)[0].edx, o.buffer);
      EXPECT_EQ(this->get(L::victory_streak_counter), 1u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
