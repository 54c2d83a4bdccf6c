// The executables of the end-to-end test program (tests/e2e): the Windows
// one, whose entry routine plays the scenario its data names, and the DOS
// one of its machine tour.
#pragma once

#include <utility>
#include <vector>

#include "cpu/types.h"
#include "dialog_template_writer.h"
#include "le_writer.h"
#include "pe_writer.h"
#include "resource_writer.h"

namespace recomp::testing::test_program {

// The test program's scenarios (the first dword of the executable's data).
enum Scenario : u32 {
  return_normally = 0,
  call_import = 1,
  print_display_variables = 2,
  print_stack_size = 3,
  message_loop = 4,
  open_dialog = 5,
  draw_with_directdraw = 6,
  make_sound = 7,
  windows_tour = 8,
};

// The Windows executable with its scenario: code at 0x401000 (the entry
// point), data at 0x402000, the resources (when there are any) at 0x403000,
// then the import table. The dwords after the scenario hold the slot
// addresses of the first library's functions, in their order.
inline std::vector<u8> windows_executable(Scenario scenario, std::vector<PeImportLibrary> imports = {},
                                          const std::vector<ResourceSpec>& resources = {}, u32 data_size = 0x20) {
  constexpr u32 rsrc_rva = 0x3000;
  PeImageSpec spec;
  spec.entry_rva = 0x1000;
  spec.sections.push_back({.name = ".text", .raw = std::vector<u8>(0x10, 0xC3)});
  spec.sections.push_back({.name = ".data", .raw = std::vector<u8>(data_size, 0), .characteristics = section_data});
  if (!resources.empty()) {
    std::vector<u8> section = write_resource_section(resources, rsrc_rva);
    spec.directories[directory_resource] = {rsrc_rva, static_cast<u32>(section.size())};
    spec.sections.push_back({.name = ".rsrc",
                             .virtual_address = rsrc_rva,
                             .raw = std::move(section),
                             .characteristics = section_data});
  }
  spec.imports = std::move(imports);
  PeLayout layout;
  write_pe_image(spec, &layout);
  put32(spec.sections[1].raw, 0, scenario);
  std::size_t dword = 1;
  for (std::size_t library = 0; library < spec.imports.size(); ++library) {
    for (std::size_t i = 0; i < spec.imports[library].functions.size(); ++i, ++dword) {
      const u32 slot = 0x400000 + layout.import_address_tables[library] + 4 * static_cast<u32>(i);
      put32(spec.sections[1].raw, 4 * dword, slot);
    }
  }
  return write_pe_image(spec);
}

// Dialog 0x65 of the dialog scenarios, "Start a campaign": a label, a check
// box (id 3) and the OK (1) and Cancel (2) buttons.
inline ResourceSpec campaign_dialog() {
  DialogTemplateSpec dialog{.title = u"Start a campaign"};
  dialog.items = {
      {.class_field = u16{0x82}, .text = u"Ready to march?", .x = 10, .y = 10, .cx = 100, .cy = 10, .id = 0xFFFF},
      {.text = u"&Music", .x = 10, .y = 30, .cx = 100, .cy = 12, .id = 3, .style = 0x50010003},
      {.text = u"OK", .x = 10, .y = 60, .cx = 50, .cy = 14, .id = 1, .style = 0x50010001},
      {.text = u"Cancel", .x = 70, .y = 60, .cx = 50, .cy = 14, .id = 2, .style = 0x50010000},
  };
  return {.type = 5u, .name = 0x65u, .data = write_dialog_template(dialog)};  // RT_DIALOG
}

// The executable of the Windows tour: its imports in the order the test
// program's `TourImport` gives them, menu 113 (Game: "Campaign..." with
// command 40001) and the campaign dialog.
inline std::vector<u8> windows_tour_executable() {
  const auto library = [](const char* dll, std::vector<const char*> names) {
    PeImportLibrary l{.dll = dll};
    for (const char* name : names) l.functions.push_back({.name = name});
    return l;
  };
  std::vector<PeImportLibrary> imports = {
      library("USER32.dll", {"RegisterClassA", "LoadMenuA", "GetSystemMetrics", "CreateWindowExA", "UpdateWindow",
                             "SetFocus", "GetMessageA", "DispatchMessageA", "PostQuitMessage", "DialogBoxParamA",
                             "EndDialog"}),
      library("DDRAW.dll", {"DirectDrawCreate"}),
      library("DSOUND.dll", {"DirectSoundCreate"}),
      library("glide2x.dll", {"_grGlideInit@0", "_grSstSelect@4", "_grSstWinOpen@28", "_grBufferClear@12",
                              "_grDrawTriangle@12", "_grLfbLock@24", "_grLfbUnlock@8", "_grBufferSwap@4"}),
  };
  const ResourceSpec menu{.type = 4u,  // RT_MENU
                          .name = 113u,
                          .data = write_menu_template({{.text = u"&Game", .sub_items = {{.text = u"&Campaign...", .id = 40001}}}})};
  return windows_executable(windows_tour, std::move(imports), {menu, campaign_dialog()}, 0x1000);
}

// The DOS executable of the test program's tour (scenario 1 in the first
// dword of its second page): two pages at 0x1000000, the stack at their end.
inline std::vector<u8> dos_tour_executable() {
  LeFile f;
  f.objects = {{.virtual_size = 0x2000,
                .relocation_base = 0x10000,
                .flags = le_big | le_executable,
                .pages = {{.number = 1}, {.number = 2}}}};
  f.data_pages = {{0xC3}, {1, 0, 0, 0}};
  f.esp = 0x2000;
  return write_le_file(f);
}

}  // namespace recomp::testing::test_program
