// The Windows release's memory-block, file, message, key, mouse and
// video-mode shims.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

using W = Win;
namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// Runs each shim on poisoned registers with its platform routine stubbed, then checks the stack
// arguments, the registers and flags handed back, and the memory changed. Poisoning gives each
// register its own 0x1111000n value, so an expected 0x11110003 means that EBX came back untouched.
// The allocation tests share one path: `global_blocks` scripts the platform's answers, `allocate`
// and `free_handle` drive the shims, and `first_arguments` keeps what reached the platform.
// `global_blocks` has to come before the first `allocate`, since it installs both stubs.
class PlatformShims : public testing::ReleaseHarness<Win> {
 protected:
  // The stack argument n (from 1) of a stub's call (read before a later
  // call reuses the stack).
  u32 argument(const StubCall& call, u32 n) { return dword(call.esp + 4 * n); }
  // The first stack argument of each call of a stub, kept as it is called.
  std::map<u32, std::vector<u32>> first_arguments;
  // The argument is read at ESP + 4, above the return address, and stored before `body` runs, so a
  // body that changes registers can't alter the record. The returned function holds `this`, so it
  // must not outlive the fixture.
  std::function<void(CpuState&)> keep_argument(u32 address, std::function<void(CpuState&)> body = {}) {
    return [this, address, body](CpuState& c) {
      first_arguments[address].push_back(recomp::rd32(c, c.esp + 4));
      if (body) body(c);
    };
  }
  // The map lookup creates an empty list if the stub was never called, so a test can compare the
  // result without checking first.
  std::vector<u32>& freed() { return first_arguments[W::free_global_block.address]; }
  std::vector<u32>& sizes() { return first_arguments[W::alloc_global_block.address]; }
  // Handles count from 1, so slot 1 is the table's first dword and slot n lies 4 * (n - 1) bytes
  // in.
  u32 slot(u32 n) { return dword(W::block_pointer_table + 4 * (n - 1)); }

  // `alloc_global_block` hands out the given addresses in turn (0 = failure).
  void global_blocks(std::vector<u32> addresses) {
    // The stub body is held in a `std::function`, which may be copied; the shared counter keeps
    // all copies at the same place in the address list.
    auto next = std::make_shared<std::size_t>(0);
    stub(W::alloc_global_block,
         keeping(kept::callee_saved, keep_argument(W::alloc_global_block.address, [addresses, next](CpuState& c) {
                   // Once the list is used up each further call answers 0, so an empty list makes
                   // the first allocation fail.
                   c.eax = *next < addresses.size() ? addresses[(*next)++] : 0;
                 })));
    stub(W::free_global_block, keeping(kept::callee_saved, keep_argument(W::free_global_block.address)));
  }
  // allocate_memory_block with a byte count; returns the handle (SI:DI).
  u32 allocate(u32 size) {
    // Only BX and CX are set after the poisoning, so the upper halves of EBX and ECX hold 0x1111
    // and would spoil the size if the shim used them.
    t.poison_registers();
    recomp::set_bx(t.c, size >> 16);
    recomp::set_cx(t.c, size);
    run(W::alloc_memory_shim);
    // Shifting ESI left by 16 drops its upper half, leaving SI:DI. The value is a handle only
    // after a success: a failure leaves SI and DI as poisoned, which would give 0x00060007.
    return (t.c.esi << 16) | recomp::di(t.c);
  }
  void free_handle(u32 handle) {
    t.poison_registers();
    recomp::set_si(t.c, handle >> 16);
    recomp::set_di(t.c, handle);
    run(W::free_memory_shim);
  }
};

// The upper halves of the size registers hold junk that must not reach the platform: BX 0x0003 and
// CX 0x6350 make 0x36350. The results differ in width: EBX and ESI are replaced whole, while ECX
// and EDI change only in their low words.
TEST_F(PlatformShims, AllocationReturnsTheAddressInBxCxAndTheSlotInSiDi) {
  auto& c = t.c;
  global_blocks({0x12345678, 0x00ab0000});
  t.poison_registers();
  c.ebx = 0x77770003;  // 0x36350 bytes: BX high word, CX low word
  c.ecx = 0x88886350;
  c.cf = 1;
  run(W::alloc_memory_shim);
  EXPECT_EQ(sizes(), std::vector<u32>{0x36350u});
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.ebx, 0x1234u);
  // The address 0x12345678 is split into BX 0x1234 and CX 0x5678, and the old upper half 0x8888
  // stays in ECX.
  EXPECT_EQ(c.ecx, 0x88885678u);
  EXPECT_EQ(c.edi, 0x11110001u);  // slot 1
  EXPECT_EQ(c.esi, 0u);
  EXPECT_EQ(c.eax, 0x11110000u);
  EXPECT_EQ(c.edx, 0x11110002u);
  EXPECT_EQ(c.ebp, 0x11110005u);
  EXPECT_EQ(slot(1), 0x12345678u);
  EXPECT_EQ(get(W::result_scratch), 0x12345678u);
  EXPECT_EQ(get(W::new_block_handle), 1u);
  EXPECT_EQ(allocate(16), 2u);
  EXPECT_EQ(slot(2), 0x00ab0000u);
}

// With carry set, BX:CX still holds the requested size and not an address, and SI:DI holds no
// handle. EAX is the platform's 0, not the caller's value.
TEST_F(PlatformShims, AFailedAllocationStoresNothingAndSetsCarry) {
  auto& c = t.c;
  global_blocks({});
  t.poison_registers();
  run(W::alloc_memory_shim);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.eax, 0u);
  EXPECT_EQ(c.ebx, 0x11110003u);
  EXPECT_EQ(c.ecx, 0x11110001u);
  EXPECT_EQ(c.esi, 0x11110006u);
  EXPECT_EQ(c.edi, 0x11110007u);
  EXPECT_EQ(slot(1), 0u);
}

// A freed slot is marked 0xFFFFFFFF while a slot never used is 0, and the search takes either.
// With slots 1 and 3 freed, the fourth block goes to slot 1 and the fifth to slot 3, ahead of the
// unused slot 4.
TEST_F(PlatformShims, FreedSlotsAreReusedLowestFirst) {
  global_blocks({0x1000, 0x2000, 0x3000, 0x4000, 0x5000});
  EXPECT_EQ(allocate(8), 1u);
  EXPECT_EQ(allocate(8), 2u);
  EXPECT_EQ(allocate(8), 3u);
  free_handle(1);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(t.c.zf, 1);
  EXPECT_EQ(t.c.esi, 0x11110000u);
  EXPECT_EQ(t.c.edi, 0x11110001u);
  EXPECT_EQ(freed(), std::vector<u32>{0x1000u});
  EXPECT_EQ(slot(1), 0xFFFFFFFFu);
  free_handle(3);
  EXPECT_EQ(allocate(8), 1u);
  EXPECT_EQ(t.c.esi, 0u);
  EXPECT_EQ(slot(1), 0x4000u);
  EXPECT_EQ(allocate(8), 3u);  // slot 2 still holds its block
}

// Filling each slot with 0x10000 + n leaves neither 0 nor 0xFFFFFFFF, the two values that mark a
// slot as available, so the search runs to the end of the table and panics.
TEST_F(PlatformShims, AFullSlotTableStopsTheGame) {
  global_blocks({});
  for (u32 n = 1; n <= W::block_pointer_slots; ++n) set_dword(W::block_pointer_table + 4 * (n - 1), 0x10000 + n);
  t.c.eax = 0x5000;
  const std::string message = panic_message([&] { t.run(W::store_block_pointer.address); });
  EXPECT_NE(message.find("memory-block table is full"), std::string::npos) << message;
  // The panic ends the run inside the routine, so the stack pointer is put back before the next
  // run.
  t.c.esp = recomp::testing::initial_stack_pointer;
  // The table ends before the next global.
  EXPECT_EQ(W::block_pointer_table + 4 * W::block_pointer_slots, 0x5943d4u);
  // Opening just the last slot shows that the search covers the whole table: ECX returns the
  // slot's number and ESI its address, 0x5943d4 - 4 = 0x5943d0.
  set_dword(W::block_pointer_table + 4 * (W::block_pointer_slots - 1), 0xFFFFFFFF);
  t.c.eax = 0x5000;
  run(W::store_block_pointer);
  EXPECT_EQ(t.c.ecx, W::block_pointer_slots);
  EXPECT_EQ(t.c.esi, 0x5943d0u);
  EXPECT_EQ(dword(0x5943d0), 0x5000u);
}

// The search starts at slot 3, which is in use, and so takes slot 4 although slots 1 and 2 are
// open. ECX comes back as 2, counted from the starting slot, so it is not the slot number here.
TEST_F(PlatformShims, TheSecondEntrySearchesFromTheGivenSlot) {
  for (u32 n = 1; n <= 4; ++n) set_dword(W::block_pointer_table + 4 * (n - 1), 0xFFFFFFFF);
  set_dword(W::block_pointer_table + 8, 0x7000);
  t.c.esi = W::block_pointer_table + 8;
  t.c.ecx = W::block_pointer_table;
  t.c.ebx = 0xFFFFFFFF;
  t.c.eax = 0x9000;
  run(W::store_block_pointer_from_esi);
  EXPECT_EQ(t.c.ecx, 2u);
  EXPECT_EQ(slot(4), 0x9000u);
  EXPECT_EQ(slot(1), 0xFFFFFFFFu);
}

TEST_F(PlatformShims, FreeingHandleZeroFreesWhatTheWordBeforeTheTableHeld) {
  global_blocks({0x1000});
  EXPECT_EQ(allocate(8), 1u);
  free_handle(0);
  // Slot 0 is `new_block_handle`: its value goes to the platform's free,
  // which ignores an address it never handed out.
  EXPECT_EQ(freed(), std::vector<u32>{1u});
  EXPECT_EQ(get(W::new_block_handle), 0xFFFFFFFFu);
  EXPECT_EQ(slot(1), 0x1000u);
  EXPECT_EQ(t.c.eax, 0u);
}

// The size is given in paragraphs of 16 bytes: 13877 * 16 = 222032. Here the linear address comes
// back whole in EAX and the handle goes to two globals instead of SI:DI; the free takes its handle
// from those globals and needs no register.
TEST_F(PlatformShims, ParagraphBlocksKeepTheirHandleForTheirFree) {
  auto& c = t.c;
  global_blocks({0x00c40000});
  t.poison_registers();
  c.ebx = 13877;
  run(W::alloc_paragraphs_shim);
  EXPECT_EQ(sizes(), std::vector<u32>{222032u});
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.eax, 0x00c40000u);
  EXPECT_EQ(c.ebx, 13877u);
  EXPECT_EQ(c.ecx, 0x11110001u);
  EXPECT_EQ(c.esi, 0x11110006u);
  EXPECT_EQ(c.edi, 0x11110007u);
  EXPECT_EQ(get(W::dos_block_handle_high), 0u);
  EXPECT_EQ(get(W::dos_block_handle_low), 1u);

  t.poison_registers();
  run(W::free_paragraphs_shim);
  EXPECT_EQ(freed(), std::vector<u32>{0x00c40000u});
  EXPECT_EQ(c.eax, 0u);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.esi, 0x11110006u);
  EXPECT_EQ(get(W::dos_block_handle_low), 1u);  // left as it was
}

// Unlike `alloc_memory_shim`, which leaves 0 in EAX on failure, this shim gives the caller's EAX
// back, so carry is the sign of failure to test.
TEST_F(PlatformShims, AParagraphFailureKeepsEveryRegister) {
  auto& c = t.c;
  global_blocks({});
  t.poison_registers();
  run(W::alloc_paragraphs_shim);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(c.eax, 0x11110000u);
  EXPECT_EQ(c.ebx, 0x11110003u);
  EXPECT_EQ(get(W::dos_block_handle_low), 0u);
  // With no handle the free frees nothing and still answers EAX = 0.
  run(W::free_paragraphs_shim);
  EXPECT_TRUE(calls_of(W::free_global_block).empty());
  EXPECT_EQ(c.eax, 0u);
  EXPECT_EQ(c.zf, 1);
}

TEST_F(PlatformShims, FileRoutinesPassTheirRegistersAsStackArguments) {
  auto& c = t.c;
  struct Case {
    recomp::Routine shim, callee;
    std::vector<u32> arguments;
    // True where EAX returns the callee's result (77 from the stub); false where the shim restores
    // the caller's EAX.
    bool count;
  };
  // EBX = stream, EDX = buffer, ECX = count, AL = origin, CX:DX = offset.
  const Case cases[] = {
      {W::write_shim, W::write_data_file, {0x11110003, 0x11110002, 0x11110001}, true},
      {W::read_file_block, W::read_data_file, {0x11110003, 0x11110002, 0x11110001}, true},
      {W::close_file_block, W::close_data_file, {0x11110003}, false},
      {W::seek_file_block, W::seek_stream, {0x00, 0x11110003, 0x00010002}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.shim.address);
    stub(k.callee, keeping(kept::callee_saved, [](CpuState& cpu) { cpu.eax = 77; }));
    t.forget_calls();
    t.poison_registers();
    // Carry is set beforehand so that the check for 0 proves that the shim clears it; under the
    // DOS convention a set carry would report an error.
    c.cf = 1;
    run(k.shim);
    const auto calls = calls_of(k.callee);
    ASSERT_EQ(calls.size(), 1u);
    for (u32 i = 0; i < k.arguments.size(); ++i) EXPECT_EQ(argument(calls[0], i + 1), k.arguments[i]) << i;
    EXPECT_EQ(c.eax, k.count ? 77u : 0x11110000u);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(c.ebx, 0x11110003u);
    EXPECT_EQ(c.ecx, 0x11110001u);
    EXPECT_EQ(c.edx, 0x11110002u);
    EXPECT_EQ(c.esi, 0x11110006u);
  }
}

// The origin is AL alone, widened to 32 bits: 0x12345603 passes 3, with no check against the usual
// origins 0 to 2. CX 0xffff and DX 0xfffe join to 0xfffffffe, which is -2, so the junk upper
// halves must be dropped.
TEST_F(PlatformShims, ASeekPassesAnyOriginAndASignedOffset) {
  stub(W::seek_stream, keeping(kept::callee_saved));
  t.poison_registers();
  t.c.eax = 0x12345603;
  t.c.ecx = 0x9999ffff;  // offset -2
  t.c.edx = 0x8888fffe;
  run(W::seek_file_block);
  const auto call = calls_of(W::seek_stream).at(0);
  EXPECT_EQ(argument(call, 1), 3u);
  EXPECT_EQ(argument(call, 3), 0xfffffffeu);
  EXPECT_EQ(t.c.eax, 0x12345603u);
  EXPECT_EQ(t.c.cf, 0);
}

TEST_F(PlatformShims, ThePspSelectorIsZero) {
  // The stub promises to keep no register, so EBX and EDI can be relied on afterwards only if the
  // shim saves them itself.
  stub(W::zero_hook, keeping(kept::none, [](CpuState& c) {
         c.eax = 0;
         c.zf = 1;
       }));
  t.poison_registers();
  t.c.cf = 1;
  run(W::get_psp_selector);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(t.c.zf, 1);
  EXPECT_EQ(t.c.ebx, 0x11110003u);
  EXPECT_EQ(t.c.edi, 0x11110007u);
}

// The dollar sign is overwritten with 0 in the caller's own text, and the same pointer is passed
// on. In the first case the sign is at index 13, the length of "Out of memory", and the bytes
// after it stay. Without a sign the scan stops at the terminator, index 7 for "no sign".
TEST_F(PlatformShims, AMessageIsCutAtItsDollarSign) {
  const u32 text = 0x00700000;
  struct Case {
    std::string bytes;
    u32 cut;
  };
  const Case cases[] = {{"Out of memory$ and more", 13}, {"no sign", 7}, {"$", 0}, {"", 0}};
  stub(W::print_message_win, keeping(kept::callee_saved));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bytes);
    for (u32 i = 0; i < k.bytes.size(); ++i) set_byte(text + i, static_cast<u8>(k.bytes[i]));
    set_byte(text + static_cast<u32>(k.bytes.size()), 0);
    t.forget_calls();
    t.poison_registers();
    t.c.edx = text;
    run(W::show_dollar_terminated_message);
    ASSERT_EQ(calls_of(W::print_message_win).size(), 1u);
    EXPECT_EQ(argument(calls_of(W::print_message_win)[0], 1), text);
    EXPECT_EQ(byte(text + k.cut), 0);
    for (u32 i = k.cut + 1; i < k.bytes.size(); ++i) EXPECT_EQ(byte(text + i), static_cast<u8>(k.bytes[i]));
    EXPECT_EQ(t.c.edx, text);
    EXPECT_EQ(t.c.eax, 0x11110000u);
    EXPECT_EQ(t.c.ecx, 0x11110001u);
  }
}

// The text occupies the last four bytes of the address space and goes on at address 0, so the scan
// address must wrap at 32 bits to find the sign at address 1.
TEST_F(PlatformShims, TheMessageScanWrapsAtTheTopOfTheGuestSpace) {
  stub(W::print_message_win, keeping(kept::callee_saved));
  for (u32 i = 0; i < 4; ++i) set_byte(0xFFFFFFFC + i, 'a');
  set_byte(0, 'b');
  set_byte(1, '$');
  t.c.edx = 0xFFFFFFFC;
  run(W::show_dollar_terminated_message);
  EXPECT_EQ(byte(0), 'b');
  EXPECT_EQ(byte(1), 0);
}

// The test for a key answers in ZF alone, set when no key waits as in the BIOS keyboard service,
// and EAX is restored over the callee's answer. The read returns the key in EAX.
TEST_F(PlatformShims, KeyTestAndKeyReadKeepTheInterruptContract) {
  auto& c = t.c;
  for (const u32 flag : {0u, 1u, 0x80u}) {
    SCOPED_TRACE(flag);
    stub(W::is_key_pending, keeping(kept::none, [flag](CpuState& cpu) { cpu.eax = flag; }));
    t.poison_registers();
    run(W::key_pending_shim);
    EXPECT_EQ(c.zf, flag == 0 ? 1 : 0);
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(c.eax, 0x11110000u);
    EXPECT_EQ(c.ecx, 0x11110001u);
    EXPECT_EQ(c.edi, 0x11110007u);
  }
  for (const u32 key : {0x41u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(key);
    // The stub sets ZF and SF itself because the shim hands both on from its callee; a step after
    // the call that changed flags would break this.
    stub(W::read_key, keeping(kept::none, [key](CpuState& cpu) {
           cpu.eax = key;
           cpu.zf = key != 0xFFFFFFFF;
           cpu.sf = key == 0xFFFFFFFF;
         }));
    t.poison_registers();
    run(W::read_key_shim);
    EXPECT_EQ(c.eax, key);
    EXPECT_EQ(c.zf, key != 0xFFFFFFFF ? 1 : 0);
    EXPECT_EQ(c.sf, key == 0xFFFFFFFF ? 1 : 0);
    EXPECT_EQ(c.ebx, 0x11110003u);
    EXPECT_EQ(c.esi, 0x11110006u);
  }
}

// The vector is taken from AL alone, so 0x109 counts as vector 9 and reaches the device. EDX is
// passed on as the stack argument; for other vectors nothing is called.
TEST_F(PlatformShims, OnlyTheKeyboardVectorSwitchesTheKeyboardDevice) {
  stub(W::set_keyboard_input, keeping(kept::callee_saved));
  for (const u32 vector : {9u, 8u, 0x1Cu, 0x24u, 0x09u | 0x100u}) {
    for (const u32 edx : {0u, 1u}) {
      SCOPED_TRACE(::testing::Message() << vector << " " << edx);
      t.forget_calls();
      t.poison_registers();
      t.c.eax = 0x12340000 | vector;
      t.c.edx = edx;
      run(W::interrupt_handler_shim);
      const auto calls = calls_of(W::set_keyboard_input);
      ASSERT_EQ(calls.size(), (vector & 0xFF) == 9 ? 1u : 0u);
      if (!calls.empty()) {
        EXPECT_EQ(argument(calls[0], 1), edx);
      }
      EXPECT_EQ(t.c.eax, 0x12340000 | vector);
      EXPECT_EQ(t.c.edx, edx);
      EXPECT_EQ(t.c.ecx, 0x11110001u);
    }
  }
}

// The emulation returns a pointer to four dwords in the order EAX, EBX, ECX, EDX, and the shim
// loads them all. A dword that the called function doesn't write therefore returns its earlier
// value: only EBX changes here, to 0x55, while the others give 0x100, 0x102 and 0x103.
TEST_F(PlatformShims, TheMouseServiceReturnsTheWholeResultBlock) {
  auto& c = t.c;
  constexpr u32 block = W::mouse_driver_registers;
  for (u32 i = 0; i < 4; ++i) set_dword(block + 4 * i, 0x100 + i);  // left by an earlier call
  stub(W::emulate_mouse_driver, keeping(kept::callee_saved, [](CpuState& cpu) {
         recomp::wr32(cpu, block + 4, 0x55);  // this function writes only the BX dword
         cpu.eax = block;
       }));
  t.poison_registers();
  c.eax = 0xAAAA0003;
  c.ebx = 0xBBBB0001;
  c.ecx = 0xCCCC0002;
  c.edx = 0xDDDD0004;
  run(W::call_mouse_service);
  const auto call = calls_of(W::emulate_mouse_driver).at(0);
  EXPECT_EQ(argument(call, 1), 0xAAAA0003u);
  EXPECT_EQ(argument(call, 2), 0xBBBB0001u);
  EXPECT_EQ(argument(call, 3), 0xCCCC0002u);
  EXPECT_EQ(argument(call, 4), 0xDDDD0004u);
  EXPECT_EQ(c.eax, 0x100u);
  EXPECT_EQ(c.ebx, 0x55u);
  EXPECT_EQ(c.ecx, 0x102u);
  EXPECT_EQ(c.edx, 0x103u);
  EXPECT_EQ(c.esi, 0x11110006u);
  EXPECT_EQ(c.edi, 0x11110007u);
  EXPECT_EQ(c.ebp, 0x11110005u);
}

// The mode is compared in AL, so 0x102 starts the display just as 2 does. The stub promises to
// keep only EDI, so the shim has to save EAX, EBX and ESI around the call.
TEST_F(PlatformShims, OnlyVideoModeTwoStartsTheDisplay) {
  stub(W::init_display_layer, keeping(kept::edi));
  for (const u32 mode : {0x13u, 3u, 2u, 0x102u}) {
    SCOPED_TRACE(mode);
    t.forget_calls();
    t.poison_registers();
    t.c.eax = 0x77770000 | mode;
    run(W::set_video_mode_shim);
    EXPECT_EQ(calls_of(W::init_display_layer).size(), (mode & 0xFF) == 2 ? 1u : 0u);
    EXPECT_EQ(t.c.eax, 0x77770000 | mode);
    EXPECT_EQ(t.c.ebx, 0x11110003u);
    EXPECT_EQ(t.c.esi, 0x11110006u);
  }
}

}  // namespace
}  // namespace kolv
