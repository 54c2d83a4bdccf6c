// The SVGA driver's tests: the port routines of the run-time library answer
// from a small model of indexed registers, the interrupt call from a
// scripted video BIOS, and the memory routines do their work in guest
// memory.
#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {

namespace kept = recomp::testing::kept_registers;

// A port access as the driver made it through the library.
struct SvgaPortAccess {
  bool write;
  u32 port;
  u32 value;
  bool operator==(const SvgaPortAccess&) const = default;
};

// One video BIOS call: the block's registers as the call found them.
struct SvgaBiosCall {
  u16 ax, bx, cx, dx;
};

class SvgaDriverHarness : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 ati_port = 0x1CE;

  // Indexed register pairs: index port P, data port P + 1.
  std::set<u32> index_ports{0x3C0, 0x3C4, 0x3CE, 0x3D4, 0x3B4, 0x3D6, 0x3DE, ati_port};
  std::map<u32, u32> index;
  std::map<std::pair<u32, u32>, u8> registers;
  // Bits that ignore writes, and the value they read as.
  std::map<std::pair<u32, u32>, std::pair<u8, u8>> fixed_bits;
  // Single ports: their value (FFh when absent) and scripted reads first.
  std::map<u32, u8> single;
  std::map<u32, std::vector<u8>> scripted_reads;
  std::vector<SvgaPortAccess> port_log;

  std::vector<SvgaBiosCall> bios_calls;
  // The scripted video BIOS: answers in the register block.
  std::function<void(u16 ax)> bios;

  SvgaDriverHarness() {
    stub(L::inp, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const u32 port = t.calls().back().eax & 0xFFFF;
           c.eax = read_port(port);
           port_log.push_back({false, port, c.eax});
         }));
    stub(L::outp, keeping(kept::all & ~(kept::eax | kept::edx), [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           const u32 port = call.eax & 0xFFFF;
           write_port(port, call.edx & 0xFF);
           port_log.push_back({true, port, call.edx & 0xFF});
           c.edx = call.eax;
         }));
    stub(L::int386, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           EXPECT_EQ(call.eax, 0x10u);
           EXPECT_EQ(call.edx, L::VideoBiosRegs);
           EXPECT_EQ(call.ebx, L::VideoBiosRegs);
           const u16 ax = block16(0);
           bios_calls.push_back({ax, block16(4), block16(8), block16(12)});
           if (bios) bios(ax);
           c.eax = dword(L::VideoBiosRegs);
         }));
    stub(L::memset, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           for (u32 i = 0; i < call.ebx; ++i) set_byte(call.eax + i, static_cast<u8>(call.edx));
           c.eax = call.eax;
         }));
    stub(L::memcpy, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           for (u32 i = 0; i < call.ebx; ++i) set_byte(call.eax + i, byte(call.edx + i));
           c.eax = call.eax;
         }));
    stub(L::strcpy, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           u32 i = 0;
           do set_byte(call.eax + i, byte(call.edx + i));
           while (byte(call.edx + i++) != 0);
           c.eax = call.eax;
         }));
  }

  // --- guest memory -------------------------------------------------------
  u8 byte(u32 a) { return recomp::rd8(t.c, a); }
  u16 word(u32 a) { return recomp::rd16(t.c, a); }
  u32 dword(u32 a) { return recomp::rd32(t.c, a); }
  void set_byte(u32 a, u8 v) { recomp::wr8(t.c, a, v); }
  void set_word(u32 a, u16 v) { recomp::wr16(t.c, a, v); }
  void set_dword(u32 a, u32 v) { recomp::wr32(t.c, a, v); }
  u16 block16(u32 field) { return word(L::VideoBiosRegs + field); }
  void set_block16(u32 field, u16 v) { set_word(L::VideoBiosRegs + field, v); }
  void set_block8(u32 field, u8 v) { set_byte(L::VideoBiosRegs + field, v); }
  std::string text(u32 a) {
    std::string s;
    for (u8 ch; (ch = byte(a)) != 0 && s.size() < 200; ++a) s.push_back(static_cast<char>(ch));
    return s;
  }
  void set_text(u32 a, const std::string& s) {
    for (std::size_t i = 0; i <= s.size(); ++i) set_byte(a + static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  void set_chipset(u8 id) { set_byte(L::SvgaChipsetId.address, id); }

  // --- the port model -----------------------------------------------------
  u8 reg(u32 port, u32 i) {
    const auto key = std::make_pair(port, i);
    u8 v = registers.count(key) != 0 ? registers[key] : 0;
    if (auto f = fixed_bits.find(key); f != fixed_bits.end()) v = (v & ~f->second.first) | (f->second.second & f->second.first);
    return v;
  }
  void set_reg(u32 port, u32 i, u8 v) { registers[{port, i}] = v; }
  u32 read_port(u32 port) {
    if (auto s = scripted_reads.find(port); s != scripted_reads.end() && !s->second.empty()) {
      const u8 v = s->second.front();
      s->second.erase(s->second.begin());
      return v;
    }
    if (index_ports.count(port) != 0) return index[port] & 0xFF;
    if (index_ports.count(port - 1) != 0) return reg(port - 1, index[port - 1]);
    return single.count(port) != 0 ? single[port] : 0xFF;
  }
  void write_port(u32 port, u8 v) {
    if (index_ports.count(port) != 0) {
      index[port] = v;
    } else if (index_ports.count(port - 1) != 0) {
      registers[{port - 1, index[port - 1]}] = v;
    } else {
      single[port] = v;
    }
  }
  // The writes of the port log, as (port, value) pairs.
  std::vector<std::pair<u32, u32>> writes() const {
    std::vector<std::pair<u32, u32>> out;
    for (const SvgaPortAccess& a : port_log)
      if (a.write) out.emplace_back(a.port, a.value);
    return out;
  }
  void forget() {
    port_log.clear();
    bios_calls.clear();
    t.forget_calls();
  }

  // The runtime's emulated adapter as far as these tests need it: mode
  // numbers 0Dh and up leave the graphics controller in graphics mode.
  void answer_like_emulated_adapter(u16 ax) {
    const u8 ah = static_cast<u8>(ax >> 8);
    if (ah == 0x00) {
      set_reg(0x3CE, 0x06, (ax & 0xFF) >= 0x0D ? 1 : 0);
    } else if (ah == 0x12 && byte(L::VideoBiosRegs + 4) == 0x10) {
      set_block16(4, 0x0003);
      set_block16(8, 0x0000);
    } else if (ax == 0x1A00) {
      set_block16(0, 0x001A);
      set_block16(4, 0x0008);
    } else if (ax == 0x1130) {
      set_block16(8, 0x0010);
      set_byte(L::VideoBiosRegs + 12, 0x18);
    } else if (ax == 0x4F02 || ax == 0x4F05 || ax == 0x4F07) {
      set_block16(0, 0x004F);
    } else if (ax == 0x4F03) {
      set_block16(0, 0x004F);
      set_block16(4, 0x0101);
    }
  }
};

}  // namespace kolv
