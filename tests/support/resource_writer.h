// Writes the resource section of a small 32-bit executable for tests: the
// three directory levels (type, name, language), the data entries, the names
// of named entries and the data, and the menu templates and accelerator
// tables that go into it. `load_resource_executable` puts such an executable
// into a test's guest memory as the first loaded module.
//
//   std::vector<ResourceSpec> resources = {
//       {.type = 4, .name = 101, .data = write_menu_template({{.text = u"&File", .sub_items = {...}}})}};
//   ResourceImage image = load_resource_executable(t, resources);
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "cpu/types.h"
#include "guest_harness.h"

namespace recomp::testing {

// A type or name: a number (an id entry) or a string (a named entry).
using ResourceKey = std::variant<u32, std::u16string>;

inline constexpr u32 language_english_us = 0x409;
inline constexpr u32 language_german = 0x407;

struct ResourceSpec {
  ResourceKey type = u32{0};
  ResourceKey name = u32{0};
  u32 language = language_english_us;
  std::vector<u8> data = {};
};

// Where the parts of a written section lie, as offsets from its start.
struct ResourceLayout {
  std::vector<u32> directories;   // the root, each type's directory of names, each name's directory of languages
  std::vector<u32> data_entries;  // in the order of the resources given
  std::vector<u32> data;          // in the order of the resources given
};

// The section for the resources, placed at `section_rva`. Types appear in the
// order of their first resource, names within a type likewise, languages in
// the order given; at each level the named entries come first.
std::vector<u8> write_resource_section(const std::vector<ResourceSpec>& resources, u32 section_rva,
                                       ResourceLayout* layout = nullptr);

// One item of a menu template. The pop-up flag (0x10) is set for an item with
// sub-items and the end flag (0x80) for the last item of each level; `flags`
// adds to them.
struct MenuTemplateItem {
  std::u16string text = {};
  u16 id = 0;
  u16 flags = 0;
  std::vector<MenuTemplateItem> sub_items = {};
  bool popup = false;  // a pop-up even without sub-items
};

// A menu template: the 4 header bytes (zero), then the items.
std::vector<u8> write_menu_template(const std::vector<MenuTemplateItem>& items);

struct AcceleratorSpec {
  u16 flags = 0;
  u16 key = 0;
  u16 command = 0;
};

// 8 bytes per entry; the end flag (0x80) is set on the last.
std::vector<u8> write_accelerator_table(const std::vector<AcceleratorSpec>& entries);

struct ResourceImage {
  u32 base = 0;          // the image base
  u32 section = 0;       // guest address of the resource section
  u32 section_size = 0;  // its size, as the data directory gives it
  ResourceLayout layout;
};

// Builds an executable at 0x400000 with the resources in an ".rsrc" section,
// loads it with the PE loader, copies the image into the harness's guest
// memory and makes it the first loaded module.
ResourceImage load_resource_executable(GuestHarness& t, const std::vector<ResourceSpec>& resources);

}  // namespace recomp::testing
