// The processor family (386, 486 or the one CPUID reports), the clock in MHz
// from a run of code timed against timer channel 2, and a rating of video
// memory by a copy timed there and in main memory.
#include "dos_startup/speed_probes.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::i32;
using recomp::i8;
using recomp::return_point;

// Tells the processor's family by trying which flag bits it can hold, then times work on timer
// channel 2 to get a clock speed and a video memory rating. The family comes first:
// detect_cpu_type stores it, and measure_cpu_speed reads it to choose the timed code and the cycle
// count. Both timings go through start_timer_2 and read_elapsed_count and hold interrupts off in
// between, since an interrupt would add ticks of its own. The rating also needs the render driver
// table filled in, because it calls through one of its slots.
constexpr u32 alignment_check_flag = 0x40000;
constexpr u32 identification_flag = 0x200000;
constexpr u8 family_386 = 3, family_486 = 4;
constexpr u32 vendor_space = 12;

constexpr u16 timer_control_port = 0x43, timer_2_port = 0x42, speaker_port = 0x61;
constexpr u32 timer_2_strobe = 0xB8;  // channel 2, low then high byte, mode 4
constexpr u32 timer_clock = 1193180;
constexpr u32 one_million = 1000000;
constexpr u32 slow_loop_turns = 1000;
constexpr u32 copy_dwords = 200;
constexpr u32 video_direct_writes_slot = 32;
constexpr u32 ratio_scale = 10;

// The execution core's CPUID: the family 5 answer, model and stepping 0.
void core_cpuid(CpuState& c) {
  if (c.eax == 0) {
    c.eax = 1;
    c.ebx = 0x756E6547;
    c.edx = 0x49656E69;
    c.ecx = 0x6C65746E;
  } else {
    c.eax = 5u << 8;
    c.ebx = 0;
    c.ecx = 0;
    c.edx = 0x1BF;
  }
}

void start_timer_2(CpuState& c) {
  recomp::write_io_port(c, timer_control_port, 1, timer_2_strobe);
  // Raises bit 0, the gate that lets channel 2 count; the port's other bits go back as they were
  // read.
  const u32 gate = recomp::read_io_port(c, speaker_port, 1) | 1;
  recomp::write_io_port(c, speaker_port, 1, gate);
  // Two zero bytes load the count 0, which the timer takes as 65536. The gate is already open, so
  // counting starts from this load.
  recomp::write_io_port(c, timer_2_port, 1, 0);
  recomp::write_io_port(c, timer_2_port, 1, 0);
}

// The ticks since the timer started (from 0, that is 65536), in AX.
void read_elapsed_count(CpuState& c) {
  recomp::set_al(c, recomp::read_io_port(c, timer_2_port, 1));
  recomp::set_ah(c, recomp::al(c));
  recomp::set_al(c, recomp::read_io_port(c, timer_2_port, 1));
  // The low byte was read first and moved to AH, so the halves are joined crosswise. Low 9Ch and
  // high FFh make FF9Ch (65436), and 0 less that is 100 ticks in 16 bits.
  const u32 counter = u32{recomp::al(c)} << 8 | recomp::ah(c);
  recomp::set_ax(c, 0u - counter);
}

}  // namespace

ProcessorModel& processor_model() {
  static ProcessorModel model{&recomp::pack_eflags, &recomp::unpack_eflags, &core_cpuid};
  return model;
}

void detect_cpu_type(CpuState& c) {
  recomp::function_entry(c, L::detect_cpu_type);
  const ProcessorModel& cpu = processor_model();
  put(c, L::cpuid_usable, 0);
  c.ecx = cpu.push_flags(c);
  // A 386 cannot hold this flag: it reads back unchanged and the XOR below gives 0.
  cpu.pop_flags(c, c.ecx ^ alignment_check_flag);
  c.eax = cpu.push_flags(c) ^ c.ecx;
  put(c, L::processor_family, family_386);
  if (c.eax == 0) {
    recomp::set_al(c, family_386);
    return recomp::far_return(c);
  }
  cpu.pop_flags(c, c.ecx);
  put(c, L::processor_family, family_486);
  // A processor that can flip this flag has CPUID; on a plain 486 the XOR gives 0 again.
  cpu.pop_flags(c, c.ecx ^ identification_flag);
  c.eax = cpu.push_flags(c) ^ c.ecx;
  if (c.eax == 0) {
    recomp::set_al(c, family_486);
    return recomp::far_return(c);
  }
  put(c, L::cpuid_usable, 1);
  c.eax = 0;
  cpu.cpuid(c);
  recomp::wr32(c, L::cpu_vendor_text, c.ebx);
  recomp::wr32(c, L::cpu_vendor_text + 4, c.edx);
  recomp::wr32(c, L::cpu_vendor_text + 8, c.ecx);
  recomp::wr8(c, L::cpu_vendor_text + vendor_space, ' ');
  // EAX holds the highest CPUID function. Below 1 there is no family to ask for, so the stored 486
  // stands.
  if (static_cast<i32>(c.eax) < 1) {
    recomp::set_al(c, get(c, L::processor_family));
    return recomp::far_return(c);
  }
  c.eax = 1;
  cpu.cpuid(c);
  // The family is in bits 8 to 11: an answer of 500h gives 5.
  put(c, L::processor_family, static_cast<u8>((c.eax >> 8) & 0x0F));
  recomp::set_al(c, get(c, L::processor_family));
  recomp::far_return(c);
}

void measure_cpu_speed(CpuState& c) {
  recomp::function_entry(c, L::measure_cpu_speed);
  const u8 family = get(c, L::processor_family);
  c.interrupts_disabled = 1;
  if (static_cast<i8>(family) <= static_cast<i8>(family_386)) {
    c.ecx = slow_loop_turns;
    start_timer_2(c);
    // LOOP to itself until ECX is 0; each jump back is a service point,
    // where the interrupts stay held back.
    while (--c.ecx != 0) recomp::service_check(c);
  } else {
    c.ecx = 0;
    start_timer_2(c);
    // The timed run of register-only instructions.
    c.eax = 0x80000000u;
    c.ecx = 31;
  }
  read_elapsed_count(c);
  c.interrupts_disabled = 0;
  // The ticks become the divisor below, so 0 counts as 1.
  if (recomp::ax(c) == 0) recomp::set_ax(c, 1);
  c.ecx = recomp::ax(c);
  c.eax = timer_clock;
  c.ebx = static_cast<u32>(family) - family_386;
  if (family < family_386) return recomp::far_return(c);
  // MHz = timer clock x cycles / ticks / 1000000. With 10000 cycles and 119 ticks: 11931800000 /
  // 119 = 100267226, which gives 100. The product needs 64 bits.
  const u64 product = u64{c.eax} * recomp::rd32(c, L::cpu_cycle_counts + 4 * c.ebx);
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(product >> 32);
  recomp::divide_u32(c, c.ecx);
  c.ecx = one_million;
  c.edx = 0;
  recomp::divide_u32(c, c.ecx);
  recomp::far_return(c);
}

void rate_video_memory_speed(CpuState& c) {
  constexpr recomp::Routine self = L::rate_video_memory_speed;
  recomp::function_entry(c, self);
  // Source and destination are the same, so the copy leaves the memory's contents as they were.
  c.esi = c.edi = L::memory_speed_test_area;
  c.ecx = copy_dwords;
  c.interrupts_disabled = 1;
  start_timer_2(c);
  recomp::move_string(c, 4, 1);
  read_elapsed_count(c);
  c.interrupts_disabled = 0;
  c.ebx = recomp::ax(c);
  // Keeps the main memory ticks over the driver call.
  recomp::push32(c, c.ebx);
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + 4 * video_direct_writes_slot),
                      return_point(self, 1));
  c.ebx = recomp::pop32(c);
  c.esi = c.edi = L::video_speed_test_area;
  c.interrupts_disabled = 1;
  c.eax = timer_2_strobe;
  c.ecx = copy_dwords;
  start_timer_2(c);
  recomp::move_string(c, 4, 1);
  read_elapsed_count(c);
  c.interrupts_disabled = 0;
  // No main memory ticks would mean a division by 0.
  if (c.ebx == 0) return recomp::far_return(c);
  c.ecx = ratio_scale;
  const u32 product = u32{recomp::ax(c)} * recomp::cx(c);
  recomp::set_ax(c, product);
  recomp::set_dx(c, product >> 16);
  recomp::divide_u16(c, recomp::bx(c));
  recomp::set_bx(c, recomp::ax(c));
  const u32 ratio = recomp::bx(c);
  // The ratio is in tenths: 90 video ticks against 30 give 900 / 30 = 30, rating 1. A higher
  // rating means slower video memory.
  const u32 rating = ratio < 25 ? 0 : ratio < 50 ? 1 : ratio < 100 ? 2 : ratio < 200 ? 3 : 4;
  recomp::set_al(c, rating);
  recomp::far_return(c);
}

}  // namespace kolv
