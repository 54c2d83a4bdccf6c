// Feeds arbitrary bytes to the dialog-template parser as the game's dialog
// resource, found through the resource lookup as DialogBoxParamA finds it,
// and checks what it promises: nothing outside the bytes is read (they end
// right before a page nobody may read), the items and texts it keeps are
// bounded by the bytes they came from and by the real item limit, and the
// controls made from them lay out, with the row captions shared, and print.
//
// Parser file: runtime/src/host/dialog_box/dialog_template.cpp
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cpu/guest_memory.h"
#include "fuzz_machine.h"
#include "host/dialog_box/dialog_template.h"
#include "host/dialog_box/panel_layout.h"
#include "host/kernel32/kernel32_state.h"
#include "host/machine_state.h"

namespace {

using namespace recomp;

constexpr u32 image_size = 0x40000;
constexpr u32 image_end = 0x50000000u;  // a page that may not be read follows
constexpr u32 image_base = image_end - image_size;
constexpr u32 pe_header = 0x80;
constexpr u32 directory_rva = 0x1000;
constexpr u32 dialog_id = 0x65;
constexpr std::size_t max_resource = image_size - 0x2000;

// A directory at `at` (relative to the resource root) with one id entry.
void put_directory(CpuState& c, u32 at, u32 id, u32 offset) {
  const u32 address = image_base + directory_rva + at;
  std::memset(c.memory + address, 0, 24);
  wr16(c, address + 14, 1);
  wr32(c, address + 16, id);
  wr32(c, address + 20, offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::FuzzMachine fuzz(image_end, image_base);
  if (size > max_resource) return 0;
  CpuState& c = fuzz.c;

  // The headers and a resource tree of one English dialog whose data is the
  // input, at the very end of the image.
  const u32 data_rva = image_size - static_cast<u32>(size);
  wr32(c, image_base + 60, pe_header);
  wr32(c, image_base + pe_header + 80, image_size);
  wr32(c, image_base + pe_header + 136, directory_rva);
  wr32(c, image_base + pe_header + 140, 0x100);
  put_directory(c, 0, resource_type_dialog, 0x80000000u | 0x18);
  put_directory(c, 0x18, dialog_id, 0x80000000u | 0x30);
  put_directory(c, 0x30, 0x409, 0x48);
  wr32(c, image_base + directory_rva + 0x48, data_rva);
  wr32(c, image_base + directory_rva + 0x4C, static_cast<u32>(size));
  if (size != 0) std::memcpy(c.memory + image_base + data_rva, data, size);

  const std::optional<DialogTemplate> dialog = parse_dialog_template(c, dialog_id);
  if (dialog) {
    // Every item takes at least 24 bytes; a text takes at least two bytes for
    // each character, and a character at most three bytes of UTF-8.
    if (dialog->items.size() > std::min<std::size_t>(size / 24, max_dialog_items)) std::abort();
    if (dialog->title.size() > size * 3 / 2) std::abort();
    for (const DialogItem& item : dialog->items)
      if (item.class_name.size() + item.text.size() > size * 3 / 2) std::abort();

    Kernel32State kernel32;
    const std::vector<DialogControl> controls = build_dialog_controls(dialog->items, kernel32);
    if (controls.size() != dialog->items.size()) std::abort();
    const DialogPanel panel = build_dialog_panel(dialog->title, controls);
    if (panel.items.size() != panel.targets.size()) std::abort();
    if (!panel_items_equal(panel.items, build_dialog_panel(dialog->title, controls).items)) std::abort();
    if (describe_dialog_template(dialog_id, dialog).empty()) std::abort();
  }
  std::memset(c.memory + image_base, 0, image_size);
  return 0;
}
