// Feeds arbitrary bytes to the resource lookup as the resource section of a
// small executable whose image ends right before a page nobody may read, so
// any read past the image faults. The first 8 bytes are the type and the name
// asked for; the rest is the section, which lies at the end of the image. A
// resource found must lie inside the image, and loading it as a menu and as
// an accelerator table must stay inside it too.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cpu/guest_memory.h"
#include "host/user32/windows/menus.h"
#include "host/user32/windows/resources.h"
#include "host/machine_state.h"

namespace {

using namespace recomp;

constexpr u32 image_size = 0x20000;
constexpr u32 image_end = 0x50000000u;  // a page that may not be read follows
constexpr u32 image_base = image_end - image_size;
constexpr u32 pe_header = 0x80;
constexpr std::size_t max_section = image_size - 0x1000;

struct FuzzMachine {
  MachineState machine;
  CpuState c;
  FuzzMachine() {
    c.memory = reserve_guest_space();
    if (!c.memory || mprotect(c.memory + image_end, 4096, PROT_NONE) != 0) std::abort();
    c.machine = &machine;
    machine.modules.push_back({"game.exe", {}, image_base, 0, true});
  }
};

u32 get32(const std::uint8_t* bytes) {
  u32 value;
  std::memcpy(&value, bytes, 4);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzMachine fuzz;
  if (size < 8 || size - 8 > max_section) return 0;
  CpuState& c = fuzz.c;
  const u32 type = get32(data), name = get32(data + 4);
  const u32 section_size = static_cast<u32>(size - 8);
  const u32 section_rva = image_size - section_size;

  wr32(c, image_base + 60, pe_header);
  wr32(c, image_base + pe_header + 80, image_size);
  wr32(c, image_base + pe_header + 136, section_rva);
  wr32(c, image_base + pe_header + 140, section_size);
  if (section_size != 0) std::memcpy(c.memory + image_base + section_rva, data + 8, section_size);

  if (const std::optional<FoundResource> found = find_resource(c, type, name)) {
    if (found->address < image_base || u64{found->address} + found->size > image_end) std::abort();
  }
  load_menu_resource(c, name);
  load_accelerator_table(c, name);
  if (fuzz.machine.menu.accelerator_table.size() > image_size / 8) std::abort();

  std::memset(c.memory + image_base, 0, image_size);
  fuzz.machine.menu.accelerator_table.clear();
  return 0;
}
