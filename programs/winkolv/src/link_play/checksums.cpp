// The 16-bit CRC of a block of guest memory, least significant bit first,
// from 0, through the 256-word table in the game's image: for each byte,
// crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF]. The count is tested after
// each byte, so a count of 0 covers 65,536 bytes.
#include "link_play/checksums.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;

template <class L>
void crc16_block(CpuState& c) {
  recomp::function_entry(c, L::crc16_block);
  for (const u32 r : {c.eax, c.ebx, c.ecx, c.esi, c.edi}) push32(c, r);
  u16 crc = 0;
  u16 count = recomp::cx(c);
  do {
    const u8 index = static_cast<u8>(rd8(c, c.esi) ^ crc);
    ++c.esi;
    crc = static_cast<u16>((crc >> 8) ^ rd16(c, L::crc16_table + 2u * index));
    --count;
    recomp::service_check(c);
  } while (count != 0);
  c.edx = crc;
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(crc16_block)

}  // namespace kolv
