// Glide's values as the pixel pipeline reads them from a drawing state.
#pragma once

#include "cpu/types.h"

namespace recomp {

// Compare functions (depth and alpha tests); 7 and above always pass.
enum : u32 { cmp_never = 0, cmp_less, cmp_equal, cmp_lequal, cmp_greater, cmp_notequal, cmp_gequal };

// Combine sources: local constant (else iterated), other texture or constant
// (else iterated).
enum : u32 { local_constant = 1 };
enum : u32 { other_texture = 1, other_constant = 2 };

// Blend factors.
enum : u32 {
  blend_zero = 0,
  blend_src_alpha = 1,
  blend_colour = 2,  // destination colour as a source factor, source colour as a destination factor
  blend_one = 4,
  blend_one_minus_src_alpha = 5,
  blend_one_minus_colour = 6,
  blend_one_minus_dst_alpha = 7,
  blend_prefog_colour = 15,
};

}  // namespace recomp
