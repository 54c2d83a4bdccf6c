// The event log's recording routines and its playback step, over both
// releases.
#include <gtest/gtest.h>

#include "event_log_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Runs the log's recording and playback routines on entries in guest memory. event_log_state
// decides which side may act, and event_log_pointer names the slot to write or read next, so both
// fixtures set them before a routine runs. Recording stamps a slot with game_tick, puts the end
// marker into the next slot's tick and advances the pointer. Playback applies entries until it
// meets one with a later tick or the end of the log. Orders and panel actions go to stubs that
// note the globals as they stand during the call.
template <class L>
class EventLogRecording : public EventLogHarness<L> {
 protected:
  EventLogRecording() {
    this->put(L::event_log_state, event_log_recording);
    this->put(L::event_log_pointer, this->slot(0));
    this->put(L::game_tick, 1234);
  }
  // Runs a recording routine and expects every register back as it was.
  void record(recomp::Routine r) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before);
  }
  // Gives a slot a known pattern, so that a test can tell which bytes a routine wrote and which it
  // left.
  void fill_slot(u32 index, u8 value) {
    for (u32 k = 0; k < EVENT_LOG_ENTRY_SIZE; ++k) this->set_byte(this->slot(index) + k, value);
  }
};
TYPED_TEST_SUITE(EventLogRecording, Releases);

TYPED_TEST(EventLogRecording, NothingIsWrittenUnlessTheLogRecords) {
  using L = TypeParam;
  for (u8 state : {event_log_off, event_log_playing, event_log_played}) {
    for (recomp::Routine r : {L::log_structure_selection, L::log_event_code126, L::log_event_code125,
                              L::log_event_code124}) {
      SCOPED_TRACE(::testing::Message() << "state " << int{state} << " routine " << std::hex << r.address);
      this->put(L::event_log_state, state);
      this->fill_slot(0, 0xAB);
      // The second slot is filled too, because recording also writes the tick of the slot after
      // the entry.
      this->fill_slot(1, 0xAB);
      this->record(r);
      EXPECT_EQ(this->pointer(), this->slot(0));
      for (u32 k = 0; k < 2 * EVENT_LOG_ENTRY_SIZE; ++k) ASSERT_EQ(this->byte(this->slot(0) + k), 0xAB) << k;
    }
  }
}

TYPED_TEST(EventLogRecording, AnEntryIsStampedAndTheNextSlotEndsTheLog) {
  using L = TypeParam;
  // Two routines log code 126 and differ only in the record field: one stores the selected
  // structure's offset, the other 0. The last two codes leave that field alone.
  struct Case {
    recomp::Routine routine;
    u8 code;
    bool structure_field;
  };
  for (const Case k : {Case{L::log_structure_selection, 126, true}, Case{L::log_event_code126, 126, true},
                       Case{L::log_event_code125, 125, false}, Case{L::log_event_code124, 124, false}}) {
    SCOPED_TRACE(::testing::Message() << "code " << int{k.code});
    this->put(L::event_log_pointer, this->slot(0));
    this->fill_slot(0, 0xAB);
    this->fill_slot(1, 0xAB);
    this->t.c.ebp = this->structure(3);
    this->put(L::game_tick, 1234);
    this->t.poison_registers();
    // Poisoning overwrites ebp, the structure input, so it must be set again before the snapshot
    // is taken.
    this->t.c.ebp = this->structure(3);
    const CpuState before = this->t.c;
    this->run(k.routine);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->pointer(), this->slot(1));
    EXPECT_EQ(this->byte(this->slot(0) + EventLogEntry::code), k.code);
    EXPECT_EQ(this->dword(this->slot(0) + EventLogEntry::tick), 1234u);
    EXPECT_EQ(this->dword(this->slot(1) + EventLogEntry::tick), event_log_end_marker);
    if (k.structure_field) {
      // The log holds a byte offset from the start of the structure table, not an address:
      // structure 3 becomes 3 * STRUCTURE_RECORD_SIZE.
      const u32 expected = k.routine.address == L::log_structure_selection.address ? 3 * STRUCTURE_RECORD_SIZE : 0;
      EXPECT_EQ(this->dword(this->slot(0) + EventLogEntry::record), expected);
    }
    // The fields the code doesn't use keep what the slot held.
    for (u32 f = EventLogEntry::seed; f < EventLogEntry::tick; ++f) {
      if (k.structure_field && f >= EventLogEntry::record && f < EventLogEntry::record + 4) continue;
      EXPECT_EQ(this->byte(this->slot(0) + f), 0xAB) << "byte " << f;
    }
    EXPECT_EQ(this->byte(this->slot(1) + EventLogEntry::code), 0xAB) << "only the tick of the next slot";
  }
}

TYPED_TEST(EventLogRecording, TheFirstStructureAndNoStructureLogTheSameOffset) {
  using L = TypeParam;
  // A non-zero value beforehand proves that the 0 below was written and not left over.
  this->set_dword(this->slot(0) + EventLogEntry::record, 0x55555555);
  this->t.c.ebp = L::structure_records;
  this->run(L::log_structure_selection);
  // Structure 0 lies at offset 0, the same value log_event_code126 stores. With equal codes,
  // nothing in the entry tells the two apart.
  EXPECT_EQ(this->dword(this->slot(0) + EventLogEntry::record), 0u);
}

TYPED_TEST(EventLogRecording, TheLogTakes2048EntriesAndDropsTheRest) {
  using L = TypeParam;
  // The pointer starts at the last slot, index 2047. After one more entry it equals the bound, and
  // the end marker goes into the tick of slot 2048, so memory for that extra slot must exist
  // behind the entries.
  this->put(L::event_log_pointer, this->slot(EVENT_LOG_CAPACITY - 1));
  this->put(L::game_tick, 77);
  this->record(L::log_event_code125);
  EXPECT_EQ(this->pointer(), L::event_log_bound) << "the 2048th entry is taken";
  EXPECT_EQ(this->pointer(), this->slot(EVENT_LOG_CAPACITY));
  EXPECT_EQ(this->dword(this->slot(EVENT_LOG_CAPACITY) + EventLogEntry::tick), event_log_end_marker);

  this->put(L::game_tick, 78);
  // This byte would become 124 if the routine wrote before it compared the pointer with the bound.
  this->set_byte(this->slot(EVENT_LOG_CAPACITY), 0x11);
  this->record(L::log_event_code124);
  EXPECT_EQ(this->pointer(), L::event_log_bound) << "the 2049th is dropped";
  EXPECT_EQ(this->byte(this->slot(EVENT_LOG_CAPACITY)), 0x11);
  EXPECT_EQ(this->dword(this->slot(EVENT_LOG_CAPACITY) + EventLogEntry::tick), event_log_end_marker);
}

// ---------------------------------------------------------------------------

// What `submit_order` saw of the order globals.
struct SubmittedOrder {
  u8 kind;
  u32 object;
  u16 x, y, z;
  u8 playback_flag;
  // Taken during the call, so it shows whether the pointer had already moved past the entry.
  u32 log_pointer;
  bool operator==(const SubmittedOrder&) const = default;
};

template <class L>
class EventLogPlayback : public EventLogHarness<L> {
 protected:
  // The defaults put playback at tick 100 and play time 500, so reaching the end gives an end time
  // of 510. The 9999 stands for an end time not yet set. With the follow flag and the engaged
  // groups at 0, structure entries act on the panel instead of becoming orders.
  EventLogPlayback() {
    this->put(L::event_log_state, event_log_playing);
    this->put(L::event_log_pointer, this->slot(0));
    this->put(L::game_tick, 100);
    this->put(L::play_time_seconds, 500);
    this->put(L::playback_end_time, 9999);
    this->put(L::director_follow_flag, 0);
    this->put(L::engaged_group_count, 0);
    this->stub(L::submit_order, {.body =
                                     [this](CpuState&) {
                                       orders.push_back({this->get(L::order_kind), this->get(L::order_object_record),
                                                         this->get(L::order_args_x), this->get(L::order_args_y),
                                                         this->get(L::order_args_z),
                                                         this->get(L::playback_order_flag), this->pointer()});
                                     },
                                 .kept = kept_registers::none});
    // Both actions share one recorder, so panel_seen lists the panel globals in call order but
    // doesn't say which action ran; calls() tells that.
    for (recomp::Routine r : {L::do_panel_action_a, L::do_panel_action_b})
      this->stub(r, {.body =
                         [this](CpuState&) {
                           panel_seen.push_back({this->get(L::panel_hold_timer), this->get(L::panel_state_a),
                                                 this->get(L::panel_state_b)});
                         },
                     .kept = kept_registers::none});
  }
  // Runs the step; its carry flag.
  bool replay() {
    this->t.forget_calls();
    this->run(L::replay_due_log_entries);
    return this->t.c.cf;
  }
  static constexpr u32 object(u32 index) { return L::object_table + index * OBJECT_RECORD_SIZE; }
  std::vector<SubmittedOrder> orders;
  std::vector<std::array<u32, 3>> panel_seen;
};
TYPED_TEST_SUITE(EventLogPlayback, Releases);

TYPED_TEST(EventLogPlayback, DueEntriesAreAppliedInFileOrderUntilALaterTick) {
  using L = TypeParam;
  // The record field is a byte offset into the object table, so 2 * OBJECT_RECORD_SIZE comes out
  // as the address of object 2.
  this->entry(0, 1, 90, 2 * OBJECT_RECORD_SIZE, 10, 20, 30);  // in the past: applied
  this->entry(1, 3, 100, 0, 11, 21, 31);
  this->entry(2, 1, 100, 239 * OBJECT_RECORD_SIZE, 12, 22, 32);
  this->entry(3, 1, 101, 0, 13, 23, 33);
  this->end_marker(4);
  EXPECT_FALSE(this->replay());
  // Each order is seen with the playback flag at 1 and the pointer on the following slot. The
  // entry for tick 101 is missing because game_tick is still 100.
  const std::vector<SubmittedOrder> expected = {
      {1, this->object(2), 10, 20, 30, 1, this->slot(1)},
      {3, this->object(0), 11, 21, 31, 1, this->slot(2)},
      {1, this->object(239), 12, 22, 32, 1, this->slot(3)},
  };
  EXPECT_EQ(this->orders, expected) << "the pointer moves on before the order is submitted";
  EXPECT_EQ(this->pointer(), this->slot(3));
  // The flag is raised only around the submission, so orders given outside playback don't carry
  // it.
  EXPECT_EQ(this->get(L::playback_order_flag), 0);
  EXPECT_EQ(this->get(L::playback_end_time), 9999u);

  this->put(L::game_tick, 101);
  EXPECT_TRUE(this->replay()) << "the next tick's entry, then the end marker";
  EXPECT_EQ(this->orders.size(), 4u);
  EXPECT_EQ(this->pointer(), this->slot(4));
  // The end time is the play time plus 10, here 500 + 10, and the same value is left in ebx.
  EXPECT_EQ(this->get(L::playback_end_time), 510u);
  EXPECT_EQ(this->t.c.ebx, 510u);
}

TYPED_TEST(EventLogPlayback, TheEndMarkerSetsTheEndTimeOnlyWhilePlaying) {
  using L = TypeParam;
  this->end_marker(0);
  EXPECT_TRUE(this->replay());
  EXPECT_EQ(this->get(L::playback_end_time), 510u);
  this->put(L::event_log_state, event_log_played);
  // A second computation would give 710. The unchanged 510 shows that the played state reports the
  // end without moving the end time.
  this->put(L::play_time_seconds, 700);
  EXPECT_TRUE(this->replay());
  EXPECT_EQ(this->get(L::playback_end_time), 510u);
  EXPECT_EQ(this->pointer(), this->slot(0)) << "the pointer stays on the marker";
  EXPECT_TRUE(this->orders.empty());
}

TYPED_TEST(EventLogPlayback, CameraEntriesMoveTheScrollTargetUnlessBothAreZero) {
  using L = TypeParam;
  this->put(L::scroll_target_x, 7);
  this->put(L::scroll_target_y, 8);
  this->put(L::director_countdown, 3);
  this->scroll_entry(0, 100, 0, 0);
  // Only the low word of each coordinate reaches the scroll target: 0x12340500 becomes 0x0500 and
  // 0x00010600 becomes 0x0600.
  this->scroll_entry(1, 200, 0x12340500, 0x00010600);
  this->end_marker(2);
  EXPECT_FALSE(this->replay());
  // The entry with both coordinates zero is consumed although it changes neither the target nor
  // the countdown.
  EXPECT_EQ(this->pointer(), this->slot(1));
  EXPECT_EQ(this->get(L::scroll_target_x), 7);
  EXPECT_EQ(this->get(L::director_countdown), 3u);
  this->put(L::game_tick, 200);
  EXPECT_TRUE(this->replay());
  EXPECT_EQ(this->get(L::scroll_target_x), 0x0500);
  EXPECT_EQ(this->get(L::scroll_target_y), 0x0600);
  // A real camera move also sets the director's countdown to 40, replacing the 3 from above.
  EXPECT_EQ(this->get(L::director_countdown), 40u);
  EXPECT_TRUE(this->orders.empty());
}

TYPED_TEST(EventLogPlayback, StructureEntriesChooseWhatTheDirectorShows) {
  using L = TypeParam;
  const u32 owned_by_0 = region_record<L>(5);
  const u32 owned_by_1 = region_record<L>(6);
  this->set_byte(owned_by_0 + Region::owner, 0);
  this->set_byte(owned_by_1 + Region::owner, 1);
  this->set_dword(this->structure(2) + StructureRecord::region, owned_by_0);
  this->set_dword(this->structure(3) + StructureRecord::region, owned_by_1);
  struct Case {
    const char* name;
    u32 offset;
    i32 engaged_groups;
    bool shown;
  };
  // A structure is shown when its region belongs to side 0 and fewer than two groups are engaged.
  // The last two cases use the same structure and differ only in the group count, 2 against 1, to
  // pin that limit.
  for (const Case k : {Case{"no structure", 0, 0, false}, Case{"side 0's region", 2 * STRUCTURE_RECORD_SIZE, 0, true},
                       Case{"side 1's region", 3 * STRUCTURE_RECORD_SIZE, 0, false},
                       Case{"two engaged groups", 2 * STRUCTURE_RECORD_SIZE, 2, false},
                       Case{"one engaged group", 2 * STRUCTURE_RECORD_SIZE, 1, true}}) {
    SCOPED_TRACE(k.name);
    this->put(L::event_log_pointer, this->slot(0));
    this->entry(0, event_code_structure, 100, k.offset);
    this->end_marker(1);
    this->put(L::engaged_group_count, static_cast<u32>(k.engaged_groups));
    // Every value is reset to something the step wouldn't write, so each round shows its own
    // effect and not that of the round before.
    this->put(L::info_panel_subject, 0x77);
    this->put(L::panel_state_a, 9);
    this->put(L::panel_state_b, 9);
    this->put(L::director_structure, 0x66);
    this->put(L::director_structure_timer, 5);
    EXPECT_TRUE(this->replay());
    EXPECT_EQ(this->get(L::panel_state_a), 0);
    EXPECT_EQ(this->get(L::panel_state_b), 0);
    const u32 record = L::structure_records + k.offset;
    // A structure that isn't shown still clears the panel subject and the timer, while
    // director_structure keeps its old 0x66.
    EXPECT_EQ(this->get(L::info_panel_subject), k.shown ? record : 0u);
    EXPECT_EQ(this->get(L::director_structure_timer), k.shown ? 200 : 0);
    EXPECT_EQ(this->get(L::director_structure), k.shown ? record : 0x66u);
  }
  EXPECT_TRUE(this->orders.empty());
}

TYPED_TEST(EventLogPlayback, AStructureEntryIsAnOrderWhileTheDirectorFollowsAGroup) {
  using L = TypeParam;
  this->put(L::director_follow_flag, 1);
  // With the follow flag set, the same code takes the path of an ordinary order, so its offset is
  // measured in object records and names object 4.
  this->entry(0, event_code_structure, 100, 4 * OBJECT_RECORD_SIZE, 1, 2, 3);
  this->end_marker(1);
  this->put(L::info_panel_subject, 0x77);
  EXPECT_TRUE(this->replay());
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].kind, event_code_structure);
  EXPECT_EQ(this->orders[0].object, this->object(4));
  EXPECT_EQ(this->get(L::info_panel_subject), 0x77u);
}

TYPED_TEST(EventLogPlayback, PanelActionsRunWithThePanelStateClearedAndRestored) {
  using L = TypeParam;
  this->entry(0, event_code_panel_action_a, 100);
  this->entry(1, event_code_panel_action_b, 100);
  this->end_marker(2);
  // The value is wider than 16 bits, so a save and restore of only the low word would be noticed.
  this->put(L::panel_hold_timer, 0x12345);
  this->put(L::panel_state_a, 3);
  this->put(L::panel_state_b, 4);
  EXPECT_TRUE(this->replay());
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::do_panel_action_a.address, L::do_panel_action_b.address}));
  // Both actions must find the hold timer and the two panel states at zero; the old values return
  // only afterwards.
  const std::vector<std::array<u32, 3>> cleared = {{0, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(this->panel_seen, cleared);
  EXPECT_EQ(this->get(L::panel_hold_timer), 0x12345u);
  EXPECT_EQ(this->get(L::panel_state_a), 3);
  EXPECT_EQ(this->get(L::panel_state_b), 4);
  EXPECT_EQ(this->t.calls()[0].return_address, recomp::return_point(L::replay_due_log_entries, 1));
}

TYPED_TEST(EventLogPlayback, AStopOrderForAHoldingUnitIsSkipped) {
  // Kind 5 is dropped for an object in mode 2 and submitted for one in mode 1. The dropped entry
  // is still consumed, so the next one gets its turn.
  this->set_byte(this->object(6) + ObjectRecord::mode, 2);
  this->set_byte(this->object(7) + ObjectRecord::mode, 1);
  this->entry(0, 5, 100, 6 * OBJECT_RECORD_SIZE, 1, 1, 1);
  this->entry(1, 5, 100, 7 * OBJECT_RECORD_SIZE, 2, 2, 2);
  this->end_marker(2);
  EXPECT_TRUE(this->replay());
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].object, this->object(7));
}

TYPED_TEST(EventLogPlayback, EntriesNamingNoRecordOfTheirTableAreSkipped) {
  using L = TypeParam;
  this->put(L::info_panel_subject, 0x77);
  // An offset has to lie inside the table and on a record boundary. These entries try one record
  // past the end, one byte off a boundary and a negative offset; the structure entries do the same
  // for their own table.
  this->entry(0, 1, 100, OBJECT_COUNT * OBJECT_RECORD_SIZE);
  this->entry(1, 1, 100, OBJECT_RECORD_SIZE + 1);
  this->entry(2, 1, 100, 0xFFFFFF48u);  // -184
  this->entry(3, event_code_structure, 100, STRUCTURE_COUNT * STRUCTURE_RECORD_SIZE);
  this->entry(4, event_code_structure, 100, STRUCTURE_RECORD_SIZE + 4);
  // The last valid record is accepted, which fixes the upper limit exactly at OBJECT_COUNT - 1.
  this->entry(5, 1, 100, (OBJECT_COUNT - 1) * OBJECT_RECORD_SIZE, 9, 9, 9);
  this->end_marker(6);
  EXPECT_TRUE(this->replay());
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].object, this->object(OBJECT_COUNT - 1));
  EXPECT_EQ(this->get(L::info_panel_subject), 0x77u);
  // Bad entries are stepped over and don't stop playback, so the pointer still arrives at the
  // marker.
  EXPECT_EQ(this->pointer(), this->slot(6));
}

TYPED_TEST(EventLogPlayback, PlaybackStopsAfterTheLastSlotOfAFullLog) {
  using L = TypeParam;
  // A full log loaded without its end marker: the slot after the 2048th
  // holds whatever follows, here a due tick.
  for (u32 i = 0; i < EVENT_LOG_CAPACITY; ++i) this->entry(i, 1, 100, 0);
  // Its tick of 0 is already due, so a playback that looked only at ticks would submit a 2049th
  // order.
  this->entry(EVENT_LOG_CAPACITY, 1, 0, 0);
  EXPECT_TRUE(this->replay());
  EXPECT_EQ(this->orders.size(), EVENT_LOG_CAPACITY);
  EXPECT_EQ(this->pointer(), L::event_log_bound);
  // A pointer outside the entries ends the playback too.
  this->put(L::event_log_pointer, L::event_log_image);
  EXPECT_TRUE(this->replay());
  // The count is carried over from the first replay, so an unchanged total means that the second
  // one submitted nothing.
  EXPECT_EQ(this->orders.size(), EVENT_LOG_CAPACITY);
}

TYPED_TEST(EventLogPlayback, RecordedEntriesPlayBackAsTheyWereLogged) {
  using L = TypeParam;
  // Record: a structure selection, a panel action, then an end.
  this->put(L::event_log_state, event_log_recording);
  this->put(L::event_log_pointer, this->slot(0));
  const u32 region = region_record<L>(1);
  // Side 0 must own the region, or playback would clear the panel instead of showing structure 4.
  this->set_byte(region + Region::owner, 0);
  this->set_dword(this->structure(4) + StructureRecord::region, region);
  this->put(L::game_tick, 100);
  this->t.c.ebp = this->structure(4);
  this->run(L::log_structure_selection);
  this->put(L::game_tick, 102);
  this->run(L::log_event_code125);

  this->put(L::event_log_state, event_log_playing);
  this->put(L::event_log_pointer, this->slot(0));
  // Tick 101 lies between the two entries: the selection logged at 100 is due, the panel action
  // logged at 102 has to wait.
  this->put(L::game_tick, 101);
  EXPECT_FALSE(this->replay());
  EXPECT_EQ(this->get(L::info_panel_subject), this->structure(4));
  EXPECT_EQ(this->get(L::director_structure_timer), 200);
  EXPECT_TRUE(this->calls().empty());
  this->put(L::game_tick, 102);
  // No marker is placed by hand here; playback ends at the one that the last recording call left
  // behind its entry.
  EXPECT_TRUE(this->replay());
  EXPECT_EQ(this->calls(), std::vector<u32>{L::do_panel_action_a.address});
}

// Slots that nothing wrote, as the game start leaves the log: the Windows
// playback ends at the first of them; the DOS playback takes it for an
// order, as the game does.
TYPED_TEST(EventLogPlayback, AnEmptySlotEndsTheWindowsPlayback) {
  using L = TypeParam;
  for (u32 i = 0; i < 3; ++i)
    for (u32 k = 0; k < EVENT_LOG_ENTRY_SIZE; ++k) this->set_byte(this->slot(i) + k, 0);
  this->end_marker(3);
  // An all-zero slot has tick 0 and is therefore due, so only a test for emptiness can keep it
  // from being played as an order.
  this->put(L::game_tick, 0);
  EXPECT_TRUE(this->replay());
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->orders.size(), 3u);
    EXPECT_EQ(this->pointer(), this->slot(3));
  } else {
    EXPECT_TRUE(this->orders.empty());
    EXPECT_EQ(this->pointer(), this->slot(0)) << "the pointer stays on the empty slot";
    EXPECT_EQ(this->get(L::playback_end_time), 510u);
  }
  // A slot with a single byte set is an entry in both releases.
  this->put(L::event_log_pointer, this->slot(0));
  this->orders.clear();
  // The seed byte makes slot 0 count as written. Windows then submits it and stops at the empty
  // slot 1, giving one order, while DOS goes through all three slots to the marker.
  this->set_byte(this->slot(0) + EventLogEntry::seed, 1);
  EXPECT_TRUE(this->replay());
  EXPECT_EQ(this->orders.size(), L::is_dos ? 3u : 1u);
}

using EventLogWindows = EventLogHarness<Win>;

// The Windows release's log reset only returns: a playback stays armed.
TEST_F(EventLogWindows, TheLogResetOnlyReturns) {
  for (u8 state : {event_log_off, event_log_recording, event_log_playing, event_log_played}) {
    put(Win::event_log_state, state);
    // An arbitrary pointer is enough here, since the routine must leave it as it is in all four
    // states.
    put(Win::event_log_pointer, 0x1234);
    t.poison_registers();
    const CpuState before = t.c;
    run(Win::reset_event_log);
    expect_registers_kept(before);
    EXPECT_EQ(get(Win::event_log_state), state);
    EXPECT_EQ(get(Win::event_log_pointer), 0x1234u);
  }
}

}  // namespace
}  // namespace kolv
