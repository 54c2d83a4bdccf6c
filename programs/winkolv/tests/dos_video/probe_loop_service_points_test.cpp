// The service points of the SVGA driver's probes: the video BIOS tally's
// loops and the DAC probe's polling loops pass one on each pass; the page
// touch runs straight through without any.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

class SvgaProbeServicePoints : public SvgaDriverHarness {
 public:
  SvgaProbeServicePoints() {
    for (const u32 text : {L::dac_chipset_24_text, L::dac_default_text, L::dac_hidden_8e_text,
                           L::dac_upper_bits_lost_text, L::dac_reads_zero_text, L::dac_keeps_ff_text,
                           L::dac_other_text})
      set_text(text, "dac");
    stub(L::reset_hidden_dac_sequence, {.body = {}, .kept = kept::all & ~kept::eax});
    stub(L::open_hidden_dac_register, {.body =
                                           [this](CpuState& c) {
                                             recomp::put(c, L::hidden_dac_value, hidden_value);
                                             c.eax = hidden_value;
                                           },
                                       .kept = kept::all & ~kept::eax});
  }
  u16 hidden_value = 0xFF;

  std::size_t count_run(recomp::Routine r) {
    forget();
    t.count_service_points();
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    return n;
  }
};

TEST_F(SvgaProbeServicePoints, TheDacPollsPassOnePerRead) {
  struct Case {
    const char* what;
    u32 settle_passes;  // reads of the pixel mask until two agree
    bool hidden_8e;
    u32 hidden_reads;  // reads of the countdown loop
    bool found;        // the last of them gives 8Eh
  };
  const Case cases[] = {
      {"settled at once, no hidden value", 1, false, 0, false},
      {"settled after 2", 2, false, 0, false},
      {"settled after 9", 9, false, 0, false},
      {"8Eh back at once", 1, true, 1, true},
      {"8Eh back at the fourth read", 3, true, 4, true},
      {"8Eh at the eighth", 30, true, 8, true},
      {"8Eh never back: eight reads", 2, true, 8, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    set_chipset(5);
    std::vector<u8> reads;
    for (u32 i = 1; i <= k.settle_passes; ++i) reads.push_back(static_cast<u8>(0x10 + i));
    reads.push_back(reads.back());
    for (u32 i = 1; i <= k.hidden_reads; ++i) reads.push_back(k.found && i == k.hidden_reads ? 0x8E : 0x40);
    scripted_reads[0x3C6] = reads;
    hidden_value = k.hidden_8e ? 0x8E : 0x33;
    std::size_t low = k.settle_passes - 1, high = k.settle_passes;
    if (k.hidden_reads > 0) low += k.hidden_reads - 1, high += k.hidden_reads;
    const std::size_t n = count_run(L::detect_dac_type);
    EXPECT_GE(n, low);
    EXPECT_LE(n, high);
    EXPECT_TRUE(scripted_reads[0x3C6].empty()) << "every scripted read was made";
  }
  set_chipset(24);
  EXPECT_EQ(count_run(L::detect_dac_type), 0u);
}

TEST_F(SvgaProbeServicePoints, TheBiosTallyPassesOnePerSlotOfEachLoop) {
  stub(L::call_video_bios, {.body = {}, .kept = kept::all});
  for (const u16 es : {0x0000, 0xC000, 0xC800}) {
    SCOPED_TRACE(es);
    set_word(L::VideoBiosSegRegs, es);
    const std::size_t n = count_run(L::locate_video_bios);
    // Three loops over the seven slots are spelled out; the fourth is no
    // longer than they are.
    EXPECT_GE(n, 3u * 6);
    EXPECT_LE(n, 4u * 7);
    EXPECT_EQ(calls_of(L::call_video_bios).size(), 7u);
  }
}

TEST_F(SvgaProbeServicePoints, ThePageTouchPassesNone) {
  set_byte(L::idle_work_flag.address, 1);
  set_byte(L::frame_tick_count.address, 3);
  for (const auto& [count, deadline] : {std::pair<u32, u8>{0, 9}, {8192, 9}, {1048576, 9}, {0xFFFFFFFF, 9}, {8192, 2}}) {
    SCOPED_TRACE(std::to_string(count) + " bytes, deadline " + std::to_string(deadline));
    t.c.edi = 0x400000;
    t.c.ecx = count;
    t.c.esi = L::high_resolution_flag.address;
    t.c.eax = deadline;
    EXPECT_EQ(count_run(L::touch_pages), 0u);
  }
  // The whole walk over its six ranges, the page touch included.
  recomp::put(t.c, L::link_range_size, 0x3000u);
  recomp::put(t.c, L::link_range_a_address, 0x500000u);
  recomp::put(t.c, L::link_range_b_address, 0x510000u);
  for (u32 record = 0; record < 3; ++record) {
    set_dword(L::MemoryRegionTable + 8 * record, 0x20000);
    set_dword(L::MemoryRegionTable + 8 * record + 4, 0x600000 + 0x40000 * record);
  }
  set_byte(L::idle_work_flag.address, 0);
  t.c.eax = 9;
  EXPECT_EQ(count_run(L::touch_working_memory), 0u);
}

}  // namespace
}  // namespace kolv
