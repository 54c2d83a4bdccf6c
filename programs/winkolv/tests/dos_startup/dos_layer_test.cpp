// The DOS platform layer's start-up and shut-down, its DOS blocks, the
// low-memory copy of the real-mode interrupt object and its vectors.
#include <utility>
#include <vector>

#include "dos_startup/dos_layer.h"
#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

// Runs the layer's routines as emulated code on a CPU state and checks the variables, vectors and
// registers they leave, together with the list of calls they made. Neighbouring routines are
// stubs, so a test sees which were called, in what order and with which registers. The fixture's
// constructor sets up one common state; a test overrides single variables, calls run() and then
// reads the recorded calls. Those calls pile up from run to run, so a test that counts them must
// forget the earlier ones first.
constexpr u32 session_stack = 0x6FFF0000;

class DosLayerStartUpTest : public DosPlatformLayerTest {
 protected:
  DosLayerStartUpTest() {
    for (const recomp::Routine r : {Dos::allocate_game_memory_dos, Dos::init_mouse_dos, Dos::reset_marker_table,
                                    Dos::stop_all_sound_effects_dos, Dos::close_data_files, Dos::shut_down_mouse_dos,
                                    Dos::restore_video_mode, Dos::shut_down_sound_dos, Dos::close_serial_port})
      stub(r, {.kept = kept::none});
    // Locking and unlocking share this body and therefore also the failure counter: an unlock
    // would use up a failure meant for a lock.
    for (const recomp::Routine r : {Dos::lock_memory_block, Dos::unlock_memory_block})
      stub(r, {.body =
                   [this](CpuState& c) {
                     const bool fails = failing_locks > 0;
                     // The counter stops at 0, so after the requested number of failures the later
                     // calls succeed.
                     failing_locks -= fails ? 1 : 0;
                     c.eax = fails ? 0 : 1;
                   },
               .kept = kept::all & ~kept::eax & ~kept::edx});
    // The selector's base is the object itself, so that reads through the selector find the
    // pattern written below.
    t.machine.dos.selectors[real_mode_object_selector] = Dos::real_mode_interrupt_object;
    // The object, and bytes after it that the copy must not take.
    for (u32 i = 0; i < real_mode_object_size + 16; ++i) wr8(t.c, Dos::real_mode_interrupt_object + i, i * 7 + 1);
    put(t.c, Dos::large_dos_block_address, 0x20000);
    put(t.c, Dos::large_dos_block_size, 0x36250);
    put(t.c, Dos::session_lock_address, 0x1300000);
    put(t.c, Dos::session_lock_size, 0x400);
    // The stack pointer lies above 0x100001f, where the locked program range begins, so by default
    // that range is not empty and all five locks take place.
    put(t.c, Dos::session_stack_pointer, 0x1100000);
  }
  // How many of the next lock or unlock calls report failure by returning 0 in EAX.
  int failing_locks = 0;

  // Lists the EAX and EDX of each recorded call to the routine, in call order; for the lock and
  // unlock routines these are the address and size of the region.
  std::vector<std::pair<u32, u32>> regions(recomp::Routine r) const {
    std::vector<std::pair<u32, u32>> out;
    for (const StubCall& k : calls_of(r)) out.emplace_back(k.eax, k.edx);
    return out;
  }
};

TEST_F(DosLayerStartUpTest, StartUpCopiesTheObjectInstallsAndLocks) {
  // Set beforehand, so that the 0 expected after the run proves that start-up cleared it.
  put(t.c, Dos::start_up_cleared_flag, 1);
  failing_locks = 0;
  run(Dos::start_up_dos_layer);
  EXPECT_EQ(get(t.c, Dos::dos_layer_started), 1);
  EXPECT_EQ(get(t.c, Dos::start_up_cleared_flag), 0);
  const u32 copy = get(t.c, Dos::interrupt_object_block_address);
  ASSERT_GE(copy, 0x10000u);
  // Adding the displacement to an address in the original object gives the matching address in the
  // copy. The unsigned subtraction wraps, so this also holds for a copy that lies lower in memory.
  EXPECT_EQ(get(t.c, Dos::interrupt_object_displacement), copy - Dos::real_mode_interrupt_object);
  // The pattern is cut to a byte: for i = 37 it is 260, or 0x104, and 0x04 is stored. The next
  // loop expects zeros where the source goes on with the pattern, which catches a copy that runs
  // too long.
  for (u32 i = 0; i < real_mode_object_size; ++i) ASSERT_EQ(rd8(t.c, copy + i), (i * 7 + 1) & 0xFF) << i;
  for (u32 i = real_mode_object_size; i < real_mode_object_size + 16; ++i) EXPECT_EQ(rd8(t.c, copy + i), 0u) << i;
  EXPECT_EQ(get(t.c, Dos::interrupt_object_lock_size), real_mode_object_size);
  // The order matters, because the vectors are compared element by element. The fourth region runs
  // from 0x100001f up to the session's stack pointer, here 0xFFFE1 bytes; the last one is the VGA
  // graphics window.
  const std::vector<std::pair<u32, u32>> locked = {
      {0x20000, 0x36250}, {0x1300000, 0x400}, {copy, 0x1040}, {0x100001f, 0x1100000 - 0x100001f}, {0xA0000, 0x10000}};
  EXPECT_EQ(regions(Dos::lock_memory_block), locked);
  EXPECT_EQ(get(t.c, Dos::lock_failure_count), 0u);
  // The mouse set-up gets cleared registers.
  const auto mouse = calls_of(Dos::init_mouse_dos);
  ASSERT_EQ(mouse.size(), 1u);
  for (const u32 r : {mouse[0].eax, mouse[0].ebx, mouse[0].ecx, mouse[0].edx, mouse[0].esi, mouse[0].edi, mouse[0].ebp})
    EXPECT_EQ(r, 0u);
  // The order of the session's allocation, the mouse and the marker table.
  const std::vector<u32> first = {t.calls()[0].address, t.calls()[1].address, t.calls()[2].address};
  EXPECT_EQ(first, (std::vector<u32>{Dos::allocate_game_memory_dos.address, Dos::init_mouse_dos.address,
                                      Dos::reset_marker_table.address}));
  // Interrupt 9 goes to the keyboard routine; the runtime's real-mode vector
  // is 0:0, so the installed marker stays 0.
  EXPECT_TRUE(t.machine.dos.vectors[9].installed);
  EXPECT_EQ(t.machine.dos.vectors[9].offset, Dos::keyboard_irq_handler.address);
  EXPECT_EQ(get(t.c, Dos::saved_real_mode_keyboard_segment), 0);
}

// Failures are added to the count already there and do not stop start-up: two of the five locks
// fail, so 5 becomes 7.
TEST_F(DosLayerStartUpTest, LockFailuresAreCounted) {
  failing_locks = 2;
  put(t.c, Dos::lock_failure_count, 5);
  run(Dos::start_up_dos_layer);
  EXPECT_EQ(get(t.c, Dos::lock_failure_count), 7u);
}

TEST_F(DosLayerStartUpTest, SkippedRegions) {
  struct Case {
    u32 block, stack_pointer;
    u16 data_selector, stack_selector;
    std::size_t locks;
  };
  // Each of the first three cases takes away one of the five usual locks. In the third, 0x1000000
  // is below 0x100001f and the size would wrap to 0xFFFFFFE1; in the fourth both are equal, the
  // size is 0 and the lock still happens, so only a lower stack pointer is excluded.
  const Case cases[] = {
      {0, 0x1100000, 0x2B, 0x2B, 4},          // no large block
      {0x20000, 0x1100000, 0x2B, 0x30, 4},    // data and stack selectors differ
      {0x20000, 0x1000000, 0x2B, 0x2B, 4},    // stack below the main routine
      {0x20000, 0x100001f, 0x2B, 0x2B, 5},    // an empty program range is still locked
  };
  for (const Case& k : cases) {
    // Without this the lock calls of the earlier cases would be counted again, since start-up
    // locks anew on every run.
    t.forget_calls();
    put(t.c, Dos::large_dos_block_address, k.block);
    put(t.c, Dos::session_stack_pointer, k.stack_pointer);
    put(t.c, Dos::program_data_selector, k.data_selector);
    put(t.c, Dos::session_stack_selector, k.stack_selector);
    run(Dos::start_up_dos_layer);
    EXPECT_EQ(regions(Dos::lock_memory_block).size(), k.locks) << std::hex << k.block << " " << k.stack_pointer;
  }
}

TEST_F(DosLayerStartUpTest, ShutDownOnceAfterStartUp) {
  // Before any start-up the shut-down must make no calls at all.
  run(Dos::shut_down_dos_layer);
  EXPECT_TRUE(t.calls().empty());
  run(Dos::start_up_dos_layer);
  const u32 copy = get(t.c, Dos::interrupt_object_block_address);
  t.forget_calls();
  run(Dos::shut_down_dos_layer);
  EXPECT_EQ(get(t.c, Dos::dos_layer_shut_down), 1);
  // These are the first four regions that start-up locked, in the same order; the window at
  // 0xA0000 is not among them.
  const std::vector<std::pair<u32, u32>> unlocked = {
      {0x20000, 0x36250}, {0x1300000, 0x400}, {copy, 0x1040}, {0x100001f, 0x1100000 - 0x100001f}};
  EXPECT_EQ(regions(Dos::unlock_memory_block), unlocked);
  // The unlock calls are left out of this list, so the order of the other routines is checked but
  // not where the unlocks fall between them.
  std::vector<u32> order;
  for (const StubCall& k : t.calls())
    if (k.address != Dos::unlock_memory_block.address) order.push_back(k.address);
  EXPECT_EQ(order, (std::vector<u32>{Dos::stop_all_sound_effects_dos.address, Dos::close_data_files.address,
                                      Dos::shut_down_mouse_dos.address, Dos::restore_video_mode.address,
                                      Dos::shut_down_sound_dos.address, Dos::close_serial_port.address}));
  t.forget_calls();
  run(Dos::shut_down_dos_layer);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(DosLayerStartUpTest, LargeBlockIsLaidOut) {
  // The layout routine's EAX result is expected back as the end of the game's buffers; 0x33333 is
  // merely a recognisable value.
  stub(Dos::lay_out_view_buffers, {.body = [](CpuState& c) { c.eax = 0x33333; }, .kept = kept::none});
  run(Dos::allocate_large_dos_block);
  const u32 address = get(t.c, Dos::large_dos_block_address);
  EXPECT_GE(address, 0x10000u);
  // DOS hands out memory in paragraphs of 16 bytes, so the block's linear address is a multiple of
  // 16.
  EXPECT_EQ(address % 16, 0u);
  EXPECT_EQ(get(t.c, Dos::large_dos_block_size), 0x36250u);
  EXPECT_NE(get(t.c, Dos::view_block_selector), 0);
  const auto layout = calls_of(Dos::lay_out_view_buffers);
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout[0].eax, address);
  EXPECT_EQ(get(t.c, Dos::game_buffers_end), 0x33333u);
}

// The session's stack mark: the eight registers of its entry and the return
// into the main routine.
void push_session_frame(CpuState& c) {
  // This is the order in which POPAD takes the registers: EDI, ESI, EBP, a skipped ESP slot (the
  // 0), EBX, EDX, ECX, EAX. The ninth value is the return address.
  const u32 saved[] = {0xD1, 0x51, 0xB9, 0, 0xB0, 0xD0, 0xC0, 0xA0, 0x1000879};  // EDI first
  for (u32 i = 0; i < std::size(saved); ++i) wr32(c, session_stack + 4 * i, saved[i]);
  put(c, Dos::session_stack_pointer, session_stack);
}

// When memory runs short, the routine does not return to its caller. It shuts the layer down,
// prints the message, switches to the session's stack mark and returns from there into the main
// routine.
TEST_F(DosLayerStartUpTest, ShortDosMemoryEndsThroughTheFatalMessage) {
  for (const recomp::Routine r : {Dos::allocate_large_dos_block, Dos::copy_interrupt_object_to_low_memory}) {
    t.forget_calls();
    // The previous pass leaves ESP on the session's stack, so it has to be put back for the second
    // routine.
    t.c.esp = initial_stack_pointer;
    push_session_frame(t.c);
    // With this top neither request can be met, not even the 0x1040 bytes for the copy of the
    // object.
    t.machine.dos.memory_top = 0x9F000;
    put(t.c, Dos::fatal_message_address, 0x1131200);
    // Stubbed so that its own calls stay out of the record, which must hold exactly two entries
    // below.
    stub(Dos::shut_down_dos_layer);
    u32 printed = 0;
    t.interrupt(0x21, {.body = [&printed](CpuState& c) { printed = c.edx; }});
    EXPECT_FALSE(t.run(r.address));
    EXPECT_EQ(t.c.return_check, 0x1000879u);
    // Eight register slots and the return address are nine dwords, 36 bytes, all popped.
    EXPECT_EQ(t.c.esp, session_stack + 36);
    EXPECT_EQ(t.c.eax, 0xA0u);
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.ecx, 0xC0u);
    EXPECT_EQ(t.c.edx, 0xD0u);
    EXPECT_EQ(t.c.esi, 0x51u);
    EXPECT_EQ(t.c.edi, 0xD1u);
    EXPECT_EQ(t.c.ebp, 0xB9u);
    EXPECT_EQ(t.c.interrupts_disabled, 0);
    EXPECT_EQ(printed, 0x1131200u);
    ASSERT_EQ(t.calls().size(), 2u);
    // The shut-down has to come before the message, as it is the step that restores the video
    // mode.
    EXPECT_EQ(t.calls()[0].address, Dos::shut_down_dos_layer.address);
    EXPECT_EQ(t.calls()[1].address, 0x21u);
    // AH = 09h is the DOS call that prints the string at EDX.
    EXPECT_EQ((t.calls()[1].eax >> 8) & 0xFF, 0x09u);
  }
}

TEST_F(DosLayerStartUpTest, BlockFrees) {
  std::vector<std::pair<u32, u32>> dpmi;  // AX and DX
  std::vector<std::pair<u32, u32>> handles;  // SI and DI of 0502h
  t.interrupt(0x31, {.body = [&](CpuState&) {
                       // The call is recorded before the body runs, so the last entry holds the
                       // registers of the interrupt being served.
                       const StubCall& k = t.calls().back();
                       dpmi.emplace_back(k.eax & 0xFFFF, k.edx & 0xFFFF);
                       if ((k.eax & 0xFFFF) == 0x0502) handles.emplace_back(k.esi & 0xFFFF, k.edi & 0xFFFF);
                     }});
  // Both 0xFFFF and 0 stand for "no block": neither may lead to a DPMI call.
  for (const u16 selector : {u16{0xFFFF}, u16{0}}) {
    put(t.c, Dos::view_block_selector, selector);
    run(Dos::free_large_dos_block);
  }
  EXPECT_TRUE(dpmi.empty());
  put(t.c, Dos::view_block_selector, 0x88);
  run(Dos::free_large_dos_block);
  // DPMI function 0101h frees a DOS memory block and takes its selector in DX.
  EXPECT_EQ(dpmi, (std::vector<std::pair<u32, u32>>{{0x101, 0x88}}));

  // The first block is freed only when DI AND SI is not 0; the second always.
  put(t.c, Dos::second_memory_block_si, 0x0022);
  put(t.c, Dos::second_memory_block_di, 0x3300);
  // 0x0100 AND 0x0010 is 0, so only the second handle is expected. Further down, 0x0101 AND 0x0011
  // is 1 and both are freed, the first block first.
  put(t.c, Dos::first_memory_block_si, 0x0100);
  put(t.c, Dos::first_memory_block_di, 0x0010);
  run(Dos::free_memory_blocks_dos);
  EXPECT_EQ(handles, (std::vector<std::pair<u32, u32>>{{0x0022, 0x3300}}));
  handles.clear();
  put(t.c, Dos::first_memory_block_si, 0x0101);
  put(t.c, Dos::first_memory_block_di, 0x0011);
  run(Dos::free_memory_blocks_dos);
  EXPECT_EQ(handles, (std::vector<std::pair<u32, u32>>{{0x0101, 0x0011}, {0x0022, 0x3300}}));

  // The 0502h calls above were logged here too and would spoil the comparison.
  dpmi.clear();
  put(t.c, Dos::interrupt_object_block_selector, 0x90);
  run(Dos::free_interrupt_object_block);
  EXPECT_EQ(dpmi, (std::vector<std::pair<u32, u32>>{{0x101, 0x90}}));
}

TEST_F(DosLayerStartUpTest, KeyboardVectorsWithASavedRealModeVector) {
  // A DPMI host whose real-mode vector 9 is 1234h:5678h.
  t.interrupt(0x31, {.body = [this](CpuState& c) {
                       const StubCall& k = t.calls().back();
                       // DPMI function 0200h returns a real-mode vector as segment in CX and
                       // offset in DX; for other functions the body changes nothing.
                       if ((k.eax & 0xFFFF) == 0x0200) {
                         recomp::set_cx(c, 0x1234);
                         recomp::set_dx(c, 0x5678);
                       }
                     }});
  int shift_polls = 0;
  // The first two polls report Ctrl held down (0x04), the third only the Scroll Lock state (0x10).
  // The install waits for held keys but not for lock states, hence three polls.
  t.interrupt(0x16, {.body = [&shift_polls](CpuState& c) { recomp::set_al(c, ++shift_polls < 3 ? 0x04 : 0x10); }});
  put(t.c, Dos::interrupt_object_block_address, 0x23450);
  t.machine.dos.vectors[9] = {true, 0x2B, 0x7777};
  run(Dos::install_keyboard_handler_dos);
  EXPECT_EQ(get(t.c, Dos::saved_keyboard_vector_offset), 0x7777u);
  EXPECT_EQ(shift_polls, 3);
  EXPECT_EQ(get(t.c, Dos::saved_real_mode_keyboard_segment), 0x1234);
  EXPECT_EQ(get(t.c, Dos::saved_real_mode_keyboard_offset), 0x5678);
  std::vector<StubCall> dpmi;
  for (const StubCall& k : t.calls())
    if (k.address == 0x31) dpmi.push_back(k);
  // The first call reads the old real-mode vector, the second sets the new one. The second must
  // come later, or the old vector would be lost.
  ASSERT_EQ(dpmi.size(), 2u);
  EXPECT_EQ(dpmi[1].eax & 0xFFFF, 0x0201u);
  EXPECT_EQ(dpmi[1].ebx & 0xFF, 9u);
  // A real-mode segment is the linear address divided by 16: 0x23450 becomes 0x2345, with offset
  // 0.
  EXPECT_EQ(dpmi[1].ecx & 0xFFFF, 0x2345u);
  EXPECT_EQ(dpmi[1].edx, 0u);
  EXPECT_EQ(t.machine.dos.vectors[9].offset, Dos::keyboard_irq_handler.address);

  // A second install is skipped; the restore puts both vectors back.
  t.forget_calls();
  run(Dos::install_keyboard_handler_dos);
  EXPECT_EQ(t.calls().size(), 1u);  // the shift poll only
  t.forget_calls();
  run(Dos::restore_keyboard_handler_dos);
  EXPECT_EQ(t.machine.dos.vectors[9].offset, 0x7777u);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].eax & 0xFFFF, 0x0201u);
  EXPECT_EQ(t.calls()[0].ecx & 0xFFFF, 0x1234u);
  EXPECT_EQ(t.calls()[0].edx & 0xFFFF, 0x5678u);
  // Clearing the saved vector marks the handler as not installed, which makes the second restore
  // below do nothing.
  EXPECT_EQ(get(t.c, Dos::saved_real_mode_keyboard_segment), 0);
  EXPECT_EQ(get(t.c, Dos::saved_real_mode_keyboard_offset), 0);
  t.forget_calls();
  run(Dos::restore_keyboard_handler_dos);
  EXPECT_TRUE(t.calls().empty());
}

// Here the saved real-mode segment is 0, which reads as "not installed". A second install
// therefore sets the vector again, and a restore leaves it alone, so the 0x1234 put there by hand
// survives.
TEST_F(DosLayerStartUpTest, UnderTheRuntimeTheKeyboardInstallRunsEachTime) {
  run(Dos::install_keyboard_handler_dos);
  t.machine.dos.vectors[9] = {};
  run(Dos::install_keyboard_handler_dos);
  EXPECT_EQ(t.machine.dos.vectors[9].offset, Dos::keyboard_irq_handler.address);
  t.machine.dos.vectors[9].offset = 0x1234;
  run(Dos::restore_keyboard_handler_dos);
  EXPECT_EQ(t.machine.dos.vectors[9].offset, 0x1234u);
}

TEST_F(DosLayerStartUpTest, CriticalErrorRoutine) {
  // Distinct values, so that a register lost or swapped by the install shows up.
  t.c.eax = 0xA0, t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0, t.c.esi = 0x50, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  run(Dos::install_critical_error_handler_dos);
  EXPECT_EQ(get(t.c, Dos::critical_error_handler_installed), 1);
  EXPECT_TRUE(t.machine.dos.vectors[0x24].installed);
  EXPECT_EQ(t.machine.dos.vectors[0x24].offset, Dos::critical_error_handler_dos.address);
  EXPECT_EQ(t.c.eax, 0xA0u);
  EXPECT_EQ(t.c.ebx, 0xB0u);
  EXPECT_EQ(t.c.edx, 0xD0u);
  EXPECT_EQ(t.c.ebp, 0xB9u);

  // The interrupt: flag set, AL = 0 (ignore), the frame popped.
  put(t.c, Dos::critical_error_flag, 0);
  // Flags and code selector are pushed by hand and the run adds the return offset, which completes
  // the frame an interrupt return pops.
  recomp::push32(t.c, recomp::pack_eflags(t.c));
  recomp::push32(t.c, 0x2B);
  t.c.eax = 0x1234;
  ASSERT_TRUE(t.run(Dos::critical_error_handler_dos.address));
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(get(t.c, Dos::critical_error_flag), 1u);
  EXPECT_EQ(t.c.eax, 0u);

  // No other handler was there before the install, so the restore must bring back the machine's
  // default vector.
  const u32 default_offset = t.machine.dos.default_vector_offset;
  run(Dos::restore_critical_error_handler_dos);
  EXPECT_EQ(get(t.c, Dos::critical_error_handler_installed), 0);
  EXPECT_EQ(t.machine.dos.vectors[0x24].offset, default_offset);
  EXPECT_EQ(t.c.edx, 0xD0u);
}

}  // namespace
}  // namespace kolv::testing
