/*
 * Runs the object selection routines of each release in Releases against stubbed neighbours and
 * checks the guest memory, registers and call order they leave behind. A test builds an object
 * with make_object, sets the ids and mode flags that choose the path, calls select and compares
 * the outcome. The stubs do a little real work, such as clearing the current id or copying the
 * last selected one, so the final state also shows in which order the routine stored things. The
 * call log grows through a whole test, so loops that inspect it first note its size.
 */
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

template <class L>
class Selection : public ReleaseHarness<L> {
 protected:
  Selection() {
    auto& t = this->t;
    t.stub(L::current_object_record.address,
           {.body =
                [](CpuState& c) {
                  // Ids count from 1, so id 7 lies 6 records into the table. The product is cut to
                  // 16 bits before the table base is added, which also makes id 0 wrap to an
                  // offset inside 64 KiB.
                  const u32 offset = (get(c, L::current_object_id) - 1u) * OBJECT_RECORD_SIZE & 0xFFFFu;
                  c.ebp = c.eax = L::object_table + offset;
                  // A recognisable value: the full selection test expects this same 20 in ECX when
                  // submit_order is entered.
                  c.ecx = 20;
                  c.cf = 0;
                  c.zf = 1;
                },
            .kept = kept::ebx | kept::edx | kept::esi | kept::edi});
    t.stub(L::deselect_current_object.address,
           {.body = [](CpuState& c) { put(c, L::current_object_id, 0); }, .kept = kept::none});
    t.stub(L::toggle_tracked_object.address, {.body =
                                                  [](CpuState& c) {
                                                    // Copies the last selected id as it stands at the
                                                    // call, so a test that finds the new id in
                                                    // tracked_object_id has also shown that the routine
                                                    // stored last_selected_object_id before toggling.
                                                    put(c, L::tracked_object_id, get(c, L::last_selected_object_id));
                                                    put(c, L::scroll_target_x, 0xFFFF);
                                                  },
                                              .kept = kept::none});
    t.stub(L::announce_positioned_event.address, keeping(kept::none));
    t.stub(L::submit_order.address, {.body =
                                         [this](CpuState& c) {
                                           // The order fields are sampled during the call because
                                           // the routine clears order_from_selection afterwards;
                                           // reading them once it has returned would miss the 1.
                                           order_code_seen = get(c, L::order_code);
                                           order_subject_seen = get(c, L::order_subject);
                                           from_selection_seen = get(c, L::order_from_selection);
                                         },
                                     .kept = kept::none});
    t.stub(L::link_selection_step.address, keeping(kept::none));
    // Objects built with side 2 therefore count as the player's own, and those with side 1 as
    // another side's.
    put(t.c, L::local_player_side, 2);
  }

  // An object of `side` with the selectable bit, in group `group`.
  void make_object(u32 id, u8 side, u8 group_link, u8 group) {
    // Bit 2 of side_flags is the selectable bit and the low two bits hold the side, so side 2
    // gives 6. The position (500, 300) is the base of the scroll targets expected in the view-only
    // test.
    const u32 r = this->record(id);
    wr8(this->t.c, r + ObjectRecord::side_flags, 4 | side);
    wr8(this->t.c, r + ObjectRecord::group_link, group_link);
    wr8(this->t.c, r + ObjectRecord::group_index, group);
    wr16(this->t.c, r + ObjectRecord::x, 500);
    wr16(this->t.c, r + ObjectRecord::y, 300);
  }

  // The id goes in AX only. The registers are poisoned first, so a routine that relied on the
  // upper half of EAX or on another register would pick up junk and fail.
  void select(u16 id) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, id);
    this->run(L::select_object);
  }

  u8 group_flags(u32 index) { return rd8(this->t.c, this->group(index) + GroupRecord::flags); }

  // Written only by the submit_order stub. They stay 0 until an order is submitted and keep the
  // last order after that.
  u8 order_code_seen = 0;
  u32 order_subject_seen = 0;
  u8 from_selection_seen = 0;
};

TYPED_TEST_SUITE(Selection, Releases);

// Follows the longest path: object 7 is on the player's side with group link 0, and object 3 is
// current beforehand, so the old selection is dropped, the group marked and an order sent.
TYPED_TEST(Selection, FullSelectionMarksTheGroupAndSubmitsTheOrder) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->make_object(7, 2, 0, 5);
  put(c, L::current_object_id, 3);
  put(c, L::selection_pair_base, 0x1234);
  put(c, L::order_subject, 0xABCD0000u);
  this->select(7);

  // The order matters as well as the set. The old object is deselected before the new record is
  // looked up, and tracking is switched before the event is announced and the order submitted.
  const std::vector<u32> expected = {L::deselect_current_object.address,
                                     L::current_object_record.address,
                                     L::toggle_tracked_object.address,
                                     L::current_object_record.address,
                                     L::announce_positioned_event.address,
                                     L::current_object_record.address,
                                     L::submit_order.address,
                                     L::link_selection_step.address};
  EXPECT_EQ(this->t.called_addresses(), expected);
  EXPECT_EQ(this->t.calls()[0].ebx & 0xFFFF, 3u);  // the previous id
  const auto& announce = this->t.calls()[4];
  EXPECT_EQ(announce.eax, 4u);
  EXPECT_EQ(announce.ebx, 5u);
  const auto& submit = this->t.calls()[6];
  EXPECT_EQ(submit.eax, this->record(7));
  EXPECT_EQ(submit.ebp, this->record(7));
  EXPECT_EQ(submit.ecx, 20u);  // as current_object_record left it
  EXPECT_EQ(this->order_code_seen, 248);
  EXPECT_EQ(this->order_subject_seen, 0xABCD0006u);  // the index in the low word only
  EXPECT_EQ(this->from_selection_seen, 1);
  // Raised only around the submission: the stub saw 1, and it is back to 0 on return.
  EXPECT_EQ(get(c, L::order_from_selection), 0);

  EXPECT_EQ(get(c, L::current_object_id), 7);
  EXPECT_EQ(get(c, L::last_selected_object_id), 7);
  // The deselect stub zeroes current_object_id, so a 3 here means that the old id was taken before
  // that call.
  EXPECT_EQ(get(c, L::previous_object_id), 3);
  EXPECT_EQ(get(c, L::tracked_object_id), 7);
  EXPECT_EQ(get(c, L::object_selected_flag), 1);
  EXPECT_EQ(get(c, L::selected_object_record), this->record(7));
  EXPECT_EQ(get(c, L::selected_group_record), this->group(5));
  EXPECT_EQ(get(c, L::selection_pair_x), 0x1234 + 16);
  EXPECT_EQ(get(c, L::selection_pair_y), 0);
  EXPECT_EQ(this->group_flags(5), 2);
}

// Id 0xFFFF stands for no object. Both ids are cleared directly, without a call to
// deselect_current_object, which is why the flags of group 5 keep their 2.
TYPED_TEST(Selection, NoneClearsBothIdsAndLeavesTheGroupMarked) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::current_object_id, 7);
  put(c, L::last_selected_object_id, 7);
  wr8(c, this->group(5) + GroupRecord::flags, 2);
  this->select(0xFFFF);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(get(c, L::current_object_id), 0);
  EXPECT_EQ(get(c, L::last_selected_object_id), 0);
  EXPECT_EQ(this->group_flags(5), 2);
}

// A refused selection still has effects: the previous id is saved and both ids end at 0. How far
// it got shows in selected_object_record. The case with 0x40 in flags103 passes the side check, so
// its record is stored although the object is not selected. The case without the selectable bit
// fails even with select_any_side set.
TYPED_TEST(Selection, RefusalsClearTheIdsAfterTheEarlierSteps) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 side_flags;
    u8 flags103;
    u8 any_side;
    bool selected;
  };
  const Case cases[] = {
      {"own side", 4 | 2, 0, 0, true},
      {"other side", 4 | 1, 0, 0, false},
      {"other side, side check off", 4 | 1, 0, 1, true},
      {"not selectable", 2, 0, 1, false},
      {"refuses selection", 4 | 2, 0x40, 0, false},
  };
  for (const Case& k : cases) {
    auto& c = this->t.c;
    this->make_object(9, 0, 1, 5);  // group link 1: no group mark, no order
    // Replaces the side byte that make_object wrote, because one case needs the selectable bit
    // absent.
    wr8(c, this->record(9) + ObjectRecord::side_flags, k.side_flags);
    wr8(c, this->record(9) + ObjectRecord::flags103, k.flags103);
    put(c, L::select_any_side, k.any_side);
    put(c, L::current_object_id, 4);
    // Reset for each case; otherwise the record stored by an earlier case would look like one
    // stored by this case.
    put(c, L::selected_object_record, 0);
    this->select(9);
    EXPECT_EQ(get(c, L::current_object_id), k.selected ? 9 : 0) << k.what;
    EXPECT_EQ(get(c, L::last_selected_object_id), k.selected ? 9 : 0) << k.what;
    EXPECT_EQ(get(c, L::previous_object_id), 4) << k.what;
    // The record is stored once the side check has passed.
    EXPECT_EQ(get(c, L::selected_object_record),
              (k.side_flags & 4) && (k.any_side || (k.side_flags & 3) == 2) ? this->record(9) : 0u)
        << k.what;
    EXPECT_EQ(this->group_flags(5), 0) << k.what;
  }
}

// The link acts as a signed byte: 1 and 127 leave the group alone, while 0, 128 (-128) and 255
// (-1) mark it and send the order. Group index 255 with such a link drops the selection
// altogether. The suppress flag holds back only the order, not the mark.
TYPED_TEST(Selection, GroupLinkDecidesTheMarkAndTheOrder) {
  using L = TypeParam;
  struct Case {
    u8 group_link;
    u8 group;
    u8 suppress;
    bool kept;
    bool marked;
    bool ordered;
  };
  const Case cases[] = {
      {1, 5, 0, true, false, false}, {127, 5, 0, true, false, false}, {0, 5, 0, true, true, true},
      {128, 5, 0, true, true, true}, {255, 5, 0, true, true, true},   {0, 255, 0, false, false, false},
      {0, 5, 1, true, true, false},
  };
  for (const Case& k : cases) {
    auto& c = this->t.c;
    // The cases share group 5, so a mark left by one would hide a missing mark in the next.
    wr8(c, this->group(5) + GroupRecord::flags, 0);
    // Only calls from this index on belong to the case, since the log is not emptied between runs.
    const std::size_t before = this->t.calls().size();
    this->make_object(12, 2, k.group_link, k.group);
    put(c, L::suppress_selection_order, k.suppress);
    put(c, L::current_object_id, 0);
    this->select(12);
    bool ordered = false;
    for (std::size_t i = before; i < this->t.calls().size(); ++i)
      ordered |= this->t.calls()[i].address == L::submit_order.address;
    EXPECT_EQ(get(c, L::current_object_id), k.kept ? 12 : 0) << int{k.group_link} << " " << int{k.group};
    EXPECT_EQ(this->group_flags(5) == 2, k.marked) << int{k.group_link};
    EXPECT_EQ(ordered, k.ordered) << int{k.group_link} << " suppress " << int{k.suppress};
    // The view follows the object in every complete selection.
    if (k.kept) {
      EXPECT_EQ(get(c, L::tracked_object_id), 12);
    }
  }
}

// In view-only mode the routine centres the view on the object without selecting it. The target is
// the position less a fixed offset: 500 - 128 = 372 and 300 - 100 = 200. On Windows, high
// resolution changes the offsets to 288 and 200, and the lift takes a further 48 from y, so 200
// becomes 152 and 100 becomes 52.
TYPED_TEST(Selection, ViewOnlyMovesTheScrollTargetAndKeepsTheCurrentObject) {
  using L = TypeParam;
  struct Case {
    u8 lift;
    u8 high_resolution;
    u16 x, y;  // scroll target for an object at (500, 300)
  };
  // Both DOS rows expect the same target: the resolution flag makes no difference there, and the
  // lift column is not written to memory at all.
  const Case dos_cases[] = {{0, 0, 372, 200}, {1, 1, 372, 200}};
  const Case win_cases[] = {{0, 0, 372, 200}, {1, 0, 372, 152}, {0, 1, 212, 100}, {1, 1, 212, 52}};
  // The two arrays differ in length, so each is copied into a vector to give both branches one
  // type that still knows its size.
  for (const Case& k : L::is_dos ? std::vector<Case>(std::begin(dos_cases), std::end(dos_cases))
                                 : std::vector<Case>(std::begin(win_cases), std::end(win_cases))) {
    auto& c = this->t.c;
    this->make_object(0x21, 2, 0, 6);
    put(c, L::selection_view_only, 1);
    put(c, L::current_object_id, 3);
    put(c, L::tracked_object_id, 3);
    if constexpr (!L::is_dos) put(c, L::view_lift_flag, k.lift);
    put(c, L::high_resolution_flag, k.high_resolution);
    this->select(0x5521);  // only the low byte counts
    EXPECT_EQ(get(c, L::scroll_target_x), k.x);
    EXPECT_EQ(get(c, L::scroll_target_y), k.y);
    EXPECT_EQ(get(c, L::current_object_id), 3);
    // Moving the view by hand ends tracking, although the current object stays.
    EXPECT_EQ(get(c, L::tracked_object_id), 0);
    EXPECT_EQ(get(c, L::selected_object_record), this->record(0x21));
    EXPECT_EQ(get(c, L::selected_group_record), this->group(6));
    // Link 0 would mark the group in a full selection, but here the group record is only looked
    // up.
    EXPECT_EQ(this->group_flags(6), 0);
  }
  EXPECT_TRUE(this->t.calls().empty());
}

// Here select_any_side does not help, although it lets the same side 1 through in a full
// selection. The refusal clears the current id and leaves the scroll target at its preset 0xFFFF.
TYPED_TEST(Selection, ViewOnlyAlwaysChecksTheSide) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->make_object(5, 1, 0, 6);
  put(c, L::selection_view_only, 1);
  put(c, L::select_any_side, 1);
  put(c, L::current_object_id, 3);
  put(c, L::scroll_target_x, 0xFFFF);
  this->select(5);
  EXPECT_EQ(get(c, L::current_object_id), 0);
  EXPECT_EQ(get(c, L::scroll_target_x), 0xFFFF);
}

// With select_object_flag set, keep_tracking_flag decides: 0 still toggles and 1 does not, and the
// object becomes current either way. On DOS the body is compiled out.
TYPED_TEST(Selection, WindowsSkipsTheTrackingToggleWhileBothPointerFlagsAreSet) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    auto& c = this->t.c;
    for (const u8 keep : {0, 1}) {
      const std::size_t before = this->t.calls().size();
      this->make_object(7, 2, 1, 5);
      put(c, L::current_object_id, 0);
      put(c, L::select_object_flag, 1);
      put(c, L::keep_tracking_flag, keep);
      this->select(7);
      bool toggled = false;
      for (std::size_t i = before; i < this->t.calls().size(); ++i)
        toggled |= this->t.calls()[i].address == L::toggle_tracked_object.address;
      EXPECT_EQ(toggled, keep == 0);
      EXPECT_EQ(get(c, L::current_object_id), 7);
    }
  }
}

// CX receives the first member's index plus one, that is, an id. The sum wraps in a byte, so 255
// gives 0 with ZF set, meaning no leader. AX is left with the group's offset, 72 * 9 = 648, and
// the upper halves of EAX and ECX must survive.
TYPED_TEST(Selection, GroupLeaderIdGivesTheFirstMemberPlusOne) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 first;
    u16 cx;
    u8 zf;
  };
  for (const Case k : {Case{255, 0, 1}, Case{4, 5, 0}, Case{0, 1, 0}}) {
    wr8(c, this->record(3) + ObjectRecord::group_index, 9);
    wr8(c, this->group(9) + GroupRecord::first_member, k.first);
    c.eax = 0xAAAA0000u;
    c.ecx = 0xBBBBFFFFu;
    c.ebp = this->record(3);
    // Set beforehand so that the check for 0 proves the routine clears it.
    c.cf = 1;
    this->run(L::group_leader_id);
    EXPECT_EQ(c.ecx, 0xBBBB0000u | k.cx);
    EXPECT_EQ(c.zf, k.zf);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(c.eax, 0xAAAA0000u | (72 * 9));
  }
}

// State 4 gives class 1 even though its mode is 1; with state 5 the mode decides, 1 giving class 2
// and 2 giving class 0.
TYPED_TEST(Selection, ClassifySelectedObjectByStateThenMode) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 state, mode, object_class;
  };
  for (const Case k : {Case{4, 1, 1}, Case{5, 1, 2}, Case{5, 2, 0}}) {
    put(c, L::current_object_id, 0x120);  // only the low byte counts
    wr8(c, this->record(0x20) + ObjectRecord::state, k.state);
    wr8(c, this->record(0x20) + ObjectRecord::mode, k.mode);
    // A value no case expects, so a class of 0 must really have been written.
    put(c, L::selected_object_class, 9);
    this->run(L::classify_selected_object);
    EXPECT_EQ(get(c, L::selected_object_class), k.object_class);
    EXPECT_EQ(c.ebp, this->record(0x20));
  }
}

// The first run, before an id is stored, must make no calls. With object 6 current, the
// deselection comes first, then the hook, then event 2. The deselect stub promises to keep no
// register, so the caller's EBX has to be carried across it to the report.
TYPED_TEST(Selection, DeselectAndReportReportsEventTwo) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::empty_service_hook.address);
  this->t.stub(L::report_event.address, keeping(kept::none));
  this->run(L::deselect_and_report);
  EXPECT_TRUE(this->t.calls().empty());

  put(c, L::current_object_id, 6);
  put(c, L::event_object, 0x1234);
  c.ebx = 0x77;
  this->run(L::deselect_and_report);
  const std::vector<u32> expected = {L::deselect_current_object.address, L::empty_service_hook.address,
                                     L::report_event.address};
  EXPECT_EQ(this->t.called_addresses(), expected);
  EXPECT_EQ(this->t.calls()[2].eax, 2u);
  EXPECT_EQ(this->t.calls()[2].ebx, 0x77u);  // as the caller left it
  EXPECT_EQ(get(c, L::deselect_mark), 255);
  EXPECT_EQ(get(c, L::event_object), 0u);
}

}  // namespace
}  // namespace kolv
