#include "loader/load_module.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cpu/guest_memory.h"
#include "guest_harness.h"
#include "pe/pe_loader.h"
#include "pe_writer.h"
#include "base/panic.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::GuestHarness;
using testing::PeImageSpec;
using testing::write_pe_image;

u32 get32(std::span<const u8> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<u32>(bytes[at + 3]) << 24;
}

// A game folder under the system's temporary folder, removed afterwards; the
// panic hook stays quiet meanwhile.
struct GameFolder {
  fs::path path;
  PanicHook previous_hook;

  GameFolder() : previous_hook(set_panic_hook([](const PanicInfo&) {})) {
    std::random_device random;
    path = fs::temp_directory_path() / ("kolv-load-module-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path);
  }
  ~GameFolder() {
    set_panic_hook(previous_hook);
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  void write(const fs::path& relative, const std::vector<u8>& bytes) const {
    fs::create_directories((path / relative).parent_path());
    std::ofstream(path / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

BuildDescriptor windows_release(u32 guest_base = 0x400000) {
  return {"Kolv/WINKOLV.EXE", "", "Windows 95 release", guest_base, true};
}

// The panic message of `load_guest_module`, or "" when it loads.
std::string load_failure(const GameFolder& folder, const BuildDescriptor& descriptor) {
  try {
    load_guest_module(folder.path, descriptor);
  } catch (const Panic& stop) {
    return stop.what();
  }
  return "";
}

TEST(LoadModule, FindsTheFileInAnyLetterCaseAndNamesItInSmallLetters) {
  GameFolder folder;
  const std::vector<u8> file = write_pe_image(testing::sample_pe_executable());
  folder.write("kOLV/WinKolv.exe", file);
  const LoadedModule module = load_guest_module(folder.path, windows_release());
  EXPECT_EQ(module.name, "winkolv.exe");

  // At its own base the image is exactly what the loader gave.
  const std::optional<LoadedImage> parsed = parse_pe_image(file);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(module.image.base, 0x400000u);
  EXPECT_EQ(module.image.data, parsed->data);
  EXPECT_EQ(module.image.entry, parsed->entry);
  EXPECT_EQ(module.image.relocations, parsed->relocations);
  ASSERT_EQ(module.image.imports.size(), parsed->imports.size());
  for (std::size_t i = 0; i < parsed->imports.size(); ++i)
    EXPECT_EQ(module.image.imports[i].slot, parsed->imports[i].slot);

  // A descriptor path without folders is named as it is.
  folder.write("Drav.Exe", file);
  EXPECT_EQ(load_guest_module(folder.path, {"DRAV.EXE", "", "DOS release", 0x1000000, true}).name, "drav.exe");
}

TEST(LoadModule, MovingAnImageAddsTheDistanceToEveryAddress) {
  GameFolder folder;
  testing::PeImageSpec spec = testing::sample_pe_executable();
  // Relocations whose word isn't wholly inside the image are listed but not
  // applied: one straddling the image's end, one past it.
  spec.relocations.push_back({.page_rva = 0x7000, .entries = {0x3FFE}});
  spec.relocations.push_back({.page_rva = 0x10000, .entries = {0x3000}});
  testing::PeLayout layout;
  const std::vector<u8> file = write_pe_image(spec, &layout);
  ASSERT_EQ(layout.size_of_image, 0x8000u);
  folder.write("Kolv/WINKOLV.EXE", file);
  const std::optional<LoadedImage> at_home = parse_pe_image(file);
  ASSERT_TRUE(at_home);

  constexpr u32 d = 0x1000000 - 0x400000;
  const LoadedImage image = load_guest_module(folder.path, windows_release(0x1000000)).image;
  EXPECT_EQ(image.base, 0x1000000u);
  EXPECT_EQ(image.entry, 0x401010u + d);

  // The three HIGHLOW words moved; every other byte is as it was, the DIR64
  // and HIGH entries' words included.
  std::vector<u8> expected(at_home->data.begin(), at_home->data.end());
  testing::put32(expected, 0x1004, 0x402000 + d);
  testing::put32(expected, 0x1010, 0x403008 + d);
  testing::put32(expected, 0x3008, 0x401010 + d);
  EXPECT_EQ(std::vector<u8>(image.data.begin(), image.data.end()), expected);
  EXPECT_EQ(get32(image.data, 0x1004), 0x1002000u);

  std::vector<u32> relocations = at_home->relocations;
  for (u32& r : relocations) r += d;
  EXPECT_EQ(image.relocations, relocations);
  EXPECT_EQ(image.relocations.back(), 0x1010000u);
  ASSERT_EQ(image.imports.size(), at_home->imports.size());
  for (std::size_t i = 0; i < image.imports.size(); ++i) {
    EXPECT_EQ(image.imports[i].slot, at_home->imports[i].slot + d);
    EXPECT_EQ(image.imports[i].function, at_home->imports[i].function);
  }
  ASSERT_EQ(image.sections.size(), at_home->sections.size());
  for (std::size_t i = 0; i < image.sections.size(); ++i) {
    EXPECT_EQ(image.sections[i].start, at_home->sections[i].start + d);
    EXPECT_EQ(image.sections[i].end, at_home->sections[i].end + d);
  }
}

TEST(LoadModule, MovingALibraryMovesItsExportsAndEntryDownwards) {
  GameFolder folder;
  folder.write("QUILL.DLL", write_pe_image(testing::sample_pe_library()));
  const LoadedModule module = load_guest_module(folder.path, {"quill.dll", "", "", 0x00800000, true});
  EXPECT_EQ(module.name, "quill.dll");
  const LoadedImage& image = module.image;
  EXPECT_TRUE(image.is_dll);
  EXPECT_EQ(image.entry, 0x00801000u);
  ASSERT_EQ(image.exports.size(), 3u);
  EXPECT_EQ(image.exports[0].address, 0x00801000u);
  EXPECT_EQ(image.exports[2].address, 0x00801030u);
  EXPECT_EQ(image.exports[2].ordinal, 9u);
  EXPECT_EQ(get32(image.data, 0x1030), 0x00801020u);
  EXPECT_EQ(image.relocations, (std::vector<u32>{0x00801030}));
}

// How many of the memory pages lying wholly inside [begin, begin + size) are
// resident.
std::size_t resident_pages(const u8* begin, std::size_t size) {
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + size) / page * page;
  if (last <= first) return 0;
  std::vector<unsigned char> flags((last - first) / page);
  if (mincore(reinterpret_cast<void*>(first), last - first, flags.data()) != 0) return flags.size();
  return static_cast<std::size_t>(std::count_if(flags.begin(), flags.end(), [](unsigned char f) { return f & 1; }));
}

TEST(LoadModule, TheZeroPartsOfALargeImageCostNoMemory) {
  // 64 MiB of image, of which the file fills a few bytes at the start and
  // near the end.
  PeImageSpec spec;
  spec.sections = {{.raw = {0xC3}}, {.name = ".data", .virtual_address = 0x3FF0000, .raw = {1, 2, 3}}};
  spec.size_of_image = 0x4000000;
  const std::optional<LoadedImage> image = parse_pe_image(write_pe_image(spec));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->data.size(), 0x4000000u);
  EXPECT_LT(resident_pages(image->data.data(), image->data.size()), 16u);

  u8* memory = reserve_guest_space();
  ASSERT_NE(memory, nullptr);
  copy_image_to_fresh_memory(memory, *image);
  const u8* placed = memory + image->base;
  EXPECT_EQ(placed[0], 'M');
  EXPECT_EQ(placed[0x1000], 0xC3);
  EXPECT_EQ(placed[0x3FF0002], 3);
  EXPECT_TRUE(std::equal(placed, placed + image->data.size(), image->data.begin()));
  release_guest_space(memory);

  // The copy writes only what isn't zero: checked on a fresh mapping that is
  // not read afterwards.
  memory = reserve_guest_space();
  ASSERT_NE(memory, nullptr);
  copy_image_to_fresh_memory(memory, *image);
  EXPECT_LT(resident_pages(memory + image->base, image->data.size()), 16u);
  release_guest_space(memory);
}

TEST(LoadModule, StopsWithTheMessageOfEachFailure) {
  GameFolder folder;
  const std::string folder_text = folder.path.string();
  EXPECT_EQ(load_failure(folder, windows_release()), "Kolv/WINKOLV.EXE is missing from " + folder_text);

  // A folder where the file should be can't be read as a file.
  fs::create_directories(folder.path / "kolv" / "winkolv.exe");
  EXPECT_EQ(load_failure(folder, windows_release()),
            "a game file can't be read: is a directory (error 21: Is a directory)");
  fs::remove_all(folder.path / "kolv");

  const std::string not_a_program = "a game file isn't a 32-bit Windows or DOS/4GW program";
  testing::PeImageSpec x64 = testing::sample_pe_executable();
  x64.machine = 0x8664;
  const std::vector<u8> good = write_pe_image(testing::sample_pe_executable());
  const std::vector<std::vector<u8>> refused = {
      {},
      std::vector<u8>(4096, 0x5A),
      std::vector<u8>(good.begin(), good.begin() + 0x100),
      write_pe_image(x64),
  };
  for (const std::vector<u8>& bytes : refused) {
    folder.write("Kolv/WINKOLV.EXE", bytes);
    EXPECT_EQ(load_failure(folder, windows_release()), not_a_program) << bytes.size() << " bytes";
  }

  // A file far larger than any game file is refused unread (a sparse file).
  folder.write("Kolv/WINKOLV.EXE", write_pe_image(testing::sample_pe_executable()));
  fs::resize_file(folder.path / "Kolv" / "WINKOLV.EXE", max_game_file_size + 1);
  EXPECT_EQ(load_failure(folder, windows_release()), not_a_program);

  // An image that would end past 4 GiB at its guest base.
  folder.write("Kolv/WINKOLV.EXE", good);
  EXPECT_EQ(load_failure(folder, windows_release(0xFFFF8000u)), not_a_program);
  EXPECT_EQ(load_failure(folder, windows_release(0xFFFF7000u)), "");
}

// Records the arguments its entry routine saw.
struct EntryCalls {
  int count = 0;
  u32 hinstance = 0, reason = 0, reserved = 0, return_address = 0;
};

TEST(RunModuleEntry, CallsTheEntryRoutineOnceWithTheAttachArguments) {
  GuestHarness t;
  EntryCalls seen;
  t.stub(0x10001000, {.body =
                          [&](CpuState& c) {
                            ++seen.count;
                            seen.return_address = rd32(c, c.esp);
                            seen.hinstance = rd32(c, c.esp + 4);
                            seen.reason = rd32(c, c.esp + 8);
                            seen.reserved = rd32(c, c.esp + 12);
                          },
                      .popped_bytes = 12});
  t.machine.modules.push_back({"game.exe", {}, 0x400000, 0x401000, true});
  t.machine.modules.push_back({"quill.dll", {}, 0x10000000, 0x10001000, false});

  run_module_entry(t.c, 1);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.hinstance, 0x10000000u);
  EXPECT_EQ(seen.reason, 1u);  // DLL_PROCESS_ATTACH
  EXPECT_EQ(seen.reserved, 0u);
  EXPECT_EQ(seen.return_address, 0u);
  EXPECT_EQ(t.c.esp, testing::initial_stack_pointer);  // the routine popped its arguments
  EXPECT_TRUE(t.machine.modules[1].entry_done);

  run_module_entry(t.c, 1);
  EXPECT_EQ(seen.count, 1);
  // The executable's entry is marked done from the start and is not run.
  run_module_entry(t.c, 0);
  EXPECT_EQ(t.calls().size(), 1u);
}

TEST(RunModuleEntry, AModuleWithoutEntryIsOnlyMarkedDone) {
  GuestHarness t;
  t.machine.modules.push_back({"data.dll", {}, 0x10000000, 0, false});
  run_module_entry(t.c, 0);
  EXPECT_TRUE(t.machine.modules[0].entry_done);
  EXPECT_EQ(t.c.esp, testing::initial_stack_pointer);
}

TEST(RunModuleEntry, AnEntryThatLoadsAnotherModuleMayGrowTheList) {
  GuestHarness t;
  t.machine.modules.push_back({"first.dll", {}, 0x10000000, 0x10001000, false});
  t.stub(0x10001000, {.body =
                          [&](CpuState& c) {
                            // As LoadLibraryA would: the list may move.
                            for (int i = 0; i < 64; ++i) c.machine->modules.push_back({"more.dll", {}, 0, 0, false});
                            run_module_entry(c, 0);  // already marked: does nothing
                          },
                      .popped_bytes = 12});
  run_module_entry(t.c, 0);
  EXPECT_EQ(t.calls().size(), 1u);
  EXPECT_TRUE(t.machine.modules[0].entry_done);
}

}  // namespace
}  // namespace recomp
