// The translated routines of the DOS release's sprite blitters.
#include "dos_blitters/turned_images.h"
#include "function_tables.h"

namespace kolv {

// Turned and scaled images: the work buffer, the edge tracers, the affine
// fills and the drawing of both resolutions.
static constexpr recomp::FunctionEntry dos_turned_image_functions[] = {
    {Dos::prepare_rotated_image_svga.address, &prepare_rotated_image_svga},
    {Dos::prepare_rotated_image_vga.address, &prepare_rotated_image_vga},
    {Dos::draw_affine_row.address, &draw_affine_row},
    {Dos::draw_affine_column.address, &draw_affine_column},
    {Dos::trace_edge_by_rows.address, &trace_edge_by_rows},
    {Dos::trace_edge_by_columns.address, &trace_edge_by_columns},
    {Dos::draw_rotated_image_svga.address, &draw_rotated_image_svga},
    {Dos::draw_rotated_image_vga.address, &draw_rotated_image_vga},
};

const SubsystemFunctions dos_turned_images_table{
    "DOS turned images",
    {dos_turned_image_functions},
    {},
};

}  // namespace kolv
