// The particle pass: flat particles are drawn straight through the driver's
// image slot, drifting ones through the sprite draw list; all of them age
// only on frames where the half-rate toggle reads 0.
#include "effects/particles.h"

#include <algorithm>

#include "effects/draw_list.h"
#include "effects/free_records.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
using P = ParticleRecord;

// Bit 15 of y alone makes a particle drifting; the other three kinds come from the top two bits of
// code. The two base kinds share one fade and one way of aging, and differ only in the base word
// they read and in how code is masked.
enum class Kind { drifting, burst, second_base, first_base };

// The order of the tests is the rule: y is asked first, so a drifting particle's code can be any
// table index, even one with bit 7 or 6 set. Bit 7 then wins over bit 6: code 0xC5 is burst, 0x45
// is second_base, 0x05 is first_base.
Kind kind_of(u16 y, u8 code) {
  if ((y & 0x8000u) != 0) return Kind::drifting;
  if ((code & 0x80u) != 0) return Kind::burst;
  if ((code & 0x40u) != 0) return Kind::second_base;
  return Kind::first_base;
}

// The image a visible particle shows, or nothing while its set isn't loaded.
template <class L>
bool particle_image(CpuState& c, Kind kind, u8 life, u8 code, u16& image) {
  switch (kind) {
    case Kind::first_base:
    case Kind::second_base: {
      const u16 base = rd16(c, L::particle_image_base + (kind == Kind::second_base ? 2 : 0));
      if (base == 0xFFFF) return false;
      // A life of 8 or more gives fade 0, 4 to 7 gives 1 and 0 to 3 gives 2, so the image moves on
      // two steps as life runs out.
      const u8 fade = static_cast<u8>(2 - std::min(life >> 2, 2));
      const u8 low = static_cast<u8>(fade + (kind == Kind::second_base ? code & 0x1Fu : code));
      image = static_cast<u16>(low + base);
      return true;
    }
    case Kind::burst: {
      // Life is compared as a signed byte: 62 to 127 is phase 0, 31 to 61 is phase 1, and
      // everything else, values from 128 up included, is phase 2.
      const i8 signed_life = static_cast<i8>(life);
      const u16 phase = signed_life >= 62 ? 0 : signed_life >= 31 ? 1 : 2;
      image = static_cast<u16>((code & 0x7Fu) + L::burst_image_first + phase);
      return true;
    }
    case Kind::drifting: {
      const u16 second = rd16(c, L::drift_image_base + 2);
      if ((life & 0x80u) != 0 && second != 0xFFFF) {
        image = static_cast<u16>((life & 0x7Fu) + second);
        return true;
      }
      const u16 first = rd16(c, L::drift_image_base);
      if (first == 0xFFFF) return false;
      image = static_cast<u16>(life + first);
      return true;
    }
  }
  return false;
}

// One aging step; the record is freed at the end of its course.
template <class L>
void age(CpuState& c, u32 r, Kind kind, u8 life, u8 code) {
  switch (kind) {
    case Kind::first_base:
    case Kind::second_base:
      wr8(c, r + P::life, life - 1u);
      // The record goes when life passes below 0, so a life of 3 lasts four steps: 2, 1, 0, then
      // 0xFF with bit 7 set.
      if (((life - 1u) & 0x80u) != 0) wr16(c, r + P::x, particle_free);
      return;
    case Kind::burst:
      wr8(c, r + P::life, life - 1u);
      // Here reaching 0 is the end, so a life of 3 lasts three steps, one fewer than for the base
      // kinds.
      if (static_cast<u8>(life - 1u) == 0) wr16(c, r + P::x, particle_free);
      return;
    case Kind::drifting: {
      const u32 velocity = L::drift_velocity_table + 4u * code;
      wr16(c, r + P::x, rd16(c, r + P::x) + rd16(c, velocity));
      // The stored y is negated, so subtracting the second velocity word adds it to the real y.
      wr16(c, r + P::y, rd16(c, r + P::y) - rd16(c, velocity + 2));
      const u8 counter = static_cast<u8>((life & 0x7Fu) + 1u);
      const u8 limit = rd16(c, L::drift_image_base) == L::drift_limit_test_value ? 6 : 5;
      // Counting from 0 with limit 5, the fifth step frees the record. The test is for equality,
      // so a counter must start below the limit.
      if (counter == limit) {
        wr16(c, r + P::x, particle_free);
      } else {
        wr8(c, r + P::life, counter | (life & 0x80u));
      }
      return;
    }
  }
}

}  // namespace

// On success EBP is the free record and carry is clear: record 3 gives the table start plus 18 and
// ECX 497. A full table gives carry set, ECX 0 and EBP just past the last record.
template <class L>
void find_free_particle(CpuState& c) {
  recomp::function_entry(c, L::find_free_particle);
  const u32 n = first_free_record(c, L::particle_table, particle_records, P::size);
  c.ebp = L::particle_table + n * P::size;
  c.ecx = particle_records - n;
  c.cf = n == particle_records ? 1 : 0;
  recomp::guest_return(c);
}

template <class L>
void update_particles(CpuState& c) {
  constexpr recomp::Routine self = L::update_particles;
  recomp::function_entry(c, self);
  for (u32 n = 0; n < particle_records; ++n) {
    const u32 r = L::particle_table + n * P::size;
    c.ebp = r;
    c.ecx = particle_records - n;
    recomp::service_check(c);
    const u16 x = rd16(c, r + P::x);
    if (x == particle_free) continue;
    const u16 y = rd16(c, r + P::y);
    const u8 life = rd8(c, r + P::life);
    const u8 code = rd8(c, r + P::code);
    const Kind kind = kind_of(y, code);
    // The signed 16-bit difference lets a particle left of the camera come out negative: x 10 with
    // camera 30 gives -20.
    const i16 vx = static_cast<i16>(x - get(c, L::camera_x));
    const u16 view_y = kind == Kind::drifting ? static_cast<u16>(-y) : y;
    const i16 vy = static_cast<i16>(view_y - get(c, L::camera_y));
    const bool visible = vx > -8 && vx < static_cast<i16>(get(c, L::view_width)) && vy > -8 &&
                         vy < static_cast<i16>(get(c, L::view_height));
    u16 image = 0;
    if (visible && particle_image<L>(c, kind, life, code, image)) {
      // The called drawing routine may change ECX and EBP, so both are kept on the guest stack and
      // popped in reverse order.
      recomp::push32(c, c.ecx);
      recomp::push32(c, c.ebp);
      recomp::set_ax(c, static_cast<u16>(vx));
      recomp::set_bx(c, static_cast<u16>(vy));
      recomp::set_cx(c, image);
      if (kind == Kind::drifting) {
        recomp::set_dx(c, 255);
        GUEST_CALL(c, L::add_sprite_to_draw_list, recomp::return_point(self, 1));
      } else {
        GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + driver_slot::draw_image),
                            recomp::return_point(self, 2));
      }
      c.ebp = recomp::pop32(c);
      c.ecx = recomp::pop32(c);
    }
    if (get(c, L::half_rate_toggle) != 0) continue;
    age<L>(c, r, kind, life, code);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_particle)
KOLV_FOR_BOTH_RELEASES(update_particles)

}  // namespace kolv
