// The processor and memory speed probes.
#include <string>

#include "cpu/guest_strings.h"
#include "dos_startup/speed_probes.h"
#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 code_selector = 0x2B;
constexpr u32 direct_writes = 0x1071100;

class SpeedProbesDosTest : public DosPlatformLayerTest {
 protected:
  SpeedProbesDosTest() : saved_model(processor_model()) {
    wr32(t.c, Dos::cpu_cycle_counts, 100);
    wr32(t.c, Dos::cpu_cycle_counts + 4, 200);
    wr32(t.c, Dos::cpu_cycle_counts + 8, 300);
  }
  ~SpeedProbesDosTest() override { processor_model() = saved_model; }
  ProcessorModel saved_model;

  // A far call: the code selector dword, then the return address.
  void run_far(recomp::Routine r) {
    recomp::push32(t.c, code_selector);
    ASSERT_TRUE(t.run(r.address));
    EXPECT_EQ(t.c.esp, initial_stack_pointer);
    EXPECT_EQ(t.c.interrupts_disabled, 0);
  }
  // The leaf-0 vendor dwords EBX, EDX, ECX as text, and the space after.
  static std::string expected_vendor() {
    std::string text;
    for (const u32 word : {0x756E6547u, 0x49656E69u, 0x6C65746Eu})
      for (u32 k = 0; k < 4; ++k) text += static_cast<char>(word >> (8 * k));
    return text + ' ';
  }
  std::string vendor() {
    std::string text;
    for (u32 i = 0; i < 13; ++i) text += static_cast<char>(rd8(t.c, Dos::cpu_vendor_text + i));
    return text;
  }
};

// Processors whose AC or ID bit stays as it was, and one whose CPUID has
// no leaf 1.
u32 flags_without_ac(const CpuState& c) { return recomp::pack_eflags(c) & ~0x40000u; }
u32 flags_without_id(const CpuState& c) { return recomp::pack_eflags(c) & ~0x200000u; }
void cpuid_leaf_0_only(CpuState& c) {
  c.eax = 0;
  c.ebx = 0x756E6547, c.edx = 0x49656E69, c.ecx = 0x6C65746E;
}

TEST_F(SpeedProbesDosTest, ProcessorFamily) {
  run_far(Dos::detect_cpu_type);
  EXPECT_EQ(t.c.eax & 0xFF, 5u);
  EXPECT_EQ(get(t.c, Dos::processor_family), 5);
  EXPECT_EQ(get(t.c, Dos::cpuid_usable), 1);
  EXPECT_EQ(vendor(), expected_vendor());

  struct Case {
    u32 (*push_flags)(const CpuState&);
    void (*cpuid)(CpuState&);
    u8 family, usable;
    bool vendor_written;
  };
  const Case cases[] = {
      {&flags_without_ac, processor_model().cpuid, 3, 0, false},
      {&flags_without_id, processor_model().cpuid, 4, 0, false},
      {&recomp::pack_eflags, &cpuid_leaf_0_only, 4, 1, true},
  };
  for (const Case& k : cases) {
    for (u32 i = 0; i < 13; ++i) wr8(t.c, Dos::cpu_vendor_text + i, 0);
    processor_model().push_flags = k.push_flags;
    processor_model().cpuid = k.cpuid;
    put(t.c, Dos::cpuid_usable, 7);
    run_far(Dos::detect_cpu_type);
    EXPECT_EQ(t.c.eax & 0xFF, k.family);
    EXPECT_EQ(get(t.c, Dos::processor_family), k.family);
    EXPECT_EQ(get(t.c, Dos::cpuid_usable), k.usable);
    EXPECT_EQ(vendor() == expected_vendor(), k.vendor_written) << int{k.family};
  }
}

TEST_F(SpeedProbesDosTest, ClockFromOneTimerTick) {
  // The runtime's timer channel 2 reads FFh: one tick.
  put(t.c, Dos::processor_family, 5);
  run_far(Dos::measure_cpu_speed);
  EXPECT_EQ(t.c.eax, 1193180u * 300 / 1000000);
  EXPECT_EQ(t.c.eax, 357u);
  EXPECT_EQ(t.c.ebx, 2u);
  EXPECT_EQ(t.c.ecx, 1000000u);
}

TEST_F(SpeedProbesDosTest, ClockFromScriptedCounts) {
  struct Case {
    u8 family;
    u32 low, high, mhz;
  };
  const Case cases[] = {
      {4, 0x00, 0x00, 1193180u * 200 / 1000000},        // a count of 0 is taken as 1
      {4, 0x00, 0xFF, 1193180u * 200 / 256 / 1000000},  // -FF00h = 256 ticks
      {3, 0x9C, 0xFF, 1193180u * 100 / 100 / 1000000},  // -FF9Ch = 100 ticks, the loop path
  };
  for (const Case& k : cases) {
    t.script_port(0x42, {k.low, k.high});
    put(t.c, Dos::processor_family, k.family);
    run_far(Dos::measure_cpu_speed);
    EXPECT_EQ(t.c.eax, k.mhz) << int{k.family} << " " << k.low << " " << k.high;
  }
  // The timer: B8h on port 43h, the gate bit on port 61h, a start count of 0.
  bool control = false, gate = false;
  for (const recomp::testing::PortAccess& a : t.ports()) {
    if (a.write && a.port == 0x43 && a.value == 0xB8) control = true;
    if (a.write && a.port == 0x61 && (a.value & 1) != 0) gate = true;
  }
  EXPECT_TRUE(control);
  EXPECT_TRUE(gate);
}

TEST_F(SpeedProbesDosTest, VideoMemoryRating) {
  t.stub(direct_writes, {.kept = kept::none});
  wr32(t.c, Dos::render_driver_table + 4 * 32, direct_writes);
  // Under the runtime both copies take one tick: ratio 10, rating 0.
  run_far(Dos::rate_video_memory_speed);
  EXPECT_EQ(t.c.eax & 0xFF, 0u);
  ASSERT_EQ(t.calls().size(), 1u);

  struct Case {
    u32 main_ticks, video_ticks, rating;
  };
  const Case cases[] = {{10, 24, 0}, {10, 25, 1}, {10, 50, 2}, {4, 40, 3}, {1, 20, 4}, {1, 200, 4}, {20, 99, 1}};
  for (const Case& k : cases) {
    const u32 main_count = (0x10000 - k.main_ticks) & 0xFFFF, video_count = (0x10000 - k.video_ticks) & 0xFFFF;
    t.script_port(0x42, {main_count & 0xFF, main_count >> 8, video_count & 0xFF, video_count >> 8});
    run_far(Dos::rate_video_memory_speed);
    EXPECT_EQ(t.c.eax & 0xFF, k.rating) << k.main_ticks << " " << k.video_ticks;
  }
  // A main-memory count of 0: no division, AL as it fell.
  t.script_port(0x42, {0, 0, 0x34, 0x12});
  run_far(Dos::rate_video_memory_speed);
  EXPECT_EQ(t.c.eax & 0xFFFF, (0x10000u - 0x1234u) & 0xFFFF);
}

}  // namespace
}  // namespace kolv::testing
