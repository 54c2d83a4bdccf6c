#include "program.h"

#include <array>
#include <vector>

#include "function_tables.h"
#include "layout/declarations.h"

// The SHA-256 digests of the two supported executables are build settings
// (KOLV_WINKOLV_SHA256, KOLV_DRAV_SHA256); an empty one is not pinned.
#ifndef KOLV_WINKOLV_SHA256
#define KOLV_WINKOLV_SHA256 ""
#endif
#ifndef KOLV_DRAV_SHA256
#define KOLV_DRAV_SHA256 ""
#endif

namespace kolv {
namespace {

using recomp::BuildDescriptor;
using recomp::RegistryDefault;

constexpr BuildDescriptor builds[] = {
    {"Kolv/WINKOLV.EXE", KOLV_WINKOLV_SHA256, "Windows 95 release", 0x400000, true},
    {"DRAV.EXE", KOLV_DRAV_SHA256, "DOS release", 0x1000000, true},
};

// The lowest and highest address of the release's routines and of its
// globals in its image (those below the image's base are the machine's own,
// such as the BIOS data area).
constexpr recomp::ImageExtent image_extent(bool dos, recomp::u32 base) {
  recomp::ImageExtent extent;
  for (const layout::Declaration& item : layout::declarations) {
    if (item.kind != layout::Kind::routine && item.kind != layout::Kind::global) continue;
    const recomp::u32 address = dos ? item.dos : item.windows;
    if (address < base) continue;
    const bool routine = item.kind == layout::Kind::routine;
    recomp::u32& low = routine ? extent.code_low : extent.data_low;
    recomp::u32& high = routine ? extent.code_high : extent.data_high;
    if (high == 0 || address < low) low = address;
    if (address > high) high = address;
  }
  return extent;
}

// In the order of the builds.
constexpr recomp::ImageExtent image_extents[] = {image_extent(false, 0x400000), image_extent(true, 0x1000000)};

constexpr RegistryDefault registry_defaults[] = {
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", "C:\\GAME\\Kolv\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\Cuts", "D:\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
};

// The window icon, 64 x 64 RGBA: a shield of the launcher's red and ember
// colours on a dark ground.
constexpr std::array<recomp::u8, 64 * 64 * 4> make_icon() {
  std::array<recomp::u8, 64 * 64 * 4> pixels{};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int dx = x < 32 ? 31 - x : x - 32;
      const bool inside = y >= 6 && y < 58 && dx < (y < 36 ? 24 : 24 - (y - 36) * 24 / 22);
      const bool rim = inside && !(y >= 9 && y < 55 && dx < (y < 36 ? 21 : 21 - (y - 36) * 21 / 19));
      recomp::u8* p = &pixels[static_cast<std::size_t>((y * 64 + x) * 4)];
      if (rim) {
        p[0] = 0xff, p[1] = 0x7a, p[2] = 0x3c, p[3] = 0xff;
      } else if (inside) {
        p[0] = 0xe0, p[1] = 0x30, p[2] = 0x1e, p[3] = 0xff;
      } else {
        p[0] = 0x07, p[1] = 0x07, p[2] = 0x0c, p[3] = 0x00;
      }
    }
  }
  return pixels;
}

constexpr auto icon = make_icon();

}  // namespace

const recomp::ProgramDescription& program_description() {
  static const std::vector<recomp::FunctionEntry> windows_table = windows_function_table();
  static const std::vector<recomp::FunctionEntry> dos_table = dos_function_table();
  static const std::span<const recomp::FunctionEntry> tables[] = {windows_table, dos_table};
  static const recomp::ProgramDescription description{
      .title = "Kolv",
      .version = "0.62-beta",
      .description = "Kolv by the Brenmoor: the Windows 95 release (WINKOLV.EXE dated 1998-03-02) or the German or "
                     "English DOS release (the later re-release from a digital store is not supported)",
      .command_line = "Kolv\\WINKOLV.EXE",
      .switches = {},
      .renderers = {},
      .languages = {},
      .mods = {},
      .builds = builds,
      .function_tables = tables,
      .image_extents = image_extents,
      .icon_rgba = icon,
      .audio_tracks = {},
      .registry_defaults = registry_defaults,
      .cd_volume_label = "KOLV95VOLUME",
      .launcher_style = "style=iron;background=07070c;panel=34343a;selected=4a2622;border=e0301e;text=e8e4dc;"
                        "value=ff7a3c;good=9be05a;bad=ff4632;dim=948e86",
  };
  return description;
}

}  // namespace kolv
