// The end of a straight move and taking an object out of its activity.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Movement;

// Runs the routine that ends a move and the one that relocates an object, on each release, with
// the routines they call stubbed, then checks the records left in memory and the list of calls.
// MoveEnd puts the object at (100, 200) and the working point one step off at (101, 199), so a
// copied position shows. Relocate builds on that setup and adds the state its own routine works
// on. Stubs and memory have to be set before run, and the loops build a new fixture per case so
// that no calls or bytes carry over.
template <class L>
class MoveEnd : public Movement<L> {
 public:
  MoveEnd() {
    put(this->t.c, L::current_group_record, group());
    // Two bits are set so that clearing 0x20, which leaves 0x01, can be told from wiping the whole
    // byte.
    this->set_byte(group() + GroupRecord::flags, 0x21);
    this->stub(L::run_action_sequence, keeping(all));
    this->stub(L::copy_position_to_queued_record);
    this->stub(L::start_object_path);
    this->place(100, 200);
    put(this->t.c, L::step_point_x, 101);
    put(this->t.c, L::step_point_y, 199);
  }
  using ReleaseHarness<L>::group;
  // The using line above keeps the base's group(index) callable, which this overload would
  // otherwise hide.
  static constexpr u32 group() { return ReleaseHarness<L>::group(12); }
  static constexpr u32 queued = 0x24000000;
};
TYPED_TEST_SUITE(MoveEnd, Releases);

TYPED_TEST(MoveEnd, ModeTwoChangesNothing) {
  using L = TypeParam;
  this->set_field(ObjectRecord::mode, 2);
  // The other modes clear bit 0x40, so finding it still set shows that mode 2 leaves this byte
  // alone.
  this->set_field(ObjectRecord::flags98, 0x40);
  this->run(L::end_object_move);
  EXPECT_EQ(this->get(L::move_ended_flag), 0);
  EXPECT_EQ(this->field(ObjectRecord::flags98), 0x40);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(MoveEnd, OtherModesStopTheObject) {
  using L = TypeParam;
  // 0x80 is here beside 255 to show that the top bit of the link decides, not the value 255; 3 is
  // a link without that bit.
  for (const u8 link : {u8{255}, u8{0x80}, u8{3}}) {
    MoveEnd<L> h;
    h.set_field(ObjectRecord::mode, 0);
    h.set_field(ObjectRecord::state, 2);
    // A word write fills the counter and the byte after it, so the check for 0 below covers both.
    h.set_word(h.object() + ObjectRecord::frame_counter, 0x0305);
    // In each of the next flag bytes one bit goes and the rest must stay: 0x45 loses 0x04 and
    // gives 0x41, 0x06 loses 0x04, and 0xC0 loses 0x40.
    h.set_field(MoveField::flags111, 0x45);
    h.set_field(ObjectRecord::flags152, 0x06);
    h.set_field(ObjectRecord::flags98, 0xC0);
    h.set_field(ObjectRecord::group_link, link);
    h.run(L::end_object_move);
    EXPECT_EQ(h.get(L::move_ended_flag), 1);
    EXPECT_EQ(h.field(ObjectRecord::state), 0);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::frame_counter), 0);
    EXPECT_EQ(h.field(MoveField::flags111), 0x41);
    EXPECT_EQ(h.field(ObjectRecord::flags152), 0x02);
    EXPECT_EQ(h.field(ObjectRecord::flags98), 0x80);
    EXPECT_EQ(h.byte(h.group() + GroupRecord::flags), link & 0x80 ? 0x01 : 0x21);
    EXPECT_EQ(h.calls(), std::vector<u32>{L::run_action_sequence.address});
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), 100);  // not moved to the working point
  }
}

TYPED_TEST(MoveEnd, PathModeGoesOnOrHandsTheObjectOver) {
  using L = TypeParam;
  struct Case {
    u8 flags111;
    u8 waypoint_al;  // what advancing the path returns
    std::vector<recomp::Routine> calls;
    bool stopped;  // the group flag, +152 and the queued record cleared
  };
  // Bit 0x01 of flags111 wins over the path: with 0x41 the waypoint isn't advanced, although its
  // stub would return 1. With 0x40 alone, AL decides between going on along the path (1) and
  // running the action sequence (0).
  const Case cases[] = {
      {0x40, 1, {L::advance_path_waypoint, L::start_object_path}, false},
      {0x40, 0, {L::advance_path_waypoint, L::run_action_sequence}, true},
      {0x41, 1, {L::copy_position_to_queued_record}, true},
  };
  for (const Case& k : cases) {
    MoveEnd<L> h;
    // The stub holds a reference to the case, which is fine because cases outlives h.
    h.stub(L::advance_path_waypoint, {.body = [&k](CpuState& c) { recomp::set_al(c, k.waypoint_al); }});
    h.set_field(ObjectRecord::mode, 1);
    h.set_field(MoveField::flags111, k.flags111);
    h.set_field(ObjectRecord::flags152, 0x04);
    h.set_field(ObjectRecord::group_link, 255);
    h.set_dword(h.object() + ObjectRecord::queued_record, h.queued);
    h.set_byte(h.queued + queued_flags, 0x03);
    h.run(L::end_object_move);
    EXPECT_EQ(h.calls(), testing::addresses(k.calls));
    // Unlike mode 0, mode 1 takes over the working point in all three cases, even when the path
    // goes on.
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), 101);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), 199);
    // Bit 0x40 is dropped whether or not the object stops, and bit 0x01 stays: 0x40 gives 0 and
    // 0x41 gives 1.
    EXPECT_EQ(h.field(MoveField::flags111), k.flags111 & 1);
    EXPECT_EQ(h.field(ObjectRecord::flags152), k.stopped ? 0 : 0x04);
    EXPECT_EQ(h.byte(h.group() + GroupRecord::flags), k.stopped ? 0x01 : 0x21);
    EXPECT_EQ(h.byte(h.queued + queued_flags), k.stopped ? 0x02 : 0x03);
  }
}

TYPED_TEST(MoveEnd, TheRecordPastTheTableIsOnlyMarked) {
  using L = TypeParam;
  // Valid indexes end at OBJECT_COUNT - 1, so this is the address just behind the last record.
  const u32 past = L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
  this->stub(L::advance_path_waypoint, {.body = [](CpuState& c) { recomp::set_al(c, 0); }});
  // Replaces the object pointer set by the Movement constructor. The fields below are written with
  // set_byte because set_field would still write to object 12.
  this->t.c.ebp = past;
  this->set_byte(past + ObjectRecord::mode, 1);
  this->set_byte(past + ObjectRecord::side_flags, 0x04);
  this->set_dword(past + ObjectRecord::queued_record, this->queued);
  this->set_byte(this->queued + queued_flags, 0x03);
  this->run(L::end_object_move);
  // Bit 0x40 is added to the 0x04 already there. AL was 0, which for an object in the table would
  // run the action sequence and clear the queued record's bit; neither happens here.
  EXPECT_EQ(this->byte(past + ObjectRecord::side_flags), 0x44);
  EXPECT_EQ(this->byte(this->queued + queued_flags), 0x03);
  EXPECT_EQ(this->calls(), std::vector<u32>{L::advance_path_waypoint.address});
}

// A pointer of 0 and one of -1 are alike a missing record: the Windows
// release clears the bit in its default record for either, the DOS release
// writes nothing.
TYPED_TEST(MoveEnd, AMissingQueuedRecordIsNotWrittenThrough) {
  using L = TypeParam;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pointer);
    MoveEnd<L> h;
    h.set_field(ObjectRecord::mode, 1);
    // Bit 0x01 picks the way that doesn't advance the path, so advance_path_waypoint needs no
    // stub.
    h.set_field(MoveField::flags111, 0x01);
    h.set_dword(h.object() + ObjectRecord::queued_record, pointer);
    // A bit is planted where a write through the bad pointer would land. For -1 the sum wraps in
    // 32 bits and ends one byte below the address used for 0.
    h.set_byte(pointer + queued_flags, 0x01);
    h.set_byte(pointer + 21, 0x09);
    // The default record is named only inside if constexpr, so this line isn't instantiated for
    // the DOS release.
    if constexpr (!L::is_dos) h.set_byte(L::default_queued_record + queued_flags, 0x01);
    h.run(L::end_object_move);
    EXPECT_EQ(h.byte(pointer + queued_flags), 0x01);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(h.byte(L::default_queued_record + queued_flags), 0);
    }
  }
}

template <class L>
class Relocate : public MoveEnd<L> {
 public:
  Relocate() {
    for (const recomp::Routine r : {L::run_object_kind_routine, L::sync_object_group_and_ai_records,
                                    L::update_object_group, L::bind_ai_record_to_region})
      this->stub(r, keeping(ebp));
    // The masks name the registers a stub leaves alone. EBP is kept by the stubs set here, since
    // the object pointer has to last to the end of the routine.
    this->stub(L::set_group_standard_sprite, keeping(eax | ebx | ebp));
    this->stub(L::release_object_paths, keeping(ebp | ecx | edx | esi | edi));
    this->stub(L::report_own_side_object_event, keeping(all));
    this->set_field(ObjectRecord::group_index, 12);
    this->set_field(ObjectRecord::action_sequence, 5);
    this->set_field(ObjectRecord::action_sequence + 1, 7);
    this->set_field(ObjectRecord::flags177, 0x81);
    this->set_field(ObjectRecord::direction, 2);
    this->set_byte(this->group() + GroupMove::action_code, 2);
    this->set_dword(this->object() + ObjectRecord::queued_record, this->queued);
    // An entry is two words, x then y, 4 bytes per kind. For kind 25 the sums are 16-bit: 100 - 3
    // = 97 and 200 + 0x7000 = 0x70C8.
    this->set_word(L::kind_offset_table + 25 * 4, static_cast<u16>(-3));
    this->set_word(L::kind_offset_table + 25 * 4 + 2, 0x7000);
    put(this->t.c, L::group_sync_flag, 1);
    // Undoes the value from the MoveEnd constructor, so that finding group() there later shows the
    // routine set it itself.
    put(this->t.c, L::current_group_record, 0);
  }
};
TYPED_TEST_SUITE(Relocate, Releases);

TYPED_TEST(Relocate, ResetsTheActionsByKind) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u16 x, y;
    bool full;
  };
  // Kind 32 takes the short way: no sync, group update or region binding, and direction and sync
  // flag keep their values.
  const Case cases[] = {{25, 97, 0x70C8, true}, {24, 100, 200, true}, {32, 100, 200, false}};
  for (const Case& k : cases) {
    Relocate<L> h;
    h.set_field(ObjectRecord::kind, k.kind);
    h.run(L::relocate_object_and_reset_actions);
    std::vector<recomp::Routine> expected{L::run_object_kind_routine};
    if (k.full)
      expected.insert(expected.end(), {L::sync_object_group_and_ai_records, L::update_object_group,
                                       L::bind_ai_record_to_region});
    expected.insert(expected.end(), {L::set_group_standard_sprite, L::release_object_paths,
                                     L::report_own_side_object_event});
    EXPECT_EQ(h.calls(), testing::addresses(expected));
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), k.x);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), k.y);
    EXPECT_EQ(h.field(ObjectRecord::direction), k.full ? 6 : 2);
    // The queued record gets the object's new direction; on the short way the byte is never
    // written and reads 0.
    EXPECT_EQ(h.byte(h.queued + 21), k.full ? 6 : 0);
    EXPECT_EQ(h.get(L::group_sync_flag), k.full ? 0 : 1);
    EXPECT_EQ(h.get(L::current_group_record), h.group());
    EXPECT_EQ(h.byte(h.group() + GroupMove::action_code), 0);
    EXPECT_EQ(h.field(ObjectRecord::flags177), 0x80);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::action_sequence), 0);
    EXPECT_EQ(h.calls_of(L::report_own_side_object_event).at(0).ebp, h.object());
    EXPECT_EQ(h.t.c.ebp, h.object());
  }
}

// As at the end of a move: the Windows release marks its default record for
// a pointer of 0 or -1.
TYPED_TEST(Relocate, AMissingQueuedRecordIsNotWrittenThrough) {
  using L = TypeParam;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pointer);
    Relocate<L> h;
    // Kind 3 takes the full way, the one that writes a direction through the queued pointer.
    h.set_field(ObjectRecord::kind, 3);
    h.set_dword(h.object() + ObjectRecord::queued_record, pointer);
    h.set_byte(pointer + 21, 0x09);
    h.run(L::relocate_object_and_reset_actions);
    EXPECT_EQ(h.byte(pointer + 21), 0x09);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(h.byte(L::default_queued_record + 21), 6);
    }
  }
}

}  // namespace
}  // namespace kolv
