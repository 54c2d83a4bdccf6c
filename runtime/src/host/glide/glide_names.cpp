/*
 * Binds the decorated names of Glide's entry points to their handlers. A lookup tries the table
 * for an exact match first, and only then reads the byte count after the "@" to choose a generic
 * stub that returns 0. Everything here is built at compile time and never changes, so lookups need
 * no setup.
 */
#include "host/glide/glide_names.h"

#include <array>
#include <optional>
#include <utility>

#include "base/text.h"
#include "cpu/name_table.h"
#include "host/glide/glide_handlers.h"

namespace recomp {
namespace {

// 4 MB in bytes, reported both as the highest texture address and as the memory available.
constexpr u32 texture_memory_size = 4u << 20;

// The number after "@" is four times the argument count, and the handler or stub must remove
// exactly that many bytes. In constant_stub the first value is the result and the second the
// argument count. The screen size stays 640 x 480 whatever the renderer's scale, and the
// antialiased and planar polygon calls share the plain polygon handlers.
constexpr NameTableEntry table[] = {
    {"_grSstQueryHardware@4", gr_sst_query_hardware},
    {"_grSstQueryBoards@4", gr_sst_query_boards},
    {"_grSstWinOpen@28", gr_sst_win_open},
    {"_grSstScreenWidth@0", constant_stub<640, 0>},
    {"_grSstScreenHeight@0", constant_stub<480, 0>},
    {"_grBufferClear@12", gr_buffer_clear},
    {"_grBufferSwap@4", gr_buffer_swap},
    {"_grClipWindow@16", gr_clip_window},
    {"_grCullMode@4", gr_cull_mode},
    {"_grColorCombine@20", gr_color_combine},
    {"_grAlphaCombine@20", gr_alpha_combine},
    {"_guColorCombineFunction@4", gu_color_combine_function},
    {"_grAlphaBlendFunction@16", gr_alpha_blend_function},
    {"_grAlphaTestFunction@4", gr_alpha_test_function},
    {"_grAlphaTestReferenceValue@4", gr_alpha_test_reference_value},
    {"_grChromakeyMode@4", gr_chromakey_mode},
    {"_grChromakeyValue@4", gr_chromakey_value},
    {"_grConstantColorValue@4", gr_constant_color_value},
    {"_grDepthBufferMode@4", gr_depth_buffer_mode},
    {"_grDepthBufferFunction@4", gr_depth_buffer_function},
    {"_grDepthMask@4", gr_depth_mask},
    {"_grColorMask@8", gr_color_mask},
    {"_grFogMode@4", gr_fog_mode},
    {"_grFogColorValue@4", gr_fog_color_value},
    {"_grFogTable@4", gr_fog_table},
    {"_guFogGenerateLinear@12", gu_fog_generate_linear},
    {"_grTexFilterMode@12", gr_tex_filter_mode},
    {"_grTexClampMode@12", gr_tex_clamp_mode},
    {"_grTexSource@16", gr_tex_source},
    {"_grTexMinAddress@4", constant_stub<0, 1>},
    {"_grTexMaxAddress@4", constant_stub<texture_memory_size, 1>},
    {"_guTexMemQueryAvail@4", constant_stub<texture_memory_size, 1>},
    {"_grTexCalcMemRequired@16", gr_tex_calc_mem_required},
    {"_grTexTextureMemRequired@8", gr_tex_texture_mem_required},
    {"_grTexDownloadMipMap@16", gr_tex_download_mip_map},
    {"_grTexDownloadTable@12", gr_tex_download_table},
    {"_guTexAllocateMemory@60", gu_tex_allocate_memory},
    {"_guTexMemReset@0", gu_tex_mem_reset},
    {"_guTexSource@4", gu_tex_source},
    {"_guTexDownloadMipMap@12", gu_tex_download_mip_map},
    {"_grDrawTriangle@12", gr_draw_triangle},
    {"_grAADrawTriangle@24", gr_aa_draw_triangle},
    {"_grDrawPolygonVertexList@8", gr_draw_polygon_vertex_list},
    {"_grAADrawPolygonVertexList@8", gr_draw_polygon_vertex_list},
    {"_grDrawPlanarPolygonVertexList@8", gr_draw_polygon_vertex_list},
    {"_grDrawPolygon@12", gr_draw_polygon},
    {"_grAADrawPolygon@12", gr_draw_polygon},
    {"_grDrawPlanarPolygon@12", gr_draw_polygon},
    {"_grLfbLock@24", gr_lfb_lock},
    {"_grLfbUnlock@8", gr_lfb_unlock},
};
// Derived from the table, so the two can't drift apart.
constexpr auto names = names_of(table);

// Stub k removes k argument dwords and returns 0.
template <unsigned... K>
constexpr std::array<HostFunction, sizeof...(K)> make_fallback_stubs(std::integer_sequence<unsigned, K...>) {
  return {constant_stub<0, K>...};
}
// Seventeen stubs cover 0 to 16 arguments, and the position in the array is the argument count.
constexpr auto fallback_stubs = make_fallback_stubs(std::make_integer_sequence<unsigned, 17>());

}  // namespace

// The whole name must match, suffix included: "_grCullMode@8" misses its table entry and gets the
// stub for two arguments.
HostFunction match_glide_name(std::string_view name) {
  for (const NameTableEntry& entry : table)
    if (entry.name == name) return entry.handler;
  const std::size_t at = name.rfind('@');
  if (at == std::string_view::npos) return nullptr;
  const std::optional<u32> bytes = parse_whole_number(name.substr(at + 1));
  // Under stdcall the callee removes the arguments, so a wrong count would leave the guest's stack
  // pointer off; such names are refused rather than guessed. "@12" picks stub 3, while "@6" and
  // "@68" give nullptr.
  if (!bytes || *bytes % 4 != 0 || *bytes / 4 >= fallback_stubs.size()) return nullptr;
  return fallback_stubs[*bytes / 4];
}

// The span views static data, so callers may keep it.
std::span<const std::string_view> glide_function_names() { return names; }

}  // namespace recomp
