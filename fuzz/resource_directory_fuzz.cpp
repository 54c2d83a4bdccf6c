// Feeds arbitrary bytes to the resource lookup as the headers and resource
// section of a small executable whose image ends right before a page nobody
// may read, so any read past the image faults. The first 8 bytes are the type
// and the name asked for; the next 16 change the headers the lookup reads
// (each word is added to the sound value, SizeOfImage's subtracted: zeros
// give a sound header), namely the PE header's offset, SizeOfImage and the
// resource directory's place and size; the rest is the section, which lies at the end of the image. A
// resource found must lie inside the image, and loading it as a menu, a
// dialog and an accelerator table must stay inside it too, within the real
// limits (a menu pointing at a large zero-filled part is refused).
//
// Parser file: runtime/src/host/user32/windows/resources.cpp
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cpu/guest_memory.h"
#include "fuzz_machine.h"
#include "host/dialog_box/dialog_template.h"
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

u32 get32(const std::uint8_t* bytes) {
  u32 value;
  std::memcpy(&value, bytes, 4);
  return value;
}

std::size_t count_items(const std::vector<MenuItem>& items) {
  std::size_t count = items.size();
  for (const MenuItem& item : items) count += count_items(item.sub_items);
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::FuzzMachine fuzz(image_end, image_base);
  constexpr std::size_t head = 24;
  if (size < head || size - head > max_section) return 0;
  CpuState& c = fuzz.c;
  const u32 type = get32(data), name = get32(data + 4);
  const u32 section_size = static_cast<u32>(size - head);
  const u32 section_rva = image_size - section_size;
  const u32 header_at = (pe_header + get32(data + 8)) % (image_size - 0x100);

  if (section_size != 0) std::memcpy(c.memory + image_base + section_rva, data + head, section_size);
  wr32(c, image_base + 60, header_at);
  // SizeOfImage never claims more than lies in guest memory here: the image
  // ends at the page nobody may read.
  wr32(c, image_base + header_at + 80, image_size - get32(data + 12) % (image_size + 1));
  wr32(c, image_base + header_at + 136, section_rva + get32(data + 16));
  wr32(c, image_base + header_at + 140, section_size + get32(data + 20));

  if (const std::optional<FoundResource> found = find_resource(c, type, name)) {
    if (found->address < image_base || u64{found->address} + found->size > image_end) std::abort();
  }
  if (const auto items = load_menu_resource(c, name))
    if (count_items(*items) > max_menu_items) std::abort();
  if (const auto dialog = parse_dialog_template(c, name)) {
    if (dialog->items.size() > max_dialog_items) std::abort();
  }
  load_accelerator_table(c, name);
  if (fuzz.machine.menu.accelerator_table.size() > image_size / 8) std::abort();

  std::memset(c.memory + image_base, 0, image_size);
  fuzz.machine.menu.accelerator_table.clear();
  return 0;
}
