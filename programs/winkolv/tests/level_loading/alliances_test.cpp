// The alliance markers of a linked game, alliance mode of the message line,
// the prefix in front of the line and the alliance orders (Windows release).
#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

using Row = std::array<u8, 3>;
using Relation = std::pair<u8, u8>;  // side s counts side t as its ally
namespace kept = testing::kept_registers;

// Plays two parts: in the relation table it says that a side does not count the column's side as
// an ally, and in the selected slot it says that nothing is selected. Side 0 is stored as 0, so a
// zeroed relation table would not mean "no alliances".
constexpr u8 none = 0xFF;
// Real markers are twice the side number, 0 to 6, so 8 lies just past the last side and stands for
// an empty slot.
constexpr u8 no_marker = 8;
// Added to a marker without disturbing the side in it: side 3 is 6 unmarked and 0x86 marked.
constexpr u8 mark = 0x80;
constexpr u8 in_game = 0x80;

// The unmarked image of the three tables: rows for four, three and two
// players, each naming the other sides.
constexpr std::array<u8, 27> marker_template = {
    2, 4, 6, 0, 4, 6, 0, 2, 6, 0, 2, 4,  // four players
    2, 4, 8, 0, 4, 8, 0, 2, 8,           // three players
    2, 8, 8, 0, 8, 8,                    // two players
};
// Indexed by side, not computed by a shift: side 3 has the lowest bit, 0x08, while side 0 has
// 0x10.
constexpr std::array<u8, 4> side_bits = {0x10, 0x20, 0x40, 0x08};
// Distinct addresses that are compared but not read through here. By index the tests expect 0 for
// no ally, 1 for a pending request, 2 for a marked selection, 3 for the allies and 4 for an
// unmarked selection.
constexpr std::array<u32, 5> prefix_pointers = {0x600100, 0x600200, 0x600300, 0x600400, 0x600500};

// A linked game of four players with all four sides in it; the local side
// is 1. The relation table names no alliances and the marker tables hold
// stale bytes until a rebuild.
class AllianceGame : public ReleaseHarness<Win> {
 public:
  using L = Win;
  AllianceGame() {
    put(L::local_player_side, 1);
    put(L::game_mode_byte, 1);
    put(L::session_player_count, 4);
    put(L::sides_in_game_count, 4);
    for (u32 s = 0; s < 4; ++s) {
      set_byte(L::side_in_game + s, in_game);
      set_byte(L::side_in_session + s, 1);
      set_byte(L::side_bit_table + s, side_bits[s]);
    }
    // Four rows of four bytes: byte 4 * s + t is what side s holds about side t.
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_relation_table + i, none);
    for (u32 i = 0; i < marker_template.size(); ++i) {
      set_byte(L::alliance_marker_template + i, marker_template[i]);
      set_byte(L::alliance_marker_tables + i, 0x5A);
    }
    for (u32 n = 0; n < prefix_pointers.size(); ++n) set_dword(L::message_prefix_texts + 4 * n, prefix_pointers[n]);
    put(L::selected_alliance_slot, none);
  }
  // Writes the ally's own number into its column, one way: {1, 0} puts 0 at offset 4 and leaves
  // side 0's row alone. Earlier relations stay, so a test that loops over cases has to refill the
  // table with `none` first.
  void relate(std::initializer_list<Relation> pairs) {
    for (const auto& [s, t] : pairs) set_byte(L::side_relation_table + 4 * s + t, t);
  }
  void ally(u8 a, u8 b) { relate({{a, b}, {b, a}}); }
  // A count other than 4 or 3 falls through to the two-player table.
  static u32 table_for(u16 players) {
    return players == 4 ? L::alliance_marker_tables
           : players == 3 ? L::alliance_markers_three_players
                          : L::alliance_markers_two_players;
  }
  // Reads the player count and the local side at the moment of the call, so both must be in place
  // before `row` or `set_row` is used. With four players and side 1 the row starts 3 bytes into
  // the table and its slots 0, 1 and 2 stand for sides 0, 2 and 3.
  u32 local_row() { return table_for(get(L::session_player_count)) + 3 * get(L::local_player_side); }
  Row row() {
    const u32 r = local_row();
    return {byte(r), byte(r + 1), byte(r + 2)};
  }
  void set_row(Row values) {
    for (u32 k = 0; k < 3; ++k) set_byte(local_row() + k, values[k]);
  }
  // Runs `r` with marker values in the registers it is said to keep.
  CpuState run_poisoned(recomp::Routine r) {
    // The snapshot is taken after the poisoning, so it can be compared with the state after the
    // run. A routine that takes an input in a register can't be run this way, because the poison
    // would overwrite the input; those tests poison first and then set the register.
    t.poison_registers();
    const CpuState before = t.c;
    run(r);
    return before;
  }
};

// ---------------------------------------------------------------------------
// Rebuilding the local row from the relation table.

struct RebuildCase {
  const char* what;
  u16 players;
  // Stored as given and not derived from `out_of_game`, so a case has to keep the two in step
  // itself.
  u16 sides_left;
  std::vector<u8> out_of_game;
  std::vector<Relation> relations;
  Row expected;
  u8 last_relation_byte = none;  // side 3's own column, written as it is
};

using AllianceMarkers = AllianceGame;

// An ally still in the game gets its marker with bit 7 set, and a side that left gets 8. Unmarked
// slots also turn to 8 once the distinct sides named anywhere in the relation table reach the
// sides in the game less one. With relations 1-0, 0-1 and 3-2 the table names 0, 1 and 2, which is
// three against a limit of 4 - 1, so sides 2 and 3 can't be joined. With two sides left the whole
// row is empty, even the slot of an ally.
TEST_F(AllianceMarkers, RebuildShowsAlliesMarkedAndJoinableSidesUnmarked) {
  const RebuildCase cases[] = {
      {"no alliances", 4, 4, {}, {}, {0, 4, 6}},
      {"an ally of the local side", 4, 4, {}, {{1, 0}, {0, 1}}, {0x80, 4, 6}},
      {"three distinct sides allied with four in the game", 4, 4, {}, {{1, 0}, {0, 1}, {3, 2}}, {0x80, 8, 8}},
      {"two allied with three in the game", 4, 3, {3}, {{1, 0}, {0, 1}}, {0x80, 8, 8}},
      {"a side that left the game", 4, 3, {3}, {}, {0, 4, 8}},
      {"an ally that left the game", 4, 3, {0}, {{1, 0}}, {8, 4, 6}},
      {"only two sides left", 4, 2, {2, 3}, {{1, 0}, {0, 1}}, {8, 8, 8}},
      {"three players", 3, 3, {}, {}, {0, 4, 8}},
      {"the two-player table, two sides left", 2, 2, {}, {}, {8, 8, 8}},
      // The count of distinct sides comes back in DH; the last relation
      // byte + 1, left in DL, does not add to it.
      {"a last relation byte of 2", 4, 4, {}, {}, {0, 4, 6}, 2},
      {"a last relation byte of 255", 4, 4, {}, {{3, 2}}, {0, 4, 6}, 255},
      {"a last relation byte of 253", 4, 4, {}, {}, {0, 4, 6}, 253},
      {"three distinct sides with the last byte of 2", 4, 4, {}, {{1, 0}, {0, 1}}, {0x80, 8, 8}, 2},
  };
  for (const RebuildCase& k : cases) {
    SCOPED_TRACE(k.what);
    // The cases share one fixture, so relations and sides left over from the case before must be
    // wiped.
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_relation_table + i, none);
    for (u32 s = 0; s < 4; ++s) set_byte(L::side_in_game + s, in_game);
    // The byte is nonzero and yet the side counts as out, so a routine that merely tested for
    // nonzero would fail these cases.
    for (u8 s : k.out_of_game) set_byte(L::side_in_game + s, 0x01);
    relate({});
    for (const auto& [s, t] : k.relations) relate({{s, t}});
    // Offset 15 is 4 * 3 + 3. It is written after the relations so that the case's value is the
    // one that stands; a value of 2 here also counts as a named side, as the last case shows.
    set_byte(L::side_relation_table + 15, k.last_relation_byte);
    put(L::session_player_count, k.players);
    put(L::sides_in_game_count, k.sides_left);
    // A pending request on slot 2. The rebuild has to drop it just like a plain selection.
    put(L::selected_alliance_slot, 0x82);
    const CpuState before = run_poisoned(L::rebuild_alliance_markers);
    expect_registers_kept(before);
    EXPECT_EQ(row(), k.expected);
    EXPECT_EQ(get(L::selected_alliance_slot), none);
  }
}

// Offset 3 is slot 0 of side 1's row, the marker of side 0. Side 0 also names side 1 as its ally,
// yet slot 0 of side 0's own row must stay a plain 2. Two distinct sides are below the limit of
// three, so no slot is emptied.
TEST_F(AllianceMarkers, RebuildCopiesTheWholeTemplateAndMarksOnlyTheLocalRow) {
  ally(1, 0);
  run(L::rebuild_alliance_markers);
  for (u32 i = 0; i < marker_template.size(); ++i) {
    const u8 expected = i == 3 ? static_cast<u8>(marker_template[i] | mark) : marker_template[i];
    EXPECT_EQ(byte(L::alliance_marker_tables + i), expected) << i;
  }
}

// The marker routine takes the relation byte in CL and the column in CH. It is called for columns
// 0 to 3 in order, including the local side's own column and those without an ally.
TEST_F(AllianceMarkers, RebuildHandsEachRelationColumnToTheMarkerRoutine) {
  relate({{1, 2}});
  // EAX is left out of the registers the stub promises to keep, so the rebuild must preserve its
  // caller's EAX by itself.
  stub(L::mark_alliance_markers, keeping(kept::all & ~(kept::eax | kept::ecx)));
  t.c.eax = 0x1234'5678;
  run(L::rebuild_alliance_markers);
  const auto calls = calls_of(L::mark_alliance_markers);
  ASSERT_EQ(calls.size(), 4u);
  const std::array<u8, 4> relation = {none, none, 2, none};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].ecx & 0xFF, relation[i]) << i;
    EXPECT_EQ((calls[i].ecx >> 8) & 0xFF, i) << i;
  }
  EXPECT_EQ(t.c.eax, 0x1234'5678u);
}

TEST_F(AllianceMarkers, TheCountOfDistinctSidesIsReadFromDh) {
  // Column 0 without an ally, with four sides in the game (limit 3) and with
  // three (limit 2); DL holds a value that would decide the other way.
  struct Case {
    u16 sides_left;
    u8 dh, dl;
    u8 marker;
  };
  const Case cases[] = {{4, 3, 0, no_marker}, {4, 2, 3, 0}, {3, 2, 1, no_marker}, {3, 1, 2, 0}};
  for (const Case& k : cases) {
    // The stub stands in for the routine that hands back the count, so the count can be set freely
    // without building a relation table for it. For example, DH = 2 with four sides is below 3, so
    // the marker just loses its mark and becomes 0, although DL = 3 would have emptied it.
    stub(L::clear_side_marker_table, {.body = [k](CpuState& c) {
                                        recomp::set_dh(c, k.dh);
                                        recomp::set_dl(c, k.dl);
                                      }});
    put(L::sides_in_game_count, k.sides_left);
    set_row({0x80, 4, 6});
    t.c.ecx = none;  // CL = 255 (no ally), CH = column 0
    run(L::mark_alliance_markers);
    EXPECT_EQ(row()[0], k.marker) << k.sides_left << " " << int(k.dh);
  }
}

TEST_F(AllianceMarkers, MarkingOneColumnTouchesOnlyThatSidesMarkersAndKeepsAllButEcx) {
  set_row({0x80, 0x84, 6});
  t.poison_registers();
  // The top byte of ECX is 3 while CH is 0, so a column taken from the wrong byte would work on
  // side 3's marker instead of side 0's.
  t.c.ecx = 0x0300'0000u | none;  // CL = 255 (no ally), CH = column 0
  const CpuState before = t.c;
  run(L::mark_alliance_markers);
  expect_registers_kept(before, kept::ecx);
  EXPECT_EQ(row(), (Row{0, 0x84, 6}));  // side 0 unmarked, the others untouched

  t.c.ecx = (3u << 8) | 3u;  // side 3 is an ally: marked
  run(L::mark_alliance_markers);
  EXPECT_EQ(row(), (Row{0, 0x84, 6 | mark}));
}

// ---------------------------------------------------------------------------
// Alliance mode of the message line.

using AllianceMode = AllianceGame;

// The button works in a linked game with at least three sides left and both panel locks clear. It
// then opens alliance mode with 0xFF after any mode without bit 7, rebuilding the markers, or
// closes the line with 0 without a rebuild. A refused press leaves the mode and the button byte as
// they were. The side count is compared as signed: 0xFFFF is -1 and is refused like 2.
TEST_F(AllianceMode, TheButtonSwitchesBetweenAllianceModeAndAClosedLine) {
  struct Case {
    const char* what;
    u8 game_mode;
    u16 sides_left;
    u8 lock_a, lock_b;
    u8 mode_before, mode_after;
    bool pressed, rebuilt;
  } const cases[] = {
      {"from the closed line", 1, 4, 0, 0, 0, 0xFF, true, true},
      {"from the open line", 1, 3, 0, 0, 1, 0xFF, true, true},
      {"from alliance mode", 1, 4, 0, 0, 0xFF, 0, true, false},
      {"any value with bit 7 counts as alliance mode", 1, 4, 0, 0, 0x80, 0, true, false},
      {"outside a linked game", 0, 4, 0, 0, 1, 1, false, false},
      {"two sides left", 1, 2, 0, 0, 1, 1, false, false},
      {"a negative count of sides", 1, 0xFFFF, 0, 0, 1, 1, false, false},
      {"panel lock a", 1, 4, 1, 0, 1, 1, false, false},
      {"panel lock b", 1, 4, 0, 1, 1, 1, false, false},
  };
  stub(L::rebuild_alliance_markers);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Recorded calls pile up over the cases, so each case is judged by the difference.
    const size_t rebuilds = calls_of(L::rebuild_alliance_markers).size();
    put(L::game_mode_byte, k.game_mode);
    put(L::sides_in_game_count, k.sides_left);
    put(L::panel_lock_a, k.lock_a);
    put(L::panel_lock_b, k.lock_b);
    put(L::message_line_mode, k.mode_before);
    // The button's byte is the middle one of three; its neighbours are checked after the loop to
    // catch a write that is too wide or off by one.
    set_byte(L::panel_state_bytes_after_options + 1, 0);
    run(L::toggle_alliance_mode);
    EXPECT_EQ(get(L::message_line_mode), k.mode_after);
    EXPECT_EQ(byte(L::panel_state_bytes_after_options + 1), k.pressed ? 1 : 0);
    EXPECT_EQ(calls_of(L::rebuild_alliance_markers).size() - rebuilds, k.rebuilt ? 1u : 0u);
  }
  EXPECT_EQ(byte(L::panel_state_bytes_after_options), 0);
  EXPECT_EQ(byte(L::panel_state_bytes_after_options + 2), 0);
}

// ---------------------------------------------------------------------------
// Selecting and flipping markers.

using AllianceSelection = AllianceGame;

// A new selection first flips the old slot back and then flips the new one; choosing the selected
// slot again flips it back and leaves `none`. Empty slots hold 8 and are skipped by both flips. A
// value with bit 7 set, such as 0x81, is not taken as an old selection: if it were read as slot 1,
// choosing slot 1 would deselect it instead of giving 0x84.
TEST_F(AllianceSelection, SelectingSlotsFlipsTheirMarkers) {
  struct Step {
    u8 slot;
    u8 selected;
    Row row;
  };
  struct Case {
    const char* what;
    Row start;
    u8 selected_before;
    std::vector<Step> steps;
  } const cases[] = {
      {"one slot, then the same again", {0, 4, 6}, none, {{0, 0, {0x80, 4, 6}}, {0, none, {0, 4, 6}}}},
      {"another slot flips the old one back",
       {0, 4, 6},
       none,
       {{1, 1, {0, 0x84, 6}}, {2, 2, {0, 4, 0x86}}, {6, none, {0, 4, 6}}}},  // 6 AND 3 = 2: deselect
      {"a marked ally is unmarked while selected", {0x80, 4, 6}, none, {{0, 0, {0, 4, 6}}, {0, none, {0x80, 4, 6}}}},
      {"an empty slot is selected but never flipped", {0, 8, 6}, none, {{1, 1, {0, 8, 6}}, {0, 0, {0x80, 8, 6}}}},
      {"a pending request is dropped as a selection", {0, 4, 6}, 0x81, {{1, 1, {0, 0x84, 6}}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Set once per case, because each step starts from the row and the selection that the step
    // before left.
    set_row(k.start);
    put(L::selected_alliance_slot, k.selected_before);
    for (const Step& s : k.steps) {
      SCOPED_TRACE(static_cast<int>(s.slot));
      // The upper bytes hold junk to show that the slot is taken from DL.
      t.c.edx = 0xABCD'EF00u | s.slot;
      run(L::select_alliance_slot);
      EXPECT_EQ(get(L::selected_alliance_slot), s.selected);
      EXPECT_EQ(row(), s.row);
    }
  }
}

TEST_F(AllianceSelection, TheTwoPlayerTableIsNeverFlippedButTheSelectionFollows) {
  put(L::session_player_count, 2);
  // Slot 0 holds a real marker on purpose. An 8 would be left alone with any table, so it could
  // not show that the table itself is exempt.
  set_row({0, 8, 8});
  t.c.edx = 0;
  run(L::select_alliance_slot);
  EXPECT_EQ(get(L::selected_alliance_slot), 0);
  t.c.edx = 1;
  run(L::select_alliance_slot);
  EXPECT_EQ(get(L::selected_alliance_slot), 1);
  EXPECT_EQ(row(), (Row{0, 8, 8}));
}

// The flip finds its marker at slot + 3 * side. For slot 5 and side 2 that is 1 + 6 = 7, with the
// row offset 6 left in EBX and the table's address in EBP. The marker there goes from 2 to 0x82,
// which AL holds on return while the rest of EAX is kept.
TEST_F(AllianceSelection, TheFlipLeavesItsWorkingValuesInAlEbxEdxAndEbp) {
  put(L::local_player_side, 2);
  set_row({0, 2, 6});
  t.poison_registers();
  t.c.edx = 0x7777'7705u;  // slot 5 AND 3 = 1
  const CpuState before = t.c;
  run(L::flip_alliance_marker);
  EXPECT_EQ(row(), (Row{0, 0x82, 6}));
  EXPECT_EQ(t.c.eax & 0xFF, 0x82u);
  EXPECT_EQ(t.c.eax & ~0xFFu, before.eax & ~0xFFu);
  EXPECT_EQ(t.c.edx, 7u);  // slot 1 + 3 * side 2
  EXPECT_EQ(t.c.ebx, 6u);
  EXPECT_EQ(t.c.ebp, L::alliance_marker_tables);
  expect_registers_kept(before, kept::eax | kept::ebx | kept::edx | kept::ebp);

  // Selecting hands the same values back: the flip is its tail.
  put(L::session_player_count, 3);
  // Nothing is selected yet, so there is one flip, of slot 0, and EDX comes back as 0 + 3 * 2 = 6.
  set_row({0, 2, 8});
  t.poison_registers();
  t.c.edx = 0;
  const CpuState selecting = t.c;
  run(L::select_alliance_slot);
  EXPECT_EQ(row(), (Row{0x80, 2, 8}));
  EXPECT_EQ(t.c.edx, 6u);
  EXPECT_EQ(t.c.ebp, L::alliance_markers_three_players);
  expect_registers_kept(selecting, kept::eax | kept::ebx | kept::edx | kept::ebp);
}

// The click gives a side, which has to be turned into a slot of the local row: for local side 1,
// side 2 is slot 1. For a session side with more than two players the markers are rebuilt and the
// line enters alliance mode. An unmarked marker is then selected, while an ally's is left alone,
// since flipping it would take its mark away.
TEST_F(AllianceSelection, ClickingASideInThePlayerListSelectsItsMarkerInAllianceMode) {
  struct Case {
    const char* what;
    // This changes the session's player count alone. The count of sides in the game stays at the
    // fixture's four, which is why the two-player row reads {0, 8, 8} here and not three empty
    // slots.
    u16 players;
    std::vector<Relation> relations;
    u8 side;
    u32 ecx_high;
    u8 selected;
    Row row;
    u8 mode;
  } const cases[] = {
      {"a side that may be joined", 4, {}, 2, 0, 1, {0, 0x84, 6}, 0xFF},
      {"an ally: nothing selected", 4, {{1, 0}, {0, 1}}, 0, 0, none, {0x80, 4, 6}, 0xFF},
      {"three players", 3, {}, 2, 0, 1, {0, 0x84, 8}, 0xFF},
      {"two players: only the rebuild", 2, {}, 0, 0, none, {0, 8, 8}, 1},
      {"the whole of ECX indexes the session table", 4, {}, 2, 0x100, 0x5A, {0x5A, 0x5A, 0x5A}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_relation_table + i, none);
    for (const auto& [s, t] : k.relations) relate({{s, t}});
    for (u32 i = 0; i < marker_template.size(); ++i) set_byte(L::alliance_marker_tables + i, 0x5A);
    put(L::session_player_count, k.players);
    // Neither a slot nor `none`, so a value of `none` afterwards shows that the rebuild ran, and
    // 0x5A shows that it did not.
    put(L::selected_alliance_slot, 0x5A);
    put(L::message_line_mode, 1);
    // The byte that ECX = 0x102 reaches. Side 2 itself is in the session, so a routine that looked
    // at CL alone would go on and select its marker.
    set_byte(L::side_in_session + 0x102, 0);
    t.poison_registers();
    t.c.ecx = k.ecx_high | k.side;
    const CpuState before = t.c;
    run(L::select_alliance_side);
    expect_registers_kept(before);
    EXPECT_EQ(get(L::selected_alliance_slot), k.selected);
    EXPECT_EQ(row(), k.row);
    EXPECT_EQ(get(L::message_line_mode), k.mode);
  }
}

// The session check comes before the rebuild, so an existing selection and the markers survive a
// click on an absent side.
TEST_F(AllianceSelection, ASideOutsideTheSessionChangesNothing) {
  set_byte(L::side_in_session + 3, 0);
  put(L::message_line_mode, 1);
  stub(L::rebuild_alliance_markers);
  t.c.ecx = 3;
  run(L::select_alliance_side);
  EXPECT_TRUE(calls_of(L::rebuild_alliance_markers).empty());
  EXPECT_EQ(get(L::message_line_mode), 1);
}

// ---------------------------------------------------------------------------
// The prefix in front of the message line.

using MessagePrefix = AllianceGame;

// CL is 0x80 plus side bits, or 0x8F when no side is named. A marked slot names its side: 0x84
// less the mark is 4, side 2, bit 0x40, so CL is 0xC0. With no usable slot the local side's allies
// are joined: sides 0 and 3 give 0x80 + 0x10 + 0x08 = 0x98. An unmarked slot gets its own text but
// no side bit, unless it is pending.
TEST_F(MessagePrefix, ThePrefixNamesTheSelectionOrTheAllies) {
  struct Case {
    const char* what;
    u16 players;
    u8 selected;
    Row row;
    std::vector<Relation> relations;
    u32 prefix;
    u8 cl;
    u8 marker_entry;  // 0x5A: not examined
  } const cases[] = {
      {"nothing selected, no ally", 4, none, {0, 4, 6}, {}, 0, 0x8F, 0x5A},
      {"nothing selected, allies", 4, none, {0x80, 4, 6}, {{1, 0}, {1, 3}}, 3, 0x80 | 0x10 | 0x08, 0x5A},
      {"a marked marker", 4, 1, {0, 0x84, 6}, {}, 2, 0x80 | 0x40, 0x84},
      {"an unmarked marker", 4, 2, {0, 4, 6}, {}, 4, 0x8F, 6},
      {"an empty slot falls back to the allies", 4, 1, {0, 8, 6}, {{1, 2}}, 3, 0x80 | 0x40, 0x5A},
      {"a pending request names its side", 4, 0x82, {0, 4, 6}, {}, 1, 0x80 | 0x08, 6},
      {"three players", 3, 0, {0x80, 4, 8}, {}, 2, 0x80 | 0x10, 0x80},
      {"two players: the allies", 2, 0, {0x80, 8, 8}, {{1, 0}}, 3, 0x80 | 0x10, 0x5A},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_relation_table + i, none);
    for (const auto& [s, t] : k.relations) relate({{s, t}});
    put(L::session_player_count, k.players);
    set_row(k.row);
    put(L::selected_alliance_slot, k.selected);
    // A value that is no marker, so that it survives where the routine stores no entry.
    put(L::prefix_marker_entry, 0x5A);
    t.poison_registers();
    // Set beforehand, so that a clear carry afterwards must be the routine's doing.
    t.c.cf = 1;
    const CpuState before = t.c;
    run(L::choose_message_prefix);
    EXPECT_EQ(t.c.esi, prefix_pointers[k.prefix]);
    EXPECT_EQ(t.c.ecx & 0xFF, k.cl);
    EXPECT_EQ(get(L::prefix_marker_entry), k.marker_entry);
    EXPECT_EQ(t.c.cf, 0);
    expect_registers_kept(before, kept::ecx | kept::esi);
    EXPECT_EQ(get(L::selected_alliance_slot), k.selected);
  }
}

// The outer entry strips the pending bit and passes slot 0, then builds the mask from the stored
// marker entry. The row would give side 0 and bit 0x10; the stub stores side 2's marker, so 0x40
// shows which of the two was read.
TEST_F(MessagePrefix, APendingRequestRefreshesTheMarkerThroughTheInnerEntry) {
  set_row({0, 4, 6});
  put(L::selected_alliance_slot, 0x80);
  stub(L::choose_message_prefix_for_slot, keeping(kept::all & ~(kept::ecx | kept::esi), [this](CpuState&) {
         put(L::prefix_marker_entry, 4);  // side 2
       }));
  t.c.ecx = 0xFFFF'FFFFu;
  run(L::choose_message_prefix);
  const auto calls = calls_of(L::choose_message_prefix_for_slot);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].edx & 0xFF, 0u);
  EXPECT_EQ(t.c.esi, prefix_pointers[1]);
  EXPECT_EQ(t.c.ecx, 0x80u | 0x40u);  // the whole of ECX
}

// Nothing is selected here, yet slot 0 is reported as marked, so this entry goes by DL and not by
// the stored selection.
TEST_F(MessagePrefix, TheInnerEntryTakesTheSlotInDl) {
  set_row({0x80, 4, 6});
  put(L::selected_alliance_slot, none);
  t.poison_registers();
  t.c.edx = 0x1234'5604u;  // slot 4 AND 3 = 0
  const CpuState before = t.c;
  run(L::choose_message_prefix_for_slot);
  EXPECT_EQ(t.c.esi, prefix_pointers[2]);
  EXPECT_EQ(t.c.ecx & 0xFF, 0x80u | 0x10u);
  EXPECT_EQ(get(L::prefix_marker_entry), 0x80);
  EXPECT_EQ(t.c.cf, 0);
  expect_registers_kept(before, kept::ecx | kept::esi);
}

// ---------------------------------------------------------------------------
// The alliance orders.

class AllianceOrders : public AllianceGame {
 public:
  AllianceOrders() {
    // The flag is 1 just for the length of the call and the code is wanted as the callee sees it,
    // so both are captured inside the stub.
    stub(L::submit_order, keeping(kept::all & ~kept::eax, [this](CpuState&) {
           flag_at_submit = get(L::order_submit_flag);
           code_at_submit = get(L::order_code);
         }));
    put(L::order_word_1, 0xAB00);
    put(L::order_word_2, 0xCD00);
    put(L::order_submit_flag, 0);
  }
  // The one order submitted: its code, the local side in AL, the low bytes
  // of the two words, with their high bytes kept.
  void expect_order(u8 code, u8 first, u8 second) {
    // Demands exactly one call on record, so a test with several cases must forget the calls in
    // between.
    const auto calls = calls_of(L::submit_order);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eax & 0xFF, static_cast<u32>(get(L::local_player_side)));
    EXPECT_EQ(code_at_submit, code);
    EXPECT_EQ(flag_at_submit, 1);
    EXPECT_EQ(get(L::order_submit_flag), 0);
    EXPECT_EQ(get(L::order_word_1), 0xAB00 | first);
    EXPECT_EQ(get(L::order_word_2), 0xCD00 | second);
  }
  u8 flag_at_submit = 0;
  u8 code_at_submit = 0;
};

// Carry set tells the caller that no order went out. The selection, the markers and the registers
// must come back unchanged, and the row of the two-player case has a usable marker in slot 0, so
// it is the table that causes the refusal.
TEST_F(AllianceOrders, NothingIsSubmittedWithoutAUsableSelection) {
  struct Case {
    const char* what;
    u16 players;
    u8 selected;
    Row row;
  } const cases[] = {
      {"no selection", 4, none, {0x80, 4, 6}},
      {"a request already pending", 4, 0x81, {0x80, 0x84, 6}},
      {"the two-player table", 2, 0, {0x80, 8, 8}},
      {"an empty slot", 4, 1, {0x80, 8, 6}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put(L::session_player_count, k.players);
    set_row(k.row);
    put(L::selected_alliance_slot, k.selected);
    const CpuState before = run_poisoned(L::submit_alliance_order);
    EXPECT_EQ(t.c.cf, 1);
    expect_registers_kept(before);
    EXPECT_EQ(get(L::selected_alliance_slot), k.selected);
    EXPECT_EQ(row(), k.row);
  }
  EXPECT_TRUE(calls_of(L::submit_order).empty());
}

// The words carry the asking side 1 and the asked side 3, which is 0x86 without its mark, halved.
// The rebuild clears the selection, so the pending value 0x82, slot 2 with bit 7, has to be stored
// after it.
TEST_F(AllianceOrders, AMarkedMarkerRequestsAnAllianceAndStaysSelectedAsPending) {
  for (u32 i = 0; i < marker_template.size(); ++i) set_byte(L::alliance_marker_tables + i, marker_template[i]);
  set_row({0, 4, 0x86});  // slot 2 (side 3) selected, so marked
  put(L::selected_alliance_slot, 2);
  put(L::alliance_request_timer, 0);
  const CpuState before = run_poisoned(L::submit_alliance_order);
  EXPECT_EQ(t.c.cf, 0);
  expect_registers_kept(before);
  expect_order(238, 1, 3);
  EXPECT_EQ(get(L::selected_alliance_slot), 0x82);
  EXPECT_EQ(get(L::alliance_request_timer), 340u);
  EXPECT_EQ(row(), (Row{0, 4, 6}));  // rebuilt from the relation table
}

// The second word mixes two numberings. The selected side 2 enters with its bit from the side
// table, 0x40, while the allies in the local row enter as 1 shifted by the side: 0x01 for side 0
// and 0x02 for side 1. The selection stays a plain 1 because nothing is pending.
TEST_F(AllianceOrders, AnUnmarkedMarkerChangesTheLocalSidesAlliances) {
  relate({{1, 0}, {1, 1}});  // columns 0 and 1 of the local row name allies
  set_row({0x80, 4, 6});
  put(L::selected_alliance_slot, 1);  // side 2, unmarked
  run(L::submit_alliance_order);
  EXPECT_EQ(t.c.cf, 0);
  expect_order(239, 1, 0x40 | 0x01 | 0x02);
  EXPECT_EQ(get(L::selected_alliance_slot), 1);
  EXPECT_EQ(row(), (Row{0x80, 4, 6}));
}

// Accepting sends the local side and a mask of the asking side with the allies in both sides'
// rows. For asking side 3 that is 0x08, plus 0x04 for its ally 2 and 0x01 for the local ally 0.
// Allies use 1 shifted by the side, not the side table, where side 2 would be 0x40. Refusing and
// timing out send the same code, with the asking side first and the local side second, and ignore
// the alliances.
TEST_F(AllianceOrders, AnAnswerAcceptsOrRefusesTheRequest) {
  struct Case {
    const char* what;
    u32 answer;
    u8 asking;
    std::vector<Relation> relations;
    u8 code, first, second;
  } const cases[] = {
      {"accepted, nobody allied", 1, 3, {}, 240, 1, 0x08},
      {"accepted, both rows name allies", 1, 3, {{3, 2}, {1, 0}}, 240, 1, 0x08 | 0x04 | 0x01},
      {"refused", 2, 3, {{1, 0}}, 235, 3, 1},
      {"timed out", 0, 2, {}, 235, 2, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_relation_table + i, none);
    for (const auto& [s, t] : k.relations) relate({{s, t}});
    put(L::order_word_1, 0xAB00);
    put(L::order_word_2, 0xCD00);
    put(L::alliance_answer, k.answer);
    // `expect_order` accepts a single recorded call, so those of the case before must go.
    t.forget_calls();
    t.poison_registers();
    // Set after the poisoning, which would otherwise overwrite the asking side.
    t.c.eax = k.asking;
    const CpuState before = t.c;
    run(L::answer_alliance_request);
    expect_registers_kept(before);
    expect_order(k.code, k.first, k.second);
  }
}

}  // namespace
}  // namespace kolv
