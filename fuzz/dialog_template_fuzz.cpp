// Feeds arbitrary bytes to the dialog-template parser as a resource's data and
// checks what it promises: nothing outside the bytes is read (the sanitizers
// watch an exact-size copy), the items and texts it keeps are bounded by the
// bytes they came from, and the controls made from them lay out and print.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/dialog_box/dialog_template.h"
#include "host/dialog_box/panel_layout.h"
#include "host/kernel32/kernel32_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  const std::unique_ptr<u8[]> copy = std::make_unique<u8[]>(size);
  if (size != 0) std::memcpy(copy.get(), data, size);
  const std::span<const u8> bytes(copy.get(), size);

  // The same bytes at two guest addresses, so both paddings before items run.
  for (const u32 address : {0x450000u, 0x450002u}) {
    const std::optional<DialogTemplate> dialog = read_dialog_template(bytes, address);
    if (!dialog) continue;

    // Every item takes at least 24 bytes; a text takes at least two bytes for
    // each character, and a character at most three bytes of UTF-8.
    if (dialog->items.size() > size / 24) std::abort();
    if (dialog->title.size() > size * 3 / 2) std::abort();
    for (const DialogItem& item : dialog->items)
      if (item.class_name.size() + item.text.size() > size * 3 / 2) std::abort();

    Kernel32State kernel32;
    const std::vector<DialogControl> controls = build_dialog_controls(dialog->items, kernel32);
    if (controls.size() != dialog->items.size()) std::abort();
    const DialogPanel panel = build_dialog_panel(dialog->title, controls);
    if (panel.items.size() != panel.targets.size()) std::abort();
    if (!panel_items_equal(panel.items, build_dialog_panel(dialog->title, controls).items)) std::abort();
    if (describe_dialog_template(1, dialog).empty()) std::abort();
  }
  return 0;
}
