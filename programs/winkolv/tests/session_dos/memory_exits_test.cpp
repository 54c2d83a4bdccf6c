// The DOS session code's memory blocks, its start-up memory check, the fatal
// messages and the exit to DOS.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "layout/layout.h"  // before the release table
#include "../data_files/release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::rd8;
using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
namespace kept = recomp::testing::kept_registers;

// The two constants are split into 16-bit halves for the DPMI answer: the address becomes BX =
// 0x230 and CX = 0, the handle SI = 0x45 and DI = 0x67. The halves differ from each other, so a
// routine that stored them the wrong way round would fail the checks.
constexpr u32 block_at = 0x2300000;
constexpr u32 block_handle = 0x00450067;

// The routines under test run as guest code, while the interrupts and the routines they call are
// replaced by stubs that record the registers at the call. A test seeds guest variables, runs one
// routine, then checks those variables and the recorded calls. Stubs marked kept::none promise no
// register to the caller, unlike the two interrupts.
class DosMemoryExitsTest : public ::testing::Test {
 protected:
  DosMemoryExitsTest() {
    // DPMI: refuses while `refuse_blocks` is set, else gives the block and
    // handle above; every other register is kept.
    t.interrupt(0x31, {.body =
                           [this](CpuState& c) {
                             // The carry flag is the refusal signal. On a refusal the body returns
                             // before it touches BX, CX, SI or DI, so the caller gets no address
                             // or handle. The flag is read at the time of the call, so a test can
                             // set it after the constructor has run.
                             c.cf = refuse_blocks ? 1 : 0;
                             if (refuse_blocks) return;
                             recomp::set_bx(c, block_at >> 16);
                             recomp::set_cx(c, block_at);
                             recomp::set_si(c, block_handle >> 16);
                             recomp::set_di(c, block_handle);
                           },
                       .kept = kept::all});
    t.interrupt(0x21, {.kept = kept::all});
    for (const recomp::Routine r : {D::restore_video_mode, D::flush_keyboard_dos, D::abort_to_dos, D::save_name_buffer,
                                    D::write_settings_file, D::restore_name_buffer, D::shut_down_dos_layer,
                                    D::get_free_memory_kb, D::plan_work_memory})
      t.stub(r.address, {.kept = kept::none});
    // 0x5A is a recognisable answer: finding it in memory_block_locked proves that AL of the lock
    // call was stored there.
    t.stub(D::lock_region_counted.address, {.body = [](CpuState& c) { recomp::set_al(c, 0x5A); }, .kept = kept::none});
  }

  // Filters the recorded calls by address and keeps their order. Interrupts are recorded under
  // their number, so 0x31 and 0x21 work as addresses here. The result is a copy and stays valid
  // after forget_calls.
  std::vector<StubCall> calls_of(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& k : t.calls())
      if (k.address == address) out.push_back(k);
    return out;
  }

  GuestHarness t;
  // Declared after the harness because members are initialised in declaration order and the
  // release is installed into t.
  testing::InstalledRelease release{t, true};
  bool refuse_blocks = false;
  // Filled by the exit_to_dos stub of the data-error test, so that it holds the reason as it stood
  // at the moment of the exit.
  u32 reason_at_exit = 0;
};

// ---- allocate_memory_block ----

TEST_F(DosMemoryExitsTest, MemoryBlockOf4096UnitsIsClearedLockedAndCounted) {
  // Bytes of an earlier owner, and one beyond the block that must stay.
  for (u32 i = 0; i <= 65536; i += 4) recomp::wr32(t.c, block_at + i, 0xDEADBEEF);
  put(t.c, D::memory_block_count, 7);
  t.poison_registers();
  // The request counts units of 16 bytes: 0x1000 * 16 = 65536 = 0x10000, which DPMI takes as BX =
  // 1 and CX = 0. EBX is set after the poisoning and before the snapshot, so it too must come back
  // unchanged.
  t.c.ebx = 0x1000;
  const std::array<u32, 7> before = {t.c.eax, t.c.ecx, t.c.edx, t.c.ebx, t.c.ebp, t.c.esi, t.c.edi};
  ASSERT_TRUE(t.run(D::allocate_memory_block.address));
  EXPECT_EQ((std::array<u32, 7>{t.c.eax, t.c.ecx, t.c.edx, t.c.ebx, t.c.ebp, t.c.esi, t.c.edi}), before);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);

  const std::vector<StubCall> dpmi = calls_of(0x31);
  ASSERT_EQ(dpmi.size(), 1u);
  // DPMI function 0501h allocates a memory block, with the size in bytes in BX:CX. Just the low
  // words are compared, since the upper halves of the registers aren't part of the request.
  EXPECT_EQ(dpmi[0].eax & 0xFFFF, 0x501u);
  EXPECT_EQ(dpmi[0].ebx & 0xFFFF, 1u);
  EXPECT_EQ(dpmi[0].ecx & 0xFFFF, 0u);
  EXPECT_EQ(get(t.c, D::memory_block_address), block_at);
  EXPECT_EQ(get(t.c, D::memory_block_handle_low), block_handle & 0xFFFF);
  EXPECT_EQ(get(t.c, D::memory_block_handle_high), block_handle >> 16);
  // Counting the non-zero bytes gives one check for the whole block instead of 65536 separate
  // ones.
  u32 nonzero = 0;
  for (u32 i = 0; i < 65536; ++i) nonzero += rd8(t.c, block_at + i) != 0;
  EXPECT_EQ(nonzero, 0u);
  EXPECT_EQ(recomp::rd32(t.c, block_at + 65536), 0xDEADBEEFu);
  EXPECT_EQ(get(t.c, D::memory_block_size), 65536u);
  const std::vector<StubCall> lock = calls_of(D::lock_region_counted.address);
  ASSERT_EQ(lock.size(), 1u);
  EXPECT_EQ(lock[0].edi, block_at);
  // The lock call gets the size less one, 65535, while memory_block_size holds the full 65536. A
  // change that passes the same number to both would break one of these checks.
  EXPECT_EQ(lock[0].ecx, 65535u);
  EXPECT_EQ(get(t.c, D::memory_block_locked), 0x5A);
  EXPECT_EQ(get(t.c, D::memory_block_count), 8u);
}

// The routine reads just BX, so the upper half of EBX must influence neither the peak nor the
// size. The peak is a maximum over the requests, counted in units and not in bytes.
TEST_F(DosMemoryExitsTest, MemoryBlockPeakKeepsTheLargestRequestAndUsesTheLowWordOnly) {
  struct Case {
    u32 peak, ebx, expected_peak, dpmi_bx, dpmi_cx;
  };
  // A smaller or equal request leaves the peak alone, a larger one replaces it. With EBX =
  // 0xABCD0011 the low word 0x11 gives 0x110 bytes. With 0x1234 the size is 0x12340, which no
  // longer fits 16 bits and is passed as BX = 1, CX = 0x2340.
  for (const Case k : {Case{0x2000, 0x1000, 0x2000, 1, 0}, Case{0x10, 0x20, 0x20, 0, 0x200},
                       Case{0x20, 0x20, 0x20, 0, 0x200}, Case{0, 0xABCD0011, 0x11, 0, 0x110},
                       Case{0, 0x1234, 0x1234, 1, 0x2340}}) {
    // The recorded calls pile up over runs, so they are dropped here for the count of one DPMI
    // call to hold in each case.
    t.forget_calls();
    put(t.c, D::memory_block_peak, k.peak);
    t.c.ebx = k.ebx;
    ASSERT_TRUE(t.run(D::allocate_memory_block.address));
    EXPECT_EQ(get(t.c, D::memory_block_peak), k.expected_peak) << std::hex << k.ebx;
    const std::vector<StubCall> dpmi = calls_of(0x31);
    ASSERT_EQ(dpmi.size(), 1u);
    EXPECT_EQ(dpmi[0].ebx & 0xFFFF, k.dpmi_bx) << std::hex << k.ebx;
    EXPECT_EQ(dpmi[0].ecx & 0xFFFF, k.dpmi_cx) << std::hex << k.ebx;
  }
}

// Both allocators must test the carry before they store anything: the seeded address and count
// have to survive, no lock may be attempted, and work_memory_end must still be zero.
TEST_F(DosMemoryExitsTest, RefusedBlocksEndInTheMemoryError) {
  t.stub(D::report_memory_error.address);
  refuse_blocks = true;
  put(t.c, D::memory_block_address, 0x1234);
  put(t.c, D::memory_block_count, 3);
  for (const recomp::Routine r : {D::allocate_memory_block, D::allocate_main_block}) {
    t.forget_calls();
    // ESP is set again before each run and the result of run isn't checked, because a routine that
    // ends in the error needn't return to its caller or leave the stack balanced.
    t.c.esp = recomp::testing::initial_stack_pointer;
    t.c.ebx = 0x100;
    t.run(r.address);
    EXPECT_EQ(calls_of(D::report_memory_error.address).size(), 1u) << std::hex << r.address;
    EXPECT_TRUE(calls_of(D::lock_region_counted.address).empty());
  }
  EXPECT_EQ(get(t.c, D::memory_block_address), 0x1234u);
  EXPECT_EQ(get(t.c, D::memory_block_count), 3u);
  EXPECT_EQ(get(t.c, D::work_memory_end), 0u);
}

// ---- allocate_main_block ----

TEST_F(DosMemoryExitsTest, MainBlockTakesAllBitsOfTheUnitCount) {
  // Unlike allocate_memory_block, this routine uses the whole of EBX: 0x12345 * 16 = 0x123450,
  // passed as BX = 0x12 and CX = 0x3450. Cut to its low word the request would be 0x23450 bytes.
  t.c.ebx = 0x12345;
  ASSERT_TRUE(t.run(D::allocate_main_block.address));
  EXPECT_EQ(get(t.c, D::session_lock_size), 0x123450u);
  const std::vector<StubCall> dpmi = calls_of(0x31);
  ASSERT_EQ(dpmi.size(), 1u);
  EXPECT_EQ(dpmi[0].eax & 0xFFFF, 0x501u);
  EXPECT_EQ(dpmi[0].ebx & 0xFFFF, 0x12u);
  EXPECT_EQ(dpmi[0].ecx & 0xFFFF, 0x3450u);
  // The base address of the block goes to two variables. Despite its name, work_memory_end holds
  // the start of the block at this point.
  EXPECT_EQ(get(t.c, D::work_memory_end), block_at);
  EXPECT_EQ(get(t.c, D::session_lock_address), block_at);
  EXPECT_EQ(get(t.c, D::second_memory_block_di), block_handle & 0xFFFF);
  EXPECT_EQ(get(t.c, D::second_memory_block_si), block_handle >> 16);
}

// ---- check_and_allocate_memory ----

class DosMemoryCheckTest : public DosMemoryExitsTest {
 protected:
  // Adds scripted answers to the base fixture: the amount of DOS memory comes from dos_memory_kb
  // and the budget results from a queue. allocate_main_block becomes a stub too, so its EBX can be
  // inspected and any DPMI call seen here comes from elsewhere.
  DosMemoryCheckTest() {
    t.stub(D::get_free_dos_memory_kb.address, {.body = [this](CpuState& c) { c.edx = dos_memory_kb; },
                                               .kept = kept::none});
    t.stub(D::check_memory_budget.address, {.body =
                                                [this](CpuState& c) {
                                                  // The flag is noted at each check because the
                                                  // routine changes it between attempts; its final
                                                  // value wouldn't show which resolutions were tried.
                                                  resolution_tried.push_back(get(c, D::high_resolution_flag));
                                                  // One answer is used up per check. A test must queue
                                                  // at least as many as the routine makes, since
                                                  // front() on an empty deque is undefined.
                                                  const i32 missing = budget_missing_kb.front();
                                                  budget_missing_kb.pop_front();
                                                  c.cf = missing > 0 ? 1 : 0;
                                                  // A shortfall is reported as carry with a negative
                                                  // EAX: 50 KB missing gives EAX = -50, or 0xFFFFFFCE.
                                                  // With 0 missing the carry is clear and EAX is 0.
                                                  c.eax = static_cast<u32>(-missing);
                                                },
                                            .kept = kept::none});
    t.stub(D::allocate_main_block.address, {.kept = kept::none});
    t.stub(D::exit_to_dos.address);
    // These three sizes, 3 + 100 + 20 = 123 KB, go into the main block whatever the resolution.
    put(t.c, D::extra_requirement_kb, 3);
    put(t.c, D::image_heap_capacity_kb, 100);
    put(t.c, D::cache_area_kb, 20);
    put(t.c, D::detail_level_low_resolution, 2);
    put(t.c, D::memory_report_message, 0x1140000);
    put(t.c, D::high_resolution_flag, 1);
  }
  // The default lies above the threshold that DosMemoryFlagDropsBelowTheThreshold looks for.
  u32 dos_memory_kb = 300000;
  std::deque<i32> budget_missing_kb;  // per check: KB missing, 0 = fits
  std::vector<u32> resolution_tried;

  // Gives 0 both when the main block wasn't asked for and when it was asked for more than once, so
  // either mistake fails against the non-zero expected sizes.
  u32 main_block_units() const {
    const std::vector<StubCall> k = calls_of(D::allocate_main_block.address);
    return k.size() == 1 ? k[0].ebx : 0;
  }
};

TEST_F(DosMemoryCheckTest, ResolutionFollowsWhatTheLayoutAllows) {
  // One KB is 64 units of 16 bytes, so the 123 KB of areas make 7872 units, or 0x1EC0.
  constexpr u32 areas = (3 + 100 + 20) * 64;
  struct Case {
    const char* what;
    u8 force_low, saved_flag;
    std::deque<i32> missing;
    std::vector<u32> tried;
    u8 available, final_flag;
    u32 units;
    bool detail_set;
  };
  // High resolution needs 0x1EF0 + 0x2000 + 0x1EC0 = 0x5DB0 units, low resolution 0x2000 units
  // (128 KB) less. The second case shows that a saved choice of 320 x 200 is still checked and
  // sized for 640 x 480; the choice is put back afterwards. When low resolution is forced, the
  // high one isn't tried at all.
  const Case cases[] = {
      {"640 x 480 fits", 0, 1, {0}, {1}, 1, 1, 0x1EF0 + 0x2000 + areas, false},
      {"640 x 480 fits, 320 x 200 chosen", 0, 0, {0}, {1}, 1, 0, 0x1EF0 + 0x2000 + areas, false},
      {"falls back to 320 x 200", 0, 1, {50, 0}, {1, 0}, 0, 0, 0x1EF0 + areas, true},
      {"forced low resolution", 1, 1, {0}, {0}, 0, 0, 0x1EF0 + areas, true},
  };
  for (const Case& k : cases) {
    t.forget_calls();
    resolution_tried.clear();
    budget_missing_kb = k.missing;
    put(t.c, D::force_low_resolution, k.force_low);
    put(t.c, D::high_resolution_flag, k.saved_flag);
    // 7, 9 and 5 are values that the routine isn't expected to write, so a variable left alone can
    // be told from one that was set. The 9 must remain when the high resolution fits.
    put(t.c, D::high_resolution_available, 7);
    put(t.c, D::graphics_detail_level, 9);
    put(t.c, D::memory_report_flag, 0);
    put(t.c, D::memory_report_byte, 5);
    ASSERT_TRUE(t.run(D::check_and_allocate_memory.address)) << k.what;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << k.what;
    EXPECT_EQ(resolution_tried, k.tried) << k.what;
    EXPECT_EQ(get(t.c, D::high_resolution_available), k.available) << k.what;
    EXPECT_EQ(get(t.c, D::high_resolution_flag), k.final_flag) << k.what;
    EXPECT_EQ(main_block_units(), k.units) << k.what;
    EXPECT_EQ(get(t.c, D::graphics_detail_level), k.detail_set ? 2 : 9) << k.what;
    EXPECT_EQ(calls_of(D::plan_work_memory.address).size(), 1u) << k.what;
    EXPECT_EQ(get(t.c, D::memory_report_byte), 0) << k.what;
    EXPECT_TRUE(calls_of(0x21).empty()) << k.what;
    EXPECT_TRUE(calls_of(D::exit_to_dos.address).empty()) << k.what;
  }
}

// Both attempts fail, with 50 KB and then 12 KB missing. The report code is taken from the last
// attempt and converted to bytes: 12 * 1024 = 12288.
TEST_F(DosMemoryCheckTest, NoLayoutFittingEndsTheProgramWithTheMissingBytes) {
  budget_missing_kb = {50, 12};
  t.run(D::check_and_allocate_memory.address);
  EXPECT_EQ(resolution_tried, (std::vector<u32>{1, 0}));
  EXPECT_EQ(get(t.c, D::exit_report_code), 12u * 1024);
  EXPECT_EQ(get(t.c, D::graphics_detail_level), 2);
  // The exact list also proves what isn't done: no main block is requested and no layout is
  // planned. The video mode is restored before the exit.
  EXPECT_EQ(t.called_addresses(),
            (std::vector<u32>{D::get_free_dos_memory_kb.address, D::check_memory_budget.address,
                              D::check_memory_budget.address, D::restore_video_mode.address,
                              D::exit_to_dos.address}));
}

TEST_F(DosMemoryCheckTest, DosMemoryFlagDropsBelowTheThreshold) {
  // The limit is inclusive: 222850 sets the flag, one less clears it. 0x80000000 clears it as
  // well, because the comparison is signed and sees a negative amount.
  for (const auto& [kb, flag] : {std::pair{222849u, 0u}, std::pair{222850u, 1u}, std::pair{0x80000000u, 0u}}) {
    budget_missing_kb = {0};
    dos_memory_kb = kb;
    put(t.c, D::dos_memory_flag, 7);
    ASSERT_TRUE(t.run(D::check_and_allocate_memory.address));
    EXPECT_EQ(get(t.c, D::dos_memory_flag), flag) << kb;
  }
}

TEST_F(DosMemoryCheckTest, ExtraBlockIsTakenFirstWhenAsked) {
  // This size is in bytes, not in 16-byte units: 0x30000 is passed on directly as BX = 3, CX = 0.
  // A size of zero means no DPMI call and an untouched handle.
  for (const u32 size : {0u, 0x30000u}) {
    t.forget_calls();
    budget_missing_kb = {0};
    put(t.c, D::dos_extra_block_size, size);
    put(t.c, D::first_memory_block_di, 0);
    ASSERT_TRUE(t.run(D::check_and_allocate_memory.address));
    const std::vector<StubCall> dpmi = calls_of(0x31);
    if (size == 0) {
      EXPECT_TRUE(dpmi.empty());
      EXPECT_EQ(get(t.c, D::first_memory_block_di), 0);
      continue;
    }
    ASSERT_EQ(dpmi.size(), 1u);
    // The extra block must be taken before the free memory is measured and the budget checked.
    EXPECT_EQ(t.called_addresses().front(), 0x31u);
    EXPECT_EQ(dpmi[0].eax & 0xFFFF, 0x501u);
    EXPECT_EQ(dpmi[0].ebx & 0xFFFF, 3u);
    EXPECT_EQ(dpmi[0].ecx & 0xFFFF, 0u);
    EXPECT_EQ(get(t.c, D::first_memory_block_di), block_handle & 0xFFFF);
    EXPECT_EQ(get(t.c, D::first_memory_block_si), block_handle >> 16);
  }
}

// With the flag set beforehand the routine stops after printing: the layout isn't planned, and
// memory_report_byte keeps its 5 instead of being cleared as in a normal start.
TEST_F(DosMemoryCheckTest, MemoryReportPrintsAfterTheMainBlockAndSkipsTheRest) {
  put(t.c, D::memory_report_flag, 1);
  put(t.c, D::memory_report_byte, 5);
  budget_missing_kb = {0};
  ASSERT_TRUE(t.run(D::check_and_allocate_memory.address));
  EXPECT_EQ(t.called_addresses(),
            (std::vector<u32>{D::get_free_dos_memory_kb.address, D::check_memory_budget.address,
                              D::allocate_main_block.address, 0x21, D::flush_keyboard_dos.address}));
  const std::vector<StubCall> print = calls_of(0x21);
  // AH = 9 is the DOS call that prints a string. EDX holds the content of memory_report_message,
  // which is a pointer to the text, and not the address of that variable.
  EXPECT_EQ((print[0].eax >> 8) & 0xFF, 9u);
  EXPECT_EQ(print[0].edx, 0x1140000u);
  EXPECT_EQ(get(t.c, D::memory_report_byte), 5);
  EXPECT_EQ(get(t.c, D::high_resolution_flag), 1);
}

// The flag has to be read a second time after plan_work_memory. Here it is still clear when the
// main block is allocated and comes up during the planning, and the report must then replace the
// call of get_free_memory_kb.
TEST_F(DosMemoryCheckTest, MemoryReportSetByTheLayoutStillPrints) {
  t.stub(D::plan_work_memory.address, {.body = [](CpuState& c) { put(c, D::memory_report_flag, 1); },
                                       .kept = kept::none});
  budget_missing_kb = {0};
  ASSERT_TRUE(t.run(D::check_and_allocate_memory.address));
  EXPECT_EQ(calls_of(0x21).size(), 1u);
  EXPECT_TRUE(calls_of(D::get_free_memory_kb.address).empty());
}

// ---- the fatal messages and the data error ----

TEST_F(DosMemoryExitsTest, FatalMessagesPrintAndRecoverToTheFrontEnd) {
  for (const auto& [routine, message] : {std::pair{D::report_memory_error, D::memory_error_message},
                                         std::pair{D::report_fatal_message, D::fatal_message_text}}) {
    t.forget_calls();
    t.c.esp = recomp::testing::initial_stack_pointer;
    t.run(routine.address);
    // The order matters to the user: the video mode is restored before the text is printed, and
    // the keyboard is flushed after it, before the program is aborted.
    EXPECT_EQ(t.called_addresses(), (std::vector<u32>{D::restore_video_mode.address, 0x21,
                                                      D::flush_keyboard_dos.address, D::abort_to_dos.address}))
        << std::hex << routine.address;
    const std::vector<StubCall> print = calls_of(0x21);
    ASSERT_EQ(print.size(), 1u);
    EXPECT_EQ((print[0].eax >> 8) & 0xFF, 9u);
    // Here EDX is compared with the message's own address, while the memory report goes through a
    // pointer variable.
    EXPECT_EQ(print[0].edx, message);
  }
}

TEST_F(DosMemoryExitsTest, DataErrorShutsDownAndExitsWithReasonSix) {
  // The reason is read inside the stub because it must already be stored when the exit is entered.
  // Seeding it with 0 makes sure that the 6 comes from this run.
  t.stub(D::exit_to_dos.address, {.body = [this](CpuState& c) { reason_at_exit = get(c, D::dos_exit_reason); }});
  put(t.c, D::dos_exit_reason, 0);
  t.run(D::leave_on_data_error.address);
  EXPECT_EQ(t.called_addresses(), (std::vector<u32>{D::shut_down_dos_layer.address, D::exit_to_dos.address}));
  EXPECT_EQ(reason_at_exit, 6u);
}

// ---- exit_to_dos ----

// The start-up's caller, the start-up with its register save and a nested
// routine that leaves through the exit to DOS.
struct ExitToDosRun {
  // The three routines are installed as plain function pointers and can't capture a fixture, so
  // their results live in statics. These outlast a test, which is why the test resets continued.
  // It is 0 if the caller was never resumed, 1 if the call came back at its continuation and 2 if
  // it came back otherwise.
  static inline u32 continued = 0;
  static inline std::array<u32, 8> at_return{};
  static inline u8 interrupts_at_return = 0;
  static constexpr u32 nested_routine = 0x1003a00;
  static constexpr u32 caller_routine = 0x1000800;

  static void caller(CpuState& c) {
    continued = recomp::call_guest(c, D::game_session_dos.address, D::session_call_continuation) ? 1 : 2;
    at_return = {c.eax, c.ecx, c.edx, c.ebx, c.esp, c.ebp, c.esi, c.edi};
    interrupts_at_return = c.interrupts_disabled;
    recomp::guest_return(c);
  }
  static void start_up(CpuState& c) {
    recomp::push_all_registers(c);
    // Stored after the push, so the pointer marks the saved registers. The exit finds its way back
    // through this value however much has been pushed since.
    put(c, D::startup_stack_pointer, c.esp);
    // Wiping the registers makes sure that correct values at the return can come just from the
    // saved set.
    c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0x99999999;
    recomp::push32(c, 0x1234);  // nested work that the exit abandons
    // A false result means that the call didn't come back here. The host function must then return
    // at once without guest_return, because the guest stack has already been unwound past this
    // frame.
    if (!recomp::call_guest(c, nested_routine, D::game_session_dos.address + 1)) return;
    recomp::guest_return(c);
  }
  static void nested(CpuState& c) {
    // A status that must not reach the start-up's caller, which expects its own EAX of 0x0A back.
    c.eax = 0x77;
    recomp::push32(c, 0x5678);
    if (!recomp::call_guest(c, D::exit_to_dos.address, nested_routine + 1)) return;
    recomp::guest_return(c);
  }
};

TEST_F(DosMemoryExitsTest, ExitToDosReturnsToTheStartUpsCallerWithItsRegisters) {
  t.install(D::game_session_dos.address, &ExitToDosRun::start_up);
  t.install(ExitToDosRun::nested_routine, &ExitToDosRun::nested);
  t.install(ExitToDosRun::caller_routine, &ExitToDosRun::caller);
  put(t.c, D::image_heap_peak, 0x4444);
  t.c.eax = 0x0000000A;  // the status the start-up was entered with
  t.c.ecx = 0x1C;
  t.c.edx = 0x2D;
  t.c.ebx = 0x3B;
  t.c.ebp = 0x5E;
  t.c.esi = 0x6F;
  t.c.edi = 0x70;
  t.c.interrupts_disabled = 0;
  ExitToDosRun::continued = 0;
  ASSERT_TRUE(t.run(ExitToDosRun::caller_routine));
  EXPECT_EQ(ExitToDosRun::continued, 1u);
  // The caller runs four bytes below the initial pointer, the room of one return address. Getting
  // exactly this ESP back shows that the pushed 0x1234 and 0x5678 were dropped along with the
  // saved registers.
  const u32 esp_at_call = recomp::testing::initial_stack_pointer - 4;
  EXPECT_EQ(ExitToDosRun::at_return, (std::array<u32, 8>{0x0A, 0x1C, 0x2D, 0x3B, esp_at_call, 0x5E, 0x6F, 0x70}));
  // Interrupts were enabled before the run, so the exit itself has disabled them.
  EXPECT_EQ(ExitToDosRun::interrupts_at_return, 1);
  EXPECT_EQ(get(t.c, D::image_heap_peak), 0u);
  // The settings file is written between saving and restoring the name buffer, and the DOS layer
  // is shut down last.
  EXPECT_EQ(t.called_addresses(), (std::vector<u32>{D::save_name_buffer.address, D::write_settings_file.address,
                                                    D::restore_name_buffer.address, D::shut_down_dos_layer.address}));
}

// The check of the disc folder's drive as play begins: DOS's free-space
// answer for the drive of the folder's first letter; only a drive that DOS
// doesn't know leaves through the data-error exit.
class DosDiskSpaceTest : public ::testing::Test {
 protected:
  DosDiskSpaceTest() { t.stub(D::leave_on_data_error.address, {.kept = kept::none}); }
  // Runs the check with the disc folder "<letter>:\"; the DL it asked for.
  u32 check(char letter) {
    recomp::write_guest_string(t.c, D::disc_folder_text, std::string(1, letter) + ":\\");
    t.forget_calls();
    t.poison_registers();
    // The snapshot is taken after the poisoning, so that the registers after the run can be
    // compared with it.
    before = t.c;
    EXPECT_TRUE(t.run(D::check_disk_space.address));
    // asked_dl keeps its value from one check to the next. If no DOS call were made, an old answer
    // would be returned, so the tests also look at the recorded calls.
    return asked_dl;
  }
  GuestHarness t;
  testing::InstalledRelease release{t, true};
  CpuState before;
  u32 asked_dl = 0;
};

TEST_F(DosDiskSpaceTest, AsksDosForTheDiscFoldersDriveAndGoesOnWhateverItsFreeSpace) {
  t.interrupt(0x21, {.body =
                         [this](CpuState& c) {
                           EXPECT_EQ((c.eax >> 8) & 0xFF, 0x36u);
                           asked_dl = c.edx & 0xFF;
                           // DOS reports an unknown drive with AX = 0xFFFF. Zero is therefore a
                           // valid answer, and the check must go on even though nothing is free.
                           c.eax = 0;  // a full drive: no free cluster
                           c.ebx = 0;
                         },
                     .kept = kept::all});
  struct Case {
    char letter;
    u32 dl;
  };
  // DL counts drives from 1 for A, so 'D' gives 4 and 'Z' gives 26. Lower-case letters must give
  // the same number as capitals.
  for (const Case k : {Case{'D', 4}, {'d', 4}, {'A', 1}, {'Z', 26}, {'c', 3}}) {
    EXPECT_EQ(check(k.letter), k.dl) << k.letter;
    EXPECT_TRUE(t.calls().size() == 1 && t.calls()[0].address == 0x21) << "no exit for " << k.letter;
    // The check leaves no trace in the general registers, although the DOS call changes EAX and
    // EBX.
    for (const auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                         &CpuState::edi, &CpuState::ebp})
      EXPECT_EQ(t.c.*r, before.*r) << k.letter;
  }
}

TEST_F(DosDiskSpaceTest, ADriveThatDosDoesNotKnowLeavesThroughTheDataErrorExit) {
  // The runtime's own answers: every letter is a drive; a byte that is no
  // letter names none.
  check('D');
  EXPECT_TRUE(t.calls().empty());
  check('?');
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].address, D::leave_on_data_error.address);
  // The return address ties the exit to one particular call within check_disk_space.
  EXPECT_EQ(t.calls()[0].return_address, recomp::return_point(D::check_disk_space, 1));
}

}  // namespace
}  // namespace kolv
