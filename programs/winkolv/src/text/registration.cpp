// The translated routines of the text, font and fill module, by release.
#include <utility>

#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "text/colour_sets.h"
#include "text/entry_traps.h"
#include "text/glyph_maps.h"
#include "text/image_wrappers.h"
#include "text/minimap.h"
#include "text/movie_blocks.h"
#include "text/panel_image.h"
#include "text/platform_rows.h"
#include "text/platform_shims.h"
#include "text/screen_block.h"
#include "text/shades.h"
#include "text/small_font.h"
#include "text/strings.h"

namespace kolv {

// Strings, measuring and the glyph maps.
template <class L>
static constexpr recomp::FunctionEntry string_functions[] = {
    {L::draw_string.address, &draw_string<L>},
    {L::draw_string_font1.address, &draw_string_font1<L>},
    {L::draw_string_font1_plain.address, &draw_string_font1_plain<L>},
    {L::draw_string_upper_case.address, &draw_string_upper_case<L>},
    {L::measure_string.address, &measure_string<L>},
    {L::measure_string_upper.address, &measure_string_upper<L>},
    {L::map_font2_glyph.address, &map_font2_glyph<L>},
    {L::map_font1_glyph.address, &map_font1_glyph<L>},
    {L::map_font1_alt_glyph.address, &map_font1_alt_glyph<L>},
    {L::draw_small_font_string.address, &draw_small_font_string<L>},
    {L::draw_folded_string.address, &draw_folded_string<L>},
    {L::draw_font1_char.address, &draw_font1_char<L>},
    {L::map_frontend_glyph.address, &map_frontend_glyph<L>},
    {L::map_frontend_alt_glyph.address, &map_frontend_alt_glyph<L>},
    {L::map_large_font_glyph.address, &map_large_font_glyph<L>},
    {L::map_medium_font_glyph.address, &map_medium_font_glyph<L>},
};

// Pairs a routine address of the DOS layout with the host function that carries it out. The shared
// table above is a template over L and is instantiated for both releases, so each name in it must
// exist as `L::name` in both layouts and have a handler templated on the release. Routines bound
// for DOS alone stand here instead, with plain functions as handlers. To move one into the shared
// table, its handler must become a template and the Windows layout must gain the name, or the Win
// instance won't compile.
static constexpr recomp::FunctionEntry string_dos_only[] = {
    {Dos::draw_string_second_entry.address, &draw_string_second_entry},
    {Dos::measure_string_second_entry.address, &measure_string_second_entry},
    {Dos::measure_small_font_string.address, &measure_small_font_string},
    {Dos::centre_text_x.address, &centre_text_x},
    {Dos::draw_font2_char.address, &draw_font2_char},
    {Dos::draw_frontend_char.address, &draw_frontend_char},
};

// Colour sets.
template <class L>
static constexpr recomp::FunctionEntry colour_set_functions[] = {
    {L::select_colour_set_0.address, &select_colour_set_0<L>},
    {L::select_colour_set_1.address, &select_colour_set_1<L>},
    {L::select_colour_set_2.address, &select_colour_set_2<L>},
    {L::select_colour_set_3.address, &select_colour_set_3<L>},
    {L::select_colour_set_4.address, &select_colour_set_4<L>},
    {L::set_silhouette_flag.address, &set_silhouette_flag<L>},
};

// The colour search and shade table, tile cells, the colour-table save.
template <class L>
static constexpr recomp::FunctionEntry shade_functions[] = {
    {L::find_brightened_colour.address, &find_brightened_colour<L>},
    {L::build_shade_table.address, &build_shade_table<L>},
    {L::shade_map_pixel.address, &shade_map_pixel<L>},
    {L::shade_map_pixel_thunk.address, &shade_map_pixel_thunk<L>},
    {L::tile_index_to_map_point.address, &tile_index_to_map_point<L>},
    {L::map_point_to_tile_cell.address, &map_point_to_tile_cell<L>},
    {L::save_draw_colour_table.address, &save_draw_colour_table<L>},
    {L::restore_draw_colour_table.address, &restore_draw_colour_table<L>},
};

// Kept as an array even with one entry, so that it can stand in the DOS list of `text_table`
// beside the other tables. The handler is named without a template argument because it is an
// ordinary function, unlike the search and shade routines above, which are instantiated once for
// each release.
static constexpr recomp::FunctionEntry shade_dos_only[] = {
    {Dos::set_colour_search_weights.address, &set_colour_search_weights},
};

// The panel image, the route preview and the minimap.
template <class L>
static constexpr recomp::FunctionEntry map_picture_functions[] = {
    {L::build_planar_panel_image.address, &build_planar_panel_image<L>},
    {L::preview_route_to_pointer.address, &preview_route_to_pointer<L>},
    {L::build_minimap_image.address, &build_minimap_image<L>},
    {L::do_nothing.address, &empty_routine<L::do_nothing>},
    {L::do_nothing_2.address, &empty_routine<L::do_nothing_2>},
};

// `draw_minimap_image` has an address in both releases but can't go in the shared table, because
// the handlers differ: here it is bound to a real function, in the Windows table below to an empty
// routine. Within an entry, the `Dos::` name is the layout's routine constant and the bare name is
// the host function in this namespace, so the two may be spelled alike without clashing. The
// screen-block routines at the end are also bound for DOS alone.
static constexpr recomp::FunctionEntry map_picture_dos_only[] = {
    {Dos::draw_minimap_image.address, &draw_minimap_image},
    {Dos::draw_minimap_overlay.address, &draw_minimap_overlay},
    {Dos::draw_side_marks.address, &draw_side_marks},
    {Dos::draw_minimap_side_mark.address, &draw_minimap_side_mark},
    {Dos::draw_object_orders_on_minimap.address, &draw_object_orders_on_minimap},
    {Dos::mark_object_target_on_minimap.address, &mark_object_target_on_minimap},
    {Dos::draw_queued_point_circle.address, &draw_queued_point_circle},
    {Dos::get_current_queued_point.address, &get_current_queued_point},
    {Dos::draw_minimap_cross.address, &draw_minimap_cross},
    {Dos::save_screen_block_svga.address, &save_screen_block_svga},
    {Dos::save_full_rows_svga.address, &save_full_rows_svga},
    {Dos::save_row_across_bank_svga.address, &save_row_across_bank_svga},
    {Dos::save_narrow_rows_svga.address, &save_narrow_rows_svga},
};

// The Windows address still gets an entry of its own, although nothing is drawn, so that the
// address has a host function to go to. `empty_routine` takes the routine constant as its template
// argument, so each empty address is served by its own instance; the entry's address and that
// argument must therefore name the same routine, here and in the other entries of this kind.
static constexpr recomp::FunctionEntry map_picture_windows_only[] = {
    {Win::draw_minimap_image.address, &empty_routine<Win::draw_minimap_image>},
};

// Movie pictures: the block decoders and pattern routines of the word set.
template <class L>
static constexpr recomp::FunctionEntry movie_block_functions[] = {
    {L::decode_block_8x8_words.address, &decode_block_8x8_words<L>},
    {L::decode_block_4x4_words.address, &decode_block_4x4_words<L>},
    {L::decode_block_2x2.address, &decode_block_2x2<L>},
    {L::draw_pattern_8x8_words.address, &draw_pattern_8x8_words<L>},
    {L::draw_pattern_4x4_words.address, &draw_pattern_4x4_words<L>},
    {L::draw_pattern_2x2.address, &draw_pattern_2x2<L>},
    {L::write_pattern_row_8_words.address, &write_pattern_row_8_words<L>},
    {L::inside_write_nibble_row_words_8.address, &entry_inside_code<L::inside_write_nibble_row_words_8>},
};

// Three kinds of entry stand here. The first ten are working routines, among them the dword
// versions of the block decoders and pattern routines, whose word versions are in the shared
// table; DOS thus registers both sets and Windows the word set alone. The three writer tables are
// data rather than routines, so their constants serve directly as addresses, without `.address`.
// The `inside_` entries are addresses within the code of another routine and go to
// `entry_inside_code`, not to that routine's translation. In the last two kinds, the constant is
// repeated as template argument and must match the address.
static constexpr recomp::FunctionEntry movie_block_dos_only[] = {
    {Dos::decode_block_frame.address, &decode_block_frame},
    {Dos::decode_block_frame_word_loop.address, &decode_block_frame_word_loop},
    {Dos::probe_video_dword_access.address, &probe_video_dword_access},
    {Dos::fill_frame_memory.address, &fill_frame_memory},
    {Dos::copy_frame_memory.address, &copy_frame_memory},
    {Dos::decode_block_8x8_dwords.address, &decode_block_8x8_dwords},
    {Dos::decode_block_4x4_dwords.address, &decode_block_4x4_dwords},
    {Dos::draw_pattern_8x8_dwords.address, &draw_pattern_8x8_dwords},
    {Dos::draw_pattern_4x4_dwords.address, &draw_pattern_4x4_dwords},
    {Dos::write_pattern_row_8_dwords.address, &write_pattern_row_8_dwords},
    {Dos::nibble_2x2_writer_table, &code_table_entered<Dos::nibble_2x2_writer_table>},
    {Dos::nibble_row_dword_writer_table, &code_table_entered<Dos::nibble_row_dword_writer_table>},
    {Dos::nibble_row_word_writer_table, &code_table_entered<Dos::nibble_row_word_writer_table>},
    {Dos::inside_write_nibble_2x2_1.address, &entry_inside_code<Dos::inside_write_nibble_2x2_1>},
    {Dos::inside_write_nibble_2x2_5.address, &entry_inside_code<Dos::inside_write_nibble_2x2_5>},
    {Dos::inside_write_nibble_2x2_7.address, &entry_inside_code<Dos::inside_write_nibble_2x2_7>},
    {Dos::inside_write_nibble_2x2_8a.address, &entry_inside_code<Dos::inside_write_nibble_2x2_8a>},
    {Dos::inside_write_nibble_2x2_8b.address, &entry_inside_code<Dos::inside_write_nibble_2x2_8b>},
    {Dos::inside_write_nibble_2x2_10.address, &entry_inside_code<Dos::inside_write_nibble_2x2_10>},
    {Dos::inside_write_nibble_2x2_11.address, &entry_inside_code<Dos::inside_write_nibble_2x2_11>},
    {Dos::inside_draw_pattern_4x4_dwords_a.address, &entry_inside_code<Dos::inside_draw_pattern_4x4_dwords_a>},
    {Dos::inside_draw_pattern_4x4_dwords_b.address, &entry_inside_code<Dos::inside_draw_pattern_4x4_dwords_b>},
    {Dos::inside_draw_pattern_4x4_dwords_c.address, &entry_inside_code<Dos::inside_draw_pattern_4x4_dwords_c>},
    {Dos::inside_draw_pattern_4x4_dwords_d.address, &entry_inside_code<Dos::inside_draw_pattern_4x4_dwords_d>},
    {Dos::inside_draw_pattern_4x4_dwords_e.address, &entry_inside_code<Dos::inside_draw_pattern_4x4_dwords_e>},
    {Dos::inside_draw_pattern_8x8_dwords.address, &entry_inside_code<Dos::inside_draw_pattern_8x8_dwords>},
    {Dos::inside_write_pattern_row_8_words.address, &entry_inside_code<Dos::inside_write_pattern_row_8_words>},
};

// The 48 nibble writers of a release.
template <class L, NibbleFamily F, std::size_t... K>
constexpr std::array<recomp::FunctionEntry, 16> nibble_writer_family(std::index_sequence<K...>) {
  // Expands once for each K. With F = two_by_two and K = 5, the entry pairs the address of
  // `L::write_nibble_2x2_5` with `write_nibble<L, F, 5>`. The pairing rests on position alone: the
  // lists in `nibble_writer_routines` must stay in nibble order, since two swapped names would
  // still compile but bind each address to the other's pattern. The type `recomp::FunctionEntry`
  // is spelled out because std::array wraps an inner array, and a bare braced pair would be taken
  // as the initialiser of that whole inner array.
  return {recomp::FunctionEntry{nibble_writer_routines<L>(F)[K].address, &write_nibble<L, F, K>}...};
}
// The index sequence supplies K = 0 to 15, which fills the array of 16 exactly: a longer sequence
// would not compile, while a shorter one would compile and leave the last entries without address
// or function. One instance covers one family of one release, so the three families give 3 x 16 =
// 48 entries for each. The result is a std::array because a function can't return a built-in
// array; the lists in `text_table` accept both forms.
template <class L, NibbleFamily F>
static constexpr auto nibble_writers = nibble_writer_family<L, F>(std::make_index_sequence<16>{});

// The Windows release's platform shims: memory blocks, files, messages,
// keys, the mouse and the video mode.
static constexpr recomp::FunctionEntry platform_shims_windows_only[] = {
    {Win::alloc_memory_shim.address, &alloc_memory_shim},
    {Win::store_block_pointer.address, &store_block_pointer},
    {Win::store_block_pointer_from_esi.address, &store_block_pointer_from_esi},
    {Win::take_block_pointer.address, &take_block_pointer},
    {Win::alloc_paragraphs_shim.address, &alloc_paragraphs_shim},
    {Win::free_paragraphs_shim.address, &free_paragraphs_shim},
    {Win::free_memory_shim.address, &free_memory_shim},
    {Win::write_shim.address, &write_shim},
    {Win::close_file_block.address, &close_file_block},
    {Win::read_file_block.address, &read_file_block},
    {Win::seek_file_block.address, &seek_file_block},
    {Win::get_psp_selector.address, &get_psp_selector},
    {Win::empty_shim_421076.address, &empty_routine<Win::empty_shim_421076>},
    {Win::empty_shim_42122d.address, &empty_routine<Win::empty_shim_42122d>},
    {Win::empty_shim_42122e.address, &empty_routine<Win::empty_shim_42122e>},
    {Win::show_dollar_terminated_message.address, &show_dollar_terminated_message},
    {Win::key_pending_shim.address, &key_pending_shim},
    {Win::read_key_shim.address, &read_key_shim},
    {Win::interrupt_handler_shim.address, &interrupt_handler_shim},
    {Win::call_mouse_service.address, &call_mouse_service},
    {Win::set_video_mode_shim.address, &set_video_mode_shim},
};

// The Windows release's image-drawing wrappers.
static constexpr recomp::FunctionEntry image_wrappers_windows_only[] = {
    {Win::empty_image_slot_420e4c.address, &empty_routine<Win::empty_image_slot_420e4c>},
    {Win::empty_image_slot_420e4d.address, &empty_routine<Win::empty_image_slot_420e4d>},
    {Win::empty_image_slot_420e4e.address, &empty_routine<Win::empty_image_slot_420e4e>},
    {Win::empty_image_slot_420e4f.address, &empty_routine<Win::empty_image_slot_420e4f>},
    {Win::draw_image_forced_flag.address, &draw_image_forced_flag},
    {Win::draw_cached_image_unbounded.address, &draw_cached_image_unbounded},
    {Win::draw_cached_image_recorded.address, &draw_cached_image_recorded},
    {Win::draw_cached_image.address, &draw_cached_image},
    {Win::draw_converted_image.address, &draw_converted_image},
    {Win::draw_clipped_image.address, &draw_clipped_image},
    {Win::draw_converted_image_marked.address, &draw_converted_image_marked},
};

// The Windows release's row movers, settings block copy, slot summary, link
// receive and Control-key hotkeys.
static constexpr recomp::FunctionEntry platform_rows_windows_only[] = {
    {Win::double_row_horizontally.address, &double_row_horizontally},
    {Win::copy_row_320.address, &copy_row_320},
    {Win::double_row_both_ways.address, &double_row_both_ways},
    {Win::copy_paired_block.address, &copy_paired_block},
    {Win::read_save_slot_level.address, &read_save_slot_level},
    {Win::receive_link_messages.address, &receive_link_messages},
    {Win::check_menu_keys.address, &check_menu_keys},
};

// The first list holds the DOS tables, the second the Windows tables. A table takes effect only by
// being named here: a new one left out compiles, but its addresses stay unbound by this module.
// Shared tables appear in both lists, once as `<Dos>` and once as `<Win>`, and an instance put in
// the wrong list would register the other release's addresses. The three nibble families are named
// one by one, so a new `NibbleFamily` value needs a line in each list as well as a case in
// `nibble_writer_routines`, which otherwise returns an array of empty routines.
const SubsystemFunctions text_table{
    "text, fonts and fills",
    {
        string_functions<Dos>,
        string_dos_only,
        colour_set_functions<Dos>,
        shade_functions<Dos>,
        shade_dos_only,
        map_picture_functions<Dos>,
        map_picture_dos_only,
        movie_block_functions<Dos>,
        movie_block_dos_only,
        nibble_writers<Dos, NibbleFamily::two_by_two>,
        nibble_writers<Dos, NibbleFamily::row_dword>,
        nibble_writers<Dos, NibbleFamily::row_words>,
    },
    {
        string_functions<Win>,
        colour_set_functions<Win>,
        shade_functions<Win>,
        map_picture_functions<Win>,
        map_picture_windows_only,
        movie_block_functions<Win>,
        nibble_writers<Win, NibbleFamily::two_by_two>,
        nibble_writers<Win, NibbleFamily::row_dword>,
        nibble_writers<Win, NibbleFamily::row_words>,
        platform_shims_windows_only,
        image_wrappers_windows_only,
        platform_rows_windows_only,
    },
};

}  // namespace kolv
