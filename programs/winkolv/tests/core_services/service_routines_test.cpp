/*
 * Checks a set of small routines by running each on a prepared guest state and comparing memory,
 * registers and logged calls. The line steppers go through one walk helper that also checks which
 * registers survive. The file loader, the forwarder and the DOS-only routines have their callees
 * stubbed, so what matters is the registers and stack they pass on. One DOS body ends a routine
 * that it did not begin, so its test builds the stack frame by hand before entering it.
 */
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
namespace kept = recomp::testing::kept_registers;

template <class L>
class LineSteppers : public ReleaseHarness<L> {
 protected:
  // One stepper call from (x, y) with the registers of the walk.
  void walk(recomp::Routine r, u16 x, u16 y, u16 step_x, u16 step_y, u16 distance_x, u16 distance_y, u16 error,
            u8 count) {
    // Position and step count live in guest memory, while steps, distances and the error term
    // travel in registers.
    auto& c = this->t.c;
    put(c, L::line_x, x);
    put(c, L::line_y, y);
    put(c, L::line_step_count, count);
    // Each upper half carries its own tag. The steppers work on 16-bit values, so a carry or a
    // 32-bit write that spilled over would show in the comparisons below.
    c.eax = 0x11110000u | step_x;
    c.esi = 0x22220000u | step_y;
    c.ecx = 0x33330000u | distance_x;
    c.edx = 0x44440000u | distance_y;
    c.ebp = 0x55550000u | error;
    const auto before = c;
    this->run(r);
    EXPECT_EQ(c.eax, before.eax);
    EXPECT_EQ(c.ecx, before.ecx);
    EXPECT_EQ(c.edx, before.edx);
    EXPECT_EQ(c.esi, before.esi);
    // Only the low half of EBP may change, since the error term is handed back there.
    EXPECT_EQ(c.ebp >> 16, 0x5555u);
    EXPECT_EQ(get(c, L::line_step_count), 0);
  }
};
TYPED_TEST_SUITE(LineSteppers, Releases);

// The minor axis moves by distance ratio. In the first case 16 steps at 4/16 carry y from 100 to
// 104 and bring the error back to 8. A step of 0xFFFF is -1, so 16 of them take 100 to 84. The
// count is lowered before it is tested, so 0 runs 256 steps: x reaches 356, and y gains 256 * 4 /
// 16 = 64.
TYPED_TEST(LineSteppers, WalksAlongTheMajorAxis) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    bool y_major;
    u16 step_x, step_y, distance_x, distance_y, error;
    u8 count;
    u16 x, y, error_after;
  };
  const Case cases[] = {
      {false, 1, 1, 16, 4, 8, 16, 116, 104, 8},                         // x-major, a shallow line
      {true, 1, 1, 0, 16, 8, 16, 100, 116, 8},                          // y-major, no x distance: x stays
      {true, 1, 0xFFFF, 16, 16, 8, 16, 116, 84, 8},                     // 45 degrees: both move each step
      {false, 0xFFFF, 1, 16, 0, 8, 16, 84, 100, 8},                     // horizontal: y stays
      {false, 1, 1, 16, 4, 8, 0, static_cast<u16>(100 + 256), 164, 8},  // a count of 0 makes 256 steps
  };
  for (const Case& k : cases) {
    this->walk(k.y_major ? L::line_step_y_major : L::line_step_x_major, 100, 100, k.step_x, k.step_y, k.distance_x,
               k.distance_y, k.error, k.count);
    EXPECT_EQ(get(c, L::line_x), k.x);
    EXPECT_EQ(get(c, L::line_y), k.y);
    EXPECT_EQ(recomp::bp(c), k.error_after);
  }
}

template <class L>
class ServiceRoutines : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(ServiceRoutines, Releases);

// The buffer address is read from fixed_table_buffer, so EBX must hold the stored 0x345000 and not
// the variable's own address. EBP carries a 3 into the call and must still return to the caller's
// value.
TYPED_TEST(ServiceRoutines, TheFixedTableFileIsLoadedIntoItsBuffer) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::open_data_file.address, keeping(kept::none));
  put(c, L::fixed_table_buffer, 0x345000);
  c.ebp = 0x1234;
  this->run(L::load_fixed_table_file);
  ASSERT_EQ(this->t.calls().size(), 1u);
  EXPECT_EQ(this->t.calls()[0].edx, L::fixed_table_file_name);
  EXPECT_EQ(this->t.calls()[0].ebx, 0x345000u);
  EXPECT_EQ(this->t.calls()[0].ebp, 3u);
  EXPECT_EQ(c.ebp, 0x1234u);
}

TYPED_TEST(ServiceRoutines, TheForwarderPassesTheRegistersOnAndBack) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The same forwarder leads to a different routine in each release.
  const recomp::Routine target = L::is_dos ? L::shared_session_routine : L::read_waiting_key;
  // EAX and the carry flag are the callee's answer, so the forwarder must not disturb either on
  // the way back.
  this->t.stub(target.address, keeping(kept::all & ~kept::eax, [](CpuState& c) {
                 c.eax = 0x3920;
                 c.cf = 1;
               }));
  this->t.poison_registers();
  const auto before = c;
  this->run(L::forward_to_shared_routine);
  ASSERT_EQ(this->t.calls().size(), 1u);
  EXPECT_EQ(this->t.calls()[0].ebx, before.ebx);
  EXPECT_EQ(c.eax, 0x3920u);
  EXPECT_EQ(c.cf, 1);
}

template <class L>
class ServiceRoutinesDos : public ReleaseHarness<L> {};
// Instantiated for DOS alone, unlike the suites that run over Releases.
TYPED_TEST_SUITE(ServiceRoutinesDos, ::testing::Types<Dos>);

// Four circles are drawn only when linked play is on and player_count exceeds 2; otherwise there
// are two. The comparison is signed, as 0xFFFF counts as -1 and gives two.
TYPED_TEST(ServiceRoutinesDos, MarkerCirclesByLinkedPlayAndPlayerNumber) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::draw_circle.address, keeping(kept::none));
  put(c, L::current_level_number, 3);
  // The radius table has four bytes per level, so level 3 reads at offset 12.
  wr32(c, L::marker_radius_table + 12, 40);
  for (u32 k = 0; k < 4; ++k) {
    // Points are pairs of 16-bit words, x then y. The first is (100, 10), and its circle is
    // expected 80 further on each axis, at (180, 90).
    wr16(c, L::special_tile_points + 4 * k, 100 * (k + 1));
    wr16(c, L::special_tile_points + 4 * k + 2, 10 * (k + 1));
  }
  struct Case {
    u8 link;
    u16 player;
    u32 circles;
  };
  for (const Case k : {Case{0, 5, 2}, Case{1, 2, 2}, Case{1, 3, 4}, Case{1, 0xFFFF, 2}}) {
    put(c, L::link_play_active, k.link);
    put(c, L::player_count, k.player);
    this->t.poison_registers();
    const auto before = c;
    const std::size_t first = this->t.calls().size();
    this->run(L::draw_marker_circles);
    ASSERT_EQ(this->t.calls().size() - first, k.circles);
    const u8 colours[] = {34, 18, 50, 66};
    for (u32 n = 0; n < k.circles; ++n) {
      const auto& call = this->t.calls()[first + n];
      EXPECT_EQ(call.ebp, 40u);
      EXPECT_EQ(call.eax, 100 * (n + 1) + 80);
      EXPECT_EQ(call.ebx & 0xFFFF, 10 * (n + 1) + 80);
      EXPECT_EQ(call.ecx & 0xFF, colours[n]);
    }
    EXPECT_EQ(c.ebx, before.ebx);
    EXPECT_EQ(c.esi, before.esi);
  }
}

// A pass hands each record found to its own handler and probes again until the probe returns 0.
// Starting from 0x5001, pass 1 handles that and 0x5002 and stops at the first 0. Pass 2 gets the
// second 0 at once, and pass 3 handles 0x5003 before the last 0.
TYPED_TEST(ServiceRoutinesDos, ThreeProbePassesEndTheirRoutine) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Records found by the probes: pass 1 finds two, pass 2 none, pass 3 one.
  std::vector<u32> results = {0x5002, 0, 0, 0x5003, 0};
  // The probe and the handlers keep the frame pointer, as the routine needs.
  this->t.stub(L::probe_records_near_point.address, keeping(kept::ebp, [&results](CpuState& c) {
                 c.eax = results.front();
                 results.erase(results.begin());
               }));
  for (const auto r : {L::probe_pass_handler_1, L::probe_pass_handler_2, L::probe_pass_handler_3})
    this->t.stub(r.address, keeping(kept::ebp));
  // The frame of the routine this body ends: called (its return address),
  // EBX, ECX, EDX, ESI, EDI and EBP pushed, EBP the frame, locals below.
  recomp::push32(c, recomp::testing::sentinel_return_address);
  for (const u32 v : {0xB0u, 0xC0u, 0xD0u, 0x51u, 0xD1u, 0xBBu}) recomp::push32(c, v);
  // EBP points at the saved EBP, so the body can drop the 16 bytes of locals through it and then
  // pop the registers in reverse order.
  c.ebp = c.esp;
  c.esp -= 16;
  put(c, L::probe_hit_count, 9);
  c.eax = 0x5001;  // the first probe's result
  // Entered directly, because the stack already holds the hand-built frame with its return
  // address.
  recomp::enter_guest_function(c, L::process_probe_passes.address);
  EXPECT_EQ(c.return_check, recomp::testing::sentinel_return_address);
  // Locals, six saved registers and the return address have all been removed.
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);
  std::vector<u32> handled;
  // Packs the handler's address with the low digit of the record it got, so a single comparison
  // covers which handler ran, for which record and in what order.
  for (const auto& call : this->t.calls())
    if (call.address != L::probe_records_near_point.address) handled.push_back(call.address << 4 | (call.eax & 0xF));
  const std::vector<u32> expected = {L::probe_pass_handler_1.address << 4 | 1, L::probe_pass_handler_1.address << 4 | 2,
                                     L::probe_pass_handler_3.address << 4 | 3};
  EXPECT_EQ(handled, expected);
  // Each pass starts its scan at the first cell; the last seed moved the
  // scan on by one.
  EXPECT_EQ(get(c, L::probe_hit_count), 1u);
  EXPECT_EQ(get(c, L::probe_aux_count), 0u);
  EXPECT_EQ(c.ebp, 0xBBu);
  EXPECT_EQ(c.edi, 0xD1u);
  EXPECT_EQ(c.esi, 0x51u);
  EXPECT_EQ(c.edx, 0xD0u);
  EXPECT_EQ(c.ecx, 0xC0u);
  EXPECT_EQ(c.ebx, 0xB0u);
  // Exactly five probes were made.
  EXPECT_TRUE(results.empty());
}

// AX lands at offset 4 of the request area and only the low word of link_index, 0x5678, at offset
// 12, while get_link_index returns all 32 bits.
TYPED_TEST(ServiceRoutinesDos, TheLinkRequestBlock) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.stub(L::call_run_time_routine.address, keeping(kept::none));
  put(c, L::link_index, 0x12345678);
  c.eax = 0x77;
  this->run(L::submit_request_block);
  EXPECT_EQ(rd16(c, L::link_request_area + 4), 0x77);
  EXPECT_EQ(rd16(c, L::link_request_area + 12), 0x5678);
  const u32 sp = this->t.calls()[0].esp;
  const u32 arguments[] = {0x11059c3, 22, 0x11059d9, 22, 17};
  // The dword at the stack pointer is the return address, so the five arguments begin 4 bytes
  // above it. The second address lies 22 bytes after the first, directly behind a block of that
  // length.
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(rd32(c, sp + 4 + 4 * k), arguments[k]) << k;
  this->run(L::get_link_index);
  EXPECT_EQ(c.eax, 0x12345678u);
  c.eax = 5;
  this->run(L::mark_link_entry);
  EXPECT_EQ(rd8(c, L::link_byte_table + 5), 255);
}

// Windows only; the routine just has to run and return.
TYPED_TEST(ServiceRoutines, TheEmptyFrameStep) {
  using L = TypeParam;
  if constexpr (!L::is_dos) this->run(L::empty_frame_step);
}

}  // namespace
}  // namespace kolv
