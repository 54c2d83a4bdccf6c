// The DOS session's in-game frame: the frame head (the ambient-sound
// deadline, the hold loop, the tally) and the wrapped steps from there to the
// frame-loop tail, with the wrapper's record of the running step, the work
// between the calls and the points inside the steps where the body is entered.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "host/timers/timers.h"
#include "panic_message.h"
#include "session_dos/frame_steps.h"

namespace kolv::testing {
namespace {

using FL = dos_session::FrameStepsLayout;
using dos_session::frame::FrameStep;
using dos_session::frame::FrameStepEntry;
using dos_session::frame::FrameStepForm;
using dos_session::frame::frame_steps;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
namespace kept_registers = recomp::testing::kept_registers;

// The routines the render-driver slots point at in these tests.
constexpr u32 slot(u32 n) { return 0x0DF00000u + 0x10 * n; }
// Each number picks a four-byte entry of the render-driver table, which the world's constructor
// points at the made-up address `slot(n)`: entry 10 lies 40 bytes into the table and holds
// 0x0DF000A0. A row below that calls through another slot needs its number added here, or the
// table entry won't hold the stub's address.
constexpr u32 slots_used[] = {10, 23, 28, 31, 32};

// The steps as the game has them: name text, resume address, guarded, marker,
// routines (or slot routines) called, call instructions.
struct GameStep {
  // Address of the text inside the wrapper's own code, 0x16 bytes behind the wrapper's start. The
  // step copies sixty bytes from here into the record of the running step.
  u32 name_text;
  // The second heading call returns to this address plus 26, and the first routine call lies 0x33
  // bytes behind it, or 0x37 in a guarded step.
  u32 resume;
  // A guarded step leaves the link trace alone during link play, and it doesn't touch the step
  // offset in either mode.
  bool guarded;
  // For a direct call this is the first routine's address less 0x1000000 and less 0x1f: 0x100b173
  // gives 0xb154. A slot step has a value derived from its table entry instead, so it can't be
  // worked out from the `slot(n)` address in the row.
  u32 marker;
  // Runs parallel to `calls_at`: entry k is reached by the call instruction at `calls_at[k]`, so
  // the two lists must have the same length and order. The first entry is the one by which the
  // tests recognise the step.
  std::vector<u32> routines;
  std::vector<u32> calls_at;
};
// The rows stand in running order, and the order matters: a step's link-service call returns to
// the start of the next row's wrapper, and a guarded step in link play shows the marker of the
// nearest unguarded row above it. Two routines occur in two rows each, 0x10092e2 and 0x10338d0, so
// a routine address alone doesn't identify a step.
const std::vector<GameStep> game_steps = {
    {0x100489f, 0x10048b4, false, 0xb154, {0x100b173}, {0x10048e7}},
    {0x1004907, 0x100491b, false, 0x9efc, {0x1009f1b}, {0x100494e}},
    {0x100496e, 0x100497d, false, 0x5887a, {0x1058899, 0x100830a, 0x100833a, 0x1058b00}, {0x10049b0, 0x10049b5, 0x10049ba, 0x10049bf}},
    {0x10049df, 0x10049f7, false, 0x166cf, {0x10166ee}, {0x1004a2a}},
    {0x1004a4a, 0x1004a54, false, 0xa8e1, {0x100a900}, {0x1004a87}},
    {0x1004aa7, 0x1004ab4, false, 0x572eb, {0x105730a}, {0x1004ae7}},
    {0x1004b07, 0x1004b15, false, 0x57a3d, {0x1057a5c}, {0x1004b48}},
    {0x1004bb5, 0x1004bbc, true, 0xe42f5, {slot(10)}, {0x1004bf3}},
    {0x1004c14, 0x1004c21, true, 0x1b453, {0x101b472}, {0x1004c58}},
    {0x1004c78, 0x1004c8b, true, 0x2efab, {0x102efca}, {0x1004cc2}},
    {0x1004ce2, 0x1004cec, true, 0x6d857, {0x106d876}, {0x1004d23}},
    {0x1004d43, 0x1004d58, true, 0xa94c, {0x100a96b}, {0x1004d8f}},
    {0x1004daf, 0x1004dbc, true, 0x1a62a, {0x101a649}, {0x1004df3}},
    {0x1004e13, 0x1004e1e, true, 0x2e10, {0x1002e2f}, {0x1004e55}},
    {0x1004e75, 0x1004e87, true, 0x3d61a, {0x103d639}, {0x1004ebe}},
    {0x1004ede, 0x1004eed, true, 0x2f084, {0x102f0a3}, {0x1004f24}},
    {0x1004f44, 0x1004f59, true, 0x395cb, {0x10395ea}, {0x1004f90}},
    {0x1004fb0, 0x1004fc3, true, 0x3d12a, {0x103d149}, {0x1004ffa}},
    {0x100501a, 0x1005024, false, 0x85d35, {0x1085d54}, {0x1005057}},
    {0x1005077, 0x100508f, false, 0x572a6, {0x10572c5}, {0x10050c2}},
    {0x10050e2, 0x10050f3, true, 0x92c3, {0x10092e2}, {0x100512a}},
    {0x1005151, 0x1005160, false, 0x59ac4, {0x1059ae3}, {0x1005193}},
    {0x10051b3, 0x10051c7, false, 0x8e9e, {0x1008ebd}, {0x10051fa}},
    {0x100521a, 0x1005226, false, 0x59bd6, {0x1059bf5}, {0x1005259}},
    {0x1005279, 0x100528b, false, 0xbecf, {0x100beee}, {0x10052be}},
    {0x10052de, 0x10052e9, false, 0x3531f, {0x103533e}, {0x100531c}},
    {0x100533c, 0x1005347, false, 0x3537d, {0x103539c}, {0x100537a}},
    {0x100539a, 0x10053ad, false, 0x35411, {0x1035430}, {0x10053e0}},
    {0x1005400, 0x100540a, false, 0x32f40, {0x1032f5f}, {0x100543d}},
    {0x100545d, 0x1005473, false, 0x354fe, {0x103551d}, {0x10054a6}},
    {0x10054c6, 0x10054da, false, 0x355b0, {0x10355cf}, {0x100550d}},
    {0x100552d, 0x100553d, false, 0x86674, {0x1086693}, {0x1005570}},
    {0x1005590, 0x10055a4, false, 0x65b82, {0x1065ba1}, {0x10055d7}},
    {0x10055f7, 0x1005601, false, 0x4f88e, {0x104f8ad}, {0x1005634}},
    {0x1005654, 0x100565f, false, 0x89721, {0x1089740}, {0x1005692}},
    {0x10056b2, 0x10056c3, false, 0x35f5, {0x1003614}, {0x10056f6}},
    {0x1005716, 0x1005721, true, 0x1b753, {0x101b772}, {0x1005758}},
    {0x1005778, 0x1005786, false, 0xa267, {0x100a286}, {0x10057b9}},
    {0x10057d9, 0x10057e4, false, 0x3b407, {0x103b426}, {0x1005817}},
    {0x1005837, 0x1005841, false, 0x512f6, {0x1051315}, {0x1005874}},
    {0x1005894, 0x10058a1, true, 0x39b3f, {0x1039b5e}, {0x10058d8}},
    {0x10058f8, 0x1005906, false, 0x74184, {0x10741a3}, {0x1005939}},
    {0x1005959, 0x100596a, false, 0x6e32d, {0x106e34c}, {0x100599d}},
    {0x10059bd, 0x10059cc, false, 0x49de2, {0x1049e01}, {0x10059ff}},
    {0x1005a1f, 0x1005a35, true, 0x1be02, {0x101be21}, {0x1005a6c}},
    {0x1005a8c, 0x1005a9f, false, 0x84391, {0x10843b0}, {0x1005ad2}},
    {0x1005af2, 0x1005afd, true, 0x772bc, {0x10772db}, {0x1005b34}},
    {0x1005b54, 0x1005b5d, true, 0x77e6d, {0x1077e8c}, {0x1005b94}},
    {0x1005bb4, 0x1005bbf, false, 0x73831, {0x1073850}, {0x1005bf2}},
    {0x1005c12, 0x1005c1f, true, 0x75dfb, {0x1075e1a}, {0x1005c56}},
    {0x1005c76, 0x1005c89, false, 0x2ca3, {0x1002cc2}, {0x1005cbc}},
    {0x1005cdc, 0x1005ce6, false, 0x32ba0, {0x1032bbf}, {0x1005d19}},
    {0x1005d40, 0x1005d4f, false, 0x6c038, {0x106c057}, {0x1005d82}},
    {0x1005da2, 0x1005dae, false, 0x5c195, {0x105c1b4}, {0x1005de1}},
    {0x1005e01, 0x1005e0c, false, 0x49f57, {0x1049f76}, {0x1005e3f}},
    {0x1005e5f, 0x1005e6d, false, 0xa8d2, {0x100a8f1}, {0x1005ea0}},
    {0x1005ec0, 0x1005ed2, false, 0x49446, {0x1049465}, {0x1005f05}},
    {0x1005f25, 0x1005f34, false, 0x48950, {0x104896f}, {0x1005f67}},
    {0x1005f87, 0x1005f96, false, 0x3c872, {0x103c891}, {0x1005fc9}},
    {0x1005fe9, 0x1005ffc, false, 0x57973, {0x1057992}, {0x100602f}},
    {0x100604f, 0x1006065, false, 0x8e3b, {0x1008e5a}, {0x1006098}},
    {0x10060b8, 0x10060c3, false, 0x35ba, {0x10035d9}, {0x10060f6}},
    {0x1006116, 0x1006127, false, 0x265c, {0x100267b}, {0x100615a}},
    {0x100617a, 0x1006186, true, 0x2eb5e, {0x102eb7d}, {0x10061bd}},
    {0x10061dd, 0x10061e8, true, 0x4eb4b, {0x104eb6a}, {0x100621f}},
    {0x100623f, 0x100624d, false, 0x58a19, {0x1058a38}, {0x1006280}},
    {0x10062a0, 0x10062b4, false, 0xa21e, {0x100a23d}, {0x10062e7}},
    {0x1006307, 0x1006316, false, 0x629a2, {0x10629c1}, {0x1006349}},
    {0x1006369, 0x1006378, true, 0x5a3cf, {0x105a3ee}, {0x10063af}},
    {0x10063cf, 0x10063e0, true, 0x92c3, {0x10092e2}, {0x1006417}},
    {0x1006437, 0x100644a, true, 0x903a, {0x1009059}, {0x1006481}},
    {0x10064a1, 0x10064b3, true, 0x9079, {0x1009098}, {0x10064ea}},
    {0x100650a, 0x100651b, true, 0x9237, {0x1009256}, {0x1006552}},
    {0x1006572, 0x100657e, false, 0xbf44, {0x100bf63}, {0x10065b1}},
    {0x10065d1, 0x10065db, false, 0xc05d, {0x100c07c}, {0x100660e}},
    {0x100662e, 0x1006641, true, 0x3d77c, {0x103d79b}, {0x1006678}},
    {0x1006698, 0x10066a7, true, 0xe433d, {slot(28)}, {0x10066de}},
    {0x10066ff, 0x100670f, true, 0xe4349, {slot(31)}, {0x1006746}},
    {0x1006767, 0x100677a, false, 0x9f25, {0x1009f44}, {0x10067ad}},
    {0x10067cd, 0x10067e2, false, 0xa1b1, {0x100a1d0}, {0x1006815}},
    {0x1006835, 0x1006844, false, 0x33f7b, {0x1033f9a}, {0x1006877}},
    {0x1006897, 0x10068aa, false, 0x34134, {0x1034153}, {0x10068dd}},
    {0x10068fd, 0x100690f, false, 0x36653, {0x1036672}, {0x1006942}},
    {0x1006962, 0x1006970, false, 0xbfb5, {0x100bfd4}, {0x10069a3}},
    {0x10069c3, 0x10069cf, false, 0xc0ce, {0x100c0ed}, {0x1006a02}},
    {0x1006a22, 0x1006a34, true, 0x8c4b, {0x1008c6a}, {0x1006a6b}},
    {0x1006a8b, 0x1006a9d, true, 0x3d561, {0x103d580}, {0x1006ad4}},
    {0x1006af4, 0x1006aff, true, 0xb044, {0x100b063}, {0x1006b36}},
    {0x1006b56, 0x1006b67, true, 0xaecb, {0x100aeea}, {0x1006b9e}},
    {0x1006bbe, 0x1006bd2, true, 0x1bcc3, {0x101bce2}, {0x1006c09}},
    {0x1006c29, 0x1006c3b, true, 0x8a0e1, {0x108a100}, {0x1006c72}},
    {0x1006c92, 0x1006ca7, true, 0x17487, {0x10174a6}, {0x1006cde}},
    {0x1006cfe, 0x1006d0c, true, 0xb1f3, {0x100b212}, {0x1006d43}},
    {0x1006d63, 0x1006d75, true, 0x15955, {0x1015974}, {0x1006dac}},
    {0x1006dcc, 0x1006de8, true, 0x17314, {0x1017333}, {0x1006e1f}},
    {0x1006e3f, 0x1006e52, true, 0x3df52, {0x103df71}, {0x1006e89}},
    {0x1006ea9, 0x1006ec6, false, 0x358fe, {0x103591d}, {0x1006ef9}},
    {0x1006f19, 0x1006f2f, false, 0x1b6b9, {0x101b6d8}, {0x1006f62}},
    {0x1006f82, 0x1006f8f, false, 0x599e7, {0x1059a06, 0x100bd9a}, {0x1006fc2, 0x1006fc7}},
    {0x1006fe7, 0x1006ffa, false, 0x3c6d5, {0x103c6f4, slot(32), 0x10338d0}, {0x100702d, 0x1007032, 0x1007038}},
    {0x1007058, 0x100706b, true, 0x26afa, {0x1026b19}, {0x10070a2}},
    {0x10070c8, 0x10070dd, true, 0x3364f, {0x103366e}, {0x1007114}},
    {0x1007134, 0x1007146, true, 0x33261, {0x1033280}, {0x100717d}},
    {0x100719d, 0x10071ab, true, 0x598b8, {0x10598d7}, {0x10071e2}},
    {0x1007202, 0x1007213, true, 0x59bd5, {0x1059bf4}, {0x100724a}},
    {0x100727a, 0x100728f, false, 0x33dee, {0x1033e0d}, {0x10072c2}},
    {0x10072e2, 0x10072f3, false, 0x338b1, {0x10338d0}, {0x1007326}},
    {0x1007346, 0x100735b, false, 0x36cc8, {0x1036ce7}, {0x100738e}},
    {0x10073ae, 0x10073c2, false, 0x3799e, {0x10379bd}, {0x10073f5}},
    {0x1007415, 0x1007428, false, 0x37774, {0x1037793}, {0x100745b}},
    {0x100747b, 0x1007485, false, 0x75909, {0x1075928}, {0x10074b8}},
    {0x10074d8, 0x10074e8, false, 0x3c585, {0x103c5a4}, {0x100751b}},
    {0x100753b, 0x1007545, false, 0x36a3d, {0x1036a5c}, {0x1007578}},
    {0x1007598, 0x10075a1, false, 0x7260a, {0x1072629}, {0x10075d4}},
    {0x10075f4, 0x1007609, false, 0x7d74, {0x1007d93}, {0x100763c}},
    {0x1007678, 0x1007682, false, 0xe4329, {slot(23), 0x100836b}, {0x10076b5, 0x10076bb}},
    {0x10076db, 0x10076f1, false, 0xa868, {0x100a887}, {0x1007724}},
    {0x100774a, 0x100775c, false, 0x39053, {0x1039072}, {0x100778f}},
    {0x10077af, 0x10077c6, false, 0xb070, {0x100b08f}, {0x10077f9}},
};

// The steps' name texts and the two of the frame-loop tail.
constexpr u32 tail_name_texts[] = {0x1007819, 0x10079b0};

// The first row's name text less 0x16. It is also where the frame head's own link-service call
// returns, which lets the tests tell the head's calls from the steps' calls.
constexpr u32 first_wrapper = 0x1004889;
// A pass that runs through returns this address, and the last step's link-service call returns
// here too, since no further wrapper follows it.
constexpr u32 frame_tail = 0x1007803;
// Added to a key's address to find the byte the game reads. It is nonzero so that a read from the
// unshifted place gives a different result.
constexpr u32 keyboard_offset = 0x300;

// A byte of the game's code as these tests fill it.
constexpr u8 code_byte(u32 address) { return static_cast<u8>(address * 7 + 3); }

// What a step routine found at its entry.
struct RoutineEntry {
  // The harness's record of the call: address, return address, registers and carry as the routine
  // found them.
  StubCall call;
  // Taken from the CPU state before a test's hook can run, like the other values here.
  u8 zf;
  // In link play this can still be the marker of an earlier step, because guarded steps skip the
  // store.
  u32 link_trace;
  // Follows the unguarded steps only, so it can differ from `link_trace` inside a guarded step.
  u32 step_offset;
  std::array<u8, 60> name;
};

// The registers a stub left.
struct Registers {
  // The defaulted comparison covers ESP as well, so a caller that compares records from different
  // stack depths has to set ESP first.
  u32 eax, ecx, edx, ebx, esp, ebp, esi, edi;
  bool operator==(const Registers&) const = default;
};
Registers registers_of(const CpuState& c) { return {c.eax, c.ecx, c.edx, c.ebx, c.esp, c.ebp, c.esi, c.edi}; }
Registers registers_of(const StubCall& s) { return {s.eax, s.ecx, s.edx, s.ebx, s.esp, s.ebp, s.esi, s.edi}; }

// A guest machine with stubs in place of the routines a frame calls, so a pass leaves a complete
// list of calls and a snapshot at each step routine. The stubs hold `this`, so a world must stay
// where it was built. Tests set memory, hooks and the poll or random values after construction and
// before the pass; the stubs read them when called.
class DosBodyFrameStepsWorld {
 public:
  DosBodyFrameStepsWorld() {
    // Fills the range that holds the wrappers and their name texts. The pattern repeats only after
    // 256 bytes, since 7 is odd, so a sixty-byte copy from a nearby wrong address doesn't match.
    for (u32 a = 0x1004800; a < 0x1007a00; ++a) wr8(t.c, a, code_byte(a));
    for (u32 n : slots_used) wr32(t.c, FL::render_driver_table + 4 * n, slot(n));
    put(t.c, FL::keyboard_block_offset, keyboard_offset);
    // The reference for the stack checks: a balanced pass ends with ESP here, and a routine called
    // straight from the wrapper sees it four lower.
    base_esp = t.c.esp;
    t.stub(FL::profile_hook.address, {.body = {}, .kept = kept_registers::none});
    // The frame head calls this service once before the first step, so `link_left[i]` belongs to
    // the call that directly precedes step i, not to the one that ends it.
    t.stub(FL::service_link.address, {.body = [this](CpuState& c) { link_left.push_back(registers_of(c)); },
                                      .kept = kept_registers::none});
    t.stub(FL::random_second_stream.address, {.body = [this](CpuState& c) { c.eax = random_value; }});
    t.stub(FL::poll_key.address, {.body = [this](CpuState& c) { poll(c); }});
    t.stub(FL::draw_two_line_message.address);
    // Keeps a routine shared by two steps, such as 0x10338d0, from being stubbed a second time.
    std::set<u32> stubbed;
    for (const GameStep& s : game_steps)
      for (u32 r : s.routines)
        if (stubbed.insert(r).second)
          t.stub(r, {.body = [this](CpuState& c) { enter_routine(c); }, .kept = kept_registers::none});
  }

  void enter_routine(CpuState& c) {
    // The call under way is already the last in the harness's list. The snapshot is taken before
    // the hook runs, so changes made by a hook show up only in later entries.
    RoutineEntry e{t.calls().back(), c.zf, get(c, FL::link_trace_address), get(c, FL::frame_step_offset), {}};
    for (u32 i = 0; i < 60; ++i) e.name[i] = rd8(c, FL::frame_step_name + i);
    entries.push_back(e);
    // Hooks go by routine address, so one set on a routine with two steps runs twice in a pass.
    if (auto hook = hooks.find(e.call.address); hook != hooks.end()) hook->second(c);
  }

  void poll(CpuState& c) {
    // Counted from 1, so the default 0 in `alt_at_poll` and `key_91_at_poll` matches no poll.
    ++polls;
    read_flag_at_polls.push_back(get(c, FL::key_read_flag));
    // Carry clear means no key is waiting. The key case below sets it again together with the key
    // code in EAX.
    c.cf = 0;
    if (polls == alt_at_poll) wr8(c, FL::keyboard_alt_key + keyboard_offset, 1);
    if (polls == key_91_at_poll) {
      c.eax = 0x5b;
      c.cf = 1;
    }
  }

  // The entries of the routine at `address`.
  std::vector<RoutineEntry> entries_of(u32 address) const {
    std::vector<RoutineEntry> out;
    for (const RoutineEntry& e : entries)
      if (e.call.address == address) out.push_back(e);
    return out;
  }
  // The entry of each step's first routine, in order.
  std::vector<RoutineEntry> first_routine_entries() const {
    // Walks the steps and the recorded entries together. Both are in running order, so `k` only
    // moves forward, and the second and later routines of a step are passed over because their
    // return addresses don't match.
    std::vector<RoutineEntry> out;
    std::size_t k = 0;
    for (const GameStep& s : game_steps) {
      // A call returns 5 bytes behind a direct call instruction and 6 behind one through a
      // pointer. Matching on the return address also keeps apart the two steps that share a
      // routine.
      while (k < entries.size() && entries[k].call.return_address != s.calls_at[0] + 5 &&
             entries[k].call.return_address != s.calls_at[0] + 6)
        ++k;
      // A step whose first routine didn't run uses up the remaining entries and cuts the list
      // short. Callers therefore check the size before they index it by step.
      if (k == entries.size()) break;
      out.push_back(entries[k++]);
    }
    return out;
  }
  std::vector<std::pair<u32, u32>> calls_and_returns() const {
    std::vector<std::pair<u32, u32>> out;
    for (const StubCall& call : t.calls()) out.emplace_back(call.address, call.return_address);
    return out;
  }

  // Enters at the hold check, behind the ambient-sound deadline, and returns the address where the
  // game goes on: `frame_tail` after a full pass.
  u32 pass() { return dos_session::frame::frame_hold_check(t.c); }

  GuestHarness t;
  u32 base_esp = 0;
  u32 random_value = 0;
  u32 polls = 0;
  u32 alt_at_poll = 0;
  u32 key_91_at_poll = 0;
  std::vector<u8> read_flag_at_polls;
  std::vector<RoutineEntry> entries;
  // One record for each link-service call, the frame head's first.
  std::vector<Registers> link_left;
  // Extra work for a step routine, keyed by its address and run inside the stub, such as setting
  // carry or changing the return address on the stack.
  std::map<u32, std::function<void(CpuState&)>> hooks;
};

// The calls a whole pass makes from the step at `first` on, from its
// wrapper's start: the two heading calls, the step's calls, `service_link`.
std::vector<std::pair<u32, u32>> game_calls_from(std::size_t first) {
  std::vector<std::pair<u32, u32>> out;
  for (std::size_t i = first; i < game_steps.size(); ++i) {
    const GameStep& s = game_steps[i];
    // The name text less 0x16 is the wrapper's start, and the first heading call ends 15 bytes
    // into it. For the first step that is 0x1004889 + 15 = 0x1004898.
    out.emplace_back(FL::profile_hook.address, s.name_text - 0x16 + 15);
    out.emplace_back(FL::profile_hook.address, s.resume + 26);
    u32 next = 0;
    for (std::size_t k = 0; k < s.routines.size(); ++k) {
      // Slot routines live in their own address range, which marks the calls that go through the
      // driver table. Those instructions are 6 bytes long instead of 5, so the return address
      // depends on it.
      const bool pointer = s.routines[k] >= slot(0) && s.routines[k] <= slot(40);
      next = s.calls_at[k] + (pointer ? 6 : 5);
      out.emplace_back(s.routines[k], next);
    }
    // The link-service call is the last instruction of a wrapper, so it returns to the next one.
    // Deriving this from the next row, not from the step's last call, allows for work in between:
    // the seventh step's routine returns to 0x1004b4d, but its link call returns to 0x1004b9f.
    const u32 link_return = i + 1 < game_steps.size() ? game_steps[i + 1].name_text - 0x16 : frame_tail;
    out.emplace_back(FL::service_link.address, link_return);
  }
  return out;
}

TEST(DosBodyFrameSteps, TheStepTableHoldsTheGamesStepsMarkersAndCalls) {
  DosBodyFrameStepsWorld w;
  ASSERT_EQ(frame_steps.size(), game_steps.size());
  std::size_t guarded = 0;
  for (std::size_t i = 0; i < frame_steps.size(); ++i) {
    const FrameStep& s = frame_steps[i];
    const GameStep& g = game_steps[i];
    SCOPED_TRACE(::testing::Message() << "step " << i << " at " << std::hex << g.name_text);
    EXPECT_EQ(s.name_text, g.name_text);
    EXPECT_EQ(s.resume, g.resume);
    EXPECT_EQ(s.form == FrameStepForm::guarded, g.guarded);
    EXPECT_EQ(s.marker(), g.marker);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the same k.
    ASSERT_EQ(s.step_calls().size(), g.routines.size());
    for (std::size_t k = 0; k < g.routines.size(); ++k) {
      EXPECT_EQ(s.calls[k].at, g.calls_at[k]);
      // For a call through a pointer, `target` is the address of the table entry, not of the
      // routine. The entry is read from guest memory, where the constructor stored the slot
      // address.
      if (s.calls[k].through_pointer)
        EXPECT_EQ(rd32(w.t.c, s.calls[k].target), g.routines[k]);
      else
        EXPECT_EQ(s.calls[k].target, g.routines[k]);
    }
    // The wrapper's shape: the name text 22 bytes in, the first call 51 bytes
    // behind the resume address (55 in the guarded form), the next step's
    // wrapper behind this step's `service_link` call.
    EXPECT_EQ(s.calls[0].at, s.resume + (g.guarded ? 0x37 : 0x33));
    // Five bytes behind the link call comes the next wrapper with no gap, so a wrong address in
    // any row breaks the chain at that step.
    const u32 next = i + 1 < frame_steps.size() ? frame_steps[i + 1].wrapper_start() : frame_tail;
    EXPECT_EQ(s.link_call + 5, next);
    if (g.guarded) ++guarded;
  }
  EXPECT_EQ(frame_steps[0].wrapper_start(), first_wrapper);
  EXPECT_EQ(guarded, 44u);
}

TEST(DosBodyFrameSteps, APassCallsEveryStepsRoutinesWithTheGamesReturnAddresses) {
  DosBodyFrameStepsWorld w;
  put(w.t.c, FL::frame_count, 41);
  EXPECT_EQ(w.pass(), frame_tail);
  // The frame head's own link-service call comes before the first wrapper and isn't part of what
  // `game_calls_from` lists.
  std::vector<std::pair<u32, u32>> expected{{FL::service_link.address, first_wrapper}};
  for (const auto& call : game_calls_from(0)) expected.push_back(call);
  // Compares order, number and return addresses at once, so an additional call anywhere in the
  // pass fails too.
  EXPECT_EQ(w.calls_and_returns(), expected);
  EXPECT_EQ(w.t.c.esp, w.base_esp);
  EXPECT_EQ(get(w.t.c, FL::frame_count), 42u);
  EXPECT_EQ(w.entries_of(0x10338d0).size(), 2u) << "the player-type handler runs in two steps";
  // After the pass the record names the last step.
  EXPECT_EQ(get(w.t.c, FL::frame_step_offset), 0xb070u);
  // Equal to the step offset because the last step is unguarded and stores its marker in both
  // places.
  EXPECT_EQ(get(w.t.c, FL::link_trace_address), 0xb070u);
  for (u32 i = 0; i < 60; ++i) EXPECT_EQ(rd8(w.t.c, FL::frame_step_name + i), code_byte(0x10077af + i));
}

TEST(DosBodyFrameSteps, EveryRoutineSeesTheRegistersTheLinkServiceLeftWithCarryClear) {
  for (const u8 link : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "link play " << int{link});
    DosBodyFrameStepsWorld w;
    put(w.t.c, FL::link_play_flag, link);
    // Gives the registers recognisable values before the pass, so that a match with the link
    // service's values doesn't come from registers that were simply zero.
    w.t.poison_registers();
    EXPECT_EQ(w.pass(), frame_tail);
    const std::vector<RoutineEntry> firsts = w.first_routine_entries();
    ASSERT_EQ(firsts.size(), game_steps.size());
    for (std::size_t i = 0; i < firsts.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "step " << i);
      // The wrapper saves and restores the registers around its heading calls and the copy, so
      // what the preceding link service left must reach the routine unchanged.
      Registers expected = w.link_left[i];
      // The link service was recorded inside its own stub, so its ESP isn't the one to compare. A
      // step routine is entered with just the return address pushed, four bytes below the base.
      expected.esp = w.base_esp - 4;
      EXPECT_EQ(registers_of(firsts[i].call), expected);
      EXPECT_EQ(firsts[i].call.cf, 0);
      // ZF shows what the guard found: a guarded step in link play arrives with 0, and the other
      // three combinations arrive with 1.
      EXPECT_EQ(firsts[i].zf, game_steps[i].guarded && link != 0 ? 0 : 1);
    }
  }
}

TEST(DosBodyFrameSteps, GuardedStepsStoreTheirMarkersOnlyOutsideLinkPlay) {
  for (const u8 link : {0, 1}) {
    SCOPED_TRACE(::testing::Message() << "link play " << int{link});
    DosBodyFrameStepsWorld w;
    put(w.t.c, FL::link_play_flag, link);
    EXPECT_EQ(w.pass(), frame_tail);
    const std::vector<RoutineEntry> firsts = w.first_routine_entries();
    ASSERT_EQ(firsts.size(), game_steps.size());
    u32 last_unguarded = 0;
    for (std::size_t i = 0; i < firsts.size(); ++i) {
      const GameStep& g = game_steps[i];
      // Updated before the checks, so an unguarded step is expected to show its own marker. The
      // first step is unguarded, which means the starting 0 is not compared with anything.
      if (!g.guarded) last_unguarded = g.marker;
      SCOPED_TRACE(::testing::Message() << "step " << i);
      // The first guarded step shows the difference: outside link play its trace is 0xe42f5, and
      // in link play it stays at 0x57a3d from the step before. The step offset is 0x57a3d in both
      // cases.
      EXPECT_EQ(firsts[i].link_trace, g.guarded && link != 0 ? last_unguarded : g.marker);
      EXPECT_EQ(firsts[i].step_offset, last_unguarded);
    }
    if (link != 0) {
      // In link play a guarded step's routine finds the last unguarded
      // step's marker.
      const std::pair<u32, u32> seen[] = {{0x1039b5e, 0x512f6}, {0x105a3ee, 0x629a2}, {0x1009256, 0x629a2},
                                          {0x1008c6a, 0xc0ce},  {0x103df71, 0xc0ce},  {0x1026b19, 0x3c6d5},
                                          {0x1059bf4, 0x3c6d5}};
      // These pairs are written out by hand, so they check the loop's running `last_unguarded` as
      // well. `at(0)` throws if the routine wasn't entered.
      for (const auto& [routine, marker] : seen) EXPECT_EQ(w.entries_of(routine).at(0).link_trace, marker);
    }
  }
}

TEST(DosBodyFrameSteps, EveryStepCopiesSixtyBytesFromItsNameText) {
  DosBodyFrameStepsWorld w;
  EXPECT_EQ(w.pass(), frame_tail);
  const std::vector<RoutineEntry> firsts = w.first_routine_entries();
  ASSERT_EQ(firsts.size(), game_steps.size());
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "step " << i);
    // Stops at the first wrong byte, so one bad copy doesn't report sixty failures.
    for (u32 k = 0; k < 60; ++k) ASSERT_EQ(firsts[i].name[k], code_byte(game_steps[i].name_text + k));
  }
  // The second heading call sees the copy's registers: EAX = 12, EBX = 0,
  // EDX = the name text, ECX = 0, ESI and EDI behind the 60 bytes.
  const StubCall& after_copy = w.t.calls()[2];
  ASSERT_EQ(after_copy.return_address, 0x10048b4u + 26);
  EXPECT_EQ(after_copy.eax, 12u);
  EXPECT_EQ(after_copy.ebx, 0u);
  EXPECT_EQ(after_copy.ecx, 0u);
  EXPECT_EQ(after_copy.edx, 0x100489fu);
  EXPECT_EQ(after_copy.esi, 0x100489fu + 60);
  EXPECT_EQ(after_copy.edi, FL::frame_step_name + 60);
  EXPECT_EQ(after_copy.esp, w.base_esp - 32 - 4) << "inside the wrapper's PUSHAD";
  // Call 0 is the frame head's link service, so call 1 is the first step's first heading call,
  // made before the name text is copied.
  const StubCall& heading = w.t.calls()[1];
  EXPECT_EQ(heading.edx, FL::report_heading_text);
  EXPECT_EQ(heading.eax, 0u);
  EXPECT_EQ(heading.ebx, 0u);
}

TEST(DosBodyFrameSteps, TheSeventhStepResetsThePointerFlagsTheDrawListsAndTheSideFlags) {
  DosBodyFrameStepsWorld w;
  // Side 2 is neither the first nor the last, so clearing the wrong flag or skipping the wrong one
  // shows. Its flag must survive the step while the other three go to 0.
  put(w.t.c, FL::local_player_side, 2);
  put(w.t.c, FL::pointer_frame_flag_a, 1);
  put(w.t.c, FL::pointer_frame_flag_b, 1);
  // The two list ends start at values that can't be mistaken for the reset ones checked after the
  // pass.
  put(w.t.c, FL::sprite_draw_list_end, 0x1234u);
  put(w.t.c, FL::second_draw_list_end, 0x5678u);
  for (u32 side = 0; side < 4; ++side) wr8(w.t.c, FL::side_frame_flags + side, 1);
  EXPECT_EQ(w.pass(), frame_tail);
  EXPECT_EQ(get(w.t.c, FL::pointer_frame_flag_a), 0);
  EXPECT_EQ(get(w.t.c, FL::pointer_frame_flag_b), 0);
  EXPECT_EQ(get(w.t.c, FL::sprite_draw_list_end), 0x10e4978u);
  EXPECT_EQ(get(w.t.c, FL::second_draw_list_end), 0x10e55fau);
  for (u32 side = 0; side < 4; ++side) EXPECT_EQ(rd8(w.t.c, FL::side_frame_flags + side), side == 2 ? 1 : 0);
  bool seen = false;
  for (const StubCall& call : w.t.calls()) {
    // 0x1004b9f is the start of the eighth wrapper, so this picks out the link-service call that
    // ends the seventh step.
    if (call.address != FL::service_link.address || call.return_address != 0x1004b9fu) continue;
    seen = true;
    EXPECT_EQ(call.ebx, 2u) << "EBX keeps the local side into the link service";
  }
  // Without this the EBX check would pass unnoticed if no call had that return address.
  EXPECT_TRUE(seen);
}

TEST(DosBodyFrameSteps, TheStepsWorkBetweenTheirCallsAndTheLinkService) {
  DosBodyFrameStepsWorld w;
  put(w.t.c, FL::key_read_flag, 0);
  put(w.t.c, FL::draw_list_mode_byte, 5);
  put(w.t.c, FL::per_frame_clear_flag, 1);
  put(w.t.c, FL::frame_count, 0xFFFFFFFFu);
  // 0xEE is none of the expected values, so a hook that didn't run fails its check.
  u8 mode_before = 0xEE, mode_at_draw = 0xEE, read_flag_in_21 = 0xEE, read_flag_in_22 = 0xEE, clear_in_25 = 0xEE;
  w.hooks[0x1032bbf] = [&](CpuState& c) { mode_before = get(c, FL::draw_list_mode_byte); };
  w.hooks[0x106c057] = [&](CpuState& c) { mode_at_draw = get(c, FL::draw_list_mode_byte); };
  w.hooks[0x10092e2] = [&](CpuState& c) {
    // This routine runs in the 21st step and again in a later one. Only the first entry counts
    // here, since the flag has been set by the time of the second.
    if (read_flag_in_21 == 0xEE) read_flag_in_21 = get(c, FL::key_read_flag);
  };
  // The next step's routine already finds the flag set, which places the store between the two
  // routines.
  w.hooks[0x1059ae3] = [&](CpuState& c) { read_flag_in_22 = get(c, FL::key_read_flag); };
  // 0x1059bf4 is a different routine from 0x1059bf5, one byte further on, which belongs to an
  // earlier step. The flag is still 1 here and is 0 after the pass, so it is cleared behind this
  // routine.
  w.hooks[0x1059bf4] = [&](CpuState& c) { clear_in_25 = get(c, FL::per_frame_clear_flag); };
  EXPECT_EQ(w.pass(), frame_tail);
  EXPECT_EQ(mode_before, 5);
  EXPECT_EQ(mode_at_draw, 0);
  EXPECT_EQ(read_flag_in_21, 0);
  EXPECT_EQ(read_flag_in_22, 1);
  EXPECT_EQ(clear_in_25, 1);
  EXPECT_EQ(get(w.t.c, FL::per_frame_clear_flag), 0);
  EXPECT_EQ(get(w.t.c, FL::frame_count), 0u) << "the frame clock wraps";
}

TEST(DosBodyFrameSteps, TheLinkEndMessageIsDrawnOnlyInLinkPlayWhileItsStateIsSet) {
  struct Case {
    u8 link, state;
    bool drawn;
  };
  for (const Case& k : {Case{0, 0, false}, Case{0, 3, false}, Case{1, 0, false}, Case{1, 3, true}}) {
    SCOPED_TRACE(::testing::Message() << int{k.link} << " " << int{k.state});
    DosBodyFrameStepsWorld w;
    put(w.t.c, FL::link_play_flag, k.link);
    put(w.t.c, FL::link_end_message_state, k.state);
    // A value that differs from the link flag and the message state, so AL can't hold it by way of
    // either of those.
    put(w.t.c, FL::start_mode, 0x47);
    EXPECT_EQ(w.pass(), frame_tail);
    std::vector<u32> returns;
    u32 al_at_link = 0;
    for (const StubCall& call : w.t.calls()) {
      if (call.address == FL::draw_two_line_message.address) returns.push_back(call.return_address);
      // 0x1007662 is the start of the wrapper behind this step. The message call, when made,
      // returns to 0x100765d, which is the link-service call itself, so AL has to be loaded with
      // the start mode after the drawing.
      if (call.address == FL::service_link.address && call.return_address == 0x1007662u) al_at_link = call.eax & 0xFF;
    }
    EXPECT_EQ(returns, k.drawn ? std::vector<u32>{0x100765du} : std::vector<u32>{});
    EXPECT_EQ(al_at_link, 0x47u) << "AL holds the start mode either way";
  }
}

TEST(DosBodyFrameSteps, TheViewRendersCarryTakesTheExceptionExit) {
  DosBodyFrameStepsWorld w;
  w.hooks[0x1026b19] = [](CpuState& c) { c.cf = 1; };
  // The pass gives back another address than the frame tail, and the caller has to go on from
  // there. The last recorded call is the view routine, so the step's link service is skipped too.
  EXPECT_EQ(w.pass(), 0x10546b7u);
  EXPECT_EQ(w.t.calls().back().address, 0x1026b19u);
}

TEST(DosBodyFrameSteps, ARoutineThatLeavesThePassEndsItThere) {
  DosBodyFrameStepsWorld w;
  // The side end tests end the level: their return goes elsewhere.
  w.hooks[0x100267b] = [](CpuState& c) { wr32(c, c.esp, 0x0DE10000u); };
  // The stub returns to the address the hook left on the stack, not to the one behind the call.
  // The pass must notice this and stop, or it would run the remaining steps of a level that has
  // ended.
  EXPECT_EQ(w.pass(), recomp::body_leave);
  EXPECT_EQ(w.t.calls().back().address, 0x100267bu);
  EXPECT_TRUE(w.entries_of(0x102eb7d).empty()) << "the map triggers don't run";
}

TEST(DosBodyFrameSteps, TheDeadlineDrawsTheNextAmbientSoundUpTo127FramesOn) {
  struct Case {
    u32 random, frames, deadline;
  };
  // The low seven bits of the random value are added to the frame count. 0x12345 gives 0x45, so
  // 100 becomes 169; 0x80 gives 0, so the deadline is the present frame; 0xFF gives 0x7F, and
  // 0xFFFFFFF0 + 0x7F wraps to 0x6F.
  for (const Case& k : {Case{0x12345, 100, 100 + 0x45}, Case{0x80, 7, 7}, Case{0xFF, 0xFFFFFFF0u, 0x6F}}) {
    DosBodyFrameStepsWorld w;
    w.random_value = k.random;
    put(w.t.c, FL::frame_count, k.frames);
    put(w.t.c, FL::ambient_sound_due, 0);
    // This entry lies ahead of the hold check and runs on through the whole frame, which is why it
    // also ends at the frame tail.
    EXPECT_EQ(dos_session::frame::frame_ambient_deadline(w.t.c), frame_tail);
    EXPECT_EQ(get(w.t.c, FL::ambient_sound_deadline), k.deadline);
    EXPECT_EQ(get(w.t.c, FL::ambient_sound_due), 1);
    ASSERT_GE(w.t.calls().size(), 2u);
    EXPECT_EQ(w.t.calls()[0].address, FL::random_second_stream.address);
    EXPECT_EQ(w.t.calls()[0].return_address, 0x100480du);
    EXPECT_EQ(w.t.calls()[1].return_address, first_wrapper);
  }
}

TEST(DosBodyFrameSteps, TheHoldLoopPollsKeysUntilAltOrCtrl) {
  struct Case {
    const char* what;
    u8 hold, alt, ctrl;
    // Number of the poll at which the stub presses alt or reports key 91, counted from 1; 0 means
    // it doesn't happen.
    u32 alt_at_poll, key_91_at_poll;
    u32 polls;
    u8 hold_after;
    // Calls of the profile hook made before the first wrapper, leaving out the two heading calls
    // in each step.
    unsigned extra_profile_calls;
  };
  const Case cases[] = {
      {"no hold", 0, 0, 0, 0, 0, 0, 0, 0},
      {"alt held", 1, 1, 0, 0, 0, 1, 0, 0},
      {"alt and ctrl held: alt wins", 1, 1, 1, 0, 0, 1, 0, 0},
      {"alt on the third poll", 1, 0, 0, 3, 0, 3, 0, 0},
      {"a waiting key 91 calls the empty hook", 1, 0, 0, 2, 1, 2, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosBodyFrameStepsWorld w;
    put(w.t.c, FL::frame_hold_flag, k.hold);
    put(w.t.c, FL::key_read_flag, 0);
    wr8(w.t.c, FL::keyboard_alt_key + keyboard_offset, k.alt);
    wr8(w.t.c, FL::keyboard_ctrl_key + keyboard_offset, k.ctrl);
    // Pressed in every case as a decoy. If the loop read it here, the case with alt on the third
    // poll would end after the first.
    wr8(w.t.c, FL::keyboard_alt_key, 1);  // the block's own place, not the offset one
    w.alt_at_poll = k.alt_at_poll;
    w.key_91_at_poll = k.key_91_at_poll;
    EXPECT_EQ(w.pass(), frame_tail);
    EXPECT_EQ(w.polls, k.polls);
    // The read flag starts at 0, so each poll must find it already set to 1. With no hold the list
    // is empty.
    EXPECT_EQ(w.read_flag_at_polls, std::vector<u8>(k.polls, 1));
    EXPECT_EQ(get(w.t.c, FL::frame_hold_flag), k.hold_after);
    unsigned profile_calls_before_steps = 0;
    for (const StubCall& call : w.t.calls()) {
      // The frame head's link-service call marks the end of the hold loop; from there on the
      // heading calls would be counted too.
      if (call.return_address == first_wrapper) break;
      if (call.address == FL::profile_hook.address) ++profile_calls_before_steps;
    }
    EXPECT_EQ(profile_calls_before_steps, k.extra_profile_calls);
  }
}

TEST(DosBodyFrameSteps, CtrlLetsOneFrameRunOnceItIsReleased) {
  // Ctrl held at the first poll; a timer due at the service points of the
  // wait releases it after a few turns.
  constexpr u32 release_routine = 0x0DE30000u;
  DosBodyFrameStepsWorld w;
  put(w.t.c, FL::frame_hold_flag, 1);
  const u32 ctrl = FL::keyboard_ctrl_key + keyboard_offset;
  u32 ticks = 0;
  // Queues a one-shot timer due in 100 microseconds. The deadline has to be brought up to date
  // after the entry is added, or the machine may not notice the new timer.
  const auto arm = [&w] {
    recomp::TimerEntry e;
    e.period = std::chrono::microseconds(100);
    e.next_deadline = recomp::MonotonicClock::now() + e.period;
    e.callback = release_routine;
    e.periodic = false;
    w.t.machine.timers.entries.push_back(e);
    recomp::update_timer_deadline(w.t.machine.timers, false);
  };
  // Runs as the timer's callback, which takes 20 bytes of arguments off the stack. The first two
  // turns queue the next timer and the third releases ctrl, so the wait ends only if it keeps
  // serving timers.
  w.t.stub(release_routine, {.body = [&](CpuState& c) {
                               if (++ticks == 3) wr8(c, ctrl, 0);
                               else arm();
                             },
                             .popped_bytes = 20});
  // Replaces the world's own poll stub but keeps its counter. Ctrl goes down during the poll, so
  // the loop finds it held right afterwards and has to wait for the release.
  w.t.stub(FL::poll_key.address, {.body = [&](CpuState& c) {
                                    ++w.polls;
                                    c.cf = 0;
                                    wr8(c, ctrl, 1);
                                    arm();
                                  }});
  EXPECT_EQ(w.pass(), frame_tail);
  EXPECT_EQ(w.polls, 1u);
  EXPECT_EQ(ticks, 3u);
  // Alt clears the hold flag, but ctrl leaves it at 1 and lets just this frame through.
  EXPECT_EQ(get(w.t.c, FL::frame_hold_flag), 1) << "the next frame holds again";
}

TEST(DosBodyFrameSteps, ACallWithADataSegmentOfItsOwnStopsTheGame) {
  DosBodyFrameStepsWorld w;
  // The steps' calls rely on a flat data segment, so a base other than 0 has to end in a panic.
  w.t.c.segment_bases[recomp::seg_ds] = 0x2000;
  const std::string message = recomp::testing::panic_message([&w] { (void)w.pass(); });
  EXPECT_NE(message.find("DS has base 0x2000"), std::string::npos) << message;
  // 0x1004884 is the frame head's link-service call, five bytes before the first wrapper. The
  // check comes before the call is made, so the call list stays empty.
  EXPECT_NE(message.find("at 0x1004884,"), std::string::npos) << message;
  EXPECT_TRUE(w.t.calls().empty());
}

TEST(DosBodyFrameSteps, TheFrameHeadCopiesTheTallyAndCallsTheHookUnderTheDebugSwitch) {
  for (const u8 debug : {0, 1}) {
    DosBodyFrameStepsWorld w;
    put(w.t.c, FL::running_tally, 0x31415u);
    put(w.t.c, FL::frame_debug_switch, debug);
    EXPECT_EQ(w.pass(), frame_tail);
    EXPECT_EQ(get(w.t.c, FL::tally_at_frame_start), 0x31415u);
    // With the switch on, the hook comes ahead of the head's link service; with it off, the link
    // service is the first call.
    EXPECT_EQ(w.t.calls()[0].address, debug ? FL::profile_hook.address : FL::service_link.address);
  }
}

TEST(DosBodyFrameSteps, TheBodyResumesInsideTheStepsAtItsFourEntries) {
  // At the side end tests' wrapper: steps 24 to 41 of the middle run, then
  // the last run.
  {
    DosBodyFrameStepsWorld w;
    EXPECT_EQ(dos_session::frame::frame_resume_side_end_tests(w.t.c), frame_tail);
    // No link-service call from the frame head comes first here, because this entry starts
    // directly at a wrapper.
    EXPECT_EQ(w.calls_and_returns(), game_calls_from(dos_session::frame::frame_step_index(0x1006116)));
    EXPECT_EQ(w.t.c.esp, w.base_esp);
  }
  // Behind the heading load of the second hidden message's step: no PUSHAD,
  // so its POPAD takes 32 bytes more than the entry pushed.
  {
    DosBodyFrameStepsWorld w;
    w.t.poison_registers();
    const u32 edx = w.t.c.edx;
    // Stands in for the frame a PUSHAD would have left. POPAD takes EDI from the lowest word and
    // EAX from the highest, so EDI becomes 0xA0000000 and EAX 0xA0000007.
    for (u32 i = 0; i < 8; ++i) wr32(w.t.c, w.base_esp + 4 * i, 0xA0000000u + i);
    EXPECT_EQ(dos_session::frame::frame_resume_hidden_message(w.t.c), frame_tail);
    const StubCall& heading = w.t.calls().at(0);
    EXPECT_EQ(heading.address, FL::profile_hook.address);
    EXPECT_EQ(heading.return_address, 0x100694cu + 15);
    // The entry lies behind the instruction that loads the heading's address, so EDX still holds
    // what the caller had in it.
    EXPECT_EQ(heading.edx, edx);
    EXPECT_EQ(heading.eax, 0u);
    EXPECT_EQ(heading.ebx, 0u);
    const RoutineEntry first = w.entries.at(0);
    EXPECT_EQ(first.call.address, 0x100bfd4u);
    // POPAD moves ESP up by 32 and the call pushes a return address of 4 bytes.
    EXPECT_EQ(first.call.esp, w.base_esp + 32 - 4);
    EXPECT_EQ(first.call.eax, 0xA0000007u);
    EXPECT_EQ(first.call.edi, 0xA0000000u);
  }
  // At the guarded marker's PUSHAD of the side order words' step: the marker
  // is stored even in link play, and the stack stays balanced.
  {
    DosBodyFrameStepsWorld w;
    put(w.t.c, FL::link_play_flag, 1);
    // A marker of no step. It must still be there in the routine, since a guarded step writes the
    // link trace but not the step offset.
    put(w.t.c, FL::frame_step_offset, 0x777u);
    EXPECT_EQ(dos_session::frame::frame_resume_side_order_words(w.t.c), frame_tail);
    // The first recorded call is the step's routine, as this entry lies behind both heading calls.
    EXPECT_EQ(w.t.calls().at(0).address, 0x1002e2fu);
    EXPECT_EQ(w.entries.at(0).link_trace, 0x2e10u);
    EXPECT_EQ(w.entries.at(0).step_offset, 0x777u);
    EXPECT_EQ(w.t.c.esp, w.base_esp);
  }
  // At the POPFD of the view-size step's marker: the flags and the eight
  // registers come from the stack as it is; no marker is stored.
  {
    DosBodyFrameStepsWorld w;
    put(w.t.c, FL::link_trace_address, 0x555u);
    const u32 flags = 0x202 | 0x1;  // IF, CF
    wr32(w.t.c, w.base_esp, flags);
    // The fourth word is the place of ESP, which POPAD skips, so its 0 has no effect.
    const u32 saved[8] = {0xB7, 0xB6, 0xB5, 0, 0xB3, 0xB2, 0xB1, 0xB0};  // EDI .. EAX
    for (u32 i = 0; i < 8; ++i) wr32(w.t.c, w.base_esp + 4 + 4 * i, saved[i]);
    EXPECT_EQ(dos_session::frame::frame_resume_view_size_keep(w.t.c), frame_tail);
    const RoutineEntry first = w.entries.at(0);
    EXPECT_EQ(first.call.address, 0x1059bf5u);
    EXPECT_EQ(first.link_trace, 0x555u);
    EXPECT_EQ(first.call.cf, 1);
    EXPECT_EQ(first.call.edi, 0xB7u);
    EXPECT_EQ(first.call.ebp, 0xB5u);
    EXPECT_EQ(first.call.eax, 0xB0u);
    // POPFD takes 4 bytes and POPAD 32, then the call pushes 4.
    EXPECT_EQ(first.call.esp, w.base_esp + 36 - 4);
  }
}

TEST(DosBodyFrameSteps, TheEntriesAreTheFourPointsInsideTheStepsAndTheNameTextTraps) {
  std::map<u32, recomp::HostFunction> entries;
  for (const auto& part : dos_session_frame_steps_table.dos)
    for (const recomp::FunctionEntry& e : part) entries[static_cast<u32>(e.address)] = e.function;
  // In order: the side end tests' wrapper, the hidden message's step behind its heading load, the
  // guarded marker of the side order words, and the POPFD of the view-size step.
  std::set<u32> expected{0x1006100, 0x1006952, 0x1004e42, 0x1005257};
  for (const GameStep& s : game_steps) expected.insert(s.name_text);
  for (u32 a : tail_name_texts) expected.insert(a);
  std::set<u32> got;
  for (const auto& [address, function] : entries) got.insert(address);
  EXPECT_EQ(got, expected);
  // The 119 steps' name texts, the two of the tail and the four entry points. The set comparison
  // above would hide an address listed twice, as the map keeps one function for each.
  EXPECT_EQ(got.size(), 125u);
  for (u32 a : {0x100489fu, 0x1005b54u, 0x10079b0u}) {
    GuestHarness t;
    t.install(a, entries.at(a));
    // A name text is data amid code, so running into it must panic with a clear message instead of
    // going on.
    const std::string message = recomp::testing::panic_message([&t, a] { t.run(a); });
    EXPECT_NE(message.find("an entry inside another routine's code"), std::string::npos) << message;
  }
  // The wrapper starts at 0x1006962 - 0x16 = 0x100694c, and the entry is 6 bytes further on,
  // behind the one-byte PUSHAD and the five-byte load of EDX.
  EXPECT_EQ(dos_session::frame::frame_step_entry_address(frame_steps[dos_session::frame::frame_step_index(0x1006962)],
                                                         FrameStepEntry::after_heading_load),
            0x1006952u);
}

}  // namespace
}  // namespace kolv::testing
