#include <string>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

// A DAC model behind port 3C6h: after a read of 3C8h, four reads of 3C6h
// open the hidden command register for the next access.
class SvgaDacProbe : public SvgaDriverHarness {
 public:
  bool has_hidden = true;
  u8 hidden_keeps = 0xFF;  // the bits of the command register that take writes
  u8 hidden = 0x00;
  u8 mask = 0xFF;
  int reads = 0;
  bool plain_ff = false;   // a port that is not there: FFh, writes dropped
  std::vector<u8> mask_reads;  // scripted pixel-mask reads first

  SvgaDacProbe() {
    const std::pair<u32, const char*> texts[] = {
        {L::dac_chipset_24_text, "c24"}, {L::dac_default_text, "plain"}, {L::dac_hidden_8e_text, "8e"},
        {L::dac_upper_bits_lost_text, "upper"}, {L::dac_reads_zero_text, "zero"}, {L::dac_keeps_ff_text, "ff"},
        {L::dac_other_text, "other"}};
    for (const auto& [address, s] : texts) set_text(address, s);
    for (u32 k = 0; k < 7; ++k) set_dword(L::DacTypeCodes + 4 * k, 0x100 + k);
    stub(L::inp, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const u32 port = t.calls().back().eax & 0xFFFF;
           u8 v = 0xFF;
           if (port == 0x3C8) {
             reads = 0;
           } else if (port == 0x3C6 && !plain_ff) {
             if (!mask_reads.empty()) {
               v = mask_reads.front();
               mask_reads.erase(mask_reads.begin());
             } else if (reads == 4 && has_hidden) {
               v = hidden;
               reads = 0;
             } else {
               v = mask;
               ++reads;
             }
           }
           port_log.push_back({false, port, v});
           c.eax = v;
         }));
    stub(L::outp, keeping(kept::all & ~(kept::eax | kept::edx), [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           const u32 port = call.eax & 0xFFFF;
           const u8 v = call.edx & 0xFF;
           if (port == 0x3C6 && !plain_ff) {
             if (reads == 4 && has_hidden) {
               hidden = static_cast<u8>((hidden & ~hidden_keeps) | (v & hidden_keeps));
             } else {
               mask = v;
             }
             reads = 0;
           }
           port_log.push_back({true, port, v});
           c.edx = call.eax;
         }));
  }
  void probe() {
    forget();
    t.poison_registers();
    const CpuState before = t.c;
    run(L::detect_dac_type);
    expect_registers_kept(before, kept::eax);
  }
};

TEST_F(SvgaDacProbe, Chipset24TouchesNoPort) {
  set_chipset(24);
  probe();
  EXPECT_TRUE(port_log.empty());
  EXPECT_EQ(text(L::DacNameText), "c24");
  EXPECT_EQ(recomp::get(t.c, L::dac_type), 0x103);
}

TEST_F(SvgaDacProbe, TheEmulatedAdapterLosesTheUpperBits) {
  plain_ff = true;
  probe();
  EXPECT_EQ(text(L::DacNameText), "upper");
  EXPECT_EQ(recomp::get(t.c, L::dac_type), 0x102);
  EXPECT_EQ(recomp::get(t.c, L::hidden_dac_value), 0xFF);
  std::vector<u32> written;
  for (const auto& w : writes()) written.push_back(w.second);
  // The complement, the upper-bit test, the hidden value and the mask back.
  EXPECT_EQ(written, (std::vector<u32>{0x00, 0x9F, 0xFF, 0xFF}));
}

// The pixel-mask reads of a whole probe, scripted: the settling pair, the
// opening, then each test's reads (each opening four reads of its own).
std::vector<u8> dac_script(u8 hidden, u8 back, u8 upper_back, u8 step9, u8 step9_again, u8 step10) {
  const u8 p = 0x3F;
  std::vector<u8> r{p, p, p, p, p, p};                 // settle, open
  for (u8 v : {p, p, p, p, hidden, p}) r.push_back(v);  // open, H, P
  for (u8 v : {p, p, p, p, back}) r.push_back(v);       // open, R
  for (u8 v : {p, p, p, p, p, p, p, p, upper_back}) r.push_back(v);
  r.push_back(step9);
  r.push_back(step9_again);
  for (u8 v : {p, p, p, p, p, p, p, p, step10}) r.push_back(v);
  return r;
}

TEST_F(SvgaDacProbe, ClassifiesByTheCommandRegister) {
  struct Case {
    const char* what;
    std::vector<u8> reads;
    const char* name;
    u16 code;
    std::vector<u32> written;
  };
  const Case cases[] = {
      {"takes the complement", dac_script(0x12, 0xED, 0, 0, 0, 0), "plain", 0x101, {0xED, 0x3F}},
      {"upper bits lost", dac_script(0x12, 0x00, 0x12, 0, 0, 0), "upper", 0x102, {0xED, 0x72, 0x12, 0x3F}},
      {"reads 0", dac_script(0x12, 0x00, 0x72, 9, 0, 0), "zero", 0x102, {0xED, 0x72, 0x12, 0x3F}},
      {"keeps FFh", dac_script(0x12, 0x00, 0x72, 9, 5, 0xFF), "ff", 0x105, {0xED, 0x72, 0xFF, 0x12, 0x3F}},
      {"not FFh", dac_script(0x12, 0x00, 0x72, 9, 5, 0x7F), "other", 0x106, {0xED, 0x72, 0xFF, 0x12, 0x3F}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    mask_reads = k.reads;
    probe();
    EXPECT_EQ(text(L::DacNameText), k.name);
    EXPECT_EQ(recomp::get(t.c, L::dac_type), k.code);
    std::vector<u32> written;
    for (const auto& w : writes()) written.push_back(w.second);
    EXPECT_EQ(written, k.written);
  }
}

TEST_F(SvgaDacProbe, HiddenValue8EEndsWithoutWriting) {
  mask_reads = {0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x8E, 0x8E};
  probe();
  EXPECT_EQ(text(L::DacNameText), "8e");
  EXPECT_EQ(recomp::get(t.c, L::dac_type), 0x104);
  EXPECT_TRUE(writes().empty());
}

TEST_F(SvgaDacProbe, PollingLoopsAreBounded) {
  // A pixel mask that never reads the same twice: 256 reads after the first.
  for (u32 i = 0; i < 257; ++i) mask_reads.push_back(static_cast<u8>(i & 1 ? 0x55 : 0xAA));
  probe();
  u32 settle = 0;
  for (const SvgaPortAccess& a : port_log) {
    if (a.port == 0x3C8 && settle != 0) break;
    if (a.port == 0x3C6) ++settle;
  }
  EXPECT_EQ(settle, 257u);
}

}  // namespace
}  // namespace kolv
