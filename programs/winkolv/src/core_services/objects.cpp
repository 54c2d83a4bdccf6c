// The current object's record, with the register results its fifty-odd
// callers use.
#include "core_services/objects.h"

namespace kolv {

// EBP = EAX = the record of `current_object_id`; ECX = 20 + 16 x (flags98 &
// 3); DX = the high word of the 16-bit product. The id isn't tested: 0 wraps
// to 65535 and lands past the table, as in the game. Flags: CF and OF as the
// multiply leaves them (set when the product needs DX, for no valid id), ZF
// set and SF clear.
template <class L>
void current_object_record(CpuState& c) {
  recomp::function_entry(c, L::current_object_record);
  const u32 product = u32{static_cast<u16>(get(c, L::current_object_id) - 1)} * OBJECT_RECORD_SIZE;
  recomp::set_dx(c, product >> 16);
  c.eax = L::object_table + (product & 0xFFFF);
  c.ebp = c.eax;
  c.ecx = (recomp::rd8(c, c.eax + ObjectRecord::flags98) & 3u) * 16 + 20;
  c.cf = c.of = (product >> 16) != 0;
  c.zf = 1;
  c.sf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(current_object_record)

}  // namespace kolv
