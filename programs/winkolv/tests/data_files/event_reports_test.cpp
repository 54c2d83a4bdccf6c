/*
 * Runs the guest's event reporting routines, once per release, with graphic selection, panel
 * copying, random numbers and object lookup replaced by logged stubs. A report has a kind in eax
 * and a value in ebx; it is shown at once, or it opens the panel and waits in the pending words
 * until a per-frame step hands it on. The selection stub writes the panel mode, so one call shapes
 * what the next one does. Other steps count down to remarks and drop subjects that can't be shown.
 * Two 65-byte panel copies and a flag are shared by all of this.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "call_log.h"
#include "data_files/event_reports.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::LoggedCall;
namespace kept = recomp::testing::kept_registers;

// Holds the guest, the call log and a queue of random draws for one test. Guest memory starts
// fresh for each test, but the mode, the pending words and the log carry over between calls within
// a test.
template <class L>
class Events : public ::testing::Test {
 protected:
  Events() : log(t) {
    testing::install_release(t, L::is_dos);
    // Imitates the effect the tested code depends on: kinds below 5 become the panel mode and
    // larger ones give mode 0. Selecting kind 1 thus leaves the panel opening, and the next report
    // finds it busy.
    log.stub(L::select_graphic_set.address, 0, {.body = [this](CpuState& c) {
                                                  const u32 kind = log.calls().back().eax;
                                                  wr32(c, L::panel_state + 4, kind < 5 ? kind : 0);
                                                }});
    log.stub(L::set_panel_frame_bytes.address);
    // The two copy routines differ in the panel state they bring into place: this one state 1, the
    // cleared variant state 0.
    log.stub(L::copy_panel_block.address, 0, {.body = [](CpuState& c) { swap_panels(c, 1); }});
    log.stub(L::copy_panel_block_cleared.address, 0, {.body = [](CpuState& c) { swap_panels(c, 0); }});
    log.stub(L::random_second_stream.address, 0,
             {.body =
                  [this](CpuState& c) {
                    // With no draw queued the stub returns a fixed number whose low bits aren't 0,
                    // so a draw that a test did not plan for doesn't set off an idle remark.
                    c.eax = randoms.empty() ? 0x12345671u : randoms.front();
                    if (!randoms.empty()) randoms.pop_front();
                  },
              .kept = kept::all & ~kept::eax});
    log.stub(L::current_object_record.address, 0,
             {.body =
                  [](CpuState& c) {
                    // Object ids start at 1 while the table starts at 0, with 184 bytes a record:
                    // id 3 is found 368 bytes in. The address is returned in both eax and ebp.
                    c.eax = c.ebp = L::object_table + (get(c, L::current_object_id) - 1u) * 184;
                    c.ecx = 20;
                  },
              .kept = kept::ebx | kept::edx | kept::esi | kept::edi});
    put(t.c, L::panel_state_flag, 1);
    put(t.c, L::object_type_block_pointer, 0x00900000);
    // Entry i holds 0x40 + i, so the value of a reported remark gives away which entry was picked:
    // 0x45 means entry 5.
    for (u32 i = 0; i < 64; ++i) wr8(t.c, L::remark_table + i, static_cast<u8>(0x40 + i));
  }
  // The panel states: the one in place and the other copy after it.
  static void swap_panels(CpuState& c, u32 wanted) {
    // Nothing moves when the wanted state is already in place. Without this check a repeated call
    // would swap the wrong copy back in.
    if (get(c, L::panel_state_flag) == wanted) return;
    put(c, L::panel_state_flag, wanted);
    for (u32 i = 0; i < 65; ++i) {
      // Both bytes are read before either is written, so the two 65-byte copies trade places
      // without a buffer.
      const u8 a = rd8(c, L::panel_state + i), b = rd8(c, L::panel_state + 65 + i);
      wr8(c, L::panel_state + i, b), wr8(c, L::panel_state + 65 + i, a);
    }
  }
  // Takes a zero-based index, one less than the object's id. Mixing the two up would address the
  // neighbouring record.
  u32 object(u32 index) { return L::object_table + index * 184; }
  // Byte 49 of the record holds flag bits, and 4 is the one that makes an object count as visible
  // in these tests.
  void visible(u32 index, bool yes = true) { wr8(t.c, object(index) + 49, yes ? 4 : 0); }
  void mode(u32 value) { wr32(t.c, L::panel_state + 4, value); }
  u32 mode() { return rd32(t.c, L::panel_state + 4); }
  // Reduces the logged graphic selections to pairs of kind and value, in call order, which is how
  // most outcomes are compared.
  std::vector<std::pair<u32, u32>> selections() {
    std::vector<std::pair<u32, u32>> out;
    for (const LoggedCall& call : log.calls_to(L::select_graphic_set.address)) out.push_back({call.eax, call.ebx});
    return out;
  }
  // GoogleTest's ASSERT leaves the function it stands in, which is why the helpers that use it
  // return void. A failure here ends the helper and marks the test as failed, but the test body
  // runs on.
  void report(u32 kind, u32 value) {
    t.c.eax = kind, t.c.ebx = value;
    ASSERT_TRUE(t.run(L::report_event.address));
  }
  void step(recomp::Routine r) { ASSERT_TRUE(t.run(r.address)); }

  GuestHarness t;
  CallLog log;
  std::deque<u32> randoms;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Events, Releases);

TYPED_TEST(Events, ABlockedReportChangesNothing) {
  using L = TypeParam;
  // The subject and the current object get distinct values first, so that a blocked report which
  // still captured its subject would show up in them.
  put(this->t.c, L::events_blocked_flag, 1);
  put(this->t.c, L::event_object_record, this->object(3));
  put(this->t.c, L::current_object_id, 9);
  this->report(4, 0x0107);
  EXPECT_TRUE(this->log.calls().empty());
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 0u);
  EXPECT_EQ(get(this->t.c, L::current_object_id), 9);
  // capture_event_subject on its own leaves every global too.
  ASSERT_TRUE(this->t.run(L::capture_event_subject.address));
  EXPECT_EQ(get(this->t.c, L::current_object_id), 9);
  EXPECT_EQ(get(this->t.c, L::event_object_record), this->object(3));
  EXPECT_EQ(rd32(this->t.c, L::panel_state + 53), 0u);
}

TYPED_TEST(Events, PanelStateZeroTakesTheEventDirectly) {
  using L = TypeParam;
  // With the flag at 0 the kind is selected straight away, even though mode 0 would otherwise mean
  // opening the panel first. Neither the pending words nor the shown value are touched.
  put(this->t.c, L::panel_state_flag, 0);
  this->mode(0);
  this->report(4, 0x0725);
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{4, 0x0725}}));
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 0u);
  EXPECT_EQ(get(this->t.c, L::event_value_shown), 0u);
}

TYPED_TEST(Events, AReportToAClosedPanelOpensItAndWaits) {
  using L = TypeParam;
  this->mode(0);
  this->report(0, 5);
  EXPECT_TRUE(this->log.calls().empty()) << "kind 0 to a closed panel";
  // The subject is made visible and set by hand, and must still be the subject after the report.
  this->visible(2);
  put(this->t.c, L::event_object_record, this->object(2));
  this->t.poison_registers();
  this->t.c.eax = 4, this->t.c.ebx = 0x0107;
  const recomp::CpuState before = this->t.c;
  ASSERT_TRUE(this->t.run(L::report_event.address));
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->t.c.ecx, before.ecx);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
  EXPECT_EQ(this->t.c.esp, before.esp);
  // Selected is kind 1, which opens the panel, and not the reported kind 4. The real kind and its
  // value go to the pending words, while the value already counts as shown.
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{1, 0x0107}}));
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 4u);
  EXPECT_EQ(get(this->t.c, L::event_value_pending), 0x0107u);
  EXPECT_EQ(get(this->t.c, L::event_value_shown), 0x0107u);
  EXPECT_EQ(get(this->t.c, L::event_object_record), this->object(2));

  // A second report in the same frame finds the panel opening (busy): kind
  // 4 takes over the pending value; the first is never completed.
  this->report(4, 0x0005);
  EXPECT_EQ(this->selections().back(), (std::pair<u32, u32>{4, 0x0005}));
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 0u);
  EXPECT_EQ(get(this->t.c, L::event_value_pending), 5u);
}

TYPED_TEST(Events, AnotherKindLeavesTheFirstReportPending) {
  using L = TypeParam;
  this->mode(0);
  this->report(4, 0x0108);
  this->report(2, 0x0000);
  // Kind 2 is shown at once because the panel is already opening, and the waiting kind 4 keeps its
  // value 0x0108 for a later step.
  EXPECT_EQ(this->selections().back(), (std::pair<u32, u32>{2, 0}));
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 4u);
  EXPECT_EQ(get(this->t.c, L::event_value_pending), 0x0108u);
  // Kind 0 to a busy panel closes it and leaves the pending report alone.
  this->report(0, 0x0099);
  EXPECT_EQ(this->mode(), 0u);
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 4u);
}

TYPED_TEST(Events, EventsOfCategoryFourAndFiveStayUnlessTheyWereRemarks) {
  using L = TypeParam;
  struct Case {
    u32 shown;
    u8 remark_made;
    u32 kind;
    bool replaced;
  };
  // The category is the high byte of the value shown: 0x0420 has 4, 0x0521 has 5 and 0x0322 has 3.
  // The first two rows hold out against a new kind 4; the last two give way, one because it was a
  // remark, one because the new kind is 3.
  const Case cases[] = {{0x0420, 0, 4, false}, {0x0521, 0, 4, false}, {0x0322, 0, 4, true},
                        {0x0420, 1, 4, true},  {0x0420, 0, 3, true}};
  for (const Case& k : cases) {
    this->log.clear();
    this->mode(4);
    put(this->t.c, L::event_value_shown, k.shown);
    put(this->t.c, L::remark_made_flag, k.remark_made);
    // Kind 7 is a marker: it shows whether the pending word was cleared or left alone.
    put(this->t.c, L::event_kind_pending, 7);
    this->report(k.kind, 0x0030);
    EXPECT_EQ(this->selections().size(), k.replaced ? 1u : 0u) << std::hex << k.shown;
    EXPECT_EQ(get(this->t.c, L::event_value_shown), k.replaced ? 0x30u : k.shown);
    if (k.replaced) {
      EXPECT_EQ(get(this->t.c, L::remark_made_flag), 0);
    }
    // Only a kind 4 that gets through clears the pending kind. In the last row kind 3 replaces
    // what is shown, yet the 7 stays.
    EXPECT_EQ(get(this->t.c, L::event_kind_pending), k.replaced && k.kind == 4 ? 0u : 7u);
  }
}

TYPED_TEST(Events, TheSubjectAndItsGroupAreCaptured) {
  using L = TypeParam;
  const u32 subject = this->object(5);
  wr8(this->t.c, subject + 94, 3);  // its type entry
  // A nonzero byte 92 links the object to a group, and byte 93 is the group's number. Groups are
  // 72 bytes each, so number 10 starts 720 bytes into the table.
  wr8(this->t.c, subject + 92, 0xFF);
  wr8(this->t.c, subject + 93, 10);
  put(this->t.c, L::subject_style_byte, 7);
  put(this->t.c, L::current_object_id, 1);
  put(this->t.c, L::last_selected_object_id, 2);
  struct Variant {
    u8 entry;
    u32 variant;
  };
  // The entry is capped at 4 as a signed byte: 5 and 127 become 4, while 0x80 and 0xFF are
  // negative, pass the cap and are stored without sign extension.
  for (const Variant& k : {Variant{3, 3}, Variant{4, 4}, Variant{5, 4}, Variant{127, 4}, Variant{0x80, 0x80},
                           Variant{0xFF, 0xFF}}) {
    // Type entries are 44 bytes long and the variant is byte 35 of one. For type 3 that is offset
    // 132 + 35 = 167 from the block pointer.
    wr8(this->t.c, 0x00900000 + 44 * 3 + 35, k.entry);
    put(this->t.c, L::event_object_record, subject);
    this->t.poison_registers();
    const recomp::CpuState before = this->t.c;
    ASSERT_TRUE(this->t.run(L::capture_event_subject.address));
    EXPECT_EQ(rd32(this->t.c, L::panel_state + 53), k.variant) << int{k.entry};
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    EXPECT_EQ(this->t.c.edx, before.edx);
  }
  EXPECT_EQ(get(this->t.c, L::subject_index_byte), 5);
  // Capturing may have to make the subject current for a while, so the two selection ids were
  // given other values, 1 and 2, to show that they are unchanged afterwards.
  EXPECT_EQ(get(this->t.c, L::current_object_id), 1) << "the current object comes back";
  EXPECT_EQ(get(this->t.c, L::last_selected_object_id), 2);
  EXPECT_EQ(get(this->t.c, L::event_group_record), L::group_table + 10 * 72);
  // The style comes from the global style byte here, since the subject's mode byte is still 0.
  EXPECT_EQ(rd32(this->t.c, L::panel_state + 57), 7u);
  // Mode 1 gives style 2; no group link, no group.
  wr8(this->t.c, subject + 121, 1);
  wr8(this->t.c, subject + 92, 0);
  ASSERT_TRUE(this->t.run(L::capture_event_subject.address));
  EXPECT_EQ(rd32(this->t.c, L::panel_state + 57), 2u);
  EXPECT_EQ(get(this->t.c, L::event_group_record), 0u);
  // With no subject the current object becomes it.
  put(this->t.c, L::event_object_record, 0);
  put(this->t.c, L::current_object_id, 8);
  ASSERT_TRUE(this->t.run(L::capture_event_subject.address));
  // Id 8 belongs to the record at index 7.
  EXPECT_EQ(get(this->t.c, L::event_object_record), this->object(7));
}

TYPED_TEST(Events, ValidatingTheSubject) {
  using L = TypeParam;
  const u32 group = L::group_table + 4 * 72;
  struct Case {
    const char* what;
    bool record, visible;
    u8 link, members, first;
    bool ok;
    u32 shown;  // the object shown (index)
  };
  // For a linked object the group decides: it needs members, and its first slot must not be 255.
  // The fifth row fails although the second slot holds object 12, so there is no search for a
  // later member.
  const Case cases[] = {
      {"no subject", false, true, 0, 0, 0, false, 0},  {"hidden", true, false, 0, 0, 0, false, 0},
      {"alone", true, true, 0, 0, 0, true, 6},         {"group of none", true, true, 1, 0, 3, false, 0},
      {"first slot empty", true, true, 1, 2, 255, false, 0}, {"group", true, true, 1, 2, 9, true, 9},
  };
  for (const Case& k : cases) {
    wr8(this->t.c, this->object(6) + 92, k.link);
    wr8(this->t.c, this->object(6) + 93, 4);
    this->visible(6, k.visible);
    wr8(this->t.c, group + 18, k.members);
    wr8(this->t.c, group + 19, k.first);
    wr8(this->t.c, group + 20, 12);
    put(this->t.c, L::event_object_record, k.record ? this->object(6) : 0);
    this->t.c.ebx = 0x1234;
    ASSERT_TRUE(this->t.run(L::validate_event_subject.address));
    EXPECT_EQ(this->t.c.cf, k.ok ? 0 : 1) << k.what;
    if (k.ok) {
      // For a group the object to show is its first member, index 9, while the event's own record
      // stays at object 6. On failure the record is set to 0 and ebp is not checked.
      EXPECT_EQ(this->t.c.ebp, this->object(k.shown)) << k.what;
    }
    EXPECT_EQ(get(this->t.c, L::event_object_record), k.ok ? this->object(6) : 0u) << k.what;
    EXPECT_EQ(this->t.c.ebx, 0x1234u);
  }
}

TYPED_TEST(Events, ClearingThePanelFrameBytes) {
  using L = TypeParam;
  // Filling two bytes on either side of the five that are cleared makes a write outside offsets 30
  // to 34 visible.
  for (u32 i = 28; i < 37; ++i) wr8(this->t.c, L::panel_state + i, 0x77);
  this->t.c.eax = 0x12345678;
  ASSERT_TRUE(this->t.run(L::clear_panel_frame_bytes.address));
  // The routine zeroes the low byte of eax on the way, and the flags come out as after a zero
  // result. Both are part of what its callers may see.
  EXPECT_EQ(this->t.c.eax, 0x12345600u);
  EXPECT_EQ(this->t.c.zf, 1);
  EXPECT_EQ(this->t.c.cf, 0);
  for (u32 i = 28; i < 37; ++i) EXPECT_EQ(rd8(this->t.c, L::panel_state + i), i >= 30 && i <= 34 ? 0 : 0x77) << i;
}

// The per-frame steps ----------------------------------------------------

TYPED_TEST(Events, APendingReportIsHandedOnWhenThePanelHasOpened) {
  using L = TypeParam;
  put(this->t.c, L::event_kind_pending, 2);
  put(this->t.c, L::event_value_pending, 0x44);
  put(this->t.c, L::event_object_record, this->object(1));
  this->mode(1);
  // Mode 1 means that the panel is still opening. The report has to survive several frames of
  // waiting, so one step would prove too little.
  for (int frame = 0; frame < 3; ++frame) this->step(L::step_event_display);
  EXPECT_TRUE(this->log.calls().empty()) << "opening: nothing happens, not even idle remarks";
  // The mode is set by hand, since no stub moves the panel from opening to open.
  this->mode(3);
  this->step(L::step_event_display);
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{2, 0x44}}));
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 0u);
  EXPECT_EQ(get(this->t.c, L::event_value_shown), 0x44u);
  EXPECT_EQ(get(this->t.c, L::event_object_record), 0u) << "kind 2 drops the subject";
}

TYPED_TEST(Events, IdleRemarksCountDownAndDrawFromTheSecondStream) {
  using L = TypeParam;
  this->mode(3);
  this->visible(0);
  wr8(this->t.c, this->object(0) + 53, 0);  // idle
  put(this->t.c, L::event_object_record, this->object(0));
  put(this->t.c, L::idle_remark_countdown, 1);
  // 1 -> 0: nothing yet; 0 -> -1: a draw whose low bits aren't 0; then a
  // draw that picks entry 5 (0x45).
  this->randoms = {0x00000301u, 0x00000500u};
  this->step(L::step_event_display);
  EXPECT_EQ(get(this->t.c, L::idle_remark_countdown), 0);
  EXPECT_TRUE(this->log.calls_to(L::random_second_stream.address).empty());
  this->step(L::step_event_display);
  // The countdown is put back to 0 after a failed draw, so the following frame draws again without
  // a new wait.
  EXPECT_EQ(get(this->t.c, L::idle_remark_countdown), 0);
  EXPECT_EQ(this->log.calls_to(L::random_second_stream.address).size(), 1u);
  EXPECT_TRUE(this->selections().empty());
  this->step(L::step_event_display);
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{4, 0x45}}));
  EXPECT_EQ(get(this->t.c, L::remark_made_flag), 1);
  // An entry of 255 makes no remark; the next frame draws again.
  wr8(this->t.c, L::remark_table + 6, 0xFF);
  this->log.clear();
  // Two equal draws are queued because the empty entry 6 uses up the first without a remark, and
  // the second step must come to the same result.
  this->randoms = {0x00000600u, 0x00000600u};
  this->step(L::step_event_display);
  this->step(L::step_event_display);
  EXPECT_EQ(this->log.calls_to(L::random_second_stream.address).size(), 2u);
  EXPECT_TRUE(this->selections().empty());
  // Panel mode 0 reloads the countdown.
  this->mode(0);
  this->step(L::step_event_display);
  EXPECT_EQ(get(this->t.c, L::idle_remark_countdown), 51);
}

TYPED_TEST(Events, BusySubjectsReloadTheIdleCountdown) {
  using L = TypeParam;
  this->mode(3);
  this->visible(0);
  const u32 subject = this->object(0);
  put(this->t.c, L::event_object_record, subject);
  wr8(this->t.c, subject + 53, 7);  // busy
  const u32 queued = 0x00950000;
  struct Case {
    u8 mode;
    u32 queued;
    u8 queued_byte, side_flags;
    bool counts;
  };
  // The first row is the one busy case that still counts down, from 20 to 19. The later rows
  // depart from it by mode 2 with the queued byte set, by the extra flag 0x10, and by mode 5;
  // these reload 51.
  const Case cases[] = {{1, queued, 0, 4, true}, {2, queued, 1, 4, false}, {1, queued, 0, 4 | 0x10, false},
                        {5, queued, 0, 4, false}};
  for (const Case& k : cases) {
    wr8(this->t.c, subject + 121, k.mode);
    recomp::wr32(this->t.c, subject + 8, k.queued);
    wr8(this->t.c, k.queued + 23, k.queued_byte);
    wr8(this->t.c, subject + 49, k.side_flags);
    put(this->t.c, L::idle_remark_countdown, 20);
    this->step(L::step_event_display);
    EXPECT_EQ(get(this->t.c, L::idle_remark_countdown), k.counts ? 19 : 51) << int{k.mode};
  }
  // A queued record of 0: the DOS copy reads guest address 23, the Windows
  // copy its standby record.
  wr8(this->t.c, subject + 121, 1);
  wr8(this->t.c, subject + 49, 4);
  recomp::wr32(this->t.c, subject + 8, 0);
  // Address 23 is the null record plus offset 23. With a 1 there and a 0 in the standby record,
  // the two releases give different answers: DOS reloads to 51 and Windows counts down to 19.
  wr8(this->t.c, 23, 1);
  if constexpr (!L::is_dos) wr8(this->t.c, Win::standby_queued_record + 23, 0);
  put(this->t.c, L::idle_remark_countdown, 20);
  this->step(L::step_event_display);
  EXPECT_EQ(get(this->t.c, L::idle_remark_countdown), L::is_dos ? 51 : 19);
}

TYPED_TEST(Events, AVanishedSubjectTurnsIntoARemarkOrNothingToShow) {
  using L = TypeParam;
  this->mode(3);
  put(this->t.c, L::event_group_record, 0x1234);
  put(this->t.c, L::event_object_record, this->object(4));  // not visible
  put(this->t.c, L::current_object_id, 3);
  // This remark takes its entry from the low bits plus 2, unlike an idle one: 0xFF02 gives 2 + 2 =
  // 4 and so the value 0x44. The 0xFF above would show if the wrong byte were used.
  this->randoms = {0x0000FF02u};
  this->step(L::step_event_display);
  // report_event (mode 3: busy) takes entry 2 + 2.
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{4, 0x44}}));
  EXPECT_EQ(get(this->t.c, L::event_group_record), 0u);

  this->log.clear();
  // Without a current object there is nothing to make a remark about, so kind 2 with value 0 is
  // selected and also left pending.
  put(this->t.c, L::current_object_id, 0);
  put(this->t.c, L::event_object_record, this->object(4));
  this->step(L::step_event_display);
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{2, 0}}));
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 2u);
  EXPECT_EQ(get(this->t.c, L::event_value_shown), 0u);
  EXPECT_EQ(get(this->t.c, L::event_object_record), 0u);
}

TYPED_TEST(Events, WithNoCurrentObjectTheSubjectIsValidatedOnce) {
  using L = TypeParam;
  this->mode(3);
  this->visible(0);
  put(this->t.c, L::event_object_record, this->object(0));
  put(this->t.c, L::idle_remark_countdown, 9);
  this->step(L::step_event_display);
  // The current object is 0, so its record is not looked up, and the visible subject lets the idle
  // countdown go from 9 to 8 as usual.
  EXPECT_TRUE(this->log.calls_to(L::current_object_record.address).empty());
  EXPECT_EQ(get(this->t.c, L::idle_remark_countdown), 8);
  // A current object other than the subject drops the subject: the remark
  // that follows is about the current object.
  put(this->t.c, L::current_object_id, 6);
  this->step(L::step_event_display);
  EXPECT_EQ(this->log.calls_to(L::current_object_record.address).size(), 2u);
  // Id 6 is the record at index 5. The report found no subject in place and took the current
  // object instead.
  EXPECT_EQ(get(this->t.c, L::event_object_record), this->object(5));
}

TYPED_TEST(Events, TheInfoPanelRemarkUsesPanelStateZero) {
  using L = TypeParam;
  this->step(L::step_info_panel_remark);
  EXPECT_TRUE(this->log.calls().empty()) << "no info panel";
  put(this->t.c, L::info_panel_subject, 0x1000);
  // Panel state 0 (the other copy) shows mode 3.
  wr32(this->t.c, L::panel_state + 65 + 4, 3);
  // A countdown of 0 makes this very step draw, and 0x700 has low bits of 0 and picks entry 7,
  // hence the value 0x47.
  put(this->t.c, L::info_remark_countdown, 0);
  this->randoms = {0x00000700u};
  this->step(L::step_info_panel_remark);
  // The order is the point here: state 0 is swapped in before the remark is drawn and selected,
  // and state 1 is put back last. Leaving out the final copy would leave the other panel's state
  // in place for later code.
  EXPECT_EQ(this->log.addresses(),
            (std::vector<u32>{L::copy_panel_block_cleared.address, L::random_second_stream.address,
                              L::select_graphic_set.address, L::copy_panel_block.address}));
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{4, 0x47}}));
  EXPECT_EQ(get(this->t.c, L::panel_state_flag), 1u);
  EXPECT_EQ(get(this->t.c, L::info_remark_countdown), 0);
  // The report ran while the flag was 0, so it took the direct path and bypassed the pending
  // words.
  EXPECT_EQ(get(this->t.c, L::event_kind_pending), 0u) << "nothing becomes pending";
}

TYPED_TEST(Events, TheGroupRemarkNeedsACountdownOfFourteen) {
  using L = TypeParam;
  const u32 group = L::group_table + 2 * 72;
  put(this->t.c, L::event_group_record, group);
  this->visible(0);
  put(this->t.c, L::event_object_record, this->object(0));
  this->mode(3);
  struct Case {
    u8 countdown;
    u32 entry;  // set_panel_frame_bytes' entry, 0 = cleared
  };
  // The expected entries agree with the countdown divided by 14 and rounded down: 13 gives 0,
  // which means cleared, 14 gives 1 and 75 gives 5.
  for (const Case& k : {Case{13, 0}, Case{14, 1}, Case{75, 5}, Case{0, 0}}) {
    this->log.clear();
    wr8(this->t.c, group + 16, k.countdown);
    // The draw has nonzero low bits, so these rows set frame bytes without also reporting the
    // remark.
    this->randoms = {0x00000001u};
    this->step(L::step_group_event_remark);
    if (k.entry == 0) {
      // Below 14 not even a random number is drawn, which keeps the second stream from moving on.
      EXPECT_EQ(this->log.addresses(), std::vector<u32>{}) << int{k.countdown};
      EXPECT_EQ(rd8(this->t.c, L::panel_state + 30), 0);
    } else {
      ASSERT_FALSE(this->log.calls_to(L::set_panel_frame_bytes.address).empty());
      EXPECT_EQ(this->log.calls_to(L::set_panel_frame_bytes.address)[0].eax, k.entry) << int{k.countdown};
      EXPECT_EQ(this->t.c.ebx & 0xFF, 14u);
    }
  }
  // A draw with its low five bits 0 reports the group remark.
  this->log.clear();
  wr8(this->t.c, group + 16, 30);
  // 0x20 has a bit set, but not among the low five, so it passes the test. The countdown of 30 is
  // high enough for the draw to take place.
  this->randoms = {0x00000020u};
  this->step(L::step_group_event_remark);
  EXPECT_EQ(this->selections(), (std::vector<std::pair<u32, u32>>{{4, 99}}));
}

}  // namespace
}  // namespace kolv
