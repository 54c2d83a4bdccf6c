#include "pe_writer.h"

#include <algorithm>
#include <numeric>

namespace recomp::testing {
namespace {

u32 align_up(u64 value, u32 alignment) {
  if (alignment == 0) return static_cast<u32>(value);
  return static_cast<u32>((value + alignment - 1) / alignment * alignment);
}

// A section's bytes built at a known RVA: offsets are relative to the
// section, RVAs are `rva` + offset.
struct SectionBuilder {
  u32 rva = 0;
  std::vector<u8> bytes;

  u32 reserve(std::size_t size) {
    const u32 at = static_cast<u32>(bytes.size());
    bytes.resize(bytes.size() + size);
    return at;
  }
  // Appends a zero-terminated string, padded to an even length; returns its RVA.
  u32 add_string(const std::string& text) {
    const u32 at = reserve(text.size() + 1);
    std::copy(text.begin(), text.end(), bytes.begin() + at);
    if (bytes.size() % 2) bytes.push_back(0);
    return rva + at;
  }
  void set32(u32 offset, u32 value) { put32(bytes, offset, value); }
  void set16(u32 offset, u16 value) { put16(bytes, offset, value); }
};

struct ImportTables {
  std::vector<u8> bytes;
  std::vector<u32> address_tables, lookup_tables;
};

ImportTables build_imports(const std::vector<PeImportLibrary>& libraries, u32 rva) {
  SectionBuilder s{rva, {}};
  s.reserve((libraries.size() + 1) * 20);
  ImportTables out;
  std::vector<u32> lookup_offsets, address_offsets;
  for (const PeImportLibrary& library : libraries) {
    const std::size_t table = (library.functions.size() + 1) * 4;
    lookup_offsets.push_back(library.lookup_table ? s.reserve(table) : 0);
    address_offsets.push_back(s.reserve(table));
  }
  for (std::size_t l = 0; l < libraries.size(); ++l) {
    const PeImportLibrary& library = libraries[l];
    for (std::size_t i = 0; i < library.functions.size(); ++i) {
      const PeImportFunction& function = library.functions[i];
      u32 value;
      if (function.name) {
        const u32 hint = s.reserve(2);
        s.set16(hint, function.hint);
        s.add_string(*function.name);
        value = rva + hint;
      } else {
        value = 0x80000000u | function.ordinal;
      }
      if (library.lookup_table) s.set32(lookup_offsets[l] + static_cast<u32>(4 * i), value);
      s.set32(address_offsets[l] + static_cast<u32>(4 * i), value);
    }
    const u32 name = s.add_string(library.dll);
    const u32 descriptor = static_cast<u32>(20 * l);
    const u32 lookup = library.lookup_table ? rva + lookup_offsets[l] : 0;
    s.set32(descriptor + 0, lookup);
    s.set32(descriptor + 12, name);
    s.set32(descriptor + 16, rva + address_offsets[l]);
    out.lookup_tables.push_back(lookup);
    out.address_tables.push_back(rva + address_offsets[l]);
  }
  out.bytes = std::move(s.bytes);
  return out;
}

std::vector<u8> build_exports(const PeExportTable& table, u32 rva) {
  SectionBuilder s{rva, {}};
  s.reserve(40);
  const u32 functions = s.reserve(4 * table.functions.size());
  std::vector<std::size_t> named;
  for (std::size_t i = 0; i < table.functions.size(); ++i)
    if (table.functions[i].name) named.push_back(i);
  // Names are listed in sorted order, as linkers write them.
  std::stable_sort(named.begin(), named.end(),
                   [&](std::size_t a, std::size_t b) { return *table.functions[a].name < *table.functions[b].name; });
  const u32 names = s.reserve(4 * named.size());
  const u32 ordinals = s.reserve(2 * named.size());
  if (s.bytes.size() % 4) s.reserve(4 - s.bytes.size() % 4);

  s.set32(12, s.add_string(table.dll_name));
  s.set32(16, table.ordinal_base);
  s.set32(20, static_cast<u32>(table.functions.size()));
  s.set32(24, static_cast<u32>(named.size()));
  s.set32(28, rva + functions);
  s.set32(32, rva + names);
  s.set32(36, rva + ordinals);
  for (std::size_t j = 0; j < named.size(); ++j) {
    s.set32(names + static_cast<u32>(4 * j), s.add_string(*table.functions[named[j]].name));
    s.set16(ordinals + static_cast<u32>(2 * j), static_cast<u16>(named[j]));
  }
  for (std::size_t i = 0; i < table.functions.size(); ++i) {
    const PeExportFunction& function = table.functions[i];
    const u32 target = function.forwarder ? s.add_string(*function.forwarder) : function.rva;
    s.set32(functions + static_cast<u32>(4 * i), target);
  }
  return std::move(s.bytes);
}

std::vector<u8> build_relocations(const std::vector<PeRelocationBlock>& blocks) {
  std::vector<u8> bytes;
  for (const PeRelocationBlock& block : blocks) {
    const std::size_t at = bytes.size();
    const u32 written = static_cast<u32>(8 + 2 * block.entries.size());
    put32(bytes, at, block.page_rva);
    put32(bytes, at + 4, block.block_size.value_or(written));
    for (std::size_t k = 0; k < block.entries.size(); ++k) put16(bytes, at + 8 + 2 * k, block.entries[k]);
  }
  return bytes;
}

u32 section_extent(const PeSection& section) {
  return std::max<u32>({section.virtual_size, static_cast<u32>(section.raw.size()), 1});
}

}  // namespace

void put16(std::vector<u8>& bytes, std::size_t at, u16 value) {
  if (bytes.size() < at + 2) bytes.resize(at + 2);
  bytes[at] = static_cast<u8>(value);
  bytes[at + 1] = static_cast<u8>(value >> 8);
}

void put32(std::vector<u8>& bytes, std::size_t at, u32 value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<u8>(value >> (8 * i));
}

std::vector<u8> write_pe_image(const PeImageSpec& spec, PeLayout* layout_out) {
  PeLayout layout;
  std::vector<PeSection> sections = spec.sections;
  const std::size_t generated = (spec.imports.empty() ? 0 : 1) + (spec.exports ? 1 : 0) +
                                (spec.relocations.empty() ? 0 : 1);
  const std::size_t section_count = sections.size() + generated;

  const u16 optional_header_size = spec.size_of_optional_header.value_or(224);
  layout.e_lfanew = spec.e_lfanew;
  layout.section_table = spec.e_lfanew + 24 + optional_header_size;
  layout.size_of_headers =
      spec.size_of_headers.value_or(align_up(layout.section_table + 40 * section_count, spec.file_alignment));

  // Place the given sections, then build the tables at the RVAs that follow.
  u32 next_rva = align_up(std::max<u32>(layout.size_of_headers, 1), spec.section_alignment);
  for (PeSection& section : sections) {
    if (section.virtual_address == 0) section.virtual_address = next_rva;
    const u32 end = align_up(u64{section.virtual_address} + section_extent(section), spec.section_alignment);
    next_rva = std::max(next_rva, end);
  }
  std::map<int, PeDirectoryEntry> directories;
  const auto add_generated = [&](const char* name, std::vector<u8> bytes) {
    PeSection section{.name = name, .virtual_address = next_rva, .virtual_size = static_cast<u32>(bytes.size()),
                      .raw = std::move(bytes), .characteristics = section_data};
    next_rva = align_up(u64{next_rva} + section_extent(section), spec.section_alignment);
    sections.push_back(std::move(section));
    return sections.back().virtual_address;
  };
  if (!spec.imports.empty()) {
    ImportTables tables = build_imports(spec.imports, next_rva);
    const u32 size = static_cast<u32>(20 * (spec.imports.size() + 1));
    layout.import_directory_rva = add_generated(".idata", std::move(tables.bytes));
    layout.import_address_tables = std::move(tables.address_tables);
    layout.import_lookup_tables = std::move(tables.lookup_tables);
    directories[directory_import] = {layout.import_directory_rva, size};
  }
  if (spec.exports) {
    std::vector<u8> bytes = build_exports(*spec.exports, next_rva);
    layout.export_directory_size = static_cast<u32>(bytes.size());
    layout.export_directory_rva = add_generated(".edata", std::move(bytes));
    directories[directory_export] = {layout.export_directory_rva, layout.export_directory_size};
  }
  if (!spec.relocations.empty()) {
    std::vector<u8> bytes = build_relocations(spec.relocations);
    layout.relocation_directory_size = static_cast<u32>(bytes.size());
    layout.relocation_directory_rva = add_generated(".reloc", std::move(bytes));
    directories[directory_base_relocation] = {layout.relocation_directory_rva, layout.relocation_directory_size};
  }
  for (const auto& [index, entry] : spec.directories) directories[index] = entry;
  layout.size_of_image = spec.size_of_image.value_or(next_rva);

  // Raw data goes after the real headers even when SizeOfHeaders claims less.
  const u32 headers_end = align_up(layout.section_table + 40 * sections.size(), spec.file_alignment);
  std::vector<u8> file(std::max<std::size_t>({layout.size_of_headers, headers_end, 64}), 0);
  file[0] = 'M', file[1] = 'Z';
  put16(file, 2, 0x90);  // bytes on the last page
  put16(file, 4, 3);     // pages
  put16(file, 8, 4);     // header paragraphs
  put16(file, 12, 0xFFFF);
  put16(file, 16, 0xB8);
  put16(file, 24, 0x40);
  put32(file, 60, spec.e_lfanew);

  // Raw data of the sections, each at the file alignment.
  u32 size_of_code = 0, size_of_data = 0, size_of_bss = 0, base_of_code = 0, base_of_data = 0;
  std::vector<u8> section_table(40 * sections.size(), 0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const PeSection& section = sections[i];
    const u32 offset = section.raw.empty() ? 0 : align_up(file.size(), spec.file_alignment);
    if (!section.raw.empty()) {
      file.resize(offset + align_up(section.raw.size(), spec.file_alignment), 0);
      std::copy(section.raw.begin(), section.raw.end(), file.begin() + offset);
    }
    const u32 raw_size = section.size_of_raw_data.value_or(align_up(section.raw.size(), spec.file_alignment));
    const u32 virtual_size = section.virtual_size != 0 ? section.virtual_size : static_cast<u32>(section.raw.size());
    layout.section_rvas.push_back(section.virtual_address);
    layout.section_file_offsets.push_back(offset);

    const std::size_t h = 40 * i;
    for (std::size_t k = 0; k < 8 && k < section.name.size(); ++k) section_table[h + k] = section.name[k];
    put32(section_table, h + 8, virtual_size);
    put32(section_table, h + 12, section.virtual_address);
    put32(section_table, h + 16, raw_size);
    put32(section_table, h + 20, section.pointer_to_raw_data.value_or(offset));
    put32(section_table, h + 36, section.characteristics);

    if (section.characteristics & 0x20) {
      size_of_code += raw_size;
      if (!base_of_code) base_of_code = section.virtual_address;
    } else if (section.characteristics & 0x40) {
      size_of_data += raw_size;
      if (!base_of_data) base_of_data = section.virtual_address;
    } else if (section.characteristics & 0x80) {
      size_of_bss += virtual_size;
    }
  }

  const std::size_t pe = spec.e_lfanew;
  put32(file, pe, spec.signature);
  put16(file, pe + 4, spec.machine);
  put16(file, pe + 6, spec.number_of_sections.value_or(static_cast<u16>(sections.size())));
  put16(file, pe + 20, optional_header_size);
  put16(file, pe + 22, spec.characteristics);

  const std::size_t o = pe + 24;
  put16(file, o + 0, 0x10B);  // PE32
  put16(file, o + 2, 6);      // linker version
  put32(file, o + 4, size_of_code);
  put32(file, o + 8, size_of_data);
  put32(file, o + 12, size_of_bss);
  put32(file, o + 16, spec.entry_rva);
  put32(file, o + 20, base_of_code);
  put32(file, o + 24, base_of_data);
  put32(file, o + 28, spec.image_base);
  put32(file, o + 32, spec.section_alignment);
  put32(file, o + 36, spec.file_alignment);
  put16(file, o + 40, 4);  // operating system version
  put16(file, o + 48, 4);  // subsystem version
  put32(file, o + 56, layout.size_of_image);
  put32(file, o + 60, layout.size_of_headers);
  put16(file, o + 68, 2);  // Windows GUI
  put32(file, o + 72, 0x100000);
  put32(file, o + 76, 0x1000);
  put32(file, o + 80, 0x100000);
  put32(file, o + 84, 0x1000);
  put32(file, o + 92, 16);
  for (const auto& [index, entry] : directories) {
    put32(file, o + 96 + 8 * index, entry.rva);
    put32(file, o + 96 + 8 * index + 4, entry.size);
  }
  // The section table may overlap the optional header when a test shrinks it.
  for (std::size_t i = 0; i < section_table.size(); ++i) {
    if (file.size() <= layout.section_table + i) file.resize(layout.section_table + i + 1, 0);
    file[layout.section_table + i] = section_table[i];
  }

  if (layout_out) *layout_out = std::move(layout);
  return file;
}

PeImageSpec sample_pe_executable() {
  PeImageSpec spec;
  spec.entry_rva = 0x1010;
  std::vector<u8> code(0x40, 0x90);
  put32(code, 0x04, 0x402000);
  put32(code, 0x10, 0x403008);
  code[0x3F] = 0xC3;
  spec.sections.push_back({.name = ".text", .raw = code});
  spec.sections.push_back({.name = ".rdata", .raw = {'K', 'o', 'l', 'v', 0}, .characteristics = 0x40000040});
  std::vector<u8> data(0x20, 0);
  data[0] = 0xAA;
  put32(data, 0x08, 0x401010);
  spec.sections.push_back({.name = ".data", .virtual_size = 0x1800, .raw = data, .characteristics = section_data});
  spec.sections.push_back({.name = ".bss", .virtual_size = 0x400, .characteristics = section_uninitialised});
  spec.imports = {
      {.dll = "KERNEL32.dll", .functions = {{.name = "ExitProcess", .hint = 0x7D}, {.name = "GetModuleHandleA"}}},
      {.dll = "WSOCK32.dll", .functions = {{.ordinal = 0x73}, {.name = "htons", .hint = 9}}},
  };
  spec.relocations = {
      {.page_rva = 0x1000, .entries = {0x3004, 0x3010, 0x0000}},
      {.page_rva = 0x3000, .entries = {0x3008, 0xA00C, 0x1010, 0x0000}},
  };
  return spec;
}

PeImageSpec sample_pe_library() {
  PeImageSpec spec;
  spec.characteristics = 0x2102;
  spec.image_base = 0x10000000;
  spec.entry_rva = 0x1000;
  std::vector<u8> code(0x40, 0xCC);
  put32(code, 0x30, 0x10001020);
  spec.sections.push_back({.name = ".text", .raw = code});
  spec.exports = PeExportTable{.dll_name = "QUILL.DLL",
                               .ordinal_base = 5,
                               .functions = {{.name = "Alpha", .rva = 0x1000},
                                             {},
                                             {.name = "Beta", .forwarder = "OTHER.Beta"},
                                             {.rva = 0x1020},
                                             {.name = "Gamma", .rva = 0x1030}}};
  spec.relocations = {{.page_rva = 0x1000, .entries = {0x3030}}};
  return spec;
}

}  // namespace recomp::testing
