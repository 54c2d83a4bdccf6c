// The translated routines of the unrolled span and sprite loops of the
// Windows release's part, by release.
#include "function_tables.h"
#include "core_services/empty_routine.h"
#include "span_loops_win/digit_glyphs.h"
#include "span_loops_win/panel_icon_updates.h"
#include "span_loops_win/panel_icons.h"
#include "span_loops_win/status_display.h"
#include "text/entry_traps.h"

namespace kolv {

// Each row pairs a guest address from release L's layout with the C++ function translated for it.
// Both halves of a row have to name the same routine and the same L: every function here takes
// just a CpuState&, so a row that crosses two of them still compiles. The table is a template, so
// icon_functions<Dos> and icon_functions<Win> are separate arrays with the same four rows in the
// same order.
template <class L>
static constexpr recomp::FunctionEntry icon_functions[] = {
    {L::copy_sidebar_icon_12x10.address, &copy_sidebar_icon_12x10<L>},
    {L::copy_panel_icon_12x10.address, &copy_panel_icon_12x10<L>},
    {L::copy_panel_icon_14x12.address, &copy_panel_icon_14x12<L>},
    {L::copy_panel_icon_28x10.address, &copy_panel_icon_28x10<L>},
};

// The status display and the panel icons, kept up to date each frame.
template <class L>
static constexpr recomp::FunctionEntry status_functions[] = {
    {L::update_status_display.address, &update_status_display<L>},
    {L::draw_status_bar.address, &draw_status_bar<L>},
    {L::update_panel_icons.address, &update_panel_icons<L>},
};
// Kept apart from the glyph traps because this entry does real stack work: its handler takes the
// return address and a second dword for the code selector, where a near return would take only the
// first. It goes into the Windows list alone, as its address exists as a member of Win.
static constexpr recomp::FunctionEntry status_traps_win[] = {
    {Win::status_bar_inner_4623e8.address, &status_bar_inner_far_return},
};

// A plain array and not a row of icon_functions, because copy_panel_icon_6x8 is no template and a
// row there would ask Win for the same member too.
static constexpr recomp::FunctionEntry icon_functions_dos[] = {
    {Dos::copy_panel_icon_6x8.address, &copy_panel_icon_6x8},
};

// The two copies of the digit glyph routine and their low-resolution parts.
template <class L>
static constexpr recomp::FunctionEntry glyph_functions[] = {
    {L::draw_digit_glyph_region_1.address, &draw_digit_glyph<L, 1>},
    {L::draw_digit_glyph_region_2.address, &draw_digit_glyph<L, 2>},
    {L::digit_glyph_low_part_1.address, &draw_digit_glyph_low_part<L, 1>},
    {L::digit_glyph_low_part_2.address, &draw_digit_glyph_low_part<L, 2>},
};

// Addresses inside the glyph copies that no code enters; the second bytes of
// two fill substitutions read as a lone return, and the second bytes of
// three tests as a shift of the byte at EBP + 2 out to 0.
static constexpr recomp::FunctionEntry glyph_traps_dos[] = {
    {Dos::digit_glyph_1_inner_1020201.address, &entry_inside_code<Dos::digit_glyph_1_inner_1020201>},
    {Dos::digit_glyph_1_inner_1020202.address, &entry_inside_code<Dos::digit_glyph_1_inner_1020202>},
    {Dos::digit_glyph_1_inner_1020300.address, &entry_inside_code<Dos::digit_glyph_1_inner_1020300>},
    {Dos::digit_glyph_1_inner_1020304.address, &entry_inside_code<Dos::digit_glyph_1_inner_1020304>},
    {Dos::digit_glyph_1_inner_10203ff.address, &entry_inside_code<Dos::digit_glyph_1_inner_10203ff>},
    {Dos::digit_glyph_1_inner_102060e.address, &entry_inside_code<Dos::digit_glyph_1_inner_102060e>},
    {Dos::digit_glyph_2_inner_1022202.address, &entry_inside_code<Dos::digit_glyph_2_inner_1022202>},
    {Dos::digit_glyph_2_inner_1022300.address, &entry_inside_code<Dos::digit_glyph_2_inner_1022300>},
    {Dos::digit_glyph_2_inner_1022801.address, &entry_inside_code<Dos::digit_glyph_2_inner_1022801>},
};
// Here the bytes at an entry decide its handler. The two empty_routine rows (460001 and 46001f)
// are the lone returns, the three digit_glyph_shift_out rows (46004e, 46006c and 460080) are the
// shifts, and the other 19 go to entry_inside_code. Each row names its layout constant twice, as
// the key and as the template argument, and the two must stay the same. The first 22 rows lie in
// glyph copy 1, the last two in copy 2.
static constexpr recomp::FunctionEntry glyph_traps_win[] = {
    {Win::digit_glyph_1_inner_460000.address, &entry_inside_code<Win::digit_glyph_1_inner_460000>},
    {Win::digit_glyph_1_inner_460001.address, &empty_routine<Win::digit_glyph_1_inner_460001>},
    {Win::digit_glyph_1_inner_460009.address, &entry_inside_code<Win::digit_glyph_1_inner_460009>},
    {Win::digit_glyph_1_inner_46000a.address, &entry_inside_code<Win::digit_glyph_1_inner_46000a>},
    {Win::digit_glyph_1_inner_46001f.address, &empty_routine<Win::digit_glyph_1_inner_46001f>},
    {Win::digit_glyph_1_inner_460020.address, &entry_inside_code<Win::digit_glyph_1_inner_460020>},
    {Win::digit_glyph_1_inner_460024.address, &entry_inside_code<Win::digit_glyph_1_inner_460024>},
    {Win::digit_glyph_1_inner_460026.address, &entry_inside_code<Win::digit_glyph_1_inner_460026>},
    {Win::digit_glyph_1_inner_46003c.address, &entry_inside_code<Win::digit_glyph_1_inner_46003c>},
    {Win::digit_glyph_1_inner_460045.address, &entry_inside_code<Win::digit_glyph_1_inner_460045>},
    {Win::digit_glyph_1_inner_460046.address, &entry_inside_code<Win::digit_glyph_1_inner_460046>},
    {Win::digit_glyph_1_inner_460047.address, &entry_inside_code<Win::digit_glyph_1_inner_460047>},
    {Win::digit_glyph_1_inner_46004c.address, &entry_inside_code<Win::digit_glyph_1_inner_46004c>},
    {Win::digit_glyph_1_inner_46004e.address, &digit_glyph_shift_out<Win::digit_glyph_1_inner_46004e>},
    {Win::digit_glyph_1_inner_460053.address, &entry_inside_code<Win::digit_glyph_1_inner_460053>},
    {Win::digit_glyph_1_inner_46005b.address, &entry_inside_code<Win::digit_glyph_1_inner_46005b>},
    {Win::digit_glyph_1_inner_460067.address, &entry_inside_code<Win::digit_glyph_1_inner_460067>},
    {Win::digit_glyph_1_inner_46006c.address, &digit_glyph_shift_out<Win::digit_glyph_1_inner_46006c>},
    {Win::digit_glyph_1_inner_460072.address, &entry_inside_code<Win::digit_glyph_1_inner_460072>},
    {Win::digit_glyph_1_inner_460077.address, &entry_inside_code<Win::digit_glyph_1_inner_460077>},
    {Win::digit_glyph_1_inner_460080.address, &digit_glyph_shift_out<Win::digit_glyph_1_inner_460080>},
    {Win::digit_glyph_1_inner_460082.address, &entry_inside_code<Win::digit_glyph_1_inner_460082>},
    {Win::digit_glyph_2_inner_461be8.address, &entry_inside_code<Win::digit_glyph_2_inner_461be8>},
    {Win::digit_glyph_2_inner_462000.address, &entry_inside_code<Win::digit_glyph_2_inner_462000>},
};

// The first list is for DOS and the second for Windows; swapping them would pair one release with
// the other's addresses. The arrays above are static, so a new table has no effect until it is
// named here, and a table for both releases has to be named in both lists with its own L. As it
// stands the DOS list brings 4 + 1 + 3 + 4 + 9 = 21 entries and the Windows list 4 + 3 + 1 + 4 +
// 24 = 36.
const SubsystemFunctions span_loops_win_table{
    "span_loops_win",
    {icon_functions<Dos>, icon_functions_dos, status_functions<Dos>, glyph_functions<Dos>, glyph_traps_dos},
    {icon_functions<Win>, status_functions<Win>, status_traps_win, glyph_functions<Win>, glyph_traps_win},
};

}  // namespace kolv
