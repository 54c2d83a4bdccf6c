// The timer: channel 0's programming in the port log, the interrupt-8
// vector through a stand-in of int 21h, the tick wait under the service
// point, the game tick's counters and calls, and the interrupt routine's
// end of interrupt or its way on to the previous handler.
#include "devices_fixture.h"
#include "host/timers/timers.h"

namespace kolv::testing {
namespace {

constexpr u32 previous_handler = 0x1070000;
constexpr u16 previous_selector = 0x77;
// The game tick reaches this routine through the pointer in render_driver_tick_slot; the address
// is stubbed so that the indirect call is recorded.
constexpr u32 tick_slot_routine = 0x1071000;

// Shared base of the timer tests. It answers int 21h and can feed ticks to a waiting routine
// through the machine's timer list; the game tick and interrupt fixtures add their own stubs to
// it.
class DosTimerTest : public ::testing::Test, public DosDeviceMachine {
 protected:
  struct VectorCall {
    // The whole of AX: the DOS function in AH and the interrupt number in AL, so 3508h reads
    // vector 8 and 2508h sets it.
    u16 function;
    u32 edx;
    // Function 25h takes the new handler from DS:EDX, so the selector at the call matters as much
    // as the offset.
    u16 ds;
  };
  std::vector<VectorCall> vector_calls;

  DosTimerTest() {
    t.interrupt(0x21, {.body = [this](CpuState& c) {
      vector_calls.push_back({recomp::ax(c), c.edx, c.selectors[recomp::seg_ds]});
      // Function 35h returns the vector in ES:EBX. ES is really changed here, so the install
      // routine has to restore it for its caller.
      if (recomp::ax(c) == 0x3508) {
        c.ebx = previous_handler;
        recomp::load_segment_register(c, recomp::seg_es, previous_selector);
      }
    }});
  }
  // The deadline and service_due live outside the test's machine. An empty list and a 0 keep a
  // timer armed here from reaching into the next test.
  ~DosTimerTest() {
    recomp::TimerList none;
    recomp::update_timer_deadline(none, false);
    recomp::service_due.store(0);
  }

  // Writing 36h to port 43h selects channel 0 with the low byte first, and both divisor bytes then
  // go to port 40h. For 4295h they are 95h and 42h.
  static std::vector<PortAccess> rate_ports(u16 divisor) {
    return {{0x43, 1, true, 0x36}, {0x40, 1, true, static_cast<u32>(divisor & 0xFF)}, {0x40, 1, true, static_cast<u32>(divisor >> 8)}};
  }

  // The sound library's timer: a tick at every service point from now on.
  u32 ticks = 0;
  void tick_at_service_points() {
    // This replaces the game tick with one that only counts itself and lowers the countdown. It
    // takes five doublewords of arguments off the stack, the 20 popped bytes, as a timer callback
    // does.
    t.stub(Dos::game_tick_dos.address, {.body = [this](CpuState& c) {
                                           ++ticks;
                                           recomp::put(c, Dos::tick_countdown_dos, recomp::get(c, Dos::tick_countdown_dos) - 1);
                                           // The entries are not periodic, so each tick has to
                                           // queue the next one or the wait under test would never
                                           // end.
                                           arm_tick();
                                         },
                                         .popped_bytes = 20});
    // The entry must be in the list before the deadline is worked out from it.
    arm_tick();
    recomp::update_timer_deadline(t.machine.timers, false);
    recomp::service_due.store(1);
  }
  void arm_tick() {
    recomp::TimerEntry e;
    e.period = std::chrono::milliseconds(1);
    e.next_deadline = recomp::MonotonicClock::now() + e.period;
    e.callback = Dos::game_tick_dos.address;
    e.periodic = false;
    t.machine.timers.entries.push_back(e);
    // The flag is raised again with each entry so that a later service point looks at the timers.
    recomp::service_due.store(1);
  }
};

TEST_F(DosTimerTest, TheRateGoesToChannelZeroLowByteFirst) {
  for (const u16 divisor : {u16{0}, u16{0x4295}}) {
    t.forget_ports();
    // The upper half of ECX is filled to show that the routine uses CX alone and leaves ECX
    // unchanged.
    t.c.ecx = 0xABCD0000u | divisor;
    t.c.eax = 0x12345678;
    run(Dos::set_timer_rate_dos);
    EXPECT_EQ(port_log(), rate_ports(divisor));
    EXPECT_EQ(get(Dos::timer_rate_divisor), divisor);
    // AL is left holding the last byte sent, so 4295h gives 12345642h; the upper 24 bits of EAX
    // stay.
    EXPECT_EQ(t.c.eax, 0x12345600u | (divisor >> 8)) << "AL = CH";
    EXPECT_EQ(t.c.ecx, 0xABCD0000u | divisor);
  }
}

TEST_F(DosTimerTest, InstallingSavesThePreviousVectorOnceAndSetsSeventyHertz) {
  // CS differs from DS and ES, so the switch of DS for the call and the return of both to 2Bh can
  // be told apart.
  t.c.selectors[recomp::seg_cs] = 0x23;
  t.c.selectors[recomp::seg_ds] = 0x2B;
  t.c.selectors[recomp::seg_es] = 0x2B;
  run(Dos::install_timer_handler_dos);
  ASSERT_EQ(vector_calls.size(), 2u);
  EXPECT_EQ(vector_calls[0].function, 0x3508);
  EXPECT_EQ(vector_calls[1].function, 0x2508);
  EXPECT_EQ(vector_calls[1].edx, Dos::timer_irq_handler_dos.address);
  EXPECT_EQ(vector_calls[1].ds, 0x23) << "DS = CS for the call";
  EXPECT_EQ(t.c.selectors[recomp::seg_ds], 0x2B);
  EXPECT_EQ(t.c.selectors[recomp::seg_es], 0x2B);
  EXPECT_EQ(get(Dos::previous_timer_offset), previous_handler);
  EXPECT_EQ(get(Dos::previous_timer_selector), previous_selector);
  // The timer chip counts at about 1,193,182 Hz, and 4295h = 17045, which gives 70 interrupts a
  // second.
  EXPECT_EQ(port_log(), rate_ports(0x4295));
  EXPECT_EQ(get(Dos::timer_rate_divisor), 0x4295);

  vector_calls.clear();
  t.forget_ports();
  // A second install must do nothing. Reading the vector again would save the game's own handler
  // as the previous one, and the real one would be lost.
  run(Dos::install_timer_handler_dos);
  EXPECT_TRUE(vector_calls.empty());
  EXPECT_TRUE(port_log().empty());

  // Restoring loads DS with the saved selector for the call, sets divisor 0 (65536, the slowest
  // rate) and clears the saved offset, which marks the handler as no longer installed.
  run(Dos::restore_timer_handler_dos);
  ASSERT_EQ(vector_calls.size(), 1u);
  EXPECT_EQ(vector_calls[0].function, 0x2508);
  EXPECT_EQ(vector_calls[0].edx, previous_handler);
  EXPECT_EQ(vector_calls[0].ds, previous_selector);
  EXPECT_EQ(t.c.selectors[recomp::seg_ds], 0x2B);
  EXPECT_EQ(port_log(), rate_ports(0));
  EXPECT_EQ(get(Dos::previous_timer_offset), 0u);
}

TEST_F(DosTimerTest, RestoringWithoutAnInstallOnlyClearsTheMarker) {
  put(Dos::timer_rate_divisor, 0x4295);
  // The selector alone doesn't count as an install: the saved offset decides, so neither the
  // vector nor the rate is touched.
  put(Dos::previous_timer_selector, 0x99);
  run(Dos::restore_timer_handler_dos);
  EXPECT_TRUE(vector_calls.empty());
  EXPECT_TRUE(port_log().empty());
  EXPECT_EQ(get(Dos::timer_rate_divisor), 0x4295);
  EXPECT_EQ(get(Dos::previous_timer_offset), 0u);
}

TEST_F(DosTimerTest, TheTickWaitRunsUntilTheCountdownIsNegative) {
  tick_at_service_points();
  // The wait ends once the countdown is below 0, so EAX = 2 takes three ticks (1, 0, -1) and -1
  // takes none.
  for (const auto& [eax, expected] : {std::pair{0xFFFFFFFFu, 0u}, {0u, 1u}, {2u, 3u}}) {
    ticks = 0;
    t.c.eax = eax;
    run(Dos::wait_ticks_dos);
    EXPECT_EQ(ticks, expected) << static_cast<i32>(eax);
    EXPECT_EQ(t.c.eax, eax);
  }
}

// The three routines that the tick calls keep no registers here, so whatever the tick returns
// unchanged it must have saved itself.
class DosGameTickTest : public DosTimerTest {
 protected:
  DosGameTickTest() {
    put(Dos::render_driver_tick_slot, tick_slot_routine);
    stub(recomp::Routine{tick_slot_routine}, {.body = {}, .kept = dos_device_kept::none});
    stub(Dos::update_status_line, {.body = {}, .kept = dos_device_kept::none});
    stub(Dos::draw_blink_element, {.body = {}, .kept = dos_device_kept::none});
  }
};

TEST_F(DosGameTickTest, EveryCounterMovesOnceAndEaxComesBackAsTheReturnAddress) {
  // The starting values show the width and limit of each counter: the byte FFh and the word FFFFh
  // wrap to 0, and the blink phase goes from 1Fh to 0, a cycle of 32.
  put(Dos::tick_countdown_dos, 0);
  put(Dos::frame_tick_counter, 0xFF);
  put(Dos::timer_tick_count, 41);
  put(Dos::monitor_frame_index, 1);
  put(Dos::tick_counter_b, 2);
  put(Dos::render_ticks, 3);
  put(Dos::click_timer, 4);
  put(Dos::blink_phase_counter, 0x1F);
  put(Dos::silence_counter, 0xFFFF);
  put(Dos::tick_word_counter_b, 5);
  put(Dos::tick_word_counter_c, 6);
  put(Dos::tick_word_counter_d, 7);
  put(Dos::cue_hold_countdown, 2);
  t.poison_registers();
  // The tick is entered with the direction flag set and must leave it clear.
  t.c.df = 1;
  const CpuState before = t.c;
  run(Dos::game_tick_dos);
  expect_registers_kept(before, dos_device_kept::eax);
  EXPECT_EQ(t.c.eax, recomp::testing::sentinel_return_address);
  EXPECT_EQ(get(Dos::last_tick_return_address), recomp::testing::sentinel_return_address);
  EXPECT_EQ(t.c.df, 0);
  // This countdown passes below 0, which the tick wait needs in order to end. The cue countdown
  // further down stops at 0 instead.
  EXPECT_EQ(get(Dos::tick_countdown_dos), 0xFFFFFFFFu);
  EXPECT_EQ(get(Dos::frame_tick_counter), 0);
  EXPECT_EQ(get(Dos::timer_tick_count), 42u);
  EXPECT_EQ(get(Dos::monitor_frame_index), 2u);
  EXPECT_EQ(get(Dos::tick_counter_b), 3u);
  EXPECT_EQ(get(Dos::render_ticks), 4u);
  EXPECT_EQ(get(Dos::click_timer), 5u);
  EXPECT_EQ(get(Dos::blink_phase_counter), 0);
  EXPECT_EQ(get(Dos::silence_counter), 0);
  EXPECT_EQ(get(Dos::tick_word_counter_b), 6);
  EXPECT_EQ(get(Dos::tick_word_counter_c), 7);
  EXPECT_EQ(get(Dos::tick_word_counter_d), 8);
  EXPECT_EQ(get(Dos::cue_hold_countdown), 1u);
  EXPECT_EQ(get(Dos::in_timer_callback), 0);
  run(Dos::game_tick_dos);
  run(Dos::game_tick_dos);
  EXPECT_EQ(get(Dos::cue_hold_countdown), 0u) << "the countdown stops at 0";
  ASSERT_EQ(calls_of(tick_slot_routine).size(), 3u);
  EXPECT_EQ(calls_of(tick_slot_routine)[0].return_address, Dos::game_tick_dos.address + 2);
}

TEST_F(DosGameTickTest, TheStatusLineAndTheBlinkElementAreCalledWhenTheirFlagsAllow) {
  bool in_tick_during_slot = false;
  stub(recomp::Routine{tick_slot_routine}, {.body = [&](CpuState& c) {
                                              in_tick_during_slot = recomp::get(c, Dos::in_timer_callback) == 1;
                                            }});
  const struct {
    // The status line needs suppressed at 0 and message set. The blink element needs blink set and
    // both chat and high at 0. Neither depends on the other's flags.
    u8 suppressed, message, chat, high, blink;
    bool status, element;
  } cases[] = {
      {0, 1, 0, 0, 1, true, true},  {1, 1, 0, 0, 1, false, true}, {0, 0, 0, 0, 1, false, true},
      {0, 1, 1, 0, 1, true, false}, {0, 1, 0, 1, 1, true, false}, {0, 1, 0, 0, 0, true, false},
  };
  for (const auto& k : cases) {
    t.forget_calls();
    put(Dos::display_reset_suppressed, k.suppressed);
    put(Dos::message_line_active, k.message);
    put(Dos::chat_close_keys_enabled, k.chat);
    put(Dos::high_resolution_flag, k.high);
    put(Dos::blink_enabled, k.blink);
    run(Dos::game_tick_dos);
    // The order is fixed: the status line, then the driver's tick slot, which runs in every case,
    // then the blink element.
    std::vector<u32> expected;
    if (k.status) expected.push_back(Dos::update_status_line.address);
    expected.push_back(tick_slot_routine);
    if (k.element) expected.push_back(Dos::draw_blink_element.address);
    EXPECT_EQ(t.called_addresses(), expected) << int(k.suppressed) << int(k.message) << int(k.chat) << int(k.high);
  }
  EXPECT_TRUE(in_tick_during_slot);
}

TEST_F(DosGameTickTest, TheSecondsClockStopsAt35999AndStandsWhileHeld) {
  // A second is 70 ticks, numbered 0 to 69: the tick from 68 to 69 leaves the seconds alone, and
  // the next one resets to 0 and adds a second.
  put(Dos::ticks_in_second, 68);
  put(Dos::play_time_seconds, 35998);
  run(Dos::game_tick_dos);
  EXPECT_EQ(get(Dos::ticks_in_second), 69);
  EXPECT_EQ(get(Dos::play_time_seconds), 35998u);
  run(Dos::game_tick_dos);
  EXPECT_EQ(get(Dos::ticks_in_second), 0);
  EXPECT_EQ(get(Dos::play_time_seconds), 35999u);
  // 35999 seconds are 9:59:59. At that limit the ticks still wrap to 0, but the seconds stay.
  put(Dos::ticks_in_second, 69);
  run(Dos::game_tick_dos);
  EXPECT_EQ(get(Dos::ticks_in_second), 0);
  EXPECT_EQ(get(Dos::play_time_seconds), 35999u);
  // The hold stops the tick count as well as the seconds, so 69 doesn't wrap.
  put(Dos::timer_count_hold, 1);
  put(Dos::ticks_in_second, 69);
  run(Dos::game_tick_dos);
  EXPECT_EQ(get(Dos::ticks_in_second), 69);
  EXPECT_EQ(get(Dos::play_time_seconds), 35999u);
}

TEST_F(DosGameTickTest, TheBlinkCountdownReloadsAlternatelyWhileItRuns) {
  put(Dos::blink_countdown, 2);
  put(Dos::blink_reload, 3);
  put(Dos::blink_tick_flag, 1);
  run(Dos::game_tick_dos);
  EXPECT_EQ(get(Dos::blink_countdown), 2) << "not running";
  EXPECT_EQ(get(Dos::blink_tick_flag), 1);
  put(Dos::blink_countdown_running, 1);
  std::vector<u8> countdowns;
  std::vector<u8> reloads;
  for (int i = 0; i < 6; ++i) {
    // The flag is set before each tick so that its clearing can be seen; it reads 1 afterwards
    // only on ticks that reload.
    put(Dos::blink_tick_flag, 1);
    run(Dos::game_tick_dos);
    countdowns.push_back(get(Dos::blink_countdown));
    reloads.push_back(get(Dos::blink_reload));
    const bool reloaded = i == 1 || i == 4;
    EXPECT_EQ(get(Dos::blink_tick_flag), reloaded ? 1 : 0) << i;
  }
  // The countdown goes 2, 1 and at 0 loads 3, then 2, 1 and at 0 loads 4. Each reload switches the
  // next value between 3 and 4, so the periods alternate.
  EXPECT_EQ(countdowns, (std::vector<u8>{1, 3, 2, 1, 4, 3}));
  EXPECT_EQ(reloads, (std::vector<u8>{3, 4, 4, 4, 3, 3}));
  put(Dos::blink_countdown_running, 0);
  // This flag also lets the countdown move with the running flag off: 3 becomes 2.
  put(Dos::alternating_timer_enable, 1);
  put(Dos::blink_tick_flag, 1);
  run(Dos::game_tick_dos);
  EXPECT_EQ(get(Dos::blink_countdown), 2);
  EXPECT_EQ(get(Dos::blink_tick_flag), 0) << "cleared on a tick that didn't reach 0";
}

// Tests of the interrupt routine itself, entered with an interrupt frame on the stack. SS is 2Bh
// and the session stack's selector 3Bh, so a wrong stack selector on return would show.
class DosTimerInterruptTest : public DosTimerTest {
 protected:
  static constexpr u32 game_stack = 0x6F000000;
  DosTimerInterruptTest() {
    put(Dos::session_stack_pointer, game_stack);
    put(Dos::session_stack_selector, 0x3B);
    put(Dos::previous_timer_offset, previous_handler);
    put(Dos::previous_timer_selector, previous_selector);
    t.c.selectors[recomp::seg_ss] = 0x2B;
    // The previous handler: its own end of interrupt and IRETD.
    stub(recomp::Routine{previous_handler}, {.body = [](CpuState& c) {
                                               // The end of interrupt is written here so that the
                                               // port log shows who sent it. The 8 bytes popped are
                                               // CS and EFLAGS, which lie above the return address
                                               // in the frame.
                                               recomp::write_io_port(c, 0x20, 1, 0x20);
                                             },
                                             .popped_bytes = 8});
  }
};

TEST_F(DosTimerInterruptTest, WithoutACarryTheRoutineEndsTheInterruptItself) {
  put(Dos::timer_rate_divisor, 0x4295);
  // 1000h + 4295h = 5295h fits in 16 bits, so there is no carry and the previous handler isn't
  // due.
  put(Dos::timer_divisor_sum, 0x1000);
  put(Dos::frame_tick_counter, 7);
  put(Dos::timer_tick_count, 9);
  t.poison_registers();
  const CpuState before = t.c;
  run_interrupt(Dos::timer_irq_handler_dos);
  expect_registers_kept(before);
  EXPECT_EQ(t.c.selectors[recomp::seg_ss], 0x2B);
  EXPECT_EQ(get(Dos::timer_saved_ss), 0x2B);
  // The saved ESP lies below the 12-byte interrupt frame and 40 more bytes that the routine has
  // pushed by then.
  EXPECT_EQ(get(Dos::timer_saved_esp), recomp::testing::initial_stack_pointer - 12 - 40);
  EXPECT_EQ(get(Dos::timer_divisor_sum), 0x5295);
  EXPECT_EQ(get(Dos::timer_interrupt_count), 1);
  EXPECT_EQ(get(Dos::timer_passed_on_count), 0);
  EXPECT_EQ(get(Dos::frame_tick_counter), 8);
  EXPECT_EQ(get(Dos::timer_tick_count), 10u);
  EXPECT_TRUE(calls_of(previous_handler).empty());
  EXPECT_EQ(port_log(), (std::vector<PortAccess>{{0x20, 1, true, 0x20}}));
}

TEST_F(DosTimerInterruptTest, ACarryGoesOnToThePreviousHandlerWithTheInterruptedRegisters) {
  // F000h + 4295h carries and leaves 3295h. Divisor 0 stands for 65536, so every interrupt is
  // passed on although the sum stays at 1234h.
  for (const auto& [divisor, sum] : {std::pair{0x4295, 0xF000}, std::pair{0, 0x1234}}) {
    t.forget_calls();
    t.forget_ports();
    put(Dos::timer_rate_divisor, divisor);
    put(Dos::timer_divisor_sum, sum);
    t.poison_registers();
    const CpuState before = t.c;
    run_interrupt(Dos::timer_irq_handler_dos);
    const auto calls = calls_of(previous_handler);
    ASSERT_EQ(calls.size(), 1u) << divisor;
    EXPECT_EQ(calls[0].eax, before.eax);
    EXPECT_EQ(calls[0].ecx, before.ecx);
    EXPECT_EQ(calls[0].edx, before.edx);
    EXPECT_EQ(calls[0].ebx, before.ebx);
    EXPECT_EQ(calls[0].esi, before.esi);
    EXPECT_EQ(calls[0].edi, before.edi);
    EXPECT_EQ(calls[0].ebp, before.ebp);
    // The routine must have undone its own pushes and jumped, not called: the previous handler
    // finds the original frame and returns straight to the interrupted code.
    EXPECT_EQ(calls[0].return_address, recomp::testing::sentinel_return_address) << "the interrupt frame on top";
    EXPECT_EQ(calls[0].esp, recomp::testing::initial_stack_pointer - 12);
    EXPECT_EQ(t.c.selectors[recomp::seg_ss], 0x2B);
    // The count isn't reset between the two cases, so the second one, with divisor 0, finds 2.
    EXPECT_EQ(get(Dos::timer_passed_on_count), divisor == 0 ? 2 : 1);
    EXPECT_EQ(get(Dos::timer_divisor_sum), static_cast<u16>(sum + divisor));
    EXPECT_EQ(port_log(), (std::vector<PortAccess>{{0x20, 1, true, 0x20}})) << "the previous handler's own";
  }
}

}  // namespace
}  // namespace kolv::testing
