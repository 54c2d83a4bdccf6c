// The memory module's file routines over a temporary game folder, and the
// module loader over a small linear-executable image in memory and in a
// file.
#include <filesystem>
#include <initializer_list>

#include "dos_files_fixture.h"

namespace kolv::testing {
namespace {

namespace fs = std::filesystem;
using recomp::rd32;
using recomp::testing::read_host_file;
using recomp::testing::write_host_file;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 image = 0x00700000;       // the module image in memory
constexpr u32 load = 0x00800000;        // where the loader puts it
constexpr u32 loader_start = 0x00900000;  // stands for the loader's start
constexpr u32 allocator = 0x00910000, releaser = 0x00910100;
// A marker passed as the last stack argument. The loader hands it back in EAX on success, where a
// refusal gives 0.
constexpr u32 module_base = 0xBA5E;
// Where the module header lies in the image. The table offsets in the header count from here, that
// of the data pages from the start of the image.
constexpr u32 header = 0x80;

// Puts a small module into guest memory and enters the loader through a start of its own, which
// prepares the stack frame that load_lx_module expects. The tests of whole files use the same
// fixture with the allocation and release hooks, whose stubs are counted in the call log.
class DosModuleLoader : public DosFilesFixture {
 protected:
  DosModuleLoader() {
    t.machine.dos_drives.current_folders[2] = "KOLV";
    // This stub has to copy for real, since the tests read the loaded bytes afterwards. EAX is the
    // target, EDX the source and EBX the count; the target is returned.
    t.stub(Dos::memcpy.address, {.body = [this](CpuState& c) {
                                   const StubCall& call = t.calls().back();
                                   for (u32 i = 0; i < call.ebx; ++i) wr8(c, call.eax + i, recomp::rd8(c, call.edx + i));
                                   c.eax = call.eax;
                                 },
                                 .kept = dos_files_test::all_but_eax});
    // The hooks are guest variables that hold routine addresses; the memory module calls whatever
    // stands in them.
    put(t.c, Dos::allocation_hook, allocator);
    put(t.c, Dos::release_hook, releaser);
    t.stub(allocator, {.body = [this](CpuState& c) { c.eax = allocation; }, .kept = dos_files_test::all_but_eax});
    t.stub(releaser, {.body = {}, .kept = dos_files_test::all_but_eax});
    // The loader's start: the frame, the header offset, the page counter and
    // the load address, ESI = source, EDI = flags.
    t.install(loader_start, [](CpuState& c) {
      // Read before the pushes below, which move ESP. At this point ESP + 0 is the return address
      // and ESP + 8 the second stack argument.
      const u32 source = c.eax, flags = rd32(c, c.esp + 8);
      // The loader's exit undoes exactly this: 0x2C0 bytes, then EBP, EDI and ESI. Another order
      // or size would give the caller wrong registers.
      recomp::push32(c, c.esi);
      recomp::push32(c, c.edi);
      recomp::push32(c, c.ebp);
      c.esp -= 0x2C0;
      wr32(c, c.esp + 0x284, header);
      wr32(c, c.esp + 0x2A4, 0);
      wr32(c, c.esp + 0x298, load);
      c.esi = source;
      c.edi = flags;
      recomp::enter_guest_function(c, Dos::load_lx_module.address);
    });
    build_image();
  }

  // A module of two objects: three pages, two of the first object (the
  // second cut to the object's size), one of the second; fixups on pages 0
  // and 2.
  void build_image() {
    const u32 h = image + header;
    wr32(t.c, h + 0x14, 3);       // module pages
    wr32(t.c, h + 0x28, 0x100);   // page size
    wr32(t.c, h + 0x2C, 0x20 | 4);  // shift 4 (only the low five bits count)
    wr32(t.c, h + 0x40, 0xB0);    // object table
    wr32(t.c, h + 0x44, 2);       // objects
    wr32(t.c, h + 0x48, 0xE0);    // object page table
    wr32(t.c, h + 0x68, 0x100);   // fixup page table
    wr32(t.c, h + 0x6C, 0x120);   // fixup records
    wr32(t.c, h + 0x80, 0x400);   // data pages, from the start
    // The first object fills page 1 and 0x78 bytes of page 2. The second starts at page 3, as
    // pages count from 1, and takes 0x50 of that page's 0x60 bytes.
    object(0, 0x178, 0, 1, 2);
    object(1, 0x50, 3, 3, 1);
    // Page offsets are shifted left by 4 and added to the data pages: 0x10 becomes 0x100, so the
    // second page lies at image + 0x500.
    page(0, 0x00, 0x100);
    page(1, 0x10, 0x100);
    page(2, 0x20, 0x60);
    // Each page is filled with its own number, 1 to 3, so a loaded byte tells which page it came
    // from.
    for (u32 i = 0; i < 0x300; ++i) wr8(t.c, image + 0x400 + i, static_cast<u8>(i / 0x100 + 1));
    // The table has one entry more than there are pages; a page's records run from its entry to
    // the next. With 7 bytes a record, page 0 has two (0 to 14), page 1 none and page 2 one (14 to
    // 21).
    for (u32 i = 0; i < 4; ++i) wr32(t.c, image + header + 0x100 + 4 * i, std::initializer_list<u32>{0, 14, 14, 21}.begin()[i]);
    record(0, 7, 0, 0x100, 2, 0x10);  // at the page's end: applied
    record(1, 7, 0, 0x101, 1, 0);     // past it: skipped
    record(2, 7, 0x20, 4, 1, 0x20);   // 32-bit additive: applied as an offset
  }
  // An entry takes 24 bytes, of which only the fields set here are written. page_index counts from
  // 1, while n counts from 0.
  void object(u32 n, u32 size, u32 flags, u32 page_index, u32 pages) {
    const u32 e = image + header + 0xB0 + 24 * n;
    wr32(t.c, e, size);
    wr32(t.c, e + 8, flags);
    wr32(t.c, e + 12, page_index);
    wr32(t.c, e + 16, pages);
  }
  void page(u32 n, u32 offset, u16 size) {
    const u32 e = image + header + 0xE0 + 8 * n;
    wr32(t.c, e, offset);
    wr16(t.c, e + 4, size);
  }
  void record(u32 n, u8 type, u8 flags, u16 source, u8 object, u16 target) {
    const u32 r = image + header + 0x120 + 7 * n;
    wr8(t.c, r, type);
    wr8(t.c, r + 1, flags);
    wr16(t.c, r + 2, source);
    wr8(t.c, r + 4, object);
    wr16(t.c, r + 5, target);
  }

  void load_from_memory() {
    // Pushed from last to first, so the 1 is the second argument, which says that EAX is an
    // address in memory. With 0 there, EAX is a file handle.
    for (u32 v : {module_base, 1u, 0u}) recomp::push32(t.c, v);
    t.c.eax = image;
    call_start();
  }
  // Expects the three arguments on the stack already. The loader must return with them still in
  // place and ESI, EDI and EBP restored; the caller then removes the 12 bytes.
  void call_start() {
    const u32 esp = t.c.esp;
    t.c.esi = 0x5E5E;
    t.c.edi = 0xD1D1;
    t.c.ebp = 0xBEBE;
    ASSERT_TRUE(t.run(loader_start));
    EXPECT_EQ(t.c.esp, esp);
    EXPECT_EQ(t.c.esi, 0x5E5Eu);
    EXPECT_EQ(t.c.edi, 0xD1D1u);
    EXPECT_EQ(t.c.ebp, 0xBEBEu);
    t.c.esp += 12;
  }

  // A routine with stack arguments, which the caller removes.
  void call(recomp::Routine r, std::initializer_list<u32> arguments) {
    recomp::push_arguments(t.c, arguments);
    const u32 esp = t.c.esp;
    ASSERT_TRUE(t.run(r.address));
    EXPECT_EQ(t.c.esp, esp);
    t.c.esp += 4 * static_cast<u32>(arguments.size());
  }

  // The address the allocator's stub returns; 0 plays a failed allocation.
  u32 allocation = 0;
};

TEST_F(DosModuleLoader, LoadsObjectsPagesAndFixups) {
  load_from_memory();
  EXPECT_EQ(t.c.eax, module_base);
  EXPECT_EQ(recomp::rd8(t.c, load), 1);
  // Offset 0x100 itself is covered by the first fixup, so the second page is looked at four bytes
  // further on.
  EXPECT_EQ(recomp::rd8(t.c, load + 0x104), 2);
  EXPECT_EQ(recomp::rd8(t.c, load + 0x177), 2);
  // The second object starts at the next multiple of 16 and takes only its
  // size from its page.
  EXPECT_EQ(recomp::rd8(t.c, load + 0x178), 0);
  EXPECT_EQ(recomp::rd8(t.c, load + 0x180), 3);
  EXPECT_EQ(recomp::rd8(t.c, load + 0x180 + 0x4F), 3);
  EXPECT_EQ(recomp::rd8(t.c, load + 0x180 + 0x50), 0);
  // These four bytes are the start of the second page, so the fixup must come after that page is
  // copied, or the copy would overwrite it.
  EXPECT_EQ(rd32(t.c, load + 0x100), load + 0x180 + 0x10);  // at the page size: applied
  EXPECT_NE(rd32(t.c, load + 0x101), load);                 // one past: skipped
  EXPECT_EQ(rd32(t.c, load + 0x180 + 4), load + 0x20);
}

TEST_F(DosModuleLoader, LoadsFromAnOpenFileAndClosesIt) {
  // 0x700 bytes reach the end of the third data page: 0x400 + 3 * 0x100.
  std::string bytes(0x700, '\0');
  for (u32 i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(recomp::rd8(t.c, image + i));
  write_host_file(game() / "MOD.LX", bytes);
  const i32 handle = dos_library::file_calls().open(t.c, name(0, "MOD.LX"), 0x200, 0);
  ASSERT_GE(handle, 0);
  for (u32 v : {module_base, 0u, 0u}) recomp::push32(t.c, v);
  t.c.eax = static_cast<u32>(handle);
  call_start();
  EXPECT_EQ(t.c.eax, module_base);
  EXPECT_EQ(rd32(t.c, load + 0x180 + 4), load + 0x20);
  EXPECT_EQ(recomp::rd8(t.c, load + 0x180), 3);
  // The handle was opened by the test, but the loader closes it.
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(DosModuleLoader, RefusedModulesTakeTheFailureExit) {
  struct Case {
    const char* what;
    void (*change)(CpuState&);
  };
  // Each case breaks one rule, most of them in the first fixup record, where byte 0 is the source
  // type, byte 1 the flags and byte 4 the object. 101 pages are one more than the frame has room
  // for: its page addresses take 0x190 bytes, four for each page.
  const Case cases[] = {
      {"ten objects", [](CpuState& c) { wr32(c, image + header + 0x44, 10); }},
      {"101 module pages", [](CpuState& c) { wr32(c, image + header + 0x14, 101); }},
      {"object 0", [](CpuState& c) { wr8(c, image + header + 0x120 + 4, 0); }},
      {"object 10", [](CpuState& c) { wr8(c, image + header + 0x120 + 4, 10); }},
      {"source type 0", [](CpuState& c) { wr8(c, image + header + 0x120, 0); }},
      {"source type 8", [](CpuState& c) { wr8(c, image + header + 0x120, 8); }},
      {"source list", [](CpuState& c) { wr8(c, image + header + 0x120, 0x27); }},
      {"additive without 32 bits", [](CpuState& c) { wr8(c, image + header + 0x120 + 1, 4); }},
      {"page counter full", [](CpuState&) {}},
  };
  // A start whose page counter has reached the frame's 100 pages.
  t.install(loader_start + 0x100, [](CpuState& c) {
    const u32 source = c.eax;
    recomp::push32(c, c.esi);
    recomp::push32(c, c.edi);
    recomp::push32(c, c.ebp);
    c.esp -= 0x2C0;
    wr32(c, c.esp + 0x284, header);
    // With 99 pages already counted, the image's three pages go past 100.
    wr32(c, c.esp + 0x2A4, 99);
    wr32(c, c.esp + 0x298, load);
    c.esi = source;
    recomp::enter_guest_function(c, Dos::load_lx_module.address);
  });
  for (const Case& k : cases) {
    // The changes stay in guest memory, so each case starts from a fresh image.
    build_image();
    k.change(t.c);
    if (std::string(k.what) == "page counter full") {
      for (u32 v : {module_base, 1u, 0u}) recomp::push32(t.c, v);
      t.c.eax = image;
      ASSERT_TRUE(t.run(loader_start + 0x100));
      t.c.esp += 12;
    } else {
      load_from_memory();
    }
    EXPECT_EQ(t.c.eax, 0u) << k.what;
  }
}

TEST_F(DosModuleLoader, PageStepReadsTheEntryAndGoesOn) {
  // The loop as it stands at the second object's page: the first object
  // loaded, its base and the page addresses in the frame.
  load_from_memory();
  // Clears what the full load left there, so the bytes checked at the end can only come from this
  // run.
  for (u32 i = 0; i < 0x200; ++i) wr8(t.c, load + 0x180 + i, 0);
  for (u32 v : {module_base, 1u, 0u}) recomp::push32(t.c, v);
  recomp::push32(t.c, recomp::testing::sentinel_return_address);  // the loader's own return
  // Builds the same stack as the loader's start: arguments, return address, ESI, EDI, EBP and the
  // frame. The exit pops these values, which the check of EDI below relies on.
  recomp::push32(t.c, 0x5E5E);
  recomp::push32(t.c, 0xD1D1);
  recomp::push32(t.c, 0xBEBE);
  t.c.esp -= 0x2C0;
  const u32 frame = t.c.esp;
  for (u32 i = 0; i < 0x2C0; ++i) wr8(t.c, frame + i, 0);
  // The frame keeps a copy of the module header at 0x190, right behind the 100 page addresses.
  // Only the fields set here and in the loop are filled in.
  wr32(t.c, frame + 0x190 + 0x14, 3);
  for (u32 off : {0x28u, 0x2Cu, 0x40u, 0x44u, 0x48u, 0x68u, 0x6Cu, 0x80u})
    wr32(t.c, frame + 0x190 + off, rd32(t.c, image + header + off));
  wr32(t.c, frame + 0x284, header);
  wr32(t.c, frame + 0x240, load);             // object 1's base
  wr32(t.c, frame + 0x0, load);
  wr32(t.c, frame + 0x4, load + 0x100);
  wr32(t.c, frame + 0x2A4, 2);                // pages loaded
  // The end of the first object, not yet rounded up; the step still has to move it to 0x180.
  wr32(t.c, frame + 0x298, load + 0x178);     // the load address
  wr32(t.c, frame + 0x29C, header + 0xB0 + 48);  // past both object entries
  // The second object's entry, as its first page finds it.
  for (u32 i = 0; i < 24; ++i) wr8(t.c, frame + 0x264 + i, recomp::rd8(t.c, image + header + 0xB0 + 24 + i));
  // 8 is the size of a page entry. ECX is the offset of the third one, 0xE0 + 2 * 8, and EAX the
  // place behind the 24-byte object entry at 0x264. EDI 1 marks a source in memory.
  recomp::push32(t.c, 8);
  t.c.esi = image;
  t.c.ecx = header + 0xE0 + 16;
  t.c.edi = 1;
  t.c.ebp = 0;
  t.c.eax = frame + 0x27C;
  // The loop jumps to the entry: the call's own return address is dropped.
  t.install(loader_start + 0x200, [](CpuState& c) {
    c.esp += 4;
    recomp::enter_guest_function(c, Dos::load_lx_module_page_step.address);
  });
  ASSERT_TRUE(t.run(loader_start + 0x200));
  t.c.esp += 12;
  EXPECT_EQ(t.c.eax, module_base);
  EXPECT_EQ(t.c.edi, 0xD1D1u);
  EXPECT_EQ(recomp::rd8(t.c, load + 0x180), 3);
  EXPECT_EQ(rd32(t.c, load + 0x180 + 4), load + 0x20);
}

// ---- Whole files ----

TEST_F(DosModuleLoader, FileSizeOfMissingAndEmptyFiles) {
  // A missing file gives 0xFFFFFFFF and error 3, so it differs from an empty file, whose size is
  // 0. The second call also has to clear the error of the first.
  call(Dos::get_file_size, {name(0, "NONE.BIN")});
  EXPECT_EQ(t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 3u);
  write_host_file(game() / "EMPTY.BIN", "");
  call(Dos::get_file_size, {name(0, "EMPTY.BIN")});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 0u);
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(DosModuleLoader, WholeFileLoadsIntoAnAllocatedOrGivenBuffer) {
  write_host_file(game() / "SFX.BIN", "samples");
  allocation = dos_files_test::buffers;
  t.c.esi = 0x5151;
  call(Dos::load_whole_file, {name(0, "SFX.BIN"), 0});
  EXPECT_EQ(t.c.eax, dos_files_test::buffers);
  EXPECT_EQ(t.c.esi, 0x5151u);
  EXPECT_EQ(text(dos_files_test::buffers), "samples");
  EXPECT_EQ(calls_of({allocator}), 1u);
  // A buffer other than 0 is used as it is, so the allocator's count stays at 1.
  call(Dos::load_whole_file, {name(0, "SFX.BIN"), dos_files_test::buffers + 0x100});
  EXPECT_EQ(t.c.eax, dos_files_test::buffers + 0x100);
  EXPECT_EQ(calls_of({allocator}), 1u);
  EXPECT_EQ(open_files(), 0u);
  call(Dos::load_whole_file, {name(0, "NONE.BIN"), 0});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 3u);
}

// The hook is asked even for 0 bytes, and its null answer counts as a failed allocation with error
// 2. An empty file is no special case.
TEST_F(DosModuleLoader, EmptyFileAsksTheHookForNothing) {
  write_host_file(game() / "EMPTY.BIN", "");
  allocation = 0;
  call(Dos::load_whole_file, {name(0, "EMPTY.BIN"), 0});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 2u);
  EXPECT_EQ(t.calls().back().address, allocator);
  EXPECT_EQ(t.calls().back().eax, 0u);
}

TEST_F(DosModuleLoader, ShortReadReleasesOnlyTheRoutinesOwnBuffer) {
  write_host_file(game() / "SFX.BIN", "samples");
  // One byte less than asked for is a short read, error 5. The routine gives back a buffer it
  // allocated, but a buffer from the caller stays with the caller, so the releaser's count remains
  // 1.
  scripted().read = [](CpuState&, i32, u32, u32 count) { return static_cast<i32>(count) - 1; };
  allocation = dos_files_test::buffers;
  call(Dos::load_whole_file, {name(0, "SFX.BIN"), 0});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 5u);
  ASSERT_EQ(calls_of({releaser}), 1u);
  EXPECT_EQ(t.calls().back().eax, dos_files_test::buffers);
  call(Dos::load_whole_file, {name(0, "SFX.BIN"), dos_files_test::buffers});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(calls_of({releaser}), 1u);
  EXPECT_EQ(open_files(), 0u);
}

TEST_F(DosModuleLoader, WholeFileSaveAndItsFailures) {
  text(dos_files_test::buffers, "data");
  call(Dos::save_whole_file, {name(0, "OUT.BIN"), dos_files_test::buffers, 4});
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_EQ(read_host_file(game() / "OUT.BIN"), "data");
  // Saving 0 bytes succeeds and leaves an empty file, so the four bytes written before must be cut
  // off.
  call(Dos::save_whole_file, {name(0, "OUT.BIN"), dos_files_test::buffers, 0});
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_EQ(fs::file_size(game() / "OUT.BIN"), 0u);
  // A short write gives error 6, while a write or open that returns -1 gives error 4. After the
  // failed writes the file must be closed all the same.
  scripted().write = [](CpuState&, i32, u32, u32 count) { return static_cast<i32>(count) - 1; };
  call(Dos::save_whole_file, {name(0, "OUT.BIN"), dos_files_test::buffers, 4});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 6u);
  scripted().write = [](CpuState&, i32, u32, u32) { return -1; };
  call(Dos::save_whole_file, {name(0, "OUT.BIN"), dos_files_test::buffers, 4});
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 4u);
  EXPECT_EQ(open_files(), 0u);
  scripted().open = [](CpuState&, u32, u32 flags, u32 permission) {
    EXPECT_EQ(flags, 0x262u);
    EXPECT_EQ(permission, 0x180u);
    return -1;
  };
  call(Dos::save_whole_file, {name(0, "OUT.BIN"), dos_files_test::buffers, 4});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(t.c, Dos::file_helper_error), 4u);
}

TEST_F(DosModuleLoader, BlockFromAnImageNeverTouchesAFile) {
  scripted().read = [](CpuState&, i32, u32, u32) -> i32 {
    ADD_FAILURE() << "a file read";
    return -1;
  };
  // The third argument, 1, selects the copy from memory. The result is the offset behind the
  // block, 0x400 + 0x10 = 0x410, where a next read would go on.
  call(Dos::read_block_from_source, {image, 0x400, 1, dos_files_test::buffers, 0x10});
  EXPECT_EQ(t.c.eax, 0x410u);
  EXPECT_EQ(recomp::rd8(t.c, dos_files_test::buffers), 1);
  EXPECT_EQ(calls_of(Dos::memcpy), 1u);
}

}  // namespace
}  // namespace kolv::testing
