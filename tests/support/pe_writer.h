// Writes small 32-bit PE files for tests: the headers, sections, and the
// import, export and base-relocation tables built into sections of their own.
//
//   PeImageSpec spec;
//   spec.entry_rva = 0x1000;
//   spec.sections.push_back({.name = ".text", .raw = {0xC3}});
//   spec.imports.push_back({.dll = "KERNEL32.dll", .functions = {{.name = "ExitProcess"}}});
//   PeLayout layout;
//   std::vector<u8> file = write_pe_image(spec, &layout);
//
// Everything a damaged file might get wrong can be set: the signature, the
// machine, header sizes, section counts, raw pointers and sizes, and any
// data-directory entry (applied last, over the generated ones). The layout
// tells where things landed, for tests that patch or cut the bytes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp::testing {

inline constexpr u32 section_code = 0x60000020;          // code, execute, read
inline constexpr u32 section_data = 0xC0000040;          // initialised data, read, write
inline constexpr u32 section_uninitialised = 0xC0000080;  // uninitialised data, read, write

// Data-directory indices.
inline constexpr int directory_export = 0;
inline constexpr int directory_import = 1;
inline constexpr int directory_resource = 2;
inline constexpr int directory_base_relocation = 5;

struct PeSection {
  std::string name = ".text";
  u32 virtual_address = 0;   // 0: placed after the previous section at the section alignment
  u32 virtual_size = 0;      // 0: the size of `raw`
  std::vector<u8> raw = {};  // the file's bytes of the section, padded to the file alignment
  u32 characteristics = section_code;
  std::optional<u32> size_of_raw_data = {};     // default: raw size rounded up to the file alignment
  std::optional<u32> pointer_to_raw_data = {};  // default: where `raw` lands in the file; 0 when `raw` is empty
};

struct PeImportFunction {
  std::optional<std::string> name = {};  // absent: imported by ordinal
  u16 hint = 0;
  u16 ordinal = 0;
};

struct PeImportLibrary {
  std::string dll = {};
  std::vector<PeImportFunction> functions = {};
  bool lookup_table = true;  // false: OriginalFirstThunk 0, the FirstThunk table is the only list
};

struct PeExportFunction {
  std::optional<std::string> name = {};
  u32 rva = 0;                                // 0 leaves a gap in the ordinals
  std::optional<std::string> forwarder = {};  // "OTHER.Function", stored inside the export directory
};

struct PeExportTable {
  std::string dll_name = "library.dll";
  u32 ordinal_base = 1;
  std::vector<PeExportFunction> functions = {};  // function i has ordinal ordinal_base + i
};

struct PeRelocationBlock {
  u32 page_rva = 0;
  std::vector<u16> entries = {};       // type in the top 4 bits, offset in the page in the low 12
  std::optional<u32> block_size = {};  // default: 8 + 2 per entry
};

struct PeDirectoryEntry {
  u32 rva = 0;
  u32 size = 0;
};

struct PeImageSpec {
  u32 e_lfanew = 0x80;
  u32 signature = 0x00004550;  // "PE\0\0"
  u16 machine = 0x014C;
  u16 characteristics = 0x010F;  // executable image, 32-bit machine, stripped
  u32 image_base = 0x400000;
  u32 entry_rva = 0;
  u32 section_alignment = 0x1000;
  u32 file_alignment = 0x200;
  std::optional<u16> number_of_sections = {};       // default: the sections written
  std::optional<u16> size_of_optional_header = {};  // default: 224, the section table right after
  std::optional<u32> size_of_image = {};            // default: the last section's end at the section alignment
  std::optional<u32> size_of_headers = {};          // default: the section table's end at the file alignment
  std::vector<PeSection> sections = {};
  std::vector<PeImportLibrary> imports = {};        // an ".idata" section after the given ones
  std::optional<PeExportTable> exports = {};        // then an ".edata" section
  std::vector<PeRelocationBlock> relocations = {};  // then a ".reloc" section
  std::map<int, PeDirectoryEntry> directories = {};  // index -> entry, set over the generated ones
};

struct PeLayout {
  u32 e_lfanew = 0;
  u32 section_table = 0;  // file offset of the first section header
  u32 size_of_headers = 0;
  u32 size_of_image = 0;
  std::vector<u32> section_rvas = {};          // every section written, generated ones last
  std::vector<u32> section_file_offsets = {};  // where each section's raw bytes start in the file
  u32 import_directory_rva = 0;
  std::vector<u32> import_address_tables = {};  // FirstThunk of each library
  std::vector<u32> import_lookup_tables = {};   // OriginalFirstThunk of each library (0 without)
  u32 export_directory_rva = 0;
  u32 export_directory_size = 0;
  u32 relocation_directory_rva = 0;
  u32 relocation_directory_size = 0;
};

std::vector<u8> write_pe_image(const PeImageSpec& spec, PeLayout* layout = nullptr);

// A small executable at 0x400000, SizeOfImage 0x8000, entry RVA 0x1010:
//   .text  0x1000  0x40 bytes of 0x90 ending in 0xC3, absolute addresses
//                  0x402000 at +0x04 and 0x403008 at +0x10
//   .rdata 0x2000  "Kolv" and a zero
//   .data  0x3000  0x20 bytes in the file (0xAA at +0, 0x401010 at +0x08),
//                  virtual size 0x1800
//   .bss   0x5000  0x400 uninitialised bytes
//   .idata 0x6000  KERNEL32.dll: ExitProcess, GetModuleHandleA;
//                  WSOCK32.dll: ordinal 0x73, htons
//   .reloc 0x7000  page 0x1000: HIGHLOW +0x004, HIGHLOW +0x010, ABSOLUTE;
//                  page 0x3000: HIGHLOW +0x008, DIR64 +0x00C, HIGH +0x010, ABSOLUTE
PeImageSpec sample_pe_executable();

// A small library at 0x10000000, SizeOfImage 0x4000, entry RVA 0x1000:
//   .text  0x1000  0x40 bytes, the absolute address 0x10001020 at +0x30
//   .edata 0x2000  "QUILL.DLL", ordinal base 5: Alpha 0x1000, a gap,
//                  Beta forwarded to "OTHER.Beta", an unnamed 0x1020, Gamma 0x1030
//   .reloc 0x3000  page 0x1000: HIGHLOW +0x030
PeImageSpec sample_pe_library();

// Little-endian stores into a byte buffer, growing it when needed.
void put16(std::vector<u8>& bytes, std::size_t at, u16 value);
void put32(std::vector<u8>& bytes, std::size_t at, u32 value);

}  // namespace recomp::testing
