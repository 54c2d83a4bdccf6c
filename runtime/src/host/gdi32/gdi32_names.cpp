/*
 * Resolves gdi32 function names to handlers through one compile-time table, and lists the names in
 * it. Apart from GetDeviceCaps, the entries are stubs that return a fixed result, so the guest
 * sees plausible handles and success values without any drawing state behind them.
 */
#include "host/gdi32/gdi32_names.h"

#include <array>

#include "cpu/import_rule.h"
#include "cpu/name_table.h"

namespace recomp {

namespace gdi32 {

// The capability index is the second stdcall argument; the device context is not looked at.
void GetDeviceCaps(CpuState& c) {
  constexpr u32 bits_per_pixel = 12;
  constexpr u32 planes = 14;
  const u32 index = stdcall_argument(c, 2);
  finish_import(c, 2, index == bits_per_pixel ? 16 : index == planes ? 1 : 0);
}

}  // namespace gdi32

namespace {

// The handles these stubs give out: fonts, stock objects, palettes, brushes
// and memory device contexts. Nothing is kept behind them.
constexpr u32 font_handle = 48;
constexpr u32 object_handle = 40;
constexpr u32 palette_handle = 52;
constexpr u32 brush_handle = 44;
constexpr u32 memory_device_context = 36;

// The template arguments of a stub are its result and its number of arguments. The count must
// match the real function, because a stdcall callee removes its own arguments: BitBlt returns 1
// and takes nine.
constexpr NameTableEntry table[] = {
    {"GetDeviceCaps", gdi32::GetDeviceCaps},
    {"DeleteDC", constant_stub<1, 1>},
    {"DeleteObject", constant_stub<1, 1>},
    {"SetBkMode", constant_stub<1, 2>},
    {"SetBkColor", constant_stub<0, 2>},
    {"SetTextColor", constant_stub<0, 2>},
    {"SetTextAlign", constant_stub<0, 2>},
    {"SetDIBColorTable", constant_stub<0, 4>},
    {"GetSystemPaletteEntries", constant_stub<0, 4>},  // writes no entries
    {"RealizePalette", constant_stub<0, 1>},
    {"BitBlt", constant_stub<1, 9>},
    {"TextOutA", constant_stub<1, 5>},
    {"StretchBlt", constant_stub<1, 11>},
    {"CreateFontA", constant_stub<font_handle, 14>},
    {"SelectObject", constant_stub<object_handle, 2>},
    {"GetStockObject", constant_stub<object_handle, 1>},
    {"CreatePalette", constant_stub<palette_handle, 1>},
    {"SelectPalette", constant_stub<palette_handle, 3>},
    {"CreateSolidBrush", constant_stub<brush_handle, 1>},
    {"CreateCompatibleDC", constant_stub<memory_device_context, 1>},
};

// Built from the table at compile time, so both share one order and the span handed out below
// stays valid for the whole run.
constexpr auto names = [] {
  std::array<std::string_view, std::size(table)> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = table[i].name;
  return out;
}();

}  // namespace

HostFunction match_gdi32_name(std::string_view name) { return find_named_handler(table, name); }

std::span<const std::string_view> gdi32_function_names() { return names; }

}  // namespace recomp
