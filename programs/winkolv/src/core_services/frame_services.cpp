// Small services of the game frame: the point list, the frame countdown,
// one-line resets, the empty hooks the frame calls, and the free-memory
// queries.
#include "core_services/frame_services.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

constexpr u32 point_entries = 40;
// An entry is four 16-bit words, and a zero first word marks it as free, which is how `add_point`
// finds room.
constexpr u32 point_entry_size = 8;
constexpr u32 order_point_entries = 20;
constexpr u16 countdown_idle = 4080;

}  // namespace

// Zeroes the list as 40 * 8 / 4 = 80 dwords, so every entry's first word reads as free again, and
// resets the count to match.
template <class L>
void clear_point_list(CpuState& c) {
  recomp::function_entry(c, L::clear_point_list);
  c.eax = 0;
  c.edi = L::point_list;
  for (c.ecx = point_entries * point_entry_size / 4; c.ecx != 0; --c.ecx, c.edi += 4) wr32(c, c.edi, c.eax);
  put(c, L::point_list_count, 0);
  guest_return(c);
}

template <class L>
void set_side_dependent_byte(CpuState& c) {
  recomp::function_entry(c, L::set_side_dependent_byte);
  put(c, L::side_dependent_byte, 0);
  if (get(c, L::local_player_side) != 0) put(c, L::side_dependent_byte, 120);
  guest_return(c);
}

template <class L>
void step_frame_countdown(CpuState& c) {
  recomp::function_entry(c, L::step_frame_countdown);
  const u16 count = get(c, L::frame_countdown);
  // A count of 0 still passes this test: it wraps to 65535 and the hook is called. From then on
  // the value is at or above 4080, so the hook is called once per countdown. Starting from 2, the
  // third call reaches it.
  if (count >= countdown_idle) return guest_return(c);
  put(c, L::frame_countdown, count - 1);
  if (count == 0) GUEST_CALL(c, L::empty_service_hook, return_point(L::step_frame_countdown, 1));
  guest_return(c);
}

template <class L>
void get_free_memory_kb(CpuState& c) {
  recomp::function_entry(c, L::get_free_memory_kb);
  if constexpr (L::is_dos) {
    push32(c, c.eax);
    push32(c, c.edi);
    recomp::set_ax(c, 0x0500);  // DPMI: free memory information
    c.edi = L::dpmi_memory_info;
    recomp::raise_software_interrupt(c, 0x31);
    c.edi = pop32(c);
    c.eax = pop32(c);
    // The first dword of the block filled in by DPMI is the largest free block in bytes, here
    // turned into KB. ZF is set by hand to go with EDX, and EAX and EDI come back unchanged.
    c.edx = recomp::rd32(c, L::dpmi_memory_info) >> 10;
    c.zf = c.edx == 0;
  } else {
    c.edx = 8192;
  }
  guest_return(c);
}

// The DOS release's own services.
namespace {
using D = Dos;
}  // namespace

// Takes the entry's four words in DX, AX, BX and CX and puts them in the first free entry. DX must
// not be zero, or the entry would still count as free. With all 40 entries taken, nothing is
// stored and the count stays.
void add_point(CpuState& c) {
  recomp::function_entry(c, D::add_point);
  // ECX is needed as the loop counter, so the caller's value waits in EBP, which callers must
  // therefore save themselves.
  c.ebp = c.ecx;
  c.esi = D::point_list;
  for (c.ecx = point_entries; c.ecx != 0; --c.ecx, c.esi += point_entry_size) {
    if (rd16(c, c.esi) != 0) continue;
    wr16(c, c.esi, recomp::dx(c));
    wr16(c, c.esi + 2, recomp::ax(c));
    wr16(c, c.esi + 4, recomp::bx(c));
    wr16(c, c.esi + 6, recomp::bp(c));
    put(c, D::point_list_count, get(c, D::point_list_count) + 1);
    recomp::set_cx(c, recomp::bp(c));
    return guest_return(c);
  }
  guest_return(c);
}

// Reads 6-byte records at ESI until a first word of 0xFFFF or until BP records are taken: with BP
// = 3 it passes 2, 1 and 0, then stops at -1.
void add_points_from_list(CpuState& c) {
  recomp::function_entry(c, D::add_points_from_list);
  for (;; recomp::service_check(c)) {
    const u32 record = c.esi;
    recomp::set_bp(c, recomp::bp(c) - 1);
    if (static_cast<i16>(recomp::bp(c)) < 0) break;
    const u16 x = rd16(c, record);
    if (x == 0xFFFF) break;
    recomp::set_dx(c, 2);
    recomp::set_ax(c, x);
    recomp::set_bx(c, rd16(c, record + 2));
    recomp::set_cx(c, rd16(c, record + 4));
    // `add_point` overwrites EBP, which holds the remaining count here, and also moves ESI, so the
    // next record is found from `record`.
    push32(c, c.ebp);
    GUEST_CALL(c, D::add_point, return_point(D::add_points_from_list, 1));
    c.ebp = pop32(c);
    c.esi = record + 6;
  }
  guest_return(c);
}

void add_point_pair(CpuState& c) {
  recomp::function_entry(c, D::add_point_pair);
  recomp::set_ax(c, rd16(c, c.esi - 8));
  recomp::set_bx(c, rd16(c, c.esi - 6));
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.esi);
  recomp::set_dx(c, 2);
  // The first point gets CX + 1; the pop below brings back the original CX for the second, which
  // differs from it also in DX.
  recomp::set_cx(c, recomp::cx(c) + 1);
  GUEST_CALL(c, D::add_point, return_point(D::add_point_pair, 1));
  c.esi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::set_dx(c, 0x0302);
  GUEST_CALL(c, D::add_point, return_point(D::add_point_pair, 2));
  guest_return(c);
}

void reset_small_globals(CpuState& c) {
  recomp::function_entry(c, D::reset_small_globals);
  put(c, D::small_global_a, 2);
  put(c, D::small_global_b, 0);
  put(c, D::small_global_c, 0);
  put(c, D::small_global_d, 26);
  put(c, D::small_global_e, 0xFFFF);
  put(c, D::small_global_f, 0xFFFF);
  guest_return(c);
}

void clear_order_point_table(CpuState& c) {
  recomp::function_entry(c, D::clear_order_point_table);
  for (u32 k = 0; k < order_point_entries; ++k) wr32(c, D::order_point_table + 4 * k, 0xFFFFFFFFu);
  guest_return(c);
}

void clear_order_dword(CpuState& c) {
  recomp::function_entry(c, D::clear_order_dword);
  put(c, D::cleared_order_dword, 0);
  guest_return(c);
}

// The result is in the flags alone, set as a test of the byte against itself would: 0x80 gives SF
// = 1 and ZF = 0.
void keep_view_width_test(CpuState& c) {
  recomp::function_entry(c, D::keep_view_width_test);
  const u8 value = get(c, D::view_width_test_byte);
  c.zf = value == 0;
  c.sf = value >> 7;
  c.cf = 0;
  c.of = 0;
  c.last_result = value;
  guest_return(c);
}

void get_free_dos_memory_kb(CpuState& c) {
  recomp::function_entry(c, D::get_free_dos_memory_kb);
  // 0xFFFF paragraphs is nearly 1 MB, more than DOS memory can offer. The answer in BX is in
  // paragraphs, 64 to the KB, so 36864 becomes 576.
  c.ebx = 0xFFFF;
  recomp::set_ax(c, 0x0100);  // DPMI: allocate DOS memory; fails and gives the largest block
  recomp::raise_software_interrupt(c, 0x31);
  c.ebx = c.edx = recomp::bx(c) >> 6;
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_point_list)
KOLV_FOR_BOTH_RELEASES(set_side_dependent_byte)
KOLV_FOR_BOTH_RELEASES(step_frame_countdown)
KOLV_FOR_BOTH_RELEASES(get_free_memory_kb)

}  // namespace kolv
