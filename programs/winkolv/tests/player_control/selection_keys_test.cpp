// The selection and view shortcuts, the selection key steps, the event log's
// slot file and the level stepping, over both releases where both have them.
#include <gtest/gtest.h>

#include <tuple>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// The tests run each routine on the harness's processor state and emulated memory, with stubs in
// place of the routines it calls, and then compare the recorded calls, registers and globals. L
// supplies the addresses of one release, so a body written once covers both. The two vectors below
// are filled by the select_object stub and grow through a test; a loop that checks them row by row
// has to clear them itself.
template <class L>
class SelectionKeys : public ReleaseHarness<L> {
 protected:
  // The addresses the stubs saw, as a list of routines.
  std::vector<u32> order() { return this->calls(); }
  // select_object records the id and, in the Windows release, the list
  // flag it finds; it keeps no register.
  void stub_select() {
    // The call being served is already the last one recorded, so its EAX is the id passed in. The
    // flag has to be read here, during the call, because the focus jump lowers it again before it
    // returns and a check afterwards would find only 0.
    this->stub(L::select_object, {.body =
                                      [this](CpuState&) {
                                        selected.push_back(this->t.calls().back().eax);
                                        if constexpr (!L::is_dos) flag_at_select.push_back(this->get(L::select_from_list_flag));
                                      },
                                  .kept = kept_registers::none});
  }
  // An object whose group's first member slot holds `first`.
  u32 object_in_group(u16 id, u8 group, u8 first) {
    // Member slots count from 0 while object ids count from 1, so a `first` of 40 stands for
    // object 41. The value 255 means "no group" in the object's record and "no member" in the
    // group's slot. The returned record address is what event_subject_record expects.
    this->set_byte(this->record(id) + ObjectRecord::group_index, group);
    this->set_byte(this->group(group) + GroupRecord::first_member, first);
    return this->record(id);
  }
  std::vector<u32> selected;
  std::vector<u8> flag_at_select;
};
TYPED_TEST_SUITE(SelectionKeys, Releases);

// The routine tries its choices in a fixed order: a focus point of the local side, then dropping
// the current object, then selecting the last one again, which needs a nonzero id and a game that
// has not ended. Each row compares the whole call list, so a second action after the first would
// also fail.
TYPED_TEST(SelectionKeys, TheFocusJumpScrollsLeavesOrRestoresTheSelection) {
  using L = TypeParam;
  this->stub_select();
  this->stub(L::deselect_and_report);
  // The scroll sets a target from the point at EBP, as its own code does.
  this->stub(L::start_scroll_to_point, {.body = [this](CpuState& c) {
                                          const u32 point = this->t.calls().back().ebp;
                                          this->put(L::scroll_target_x, this->word(point) - 96);
                                          this->put(L::scroll_target_y, this->word(point + 2) - 48);
                                          // EBP comes back changed on purpose: the routine may use
                                          // it to pass the point but cannot rely on it once the
                                          // scroll routine has returned.
                                          c.ebp = 0x5A5A5A5A;
                                        }});
  const u32 point = 0x300000;
  // Side 2 is used so that indexing shows: its marker is byte 2 and its record pointer lies at 2 *
  // 4 = 8. The other markers stay at 255, which means no focus, so a routine that looked at
  // another side would not scroll.
  this->put(L::local_player_side, 2);
  for (u32 s = 0; s < 4; ++s) this->set_byte(L::side_focus_marker + s, 255);
  this->set_dword(L::side_focus_record + 8, point);
  this->set_word(point, 120);
  this->set_word(point + 2, 500);
  struct Case {
    bool focus;
    u16 current, last;
    u32 game_end;
    std::vector<u32> calls;
  };
  const Case cases[] = {
      // A focus point always wins, also over a current object and the end.
      {true, 5, 7, 1, {L::start_scroll_to_point.address}},
      {false, 5, 7, 0, {L::deselect_and_report.address}},
      {false, 0, 7, 0, {L::select_object.address}},
      {false, 0, 7, 1, {}},
      {false, 0, 0, 0, {}},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->selected.clear();
    this->set_byte(L::side_focus_marker + 2, k.focus ? 0 : 255);
    this->put(L::current_object_id, k.current);
    this->put(L::last_selected_object_id, k.last);
    this->put(L::game_end_flag, k.game_end);
    // The 1 is a sentinel. In the rows without a focus point it must still be there afterwards,
    // since only the focus branch may correct the scroll target.
    this->put(L::scroll_target_x, 1);
    this->run(L::jump_to_side_focus_or_reselect);
    EXPECT_EQ(this->order(), k.calls) << k.focus << " " << k.current << " " << k.last;
    if (k.focus) {
      EXPECT_EQ(this->calls_of(L::start_scroll_to_point)[0].ebp, point);
      // The stub leaves 120 - 96 = 24 as the target, and the routine takes another 64 off after
      // the call. That gives -40, stored in 16 bits as 65496. The vertical target stays positive:
      // 500 - 48 = 452, less 32 is 420.
      EXPECT_EQ(this->get(L::scroll_target_x), 120 - 96 - 64 + 65536);  // 16-bit
      EXPECT_EQ(this->get(L::scroll_target_y), 500 - 48 - 32);
    } else {
      EXPECT_EQ(this->get(L::scroll_target_x), 1);
    }
    if (!k.calls.empty() && k.calls[0] == L::select_object.address) {
      EXPECT_EQ(this->selected, std::vector<u32>{7});
      // Only the Windows copy raises the list flag around the call.
      if constexpr (!L::is_dos) {
        // The flag list is not cleared between rows. A single 1 is right because just one row of
        // the table reaches select_object; another selecting row would need a clear at the top of
        // the loop.
        EXPECT_EQ(this->flag_at_select, std::vector<u8>{1});
        EXPECT_EQ(this->get(L::select_from_list_flag), 0);
      }
    }
  }
}

TYPED_TEST(SelectionKeys, TheMiddleButtonJumpsOncePerPress) {
  using L = TypeParam;
  // The latch has a different name in each release. Both arms of the conditional are compiled for
  // both releases, so each release's L must declare both names even though it uses one.
  constexpr recomp::Global<u8> latch = L::is_dos ? L::middle_press_latch : L::third_button_latch;
  this->stub(L::jump_to_side_focus_or_reselect);
  const auto jumps = [this] { return this->calls_of(L::jump_to_side_focus_or_reselect).size(); };
  // The jump needs three conditions together: a mouse with three buttons, bit 2 of the button
  // state set, and the latch down. The value 0x03 sets just bits 0 and 1, so the first run must
  // not jump.
  this->put(L::mouse_button_count, 3);
  this->put(L::mouse_buttons, 0x03);  // other buttons only
  this->run(L::jump_on_third_button);
  EXPECT_EQ(jumps(), 0u);
  this->put(L::mouse_buttons, 0x04);
  this->run(L::jump_on_third_button);
  this->run(L::jump_on_third_button);  // still held
  EXPECT_EQ(jumps(), 1u);
  EXPECT_EQ(this->get(latch), 1);
  this->put(latch, 0);  // released: the mouse code clears the latch
  this->run(L::jump_on_third_button);
  EXPECT_EQ(jumps(), 2u);
  this->put(latch, 0);
  // The button state is still 0x04 here and the latch is down, so the button count of 2 is the one
  // thing that stops the jump. The latch must stay 0 as well, which shows that the count is tested
  // before the latch is raised.
  this->put(L::mouse_button_count, 2);
  this->run(L::jump_on_third_button);
  EXPECT_EQ(jumps(), 2u);
  EXPECT_EQ(this->get(latch), 0);
}

TYPED_TEST(SelectionKeys, TheLeaderOfTheSelectedObjectsGroupIsSelected) {
  using L = TypeParam;
  this->stub_select();
  const u32 record = this->object_in_group(9, 12, 40);
  struct Case {
    const char* what;
    u32 game_end;
    u8 map_input, panel;
    u32 subject;
    u8 group, first;
    u32 selected;  // 0 = nothing
  };
  // The first row is the working case, and each later row changes one input that must stop the
  // selection by itself. Slot 40 gives object 41. In the "no group" row group 12 still holds 40
  // from the rows before, so the index 255 in the object's record has to be what stops it.
  const Case cases[] = {
      {"leader", 0, 0, 0, record, 12, 40, 41},
      {"game ended", 1, 0, 0, record, 12, 40, 0},
      {"map input held", 0, 1, 0, record, 12, 40, 0},
      {"panel held", 0, 0, 1, record, 12, 40, 0},
      {"no subject", 0, 0, 0, 0, 12, 40, 0},
      {"no group", 0, 0, 0, record, 255, 40, 0},
      {"empty first slot", 0, 0, 0, record, 12, 255, 0},
  };
  for (const Case& k : cases) {
    this->selected.clear();
    this->flag_at_select.clear();
    this->put(L::game_end_flag, k.game_end);
    this->put(L::panel_pointer_block, k.map_input);
    this->put(L::leader_select_block, k.panel);
    this->put(L::event_subject_record, k.subject);
    this->object_in_group(9, k.group, k.first);
    this->run(L::select_group_leader_of_selected);
    EXPECT_EQ(this->selected, k.selected ? std::vector<u32>{k.selected} : std::vector<u32>{}) << k.what;
    if constexpr (!L::is_dos) {
      if (k.selected) {
        // Here the list flag must be down during the call, the opposite of the focus jump, which
        // raises it around the same select_object.
        EXPECT_EQ(this->flag_at_select, std::vector<u8>{0}) << k.what;
      }
    }
  }
}

TYPED_TEST(SelectionKeys, ThePointerModeByteDropsOffTheStructures) {
  using L = TypeParam;
  bool hit = false;
  // The stub answers in the carry flag, set for a hit. It captures `hit` by reference, so the loop
  // below can change the answer without installing the stub again.
  this->stub(L::find_structure_at_point, {.body = [&hit](CpuState& c) { c.cf = hit; }, .kept = kept_registers::none});
  this->put(L::mouse_x, 100);
  this->put(L::mouse_y, 50);
  this->put(L::camera_x, 0xFFF0);
  this->put(L::camera_y, 300);
  for (const bool on_structure : {true, false}) {
    hit = on_structure;
    // The flag is raised before each run so that clearing it can be seen: it stays 1 on a
    // structure and drops to 0 elsewhere. The calls are not forgotten between the two runs, which
    // is why the newest record is taken below.
    this->put(L::structure_pointer_flag, 1);
    this->t.c.eax = 0x12340000;
    this->t.c.ebx = 0x56780000;
    this->run(L::clear_flag_unless_on_structure);
    const StubCall call = this->calls_of(L::find_structure_at_point).back();
    // The map position is the pointer plus the camera, added in 16 bits. Horizontally 0xFFF0 + 100
    // is 65620, which wraps to 84 without a carry into the upper half of EAX; vertically 300 + 50
    // is 350.
    EXPECT_EQ(call.eax, 0x12340000u + 84);  // 16-bit sums, the upper halves kept
    EXPECT_EQ(call.ebx, 0x56780000u + 350);
    EXPECT_EQ(this->get(L::structure_pointer_flag), on_structure ? 1 : 0);
    EXPECT_EQ(bool(this->t.c.cf), on_structure);
  }
}

TYPED_TEST(SelectionKeys, TheMarkIsDrawnAtTheMapViewPointer) {
  using L = TypeParam;
  std::vector<std::pair<u16, u16>> seen;
  // The mark routine is called with no position of its own to check, so the stub notes what the
  // mouse globals hold at that moment. With the pointer in the view they must hold the view
  // position for the length of the call, and the old values must be back afterwards.
  this->stub(L::draw_current_object_mark, {.body = [this, &seen](CpuState&) {
                                             seen.emplace_back(this->get(L::mouse_x), this->get(L::mouse_y));
                                           },
                                           .kept = kept_registers::none});
  this->put(L::mouse_x, 400);
  this->put(L::mouse_y, 300);
  this->put(L::view_pointer_x, 250);
  this->put(L::view_pointer_y, 180);
  this->put(L::pointer_in_view, 0);
  this->run(L::run_with_view_pointer);
  this->put(L::pointer_in_view, 1);
  this->run(L::run_with_view_pointer);
  EXPECT_EQ(seen, (std::vector<std::pair<u16, u16>>{{400, 300}, {250, 180}}));
  EXPECT_EQ(this->get(L::mouse_x), 400);
  EXPECT_EQ(this->get(L::mouse_y), 300);
}

TYPED_TEST(SelectionKeys, EachKeyStepRestartsTheTriggerStepsItsCycleClosesThePanelAndLogs) {
  using L = TypeParam;
  // Each key step is paired with the cycle routine it must call. The four steps share one
  // sequence, so a single loop checks them and prints the step's address when one differs.
  const std::pair<recomp::Routine, recomp::Routine> steps[] = {
      {L::select_next_engaged_group_step, L::select_next_engaged_group},
      {L::select_next_mode_a_step, L::select_next_mode_a_object},
      {L::select_next_mode_b_step, L::select_next_mode_b_object},
      {L::select_next_mode_c_step, L::select_next_mode_c_object},
  };
  std::vector<int> pending_at_log;
  // Carry set is the cycle's answer for "nothing selected". The call order expected below still
  // has the panel closing and the log entry, so a step must not stop on that answer.
  for (const auto& entry : steps) {
    // The list is empty: the cycle selects nothing and says so.
    this->stub(entry.second, {.body = [](CpuState& c) { c.cf = 1; }, .kept = kept_registers::none});
  }
  this->stub(L::close_info_panel, {.kept = kept_registers::none});
  StubOptions log_stub{.kept = kept_registers::none};
  if constexpr (!L::is_dos) {
    // The pending flag is read while the event is being logged, to prove that it was already
    // lowered by then. close_info_panel is only a stub here, so the 0 cannot come from that
    // routine.
    log_stub.body = [this, &pending_at_log](CpuState&) { pending_at_log.push_back(this->get(L::info_panel_pending)); };
  }
  this->stub(L::log_event_code126, log_stub);
  this->put(L::game_tick, 5000);
  for (const auto& [step, cycle] : steps) {
    this->t.forget_calls();
    // The deadline and the pending flag are set back for each step; otherwise values left by the
    // step before would pass the checks. The expected deadline is the tick 5000 plus 170.
    // start_periodic_trigger is not stubbed yet, so it is absent from the recorded order.
    this->put(L::list_rebuild_deadline, 0);
    if constexpr (!L::is_dos) this->put(L::info_panel_pending, 1);
    this->run(step);
    EXPECT_EQ(this->get(L::list_rebuild_deadline), 5170u) << std::hex << step.address;
    EXPECT_EQ(this->order(), (std::vector<u32>{cycle.address, L::close_info_panel.address,
                                                L::log_event_code126.address}))
        << std::hex << step.address;
    for (const StubCall& call : this->t.calls()) {
      // The offset of the return address from the step tells the call sites apart. They are
      // numbered in the order of the calls: 2 for the cycle, 3 for the panel, 4 for the log, with
      // the trigger's call ahead of them.
      const u32 site = call.address == cycle.address ? 2 : call.address == L::close_info_panel.address ? 3 : 4;
      EXPECT_EQ(call.return_address - step.address, site);
    }
  }
  if constexpr (!L::is_dos) {
    EXPECT_EQ(pending_at_log, (std::vector<int>{0, 0, 0, 0}));
  }
  // The trigger is restarted before the cycle is stepped.
  this->stub(L::start_periodic_trigger);
  this->t.forget_calls();
  this->run(L::select_next_mode_b_step);
  EXPECT_EQ(this->order(), (std::vector<u32>{L::start_periodic_trigger.address, L::select_next_mode_b_object.address,
                                              L::close_info_panel.address, L::log_event_code126.address}));
}

TYPED_TEST(SelectionKeys, TheFiveStepCounterCountsZeroToFour) {
  using L = TypeParam;
  this->put(L::five_step_counter, 0);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    // CX returns the counter as it was before the step. After handing out 4 the counter goes back
    // to 0, so the five runs make one full round and the next would start again at 0.
    this->run(L::step_five_counter);
    seen.push_back(this->t.c.ecx & 0xFFFF);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(this->get(L::five_step_counter), 0);
  this->expect_registers_kept(before, kept_registers::ecx);
  // The check above leaves ECX out altogether, so its upper half is compared separately: the
  // routine may write CX but not the bits above it.
  EXPECT_EQ(this->t.c.ecx >> 16, before.ecx >> 16);
}

// The routines only the DOS release has.
class SelectionKeysDos : public ReleaseHarness<Dos> {
 protected:
  using L = Dos;
  // Selecting and deselecting are set to keep no registers. The routines under test therefore have
  // to save the object id themselves if toggle_tracked_object is to receive it after those calls.
  void SetUp() override {
    stub(L::select_object, {.kept = kept_registers::none});
    stub(L::deselect_current_object, {.kept = kept_registers::none});
    stub(L::toggle_tracked_object);
  }
};

TEST_F(SelectionKeysDos, FollowingTheObjectUnderThePointerSelectsAndDeselectsItFirst) {
  bool found = false;
  // Carry has the opposite sense to find_structure_at_point: set means nothing was found. On a hit
  // CX holds 241 minus the id, so 224 stands for object 17. The upper half of ECX holds a pattern
  // that must not reach the id, while the upper half of EAX is passed on unchanged.
  stub(L::find_object_at_point_in_view, {.body = [&found](CpuState& c) {
                                           c.cf = !found;
                                           c.ecx = 0xABCD0000u | (241 - 17);
                                           c.eax = 0x77770000u;
                                         },
                                         .kept = kept_registers::none});
  put(L::map_pointer_flag, 1);
  run(L::track_object_at_pointer);
  // The pointer flag drops although nothing was found, so clearing it does not depend on a hit.
  // The search is the only call in that case.
  EXPECT_EQ(get(L::map_pointer_flag), 0);
  EXPECT_EQ(calls(), std::vector<u32>{L::find_object_at_point_in_view.address});
  found = true;
  t.forget_calls();
  run(L::track_object_at_pointer);
  EXPECT_EQ(calls(), (std::vector<u32>{L::find_object_at_point_in_view.address, L::select_object.address,
                                       L::deselect_current_object.address, L::toggle_tracked_object.address}));
  EXPECT_EQ(calls_of(L::select_object)[0].eax, 0x77770000u | 17);
  EXPECT_EQ(calls_of(L::toggle_tracked_object)[0].eax, 0x77770000u | 17);  // kept across the two calls
}

TEST_F(SelectionKeysDos, FollowingTheGroupLeaderDeselectsFirst) {
  const u32 record = this->record(9);
  set_byte(record + ObjectRecord::group_index, 3);
  set_byte(group(3) + GroupRecord::first_member, 20);
  put(L::event_subject_record, record);
  // With the end flag up the leader is still selected and followed.
  // select_group_leader_of_selected does nothing in the same state.
  put(L::game_end_flag, 1);  // not tested here
  run(L::track_group_leader_of_selected);
  // The first deselection comes before the leader is looked up, the second right after the leader
  // is selected. The leader therefore ends up followed but not selected.
  EXPECT_EQ(calls(), (std::vector<u32>{L::deselect_current_object.address, L::select_object.address,
                                       L::deselect_current_object.address, L::toggle_tracked_object.address}));
  EXPECT_EQ(calls_of(L::select_object)[0].eax, 21u);
  EXPECT_EQ(calls_of(L::toggle_tracked_object)[0].eax, 21u);
  // Without a leader only the deselection is left.
  for (const auto& [group_index, first] : {std::pair<u8, u8>{255, 20}, {3, 255}}) {
    // In the first row group 3 has a valid leader in slot 20, so only the missing group index can
    // stop the routine. In the second the index is valid and the slot is empty.
    set_byte(record + ObjectRecord::group_index, group_index);
    set_byte(group(3) + GroupRecord::first_member, first);
    t.forget_calls();
    run(L::track_group_leader_of_selected);
    EXPECT_EQ(calls(), std::vector<u32>{L::deselect_current_object.address});
  }
  // Held pointer or panel, or no subject: nothing at all.
  for (const auto& [map_input, panel, subject] : {std::tuple<u8, u8, u32>{1, 0, record}, {0, 1, record}, {0, 0, 0}}) {
    put(L::panel_pointer_block, map_input);
    put(L::leader_select_block, panel);
    put(L::event_subject_record, subject);
    t.forget_calls();
    run(L::track_group_leader_of_selected);
    // Not even the opening deselection happens here, so the two blocks and the subject must be
    // tested before it.
    EXPECT_TRUE(calls().empty());
  }
}

TEST_F(SelectionKeysDos, TheSlotsEventLogIsWrittenUpToItsEndMarker) {
  stub(L::write_whole_file_dos, {.kept = kept_registers::none});
  // Entries are 25 bytes long and start 114 bytes into the image. The length written is the
  // pointer's offset plus 25, so that the end marker is included: ten entries give 114 + 250 + 25
  // = 389, and an empty log gives 139.
  const u32 first_entry = L::event_log_image + 114;
  struct Case {
    u8 slot;
    u32 pointer;
    char digit;
    u32 count;
  };
  // The offset is limited to 0 at the bottom and 51314 at the top before the 25 is added, which
  // gives lengths of 25 and 51339. The digit is the slot's low four bits added to '0', so slot 10
  // yields ':', the character after '9', and 0x13 yields '3'.
  const Case cases[] = {
      {3, first_entry + 25 * 10, '3', 139 + 250},
      {0x13, first_entry, '3', 139},  // only the low four bits count; an empty log
      {10, first_entry, ':', 139},
      {7, L::event_log_image - 100, '7', 25},     // a pointer before the image
      {7, L::event_log_image + 90000, '7', 51339},  // far past the image's end
      {7, L::event_log_image + 51314, '7', 51339},
  };
  for (const Case& k : cases) {
    t.forget_calls();
    // The name is filled with a letter no slot can produce, so the loop at the end can show that
    // just characters 4 and 14 were replaced.
    for (u32 i = 0; i < 20; ++i) set_byte(L::event_log_file_name + i, 'a');
    put(L::event_log_pointer, k.pointer);
    t.c.eax = 0x1100u | k.slot;
    run(L::save_event_log_file);
    ASSERT_EQ(calls_of(L::write_whole_file_dos).size(), 1u);
    const StubCall call = calls_of(L::write_whole_file_dos)[0];
    EXPECT_EQ(call.eax, L::event_log_file_name);
    EXPECT_EQ(call.ebx, L::event_log_image);
    EXPECT_EQ(call.ecx, k.count) << int(k.slot) << " " << std::hex << k.pointer;
    EXPECT_EQ(call.edx, 0u);
    for (u32 i = 0; i < 20; ++i)
      EXPECT_EQ(byte(L::event_log_file_name + i), i == 4 || i == 14 ? k.digit : 'a') << i;
  }
}

// The routines only the Windows release has.
class SelectionKeysWin : public ReleaseHarness<Win> {
 protected:
  using L = Win;
};

TEST_F(SelectionKeysWin, TheLeaderSelectionsSetTheModeByteForTheirCall) {
  std::vector<std::pair<int, int>> during;  // mode byte, list flag
  stub(L::select_event_group_leader, {.body =
                                          [this, &during](CpuState&) {
                                            during.emplace_back(get(L::selection_mode_byte), get(L::select_from_list_flag));
                                          },
                                      .kept = kept_registers::none});
  const u32 reference = 0x310000;
  struct Case {
    recomp::Routine routine;
    u32 options, reference;
    u8 reference_byte;
    std::pair<int, int> during;
  };
  // With bit 6 set, select_leader_by_mode uses mode 1, unless there is a reference record whose
  // byte 16 is nonzero; then it uses 0. A null reference counts like a zero byte. With bit 6 clear
  // the mode byte stays at 9 and the list flag stays down.
  const Case cases[] = {
      {L::select_leader_plain, 0x40, reference, 0, {0, 1}},
      {L::select_leader_by_mode, 0x00, reference, 0, {9, 0}},  // bit 6 clear: a plain call
      {L::select_leader_by_mode, 0x40, 0, 0, {1, 1}},
      {L::select_leader_by_mode, 0x40, reference, 0, {1, 1}},
      {L::select_leader_by_mode, 0x40, reference, 5, {0, 1}},
  };
  for (const Case& k : cases) {
    during.clear();
    // 9 is neither of the values the routines set, so a mode byte that was not restored cannot
    // pass unnoticed.
    put(L::selection_mode_byte, 9);
    put(L::select_from_list_flag, 0);
    put(L::pointer_mode_flags, k.options);
    put(L::mode6_reference_record, k.reference);
    // The byte is written through the outer constant, not k.reference, so the row with a null
    // reference does not write to address 16.
    set_byte(reference + 16, k.reference_byte);
    t.c.eax = 0x12345678;
    run(k.routine);
    EXPECT_EQ(during, (std::vector<std::pair<int, int>>{k.during})) << std::hex << k.routine.address << " " << k.options;
    EXPECT_EQ(get(L::selection_mode_byte), 9);
    EXPECT_EQ(get(L::select_from_list_flag), 0);
    if (k.options != 0) {
      EXPECT_EQ(t.c.eax, 0x12345609u);  // AL = the saved byte
    }
  }
}

TEST_F(SelectionKeysWin, ThePointerOptionToggleFlipsTheAlternativeLayout) {
  // The hotspot routine must find the new flags in place. The first run starts with none of the
  // 0xB9 bits set, so storing them after the call would fail here; the call list below proves that
  // this check ran.
  stub(L::install_pointer_mode_hotspots, {.body = [this](CpuState&) {
    EXPECT_EQ(get(L::pointer_mode_flags) & 0xB9, 0xB9u);  // already stored
  }});
  const u32 first = 0x00010002;  // bit 9 clear
  put(L::pointer_mode_flags, first);
  put(L::pointer_mode_word, 77);
  put(L::pointer_mode_word_default, 1234);
  put(L::selection_mode_byte, 5);
  put(L::selection_mode_byte_2, 6);
  put(L::game_mode_byte, 0);
  run(L::reset_pointer_state);
  // The routine inverts the flags and then forces the bits of 0xB9 on. 0x00010002 becomes
  // 0xFFFEFFFD, where bit 9 is set; that bit selects the default pointer word and the value 1 for
  // both mode bytes. Inverting once more gives 0x000100BB: the first value again, plus the forced
  // bits.
  const u32 once = ~first | 0xB9;
  EXPECT_EQ(get(L::pointer_mode_flags), once);
  EXPECT_NE(once & 0x200, 0u);
  EXPECT_EQ(get(L::pointer_mode_word), 1234u);
  EXPECT_EQ(get(L::selection_mode_byte), 1);
  EXPECT_EQ(get(L::selection_mode_byte_2), 1);
  EXPECT_EQ(get(L::pointer_mode_saved_single), once);
  EXPECT_EQ(calls(), std::vector<u32>{L::install_pointer_mode_hotspots.address});
  // Again, in a linked game: the other bits come back, bit 9 goes off.
  put(L::game_mode_byte, 1);
  // The single-player copy is zeroed so that the linked run can be seen to leave it alone.
  // game_mode_byte decides which of the two saved copies is written.
  put(L::pointer_mode_saved_single, 0);
  run(L::reset_pointer_state);
  EXPECT_EQ(get(L::pointer_mode_flags), first | 0xB9);
  EXPECT_EQ(get(L::pointer_mode_word), 0u);
  EXPECT_EQ(get(L::selection_mode_byte), 0);
  EXPECT_EQ(get(L::selection_mode_byte_2), 0);
  EXPECT_EQ(get(L::pointer_mode_saved_linked), first | 0xB9);
  EXPECT_EQ(get(L::pointer_mode_saved_single), 0u);
}

TEST_F(SelectionKeysWin, TheLevelStepsFollowTheStepOrder) {
  // Order: position p holds level 3p + 1; position 255 holds level 90.
  for (u32 p = 0; p < 30; ++p) {
    // The two tables are inverses of each other: one gives the level at a position, the other the
    // position of a level. A step needs both, from level to position, one place along, and back to
    // a level. Level 13 is at position 4, so the next is position 5, level 16.
    set_byte(L::level_order_table + p, 3 * p + 1);
    set_byte(L::level_position_table + 3 * p + 1, p);
  }
  set_byte(L::level_order_table + 255, 90);
  put(L::current_level_number, 13);  // position 4
  t.poison_registers();
  const CpuState before = t.c;
  run(L::select_next_level);
  EXPECT_EQ(get(L::current_level_number), 16);
  run(L::select_previous_level);
  EXPECT_EQ(get(L::current_level_number), 13);
  expect_registers_kept(before);
  // A step back from position 0 reads position 255.
  put(L::current_level_number, 1);
  run(L::select_previous_level);
  // Level 1 is at position 0, and the step back wraps in a byte to 255. Level 90 appears nowhere
  // else in the order, so reading it proves that entry was used.
  EXPECT_EQ(get(L::current_level_number), 90);
}

}  // namespace
}  // namespace kolv
