/*
 * Checks how the Windows release starts and stops the game platform, how a session is left from
 * deep inside nested calls, and what some small routines do. The fixture puts recording stubs in
 * place of the routines that the tested code calls, so the tests compare the order of the calls
 * and the registers at each. The session test installs a small guest call chain of its own and
 * lets each exit routine unwind it.
 */
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
namespace kept = recomp::testing::kept_registers;

using W = Win;

template <class L>
class Platform : public ReleaseHarness<L> {
 protected:
  // These stubs keep no registers, so a tested routine must itself save what it needs across a
  // call.
  Platform() {
    for (const auto r : {L::set_up_game_memory, L::init_mouse_for_game_screen, L::reset_marker_table,
                         L::interrupt_handler_shim, L::stop_all_sound_effects_win, L::close_data_module,
                         L::restore_video_mode, L::empty_hook, L::release_game_memory, L::link_session_tick,
                         L::save_shell_text, L::restore_shell_text, L::window_layer_call, L::release_directx_devices})
      this->t.stub(r.address, keeping(kept::none));
  }
  // The log of calls grows through a whole test. Passing its size from before a run gives only the
  // addresses called since then.
  std::vector<u32> calls_from(std::size_t first) {
    std::vector<u32> out;
    for (std::size_t i = first; i < this->t.calls().size(); ++i) out.push_back(this->t.calls()[i].address);
    return out;
  }
};
TYPED_TEST_SUITE(Platform, ::testing::Types<Win>);

TYPED_TEST(Platform, StartSetsUpMemoryPointerAndKeyboardOnce) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::memory_message_flag, 1);
  put(c, L::main_block_address, 0x900000);
  put(c, L::main_block_size, 0x1000);
  put(c, L::display_block_address, 0xA00000);
  put(c, L::display_block_size, 0x200);
  this->t.poison_registers();
  this->run(L::start_game_platform);
  const std::vector<u32> expected = {L::set_up_game_memory.address, L::init_mouse_for_game_screen.address,
                                     L::interrupt_handler_shim.address, L::reset_marker_table.address};
  EXPECT_EQ(this->calls_from(0), expected);  // the empty routines are real: not stubs
  const auto& mouse = this->t.calls()[1];
  // The OR is zero only if each of the seven registers is zero at the call.
  EXPECT_EQ(mouse.eax | mouse.ebx | mouse.ecx | mouse.edx | mouse.esi | mouse.edi | mouse.ebp, 0u);
  const auto& keyboard = this->t.calls()[2];
  // The handler call takes 9 in AL and a switch in EDX: 1 here, 0 in the shutdown.
  EXPECT_EQ(keyboard.eax & 0xFF, 9u);
  EXPECT_EQ(keyboard.edx, 1u);
  EXPECT_EQ(get(c, L::platform_started), 1);
  EXPECT_EQ(get(c, L::platform_start_word), 43);
  EXPECT_EQ(get(c, L::memory_message_flag), 0);
  // The last empty lock call is for the main block.
  EXPECT_EQ(c.edi, 0x900000u);
  // The display block would give 0xA00000 and 0x200 here, so the pair shows which block came last.
  EXPECT_EQ(c.ecx, 0x1000u);
}

TYPED_TEST(Platform, TheShutdownRunsOnceAndOnlyAfterAStart) {
  using L = TypeParam;
  auto& c = this->t.c;
  // With platform_started not yet set the routine must return without a single call.
  this->run(L::stop_game_platform);
  EXPECT_TRUE(this->t.calls().empty());
  put(c, L::platform_started, 1);
  put(c, L::mouse_present_flag, 1);
  this->run(L::stop_game_platform);
  const std::vector<u32> expected = {
      L::stop_all_sound_effects_win.address, L::close_data_module.address, L::interrupt_handler_shim.address,
      L::restore_video_mode.address,         L::empty_hook.address,        L::release_game_memory.address,
      L::link_session_tick.address};
  EXPECT_EQ(this->calls_from(0), expected);
  EXPECT_EQ(this->t.calls()[2].edx, 0u);  // the keyboard handler off
  EXPECT_EQ(this->t.calls()[6].eax, 1u);
  EXPECT_EQ(get(c, L::mouse_present_flag), 0);
  EXPECT_EQ(get(c, L::platform_stopped), 1);
  // The first stop left platform_stopped at 1, so this run must add nothing to the seven calls.
  this->run(L::stop_game_platform);
  EXPECT_EQ(this->t.calls().size(), expected.size());
}

// A session entry that saves all registers and its stack mark, and a routine
// inside it that leaves through `exit` from two calls deep.
recomp::Routine session_exit{};

// The mark is taken right after the registers are pushed. An exit that sets ESP back to it finds
// the saved registers there, with the return address of this entry's caller above them.
void session_entry(CpuState& c) {
  recomp::push_all_registers(c);
  put(c, W::session_stack_pointer, c.esp);
  GUEST_CALL(c, recomp::Routine{0x402100}, 0x402005);
  recomp::pop_all_registers(c);
  c.eax = 0x5555;  // a normal return would give this
  recomp::guest_return(c);
}
void nested_routine(CpuState& c) {
  // This extra value stays on the stack, so unwinding by plain returns would take 0xDEAD for a
  // return address. Only going back to the stack mark gets past it.
  push32(c, 0xDEAD);
  GUEST_CALL(c, recomp::Routine{0x402200}, 0x402105);
  c.eax = 0x6666;
  recomp::guest_return(c);
}
// Enters the exit under test, which the test's loop stores in session_exit because an installed
// function receives nothing but the CPU state.
void leaving_routine(CpuState& c) { recomp::enter_guest_function(c, session_exit.address); }

TYPED_TEST(Platform, TheSessionExitsReturnToTheSessionEntrysCaller) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->t.install(0x402000, &session_entry);
  this->t.install(0x402100, &nested_routine);
  this->t.install(0x402200, &leaving_routine);
  // The platform was shut down already: the abort doesn't do it again.
  put(c, L::platform_started, 1);
  put(c, L::platform_stopped, 1);
  for (const auto exit : {L::quit_game_session, L::abort_game_session}) {
    session_exit = exit;
    put(c, L::image_heap_peak, 77);
    // The entry pushes these four values, and they must come back although the exit skips the
    // entry's own pop.
    c.ebx = 0xB0B0, c.esi = 0x5151, c.edi = 0xD1D1, c.ebp = 0xBBBB;
    c.eax = 0x1234;
    c.zf = 0;
    const std::size_t first = this->t.calls().size();
    this->run(recomp::Routine{0x402000});
    // The exit gives its own result: not the saved 0x1234, nor the 0x6666 or 0x5555 that normal
    // returns through the chain would leave.
    EXPECT_EQ(c.eax, 0u);
    EXPECT_EQ(c.zf, 1);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(c.ebx, 0xB0B0u);
    EXPECT_EQ(c.esi, 0x5151u);
    EXPECT_EQ(c.edi, 0xD1D1u);
    EXPECT_EQ(c.ebp, 0xBBBBu);
    // Quitting saves and restores the shell text around the window layer call and clears the heap
    // peak. Aborting after a finished shutdown only releases the devices and leaves the peak at
    // 77.
    if (exit.address == L::quit_game_session.address) {
      const std::vector<u32> expected = {L::save_shell_text.address, L::window_layer_call.address,
                                         L::restore_shell_text.address, L::release_directx_devices.address};
      EXPECT_EQ(this->calls_from(first), expected);
      EXPECT_EQ(get(c, L::image_heap_peak), 0u);
    } else {
      EXPECT_EQ(this->calls_from(first), std::vector<u32>{L::release_directx_devices.address});
      EXPECT_EQ(get(c, L::image_heap_peak), 77u);
    }
  }
}

TYPED_TEST(Platform, SmallRoutinesOfTheModule) {
  using L = TypeParam;
  auto& c = this->t.c;
  std::vector<u32> seen;
  // The stub notes display_stub_value at each call: the source value 0x2222 first, then the old
  // 0x1111 put back. It keeps no registers, so EAX survives only if the routine saves it.
  this->t.stub(L::empty_display_routine.address,
               keeping(kept::none, [&seen](CpuState& c) { seen.push_back(get(c, L::display_stub_value)); }));
  put(c, L::display_stub_value, 0x1111);
  put(c, L::display_stub_source, 0x2222);
  c.eax = 0x4242;
  this->run(L::display_stub_pair);
  EXPECT_EQ(get(c, L::display_stub_value), 0x1111u);
  EXPECT_EQ(c.eax, 0x4242u);
  EXPECT_EQ(seen, (std::vector<u32>{0x2222, 0x1111}));
  put(c, L::mouse_present_flag, 1);
  this->run(L::clear_mouse_present_flag);
  EXPECT_EQ(get(c, L::mouse_present_flag), 0);
  // Only AL is replaced: 0x12345600 becomes 0x12345609.
  c.eax = 0x12345600;
  this->run(L::enable_keyboard_handler);
  EXPECT_EQ(this->t.calls().back().eax, 0x12345609u);
  EXPECT_EQ(this->t.calls().back().edx, 1u);
  // These four only have to return with the stack balanced, which run() checks.
  for (const auto r : {L::platform_hook_1, L::platform_hook_2, L::lock_memory_region, L::unlock_memory_region_win})
    this->run(r);
}

}  // namespace
}  // namespace kolv
