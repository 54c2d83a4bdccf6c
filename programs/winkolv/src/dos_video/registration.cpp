// The translated routines of the DOS release's VGA and SVGA drivers.
#include "dos_video/adapter_detection.h"
#include "dos_video/chipset_probes.h"
#include "dos_video/dac_probe.h"
#include "dos_video/further_probes.h"
#include "dos_video/page_touch.h"
#include "dos_video/planar_images.h"
#include "dos_video/svga_banking.h"
#include "dos_video/svga_modes.h"
#include "dos_video/vesa_info.h"
#include "dos_video/vga_registers.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// Ties the guest addresses of the SVGA driver and of the planar image drawing to the C++ functions
// that carry out the code there, and offers the pairs as one table named "dos_video". Most rows
// name their function directly; the probe fragments get theirs from `fragment_entry`, which makes
// a separate function for each fragment. `DisplayCodeJumpTable` is data rather than a routine, so
// its row uses the constant itself as the address. The planar row methods have rows of their own,
// although `draw_clipped` does their work in place, so that a jump to one of their addresses also
// finds a function.
template <const recomp::Routine& self, ProbeFragment fragment, u32 index>
constexpr recomp::FunctionEntry fragment_entry() {
  // The registered functions receive nothing but the CPU state, so a fragment's kind and index
  // have to be fixed in the function itself. Each set of template arguments therefore gives a
  // function of its own. The address comes from the same `self` the function is made with, which
  // keeps the two from drifting apart. The index counts within one kind and says nothing about the
  // size by itself: index 2 is the 768k fragment of `cr1f` but the 1024k fragment of `bios_ch`.
  return {self.address, &probe_fragment_target<self, fragment, index>};
}

// The SVGA driver: register access, bank switch, VBE information, mode set,
// display start, memory probe and adapter detection.
static constexpr recomp::FunctionEntry dos_svga_driver_functions[] = {
    {Dos::call_video_bios.address, &call_video_bios},
    {Dos::read_vga_register.address, &read_vga_register},
    {Dos::write_vga_register.address, &write_vga_register},
    {Dos::modify_vga_register.address, &modify_vga_register},
    {Dos::copy_video_bios_bytes.address, &copy_video_bios_bytes},
    {Dos::test_vga_register_bits.address, &test_vga_register_bits},
    {Dos::test_vga_register.address, &test_vga_register},
    {Dos::reset_hidden_dac_sequence.address, &reset_hidden_dac_sequence},
    {Dos::open_hidden_dac_register.address, &open_hidden_dac_register},
    {Dos::set_bios_video_mode.address, &set_bios_video_mode},
    {Dos::call_video_bios_ax_bx.address, &call_video_bios_ax_bx},
    {Dos::read_vesa_current_mode.address, &read_vesa_current_mode},
    {Dos::set_svga_bank.address, &set_svga_bank},
    {Dos::alloc_dos_transfer_buffer.address, &alloc_dos_transfer_buffer},
    {Dos::free_dos_transfer_buffer.address, &free_dos_transfer_buffer},
    {Dos::read_vesa_controller_info.address, &read_vesa_controller_info},
    {Dos::read_vesa_mode_info.address, &read_vesa_mode_info},
    {Dos::set_svga_mode.address, &set_svga_mode},
    {Dos::set_svga_display_start.address, &set_svga_display_start},
    {Dos::probe_video_memory_size.address, &probe_video_memory_size},
    {Dos::detect_display_adapter.address, &detect_display_adapter},
    {Dos::locate_video_bios.address, &locate_video_bios},
    {Dos::detect_vesa_bios.address, &detect_vesa_bios},
    {Dos::DisplayCodeJumpTable, &code_table_entered<Dos::DisplayCodeJumpTable>},
    {Dos::format_adapter_name.address, &format_adapter_name},
    {Dos::detect_ct_chipset.address, &detect_ct_chipset},
    {Dos::detect_wd_chipset.address, &detect_wd_chipset},
    {Dos::detect_dac_type.address, &detect_dac_type},
    {Dos::touch_pages.address, &touch_pages},
    {Dos::touch_working_memory.address, &touch_working_memory},
    // The chipset probes of the further adapter families.
    {Dos::detect_ati_chipset.address, &detect_ati_chipset},
    {Dos::detect_s3_chipset.address, &detect_s3_chipset},
    {Dos::detect_oak_chipset.address, &detect_oak_chipset},
    {Dos::detect_crtc7c_chipset.address, &detect_crtc7c_chipset},
    // The memory-table targets of the probe fragments.
    fragment_entry<Dos::cr1f_fragment_256k, ProbeFragment::cr1f, 0>(),
    fragment_entry<Dos::cr1f_fragment_512k, ProbeFragment::cr1f, 1>(),
    fragment_entry<Dos::cr1f_fragment_768k, ProbeFragment::cr1f, 2>(),
    fragment_entry<Dos::cr1f_fragment_1024k, ProbeFragment::cr1f, 3>(),
    fragment_entry<Dos::bios_ch_fragment_256k, ProbeFragment::bios_ch, 0>(),
    fragment_entry<Dos::bios_ch_fragment_512k, ProbeFragment::bios_ch, 1>(),
    fragment_entry<Dos::bios_ch_fragment_1024k, ProbeFragment::bios_ch, 2>(),
    fragment_entry<Dos::bios_ch_fragment_2048k, ProbeFragment::bios_ch, 3>(),
    fragment_entry<Dos::chipset24_fragment_256k, ProbeFragment::chipset24, 0>(),
    fragment_entry<Dos::chipset24_fragment_512k, ProbeFragment::chipset24, 1>(),
    fragment_entry<Dos::chipset24_fragment_1024k, ProbeFragment::chipset24, 2>(),
    fragment_entry<Dos::chipset24_fragment_2048k, ProbeFragment::chipset24, 3>(),
    fragment_entry<Dos::cr1e_fragment_256k, ProbeFragment::cr1e, 0>(),
    fragment_entry<Dos::cr1e_fragment_512k, ProbeFragment::cr1e, 1>(),
    fragment_entry<Dos::cr1e_fragment_index_2, ProbeFragment::cr1e, 2>(),
    fragment_entry<Dos::cr1e_fragment_index_3, ProbeFragment::cr1e, 3>(),
    // The image drawing of the planar page and its row methods.
    {Dos::draw_planar_image.address, &draw_planar_image},
    {Dos::draw_planar_image_silhouette.address, &draw_planar_image_silhouette},
    {Dos::draw_planar_image_16.address, &draw_planar_image_16},
    {Dos::draw_planar_image_32.address, &draw_planar_image_32},
    {Dos::draw_planar_image_8.address, &draw_planar_image_8},
    {Dos::draw_planar_image_8_transparent.address, &draw_planar_image_8_transparent},
    {Dos::draw_planar_image_8_half.address, &draw_planar_image_8_half},
    {Dos::planar_row_copy.address, &planar_row_copy},
    {Dos::planar_row_transparent.address, &planar_row_transparent},
    {Dos::planar_row_remap.address, &planar_row_remap},
    {Dos::planar_row_transparent_remap.address, &planar_row_transparent_remap},
};

// The array goes in whole, so a new row above is taken up without a count to keep in step; the
// member after it stays empty. A const object at namespace scope is private to its source file
// unless an extern declaration comes before it, so a header included above must declare this name
// if other files are to use it.
const SubsystemFunctions dos_svga_driver_table{
    "dos_video",
    {dos_svga_driver_functions},
    {},
};

}  // namespace kolv
