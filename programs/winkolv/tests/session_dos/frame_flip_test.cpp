// The frame's end on the DOS page-flipped display: the page flip between the
// two retrace waits, the fine panning, the driver calls with interrupts off,
// the guard words that end the session when overwritten, and the tick wait
// over timer ticks counted at the service points.
#include <tuple>
#include <vector>

#include "../display_driver/driver_fixture.h"
#include "cpu/cpu_state.h"
#include "host/timers/timers.h"
#include "session_dos/frame_flip.h"

namespace kolv::testing {
namespace {

using D = Dos;
constexpr u32 frame_flip_tick_routine = 0x0DE20000u;
constexpr u16 guard = 0x2084;

class FrameFlipMachine : public DriverMachine<D> {
 public:
  FrameFlipMachine() {
    stub_all_slots();
    stub(D::flip_display_page, {.body = [this](CpuState& c) {
                                  status_reads_before_flip = reads_of_status();
                                  update_flag_at_flip = recomp::get(c, D::screen_update_enabled);
                                }});
    for (u32 k : {slot::pointer_background, slot::pointer_hand_off})
      stub_slot(k, {.body = [this, k](CpuState& c) { slot_interrupts.push_back({k, c.interrupts_disabled}); }});
    set_word(D::driver_guard_word_1, guard);
    set_word(D::driver_guard_word_2, guard);
    put(D::frame_tick_count, 5);
  }
  std::size_t reads_of_status() const {
    std::size_t n = 0;
    for (const PortAccess& a : t.ports())
      if (a.port == vga::input_status && !a.write) ++n;
    return n;
  }
  // One tick of `frame_tick_count` per service point from now on.
  void tick_at_service_points() {
    t.stub(frame_flip_tick_routine, {.body = [this](CpuState& c) {
                                       recomp::put(c, D::frame_tick_count, recomp::get(c, D::frame_tick_count) + 1);
                                       arm_tick();
                                     },
                                     .popped_bytes = 20});
    arm_tick();
    recomp::update_timer_deadline(t.machine.timers, false);
  }
  void arm_tick() {
    recomp::TimerEntry e;
    e.period = std::chrono::microseconds(200);
    e.next_deadline = recomp::MonotonicClock::now() + e.period;
    e.callback = frame_flip_tick_routine;
    e.periodic = false;
    t.machine.timers.entries.push_back(e);
  }

  std::size_t status_reads_before_flip = 0;
  u8 update_flag_at_flip = 0xFF;
  std::vector<std::pair<u32, u8>> slot_interrupts;
};

TEST(DosFrameFlip, FlipsPansCallsTheDriverAndKeepsTheRegisters) {
  FrameFlipMachine m;
  m.put(D::screen_update_enabled, 1);
  m.put(D::screen_switch_flag, 1);
  m.put(D::view_pan_enabled, 1);
  m.put(D::view_pan_offset, 3);
  m.t.poison_registers();
  const CpuState before = m.t.c;
  m.run(D::flip_and_wait_frame);
  EXPECT_EQ(m.update_flag_at_flip, 0);
  EXPECT_EQ(m.get(D::screen_update_enabled), 1);
  EXPECT_EQ(m.get(D::screen_switch_flag), 0);
  EXPECT_EQ(m.slot_interrupts,
            (std::vector<std::pair<u32, u8>>{{slot::pointer_background, 1}, {slot::pointer_hand_off, 1}}));
  EXPECT_EQ(m.slot_calls(slot::pointer_background)[0].eax, 0u);
  EXPECT_EQ(m.slot_calls(slot::pointer_background)[0].ebx, 0xFFFFFD44u);
  EXPECT_EQ(m.t.c.interrupts_disabled, 0);
  EXPECT_EQ(m.writes_to(0x3C0), (std::vector<u32>{0x33, 6, 0x20}));
  EXPECT_EQ(m.get(D::last_frame_ticks), 5);
  EXPECT_EQ(m.get(D::frame_tick_count), 0);
  EXPECT_EQ(m.get(D::frame_wait_mark), 0);
  for (auto [r, was] : {std::pair{m.t.c.eax, before.eax}, {m.t.c.ecx, before.ecx}, {m.t.c.edx, before.edx},
                        {m.t.c.esi, before.esi}, {m.t.c.edi, before.edi}, {m.t.c.ebp, before.ebp}})
    EXPECT_EQ(r, was);
}

TEST(DosFrameFlip, PanningIsTwiceTheOffsetOrZeroWhenDisabled) {
  // enabled, offset, value written to the pixel-panning register
  for (const auto& [enabled, offset, value] : {std::tuple{1, 3, 6}, {0, 3, 0}, {2, 0x0C, 0x18}, {0, 0, 0}}) {
    FrameFlipMachine m;
    m.put(D::view_pan_enabled, enabled);
    m.put(D::view_pan_offset, offset);
    m.run(D::flip_and_wait_frame);
    EXPECT_EQ(m.writes_to(0x3C0), (std::vector<u32>{0x33, static_cast<u32>(value), 0x20})) << enabled << " " << offset;
  }
}

TEST(DosFrameFlip, WaitsForTheActiveDisplayUnlessTold) {
  // skip flag, status answers before the flip, reads before the flip
  for (const auto& [skip, answers, reads] : {std::tuple{0, std::vector<u32>{1, 1, 0}, 3u},
                                             {0, std::vector<u32>{0}, 1u},
                                             {1, std::vector<u32>{1, 1, 0}, 0u}}) {
    FrameFlipMachine m;
    m.put(D::skip_display_wait, skip);
    m.t.script_port(vga::input_status, answers);
    m.run(D::flip_and_wait_frame);
    EXPECT_EQ(m.status_reads_before_flip, reads) << skip;
  }
}

TEST(DosFrameFlip, OnlyARetraceOfTheFullLengthCountsAsVertical) {
  // retrace reads, status answers after the flip, status reads after it
  // (the search, then the two flip-flop resets of the panning)
  struct Case {
    u16 length;
    std::vector<u32> answers;
    std::size_t reads;
  };
  const Case cases[] = {
      {3, {1, 1, 1, 1}, 4 + 2},                    // set at once, lasts
      {3, {0, 0, 1, 1, 1, 1}, 6 + 2},              // waits for the set phase
      {3, {0, 1, 0, 1, 1, 1, 1}, 7 + 2},           // a short one is skipped
      {3, {1, 1, 0, 1, 1, 0, 1, 1, 1, 1}, 10 + 2}, // two short ones
      {0, {1}, 1 + 2},                             // no length: the first set phase
  };
  for (const Case& k : cases) {
    FrameFlipMachine m;
    m.put(D::skip_display_wait, 1);
    m.put(D::vertical_retrace_reads, k.length);
    m.t.script_port(vga::input_status, k.answers);
    m.run(D::flip_and_wait_frame);
    EXPECT_EQ(m.reads_of_status() - m.status_reads_before_flip, k.reads) << k.answers.size();
  }
}

TEST(DosFrameFlip, AnOverwrittenGuardWordEndsTheSession) {
  // guard words; the exit taken (0 = none)
  for (const auto& [first, second, taken] : {std::tuple{guard, guard, 0u},
                                            {u16{0}, guard, D::fatal_error_exit_21.address},
                                            {guard, u16{0x2085}, D::fatal_error_exit_18.address},
                                            {u16{0}, u16{0}, D::fatal_error_exit_21.address}}) {
    FrameFlipMachine m;
    // The exits reload the stack pointer; here to the test's caller.
    for (recomp::Routine r : {D::fatal_error_exit_21, D::fatal_error_exit_18})
      m.stub(r, {.body = [](CpuState& c) { c.esp = recomp::testing::initial_stack_pointer - 4; }});
    m.put(D::screen_update_enabled, 1);
    m.set_word(D::driver_guard_word_1, first);
    m.set_word(D::driver_guard_word_2, second);
    m.run(D::flip_and_wait_frame);
    const std::vector<u32> calls = m.calls();
    const bool exited = !calls.empty() && (calls.back() == D::fatal_error_exit_21.address ||
                                           calls.back() == D::fatal_error_exit_18.address);
    EXPECT_EQ(exited ? calls.back() : 0u, taken) << first << " " << second;
    EXPECT_EQ(m.get(D::screen_update_enabled), 1);
    // The tick wait runs only when the session goes on.
    EXPECT_EQ(m.get(D::frame_tick_count), taken == 0 ? 0 : 5);
  }
}

TEST(DosFrameFlip, WaitsForMoreThanTheRequestedTicks) {
  FrameFlipMachine m;
  m.tick_at_service_points();
  recomp::service_due.store(1);
  // AL, the counter at the call; the ticks counted.
  for (const auto& [al, counter, ticks] : {std::tuple{0, 0, 2}, {1, 0, 2}, {3, 1, 4}, {1, 5, 5}}) {
    // A retrace at once, so that only the tick wait passes service points.
    m.put(D::skip_display_wait, 1);
    m.t.script_port(vga::input_status, {1});
    m.put(D::frame_tick_count, counter);
    m.t.c.eax = 0x22222200u | al;
    m.run(D::flip_and_wait_frame);
    EXPECT_EQ(m.get(D::last_frame_ticks), ticks) << al << " " << counter;
    EXPECT_EQ(m.get(D::frame_tick_count), 0);
    EXPECT_EQ(m.get(D::frame_wait_mark), 0);
    EXPECT_EQ(m.t.c.eax, 0x22222200u | al);
  }
}

}  // namespace
}  // namespace kolv::testing
