// The front end's stereo pairs: nothing while the front end's sounds are
// off; otherwise every effect stopped, then the left effect panned left and
// the right one panned right (the Windows copies hand the pan to the empty
// hook), stopping at the first effect that doesn't start.
#include <deque>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class StereoPair : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr recomp::Routine stop_all = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  static constexpr recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  static constexpr recomp::Routine pan = L::is_dos ? L::set_sound_effect_pan_dos : L::empty_hook;
  StereoPair() {
    this->stub(stop_all, {.body = {}, .kept = kept_registers::none});
    this->stub(play, {.body =
                          [this](CpuState& c) {
                            c.eax = handles.empty() ? 0xFFFFFFFFu : handles.front();
                            if (!handles.empty()) handles.pop_front();
                          },
                      .kept = kept_registers::none});
    this->stub(pan, {.body = {}, .kept = L::is_dos ? kept_registers::none : kept_registers::all});
  }
  // The effect numbers started and the (handle, pan) pairs, in order.
  std::vector<u32> started() const {
    std::vector<u32> out;
    for (const StubCall& s : this->calls_of(play)) out.push_back(L::is_dos ? s.eax : s.arguments[0]);
    return out;
  }
  std::vector<std::pair<u32, u32>> pans() const {
    std::vector<std::pair<u32, u32>> out;
    for (const StubCall& s : this->calls_of(pan))
      out.emplace_back(L::is_dos ? s.eax : s.arguments[0], L::is_dos ? s.edx : s.arguments[1]);
    return out;
  }
  std::deque<u32> handles;
};

template <class L>
class StereoPairTest : public ::testing::Test {};
TYPED_TEST_SUITE(StereoPairTest, Releases);

struct Pair {
  recomp::Routine routine;
  u32 left, right;
};

template <class L>
std::vector<Pair> pairs() {
  std::vector<Pair> out{{L::play_stereo_pair_25_26, 25, 26},
                        {L::play_stereo_pair_33_34, 33, 34},
                        {L::play_stereo_pair_59_60, 59, 60},
                        {L::play_stereo_pair_35_36, 35, 36}};
  if constexpr (L::is_dos) out.push_back({L::play_stereo_pair_21_22, 21, 22});
  return out;
}

TYPED_TEST(StereoPairTest, EachRoutinePlaysItsPairOnlyWhileTheFrontEndSoundsAreOn) {
  using L = TypeParam;
  using H = StereoPair<L>;
  struct Case {
    u16 sounds_on;
    std::vector<u32> handles;  // what the effect starts return
    unsigned starts, pans;     // calls expected
  };
  const Case cases[] = {
      {0, {5, 7}, 0, 0},              // off: not even the stop
      {1, {5, 7}, 2, 2},              // both start
      {0x0100, {5, 7}, 2, 2},         // the whole word counts
      {1, {0xFFFFFFFF, 7}, 1, 0},     // the left one fails: no pan, the right one isn't tried
      {1, {5, 0xFFFFFFFF}, 2, 1},     // the right one fails: the left keeps its pan
      {0xFFFF, {0, 0}, 2, 2},         // channel 0 is a handle like any other
  };
  for (const Pair& p : pairs<L>()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << p.routine.address << " sounds " << k.sounds_on << " handles "
                                        << k.handles[0] << ", " << k.handles[1]);
      H h;
      h.put(L::menu_sounds_on, k.sounds_on);
      h.handles.assign(k.handles.begin(), k.handles.end());
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(p.routine);
      std::vector<u32> calls;
      if (k.sounds_on != 0) calls.push_back(H::stop_all.address);
      const std::vector<u32> effects{p.left, p.right};
      const std::vector<std::pair<u32, u32>> all_pans{{k.handles[0], 0}, {k.handles[1], 255}};
      for (unsigned i = 0; i < k.starts; ++i) {
        calls.push_back(H::play.address);
        if (i < k.pans) calls.push_back(H::pan.address);
      }
      EXPECT_EQ(h.calls(), calls);
      EXPECT_EQ(h.started(), std::vector<u32>(effects.begin(), effects.begin() + k.starts));
      EXPECT_EQ(h.pans(), (std::vector<std::pair<u32, u32>>(all_pans.begin(), all_pans.begin() + k.pans)));
      // The DOS copies keep EAX and EDX, the Windows copies every register.
      if constexpr (L::is_dos) {
        EXPECT_EQ(h.t.c.eax, before.eax);
        EXPECT_EQ(h.t.c.edx, before.edx);
      } else {
        h.expect_registers_kept(before);
        if (k.starts != 0) {
          EXPECT_EQ(h.get(L::effect_handle_scratch), k.handles[k.starts - 1]);
        }
      }
      for (const StubCall& call : h.t.calls()) {
        EXPECT_GT(call.return_address, p.routine.address);
        EXPECT_LT(call.return_address, p.routine.address + 16);
      }
    }
  }
}

}  // namespace
}  // namespace kolv::testing
