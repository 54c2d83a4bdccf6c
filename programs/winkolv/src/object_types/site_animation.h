// The animation of a worker's site, put into the sprite draw list.
#pragma once

#include "layout/layout.h"

namespace kolv {

// A part of a site animation: frames of 8 bytes.
namespace SitePartFrame {
inline constexpr u32 size = 8;
inline constexpr u32 dx = 0;      // s16
inline constexpr u32 dy = 2;      // s16
inline constexpr u32 sprite = 4;  // u16
inline constexpr u32 marker = 6;  // s16, -1 on the end frame
}  // namespace SitePartFrame

template <class L> void draw_site_animation(CpuState& c);

}  // namespace kolv
