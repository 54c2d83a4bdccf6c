// The information panel's buttons, their orders and the closing of the
// panel, over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// An order as `submit_order` saw it.
struct Order {
  // Code 255 is the production order and 247 the release order in the tests below.
  u8 code;
  u32 target;
  // These are the low bytes of the two order argument words. A production order carries the type
  // and then the side, while a release order carries the side and then 0.
  u8 parameter0, parameter2;
  bool operator==(const Order&) const = default;
};

// Every test opens the panel on structure 3, presses a button through the real routine and then
// checks the recorded orders, the order of stubbed calls and the panel's variables in guest
// memory.
template <class L>
class PanelButtons : public ObjectTypesHarness<L> {
 protected:
  static constexpr u8 side = 2;
  static constexpr u8 shown_type = 9;

  void SetUp() override {
    this->put(L::local_player_side, side);
    this->put(L::kept_subject_type, no_type);
    this->put(L::panel_object_type, shown_type);
    // Four distinguishable values, 0x50 to 0x53, so that a test can tell which entry was picked.
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::panel_ack_entries + 4 * k, 0x50 + k);
    // The order is copied out of guest memory at the moment of the call, so later writes to those
    // variables cannot change what a test sees.
    this->stub(L::submit_order, keeping(kept::none, [this](CpuState& c) {
                 orders.push_back({recomp::get(c, L::order_code), recomp::get(c, L::order_object),
                                   recomp::rd8(c, L::order_args_x.address),
                                   recomp::rd8(c, L::order_args_y.address)});
               }));
    this->stub(L::start_player_sound_cue, keeping(kept::all & ~kept::eax));  // EAX is not kept
    // Carry set means the region has no room. The flag is read at each call, so a test can change
    // it after the set-up.
    this->stub(L::check_region_capacity_for_type, {.body = [this](CpuState& c) { c.cf = region_full; }});
    // The low two bits of 0x1236 are 2, which selects the third entry, 0x52.
    this->stub(L::random_second_stream, keeping(kept::none, [](CpuState& c) { c.eax = 0x1236; }));
    for (const recomp::Routine r : {L::copy_panel_block_cleared, L::select_graphic_set, L::copy_panel_block,
                                    L::log_event_code126})
      this->stub(r, keeping(kept::none));
    // These two calls belong to the Windows release alone; the expected DOS call list for a
    // release has neither.
    if constexpr (!L::is_dos) {
      this->stub(L::start_scroll_to_point, keeping(kept::none));
      this->stub(L::move_pointer_to_view_point, keeping(kept::none));
    }
    this->set_region_owner(0, side);
  }
  // The panel open on structure 3 of `structure_type`.
  u32 open_on(u8 structure_type, u8 producing = no_type, std::initializer_list<u8> waiting = {}) {
    const u32 s = this->place_structure(3, structure_type, 0, producing, waiting);
    this->put(L::panel_subject, s);
    return s;
  }
  void press(recomp::Routine button) {
    // Orders and calls are cleared so that they describe this press alone. Guest memory is not
    // reset: a countdown or a lit button from an earlier press remains unless the test writes it
    // again.
    orders.clear();
    this->t.forget_calls();
    this->run(button);
  }
  std::vector<u32> routines(std::initializer_list<recomp::Routine> list) {
    std::vector<u32> out;
    for (const recomp::Routine r : list) out.push_back(r.address);
    return out;
  }
  // Orders name a structure by its byte offset in the structure table, not by its index or guest
  // address.
  static constexpr u32 offset(u32 s) { return s - L::structure_records; }

  std::vector<Order> orders;
  bool region_full = false;
};
TYPED_TEST_SUITE(PanelButtons, Releases);

TYPED_TEST(PanelButtons, MainButtonStartsProductionOfTheShownType) {
  using L = TypeParam;
  struct Case {
    u8 structure_type;
    bool linked;
    u32 countdown;
    bool announced;
  };
  // A linked game adds 10 to the countdown, and the announced types 2 and 4 add 18 to the base of
  // 4. So type 2 alone gives 22, and type 4 in a linked game gives 32.
  const Case cases[] = {{1, false, 4, false}, {1, true, 14, false}, {2, false, 22, true},
                        {4, true, 32, true}};
  for (const Case& k : cases) {
    const u32 s = this->open_on(k.structure_type);
    this->put(L::linked_game_flag, k.linked ? 1 : 0);
    // The previous case leaves a running countdown, which would make this press be refused.
    // Clearing the highlight as well shows that the 3 found later was written by this press.
    this->put(L::panel_close_countdown, 0);
    this->put(L::main_button_highlight, 0);
    this->press(L::press_panel_main_button);
    EXPECT_EQ(this->orders, (std::vector<Order>{{255, this->offset(s), this->shown_type, this->side}}));
    EXPECT_EQ(this->get(L::panel_close_countdown), k.countdown);
    EXPECT_EQ(this->get(L::main_button_highlight), 3);
    EXPECT_EQ(this->get(L::panel_subject), s) << "the panel stays open";
    ASSERT_EQ(this->calls_of(L::start_player_sound_cue).size(), 1u);
    EXPECT_EQ(this->calls_of(L::start_player_sound_cue)[0].eax, 4u);
    EXPECT_EQ(this->calls_of(L::check_region_capacity_for_type)[0].eax & 0xFF, this->shown_type);
    if (k.announced) {
      // Just the last four calls are compared, so the order of the sound, capacity check and order
      // submission before them is left open. The size assertion keeps the iterator arithmetic
      // inside the vector.
      const std::vector<u32> tail = this->routines({L::copy_panel_block_cleared, L::random_second_stream,
                                                    L::select_graphic_set, L::copy_panel_block});
      const std::vector<u32> all = this->calls();
      ASSERT_GE(all.size(), tail.size());
      EXPECT_EQ(std::vector<u32>(all.end() - tail.size(), all.end()), tail);
      const auto set = this->calls_of(L::select_graphic_set)[0];
      EXPECT_EQ(set.eax, 4u);
      EXPECT_EQ(set.ebx, 0x52u) << "entry 2 by the low bits of 0x1236";
    } else {
      EXPECT_TRUE(this->calls_of(L::select_graphic_set).empty());
    }
  }
}

TYPED_TEST(PanelButtons, MainButtonGivesNoOrderForAFullRegionOrARunningProduction) {
  using L = TypeParam;
  this->region_full = true;
  this->open_on(2);
  this->press(L::press_panel_main_button);
  EXPECT_TRUE(this->orders.empty());
  // A full region lights the button but starts no closing countdown.
  EXPECT_EQ(this->get(L::panel_close_countdown), 0u);
  EXPECT_EQ(this->get(L::main_button_highlight), 3);

  this->put(L::main_button_highlight, 0);
  // The region is still full here. The countdown of 4, against 0 above, shows that a running
  // production takes a different path from a refused start.
  this->open_on(2, 7);
  this->press(L::press_panel_main_button);
  EXPECT_TRUE(this->orders.empty());
  EXPECT_EQ(this->get(L::panel_close_countdown), 4u);
}

TYPED_TEST(PanelButtons, MainButtonReleasesAWaitingUnitAndCloses) {
  using L = TypeParam;
  // Type 7 is still in production while unit 11 waits. The waiting unit decides what the main
  // button does.
  const u32 s = this->open_on(2, 7, {11});
  this->put(L::alert_kind, L::unit_ready_alert);
  this->put(L::alert_subject, s);
  this->put(L::alert_countdown, 100);
  // Bit 0x10 is what lets the Windows release switch the placement mode byte to 32; the next test
  // sets every bit except this one.
  if constexpr (!L::is_dos) this->put(L::pointer_mode_flags, 0x10);
  this->press(L::press_panel_main_button);
  EXPECT_EQ(this->orders, (std::vector<Order>{{247, this->offset(s), this->side, 0}}));
  EXPECT_EQ(this->get(L::panel_subject), 0u);
  EXPECT_EQ(this->get(L::panel_release_delay), 2);
  EXPECT_EQ(this->calls().back(), L::log_event_code126.address);
  if constexpr (L::is_dos) {
    // The whole call list is compared, so a release plays no sound cue. The DOS release also
    // leaves the alert running.
    EXPECT_EQ(this->calls(), this->routines({L::submit_order, L::log_event_code126}));
    EXPECT_EQ(this->get(L::alert_countdown), 100u);
  } else {
    // The scroll starts before the order is submitted and the pointer moves after it. The
    // structure's address travels in EBP.
    EXPECT_EQ(this->calls(), this->routines({L::start_scroll_to_point, L::submit_order,
                                             L::move_pointer_to_view_point, L::log_event_code126}));
    EXPECT_EQ(this->calls_of(L::start_scroll_to_point)[0].ebp, s);
    EXPECT_EQ(this->get(L::alert_countdown), 0u);
    EXPECT_EQ(this->get(L::placement_mode_byte), 32);
  }
}

using PanelButtonsWindows = ObjectTypesHarness<Win>;

// This test uses the plain harness, without the set-up of the class above, so it stubs the order
// submission itself and calls the release routine directly with the structure in EBP.
TEST_F(PanelButtonsWindows, ReleaseKeepsAnotherStructuresAlertAndWaitsForThePointerMode) {
  auto& h = *this;
  h.stub(Win::submit_order);
  h.put(Win::alert_kind, Win::unit_ready_alert);
  // The alert has the matching kind but belongs to structure 1, while structure 3 is released.
  // Both must match before the countdown is cleared.
  h.put(Win::alert_subject, h.structure(1));
  h.put(Win::alert_countdown, 100);
  // 0xEF is every bit but 0x10, so the placement mode byte must stay 0 although other flags are
  // set.
  h.put(Win::pointer_mode_flags, 0xEF);
  h.t.c.ebp = h.structure(3);
  h.run(Win::release_structure_object);
  EXPECT_EQ(h.get(Win::alert_countdown), 100u);
  EXPECT_EQ(h.get(Win::placement_mode_byte), 0);
  EXPECT_EQ(h.get(Win::panel_release_delay), 2);
  EXPECT_EQ(h.calls_of(Win::submit_order).size(), 1u);
}

TYPED_TEST(PanelButtons, SecondButtonStopsARunningProduction) {
  using L = TypeParam;
  const u32 s = this->open_on(4, 7);
  this->press(L::press_panel_second_button);
  // Stopping uses the same order code as starting, with 255 in the place of the type.
  EXPECT_EQ(this->orders, (std::vector<Order>{{255, this->offset(s), 255, this->side}}));
  EXPECT_EQ(this->calls_of(L::start_player_sound_cue)[0].eax, 5u);
  EXPECT_EQ(this->get(L::second_button_highlight), 3);
  EXPECT_EQ(this->get(L::panel_subject), s);
  EXPECT_EQ(this->get(L::panel_close_countdown), 0u);
}

TYPED_TEST(PanelButtons, SecondButtonClosesWhenAUnitWaits) {
  using L = TypeParam;
  this->open_on(4, 7, {11});
  // With the waiting flag set, closing gives no order for the kept type 7, yet still puts it back
  // as the panel's object type.
  this->put(L::kept_subject_type, 7);
  this->put(L::panel_waiting_flag, 1);
  this->press(L::press_panel_second_button);
  EXPECT_TRUE(this->orders.empty()) << "production is not stopped";
  EXPECT_EQ(this->get(L::panel_close_countdown), 4u);
  EXPECT_EQ(this->get(L::panel_subject), 0u);
  EXPECT_EQ(this->get(L::panel_object_type), 7);
  EXPECT_TRUE(this->t.c.cf);
}

TYPED_TEST(PanelButtons, OneButtonIsRefusedWhileTheOtherIsLitOrThePanelCloses) {
  using L = TypeParam;
  struct Case {
    recomp::Routine button;
    u32 countdown;
    u8 main, second;
  };
  // Each button has two rows: one with the closing countdown running, one with the other button
  // still lit. Either condition alone is enough to refuse the press.
  const Case cases[] = {{L::press_panel_main_button, 1, 0, 0},   {L::press_panel_main_button, 0, 0, 3},
                        {L::press_panel_second_button, 1, 0, 0}, {L::press_panel_second_button, 0, 3, 0}};
  for (const Case& k : cases) {
    this->open_on(2, 7);
    this->put(L::panel_close_countdown, k.countdown);
    this->put(L::main_button_highlight, k.main);
    this->put(L::second_button_highlight, k.second);
    this->press(k.button);
    // A refused press makes no call at all, not even the sound cue, and leaves both highlights as
    // they were.
    EXPECT_TRUE(this->calls().empty());
    EXPECT_EQ(this->get(L::main_button_highlight), k.main);
    EXPECT_EQ(this->get(L::second_button_highlight), k.second);
  }
}

TYPED_TEST(PanelButtons, ClosingCommitsTheTypeThePanelWasOpenedWith) {
  using L = TypeParam;
  struct Case {
    u8 kept, waiting_flag;
    bool ordered;
  };
  // Type 12 is ordered only while the waiting flag is clear, and 255 means that there is no kept
  // type to order.
  for (const Case k : {Case{12, 0, true}, Case{12, 1, false}, Case{255, 0, false}}) {
    const u32 s = this->open_on(2);
    this->put(L::kept_subject_type, k.kept);
    this->put(L::panel_waiting_flag, k.waiting_flag);
    // The shown type 9 differs from the kept type 12, so the order proves which one is committed.
    // Closing can overwrite this variable, hence the write in each round.
    this->put(L::panel_object_type, this->shown_type);
    this->put(L::panel_close_countdown, 0);
    if constexpr (!L::is_dos) this->put(L::structure_cycling_flag, 1);
    // Distinct register contents make the comparisons below meaningful. EAX, EBX, EBP and EDI must
    // survive the close; nothing is checked for the others.
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->press(L::close_info_panel);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->get(L::panel_subject), 0u);
    EXPECT_EQ(this->calls().back(), L::log_event_code126.address);
    EXPECT_EQ(this->orders.size(), k.ordered ? 1u : 0u) << int(k.kept);
    if (k.ordered) {
      EXPECT_EQ(this->orders[0], (Order{255, this->offset(s), k.kept, this->side}));
    }
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->get(L::structure_cycling_flag), 0);
    }
  }
}

TYPED_TEST(PanelButtons, ClosingAClosedPanelDoesNothing) {
  using L = TypeParam;
  this->put(L::panel_subject, 0);
  this->put(L::kept_subject_type, 12);
  // Carry starts set, so finding it clear shows that the routine itself reports a closed panel.
  // The kept type 12 would be ordered if the panel were open.
  this->t.c.cf = true;
  this->press(L::close_info_panel);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(PanelButtons, OrderSubmissionsKeepEveryRegister) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::submit_structure_release_order, L::submit_structure_production_order}) {
    this->t.poison_registers();
    this->t.c.ebp = this->structure(5);
    // The production order takes its type from the low byte, 0x33. The filled upper half checks
    // that the rest of EAX stays out of the order and still comes back intact.
    this->t.c.eax = 0xAAAA0033;
    const CpuState before = this->t.c;
    this->press(r);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    ASSERT_EQ(this->orders.size(), 1u);
    EXPECT_EQ(this->orders[0].target, 5u * STRUCTURE_RECORD_SIZE);
  }
  // Each press clears the list, so what remains after the loop is the production order, the last
  // routine run.
  EXPECT_EQ(this->orders[0], (Order{255, 5 * STRUCTURE_RECORD_SIZE, 0x33, this->side}));
}

}  // namespace
}  // namespace kolv
