// The translated routines of the DOS release's banked SVGA drawing and its
// serial port.
#include "dos_blitters/banked_images.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// Row-coded images on the banked screen: the row routines, the image
// drawing and its three jump entries; the row routines' tables of methods
// are data.
static constexpr recomp::FunctionEntry dos_banked_image_functions[] = {
    {Dos::draw_sprite_rows_svga.address, &draw_sprite_rows_svga},
    {Dos::sprite_rows_svga_methods, &code_table_entered<Dos::sprite_rows_svga_methods>},
    {Dos::draw_sprite_rows_svga_8.address, &draw_sprite_rows_svga_8},
    {Dos::sprite_rows_svga_8_methods, &code_table_entered<Dos::sprite_rows_svga_8_methods>},
    {Dos::draw_sprite_rows_svga_16.address, &draw_sprite_rows_svga_16},
    {Dos::sprite_rows_svga_16_methods, &code_table_entered<Dos::sprite_rows_svga_16_methods>},
    {Dos::draw_sprite_rows_svga_32.address, &draw_sprite_rows_svga_32},
    {Dos::sprite_rows_svga_32_methods, &code_table_entered<Dos::sprite_rows_svga_32_methods>},
    {Dos::draw_clipped_rows_svga.address, &draw_clipped_rows_svga},
    {Dos::clipped_rows_svga_methods, &code_table_entered<Dos::clipped_rows_svga_methods>},
    {Dos::draw_split_row_svga.address, &draw_split_row_svga},
    {Dos::split_row_svga_methods, &code_table_entered<Dos::split_row_svga_methods>},
    {Dos::draw_silhouette_rows_svga.address, &draw_silhouette_rows_svga},
    {Dos::draw_silhouette_split_row_svga.address, &draw_silhouette_split_row_svga},
    {Dos::draw_image_svga.address, &draw_image_svga},
    {Dos::draw_image_svga_jump_1.address, &draw_image_svga_jump_1},
    {Dos::draw_image_svga_jump_2.address, &draw_image_svga_jump_2},
    {Dos::draw_image_svga_jump_3.address, &draw_image_svga_jump_3},
};

const SubsystemFunctions dos_banked_images_table{
    "DOS banked SVGA images",
    {dos_banked_image_functions},
    {},
};

}  // namespace kolv
