// The Windows executable of the end-to-end test program (tests/e2e), whose
// entry routine plays the scenario its data names.
#pragma once

#include <utility>
#include <vector>

#include "cpu/types.h"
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
};

// The Windows executable with its scenario: code at 0x401000 (the entry
// point), data at 0x402000, the resources (when there are any) at 0x403000,
// then the import table. The dwords after the scenario hold the slot
// addresses of the first library's functions, in their order.
inline std::vector<u8> windows_executable(Scenario scenario, std::vector<PeImportLibrary> imports = {},
                                   const std::vector<ResourceSpec>& resources = {}) {
  constexpr u32 rsrc_rva = 0x3000;
  PeImageSpec spec;
  spec.entry_rva = 0x1000;
  spec.sections.push_back({.name = ".text", .raw = std::vector<u8>(0x10, 0xC3)});
  spec.sections.push_back({.name = ".data", .raw = std::vector<u8>(0x20, 0), .characteristics = section_data});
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

}  // namespace recomp::testing::test_program
