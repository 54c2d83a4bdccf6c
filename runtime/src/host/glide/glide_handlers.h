// The handlers of Glide's entry points, for the name table. Each follows the
// import-handler rule with the byte count of its decorated name.
#pragma once

namespace recomp {

struct CpuState;

// Window, buffers and queries.
void gr_sst_query_hardware(CpuState& c);
void gr_sst_query_boards(CpuState& c);
void gr_sst_win_open(CpuState& c);
void gr_sst_screen_width(CpuState& c);
void gr_sst_screen_height(CpuState& c);
void gr_buffer_clear(CpuState& c);
void gr_buffer_swap(CpuState& c);

// Render state.
void gr_clip_window(CpuState& c);
void gr_cull_mode(CpuState& c);
void gr_color_combine(CpuState& c);
void gr_alpha_combine(CpuState& c);
void gu_color_combine_function(CpuState& c);
void gr_alpha_blend_function(CpuState& c);
void gr_alpha_test_function(CpuState& c);
void gr_alpha_test_reference_value(CpuState& c);
void gr_chromakey_mode(CpuState& c);
void gr_chromakey_value(CpuState& c);
void gr_constant_color_value(CpuState& c);
void gr_depth_buffer_mode(CpuState& c);
void gr_depth_buffer_function(CpuState& c);
void gr_depth_mask(CpuState& c);
void gr_color_mask(CpuState& c);
void gr_fog_mode(CpuState& c);
void gr_fog_color_value(CpuState& c);
void gr_fog_table(CpuState& c);
void gu_fog_generate_linear(CpuState& c);
void gr_tex_filter_mode(CpuState& c);
void gr_tex_clamp_mode(CpuState& c);

// Texture memory.
void gr_tex_source(CpuState& c);
void gr_tex_min_address(CpuState& c);
void gr_tex_max_address(CpuState& c);
void gr_tex_calc_mem_required(CpuState& c);
void gr_tex_texture_mem_required(CpuState& c);
void gr_tex_download_mip_map(CpuState& c);
void gr_tex_download_table(CpuState& c);
void gu_tex_allocate_memory(CpuState& c);
void gu_tex_mem_reset(CpuState& c);
void gu_tex_source(CpuState& c);
void gu_tex_download_mip_map(CpuState& c);

// Drawing.
void gr_draw_triangle(CpuState& c);
void gr_aa_draw_triangle(CpuState& c);
void gr_draw_polygon_vertex_list(CpuState& c);
void gr_draw_polygon(CpuState& c);

// The linear frame buffer.
void gr_lfb_lock(CpuState& c);
void gr_lfb_unlock(CpuState& c);

}  // namespace recomp
