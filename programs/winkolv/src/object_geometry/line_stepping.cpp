/*
 * Walks a straight line through a three-dimensional grid with integer error terms, in the manner
 * of Bresenham. `set_up_line` has to run first: it rewrites the end points in place and picks the
 * step routine of the longest axis. Each `step_line` then moves the start fields one unit along
 * that axis, so they hold the current point. The set-up returns the deltas only in registers,
 * while the steps read them from `working_point`, so they must be stored there before the first
 * step.
 */
#include "object_geometry/line_stepping.h"

#include <utility>

namespace kolv {

namespace {

template <class L>
struct Block {
  static constexpr recomp::Global<u16> start[3] = {L::sight_line_start_x, L::sight_line_start_y, L::sight_line_start_z};
  static constexpr recomp::Global<u16> end[3] = {L::sight_line_end_x, L::sight_line_end_y, L::sight_line_end_z};
  static constexpr recomp::Global<u16> sign[3] = {L::sight_line_sign_x, L::sight_line_sign_y, L::sight_line_sign_z};
  static constexpr recomp::Global<u16> error[3] = {L::sight_line_error_x, L::sight_line_error_y, L::sight_line_error_z};
  static constexpr recomp::Global<u16> delta[3] = {L::working_point_x, L::working_point_y, L::working_point_z};
};

constexpr bool negative(u16 v) { return (v & 0x8000) != 0; }
constexpr bool greater(u16 a, u16 b) { return static_cast<i16>(a) > static_cast<i16>(b); }

}  // namespace

template <class L>
void set_up_line(CpuState& c, const u32 (&step_routines)[3]) {
  using B = Block<L>;
  // A zero z stays zero; others rise by one, so 3 becomes 4.
  for (const auto& z : {L::sight_line_start_z, L::sight_line_end_z})
    if (get(c, z) != 0) put(c, z, get(c, z) + 1);
  // Only x and y are scaled: pixel 100 becomes tile 6.
  for (u32 k = 0; k < 2; ++k) {
    put(c, B::start[k], get(c, B::start[k]) >> 4);
    put(c, B::end[k], get(c, B::end[k]) >> 4);
  }
  for (const auto& s : B::sign) put(c, s, 1);
  // Swapping the ends, also when x is equal, keeps the x delta from being negative, so only y and
  // z need a sign.
  if (!greater(get(c, L::sight_line_end_x), get(c, L::sight_line_start_x))) {
    for (u32 k = 0; k < 3; ++k) {
      const u16 a = get(c, B::start[k]);
      put(c, B::start[k], get(c, B::end[k]));
      put(c, B::end[k], a);
    }
  }
  u16 d[3];
  for (u32 k = 0; k < 3; ++k) {
    d[k] = get(c, B::end[k]) - get(c, B::start[k]);
    if (k != 0 && negative(d[k])) {
      put(c, B::sign[k], 0xFFFF);
      d[k] = -d[k];
    }
  }
  u32 major;
  // On ties y wins over x, and z must be strictly longer: 5, 5, 5 picks y.
  if (greater(d[0], d[1]))
    major = greater(d[2], d[0]) ? 2 : 0;
  else
    major = greater(d[2], d[1]) ? 2 : 1;
  const u16 half = d[major] >> 1;
  put(c, L::sight_line_step_count, d[major]);
  for (u32 k = 0; k < 3; ++k) put(c, B::error[k], k == major ? 0 : half);
  put(c, L::sight_step_routine, step_routines[major]);
  recomp::set_ax(c, d[0]);
  recomp::set_bx(c, d[1]);
  recomp::set_cx(c, d[2]);
  recomp::set_dx(c, half);
}

template <class L, LineAxis M>
void step_line(CpuState& c) {
  using B = Block<L>;
  constexpr u32 m = static_cast<u32>(M);
  constexpr u32 a = m == 0 ? 1 : 0;
  constexpr u32 b = m == 2 ? 1 : 2;
  u16 p[3] = {get(c, L::sight_line_start_x), get(c, L::sight_line_start_y), get(c, L::sight_line_start_z)};
  p[m] += get(c, B::sign[m]);
  u16 e[2];
  const u32 minors[2] = {a, b};
  for (u32 k = 0; k < 2; ++k) {
    const u32 axis = minors[k];
    // With major delta 8, minor delta 3 and error 4, the first step leaves 1; the second gives -2,
    // which becomes 6 and moves the minor axis.
    e[k] = get(c, B::error[axis]) - get(c, B::delta[axis]);
    if (negative(e[k])) {
      e[k] += get(c, B::delta[m]);
      p[axis] += get(c, B::sign[axis]);
    }
  }
  for (u32 k = 0; k < 3; ++k) put(c, B::start[k], p[k]);
  put(c, B::error[a], e[0]);
  put(c, B::error[b], e[1]);
  recomp::set_ax(c, p[0]);
  recomp::set_bx(c, p[1]);
  recomp::set_dx(c, p[2]);
  recomp::set_si(c, e[0]);
  recomp::set_di(c, e[1]);
}

template void set_up_line<Dos>(CpuState&, const u32 (&)[3]);
template void set_up_line<Win>(CpuState&, const u32 (&)[3]);
template void step_line<Dos, LineAxis::x>(CpuState&);
template void step_line<Dos, LineAxis::y>(CpuState&);
template void step_line<Dos, LineAxis::z>(CpuState&);
template void step_line<Win, LineAxis::x>(CpuState&);
template void step_line<Win, LineAxis::y>(CpuState&);
template void step_line<Win, LineAxis::z>(CpuState&);

}  // namespace kolv
