// The music slots: loading, playing, sections at once and at the callback
// points, fades, stops and releases, against the logging stand-in of the
// library; the file loader and the variant letter are stand-ins too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound_layer_fixture.h"

namespace kolv::testing {
namespace {

using Calls = std::vector<LibraryCall>;
// Guest address of the file name that the loading tests pass in EDX. The load is expected to
// change its first byte in place.
constexpr u32 name_buffer = 0x1500000;
constexpr u32 music_block = 0x1600000, music_length = 0x2345;
// The address that playing must hand to register_sequence_callback. The `trigger` helper does not
// go through it but runs music_sequence_callback_dos by its own address.
constexpr u32 callback_entry = 0x101314e;

// Each stub notes its name in `library.calls`, so one list shows the order of library calls and
// stubbed routines together. That list holds no arguments for the stubs; a test reads their
// registers from the harness's records through `calls_of(routine)`.
class DosMusicSequences : public DosSoundLayerFixture {
 protected:
  // Read by the loader's stub at the moment of the call, so a test can clear it after construction
  // to make the next load fail.
  bool file_found = true;

  DosMusicSequences() {
    // Eleven characters and then the closing 0. The leading '?' is the byte that the variant
    // letter replaces.
    for (u32 i = 0; i < 11; ++i) wr8(t.c, name_buffer + i, static_cast<u8>("?level1.xmi"[i]));
    wr8(t.c, name_buffer + 11, 0);
    stub(Dos::music_variant_letter_dos, {.body =
                                             [this](CpuState& c) {
                                               library.note("music_variant_letter");
                                               // Only AL counts. The upper bytes are filled on
                                               // purpose: storing the whole word instead of the
                                               // byte would put 0x56 over the 'l' that follows, and
                                               // LoadingAnEmptySlot checks that letter.
                                               c.eax = 0x1234'5646;  // 'F' in AL
                                             },
                                         .kept = kept::all & ~kept::eax});
    stub(Dos::load_sound_file_dos, {.body =
                                        [this](CpuState& c) {
                                          library.note("load_sound_file");
                                          // The harness has already recorded this call when the
                                          // body runs, so the last record holds its registers; EDX
                                          // is the address for the length.
                                          const StubCall& k = t.calls().back();
                                          // A failed load leaves the length word alone. A slot
                                          // length of 0 after a failed reload therefore comes from
                                          // the release of the old file, not from here.
                                          if (file_found) wr32(c, k.edx, music_length);
                                          c.eax = file_found ? music_block : 0;
                                        },
                                    .kept = kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp});
    stub(Dos::free_sound_block_dos, {.body = [this](CpuState&) { library.note("free_sound_block"); }});
    stub(Dos::stop_all_sound_effects_dos, {.body = [this](CpuState&) { library.note("stop_all_sound_effects"); }});
  }

  // A slot that holds a loaded file with sequence `sequence`.
  void fill(u32 k, u32 data, u32 sequence) {
    // Written straight into guest memory: nothing is logged and the fake's count of handed out
    // sequences stays as it is, so expected call lists start clean.
    wr32(t.c, slot(k) + slot_field::data, data);
    wr32(t.c, slot(k) + slot_field::length, 0x100);
    wr32(t.c, slot(k) + slot_field::sequence, sequence);
  }
  // Answers the routine's EAX: 0 after a load, 0xFFFFFFFE (-2) when the file is not found.
  u32 load(u32 k) {
    t.c.eax = k, t.c.edx = name_buffer;
    run(Dos::start_music_sequence_dos);
    return t.c.eax;
  }
  // The slot goes in EAX. What EDX and EBX mean depends on the routine: section and at-once flag
  // for a select, seconds in EDX for a fade.
  void on_slot(recomp::Routine r, u32 k, u32 edx = 0, u32 ebx = 0) {
    t.c.eax = k, t.c.edx = edx, t.c.ebx = ebx;
    run(r);
  }
  // The library's call at a callback point: three arguments, removed by the
  // caller.
  void trigger(u32 sequence, u32 channel, u32 value) {
    // Pushed last to first, so that on entry the sequence lies next to the return address, then
    // the channel, then the value.
    for (const u32 word : {value, channel, sequence}) recomp::push32(t.c, word);
    t.c.ebx = 0xB0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
    ASSERT_TRUE(t.run(Dos::music_sequence_callback_dos.address));
    // The routine must pop its return address only. The three argument words, 12 bytes, are still
    // there and are taken off here, as the library would do.
    EXPECT_EQ(t.c.esp, initial_stack_pointer - 12);
    t.c.esp += 12;
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.esi, 0x51u);
    EXPECT_EQ(t.c.edi, 0xD1u);
    EXPECT_EQ(t.c.ebp, 0xB9u);
  }
  u32 pending() { return recomp::get(t.c, Dos::music_section_pending); }
};

TEST_F(DosMusicSequences, LoadingAnEmptySlot) {
  t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  t.c.eax = 0, t.c.edx = name_buffer;
  run_keeping(Dos::start_music_sequence_dos, kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp);
  EXPECT_EQ(t.c.eax, 0u);
  const u32 h = FakeSoundLibrary::sequence(0);
  // The fresh fake hands out sequence(0) first. The letter must be in the name before the loader
  // sees it, and the handle is requested only after the file has arrived.
  EXPECT_EQ(library.calls, (Calls{{"music_variant_letter", {}},
                                  {"load_sound_file", {}},
                                  {"allocate_sequence", {midi_driver}},
                                  {"init_sequence", {h, music_block, 0}}}));
  EXPECT_EQ(rd8(t.c, name_buffer), 'F');
  EXPECT_EQ(rd8(t.c, name_buffer + 1), 'l');
  ASSERT_EQ(calls_of(Dos::load_sound_file_dos).size(), 1u);
  EXPECT_EQ(calls_of(Dos::load_sound_file_dos)[0].eax, name_buffer);
  // The loader gets the address of the slot's own length word, so the length lands in the slot
  // without a copy.
  EXPECT_EQ(calls_of(Dos::load_sound_file_dos)[0].edx, slot(0) + slot_field::length);
  EXPECT_EQ(rd32(t.c, slot(0) + slot_field::data), music_block);
  EXPECT_EQ(rd32(t.c, slot(0) + slot_field::length), music_length);
  EXPECT_EQ(rd32(t.c, slot(0) + slot_field::sequence), h);
  // Loading does not start the music.
  EXPECT_TRUE(library.calls_of("start_sequence").empty());
}

TEST_F(DosMusicSequences, ReloadingStopsAndReleasesTheOldFileFirst) {
  fill(3, 0x1700000, 0x51000007);
  // With this flag at 0 the stop leaves the sound effects alone; otherwise stop_all_sound_effects
  // would stand in the list below.
  recomp::put(t.c, Dos::stop_effects_with_music, 0);
  file_found = false;
  EXPECT_EQ(load(3), 0xFFFFFFFEu);
  // The old block is freed before the loader runs, so its space is available to the new file. The
  // failed load then asks for no new sequence.
  EXPECT_EQ(library.calls, (Calls{{"stop_sequence", {0x51000007}},
                                  {"end_sequence", {0x51000007}},
                                  {"release_sequence", {0x51000007}},
                                  {"free_sound_block", {}},
                                  {"music_variant_letter", {}},
                                  {"load_sound_file", {}}}));
  EXPECT_EQ(calls_of(Dos::free_sound_block_dos).at(0).eax, 0x1700000u);
  EXPECT_EQ(rd32(t.c, slot(3) + slot_field::data), 0u);
  EXPECT_EQ(rd32(t.c, slot(3) + slot_field::length), 0u);
  // A release clears the data and length words but not the handle, so a handle in the slot does
  // not mean that it is loaded.
  EXPECT_EQ(rd32(t.c, slot(3) + slot_field::sequence), 0x51000007u);
}

TEST_F(DosMusicSequences, MusicOffDoesNothing) {
  recomp::put(t.c, Dos::sound_music_on, 0);
  fill(0, music_block, 0x51000001);
  // Answers 0 just as a successful load does, but the untouched '?' shows that not even the
  // variant letter was fetched.
  EXPECT_EQ(load(0), 0u);
  EXPECT_EQ(rd8(t.c, name_buffer), '?');
  on_slot(Dos::play_music_sequence_dos, 0);
  EXPECT_EQ(t.c.eax, 0u);
  on_slot(Dos::music_sequence_done_dos, 0);
  // Done is answered although slot 0 holds a file.
  EXPECT_EQ(t.c.eax, 1u);
  // Section 5 with the at-once flag 1 is a request that would branch if the music were on, so the
  // empty list is due to the switch and not to the arguments.
  for (const recomp::Routine r : {Dos::select_music_section_dos, Dos::stop_music_sequence_dos,
                                  Dos::release_music_sequence_dos, Dos::fade_music_sequence_dos,
                                  Dos::set_music_volume_dos, Dos::stop_all_music_sequences_dos,
                                  Dos::release_all_music_sequences_dos})
    on_slot(r, 0, 5, 1);
  EXPECT_TRUE(library.calls.empty());
  EXPECT_EQ(rd32(t.c, slot(0) + slot_field::data), music_block);
}

TEST_F(DosMusicSequences, PlayRegistersTheCallbackAndStarts) {
  fill(0, music_block, 0x51000002);
  // Set beforehand to show that playing drops a section still posted from earlier.
  recomp::put(t.c, Dos::music_section_pending, 1);
  t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  t.c.eax = 0;
  run_keeping(Dos::play_music_sequence_dos, kept::all & ~kept::eax);
  EXPECT_EQ(t.c.eax, 0u);
  // The comparison is ordered: the callback is registered before the sequence starts, so its first
  // callback point already finds a handler.
  EXPECT_EQ(library.calls, (Calls{{"register_sequence_callback", {0x51000002, callback_entry}},
                                  {"start_sequence", {0x51000002}}}));
  EXPECT_EQ(pending(), 0u);
  // An empty slot: nothing.
  library.forget();
  on_slot(Dos::play_music_sequence_dos, 1);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(DosMusicSequences, SectionsAtOnceAndAtTheCallbackPoint) {
  const u32 h = 0x51000003;
  fill(0, music_block, h);
  // At once.
  t.c.ecx = 0xC0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  // Section 12 in EDX; EBX 1 asks for the branch at once, 0 would post it.
  t.c.eax = 0, t.c.edx = 12, t.c.ebx = 1;
  run_keeping(Dos::select_music_section_dos, kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp);
  EXPECT_EQ(library.calls, (Calls{{"branch_sequence", {h, 12}}}));
  EXPECT_EQ(pending(), 0u);

  // Posted: nothing until the next trigger, which branches to the posted
  // section whatever its own value.
  library.forget();
  on_slot(Dos::select_music_section_dos, 0, 127, 0);
  EXPECT_TRUE(library.calls.empty());
  EXPECT_EQ(pending(), 1u);
  EXPECT_EQ(recomp::get(t.c, Dos::music_pending_section), 127);
  // The handle is not that of slot 0, and the branch goes to the handle passed in. The trigger's
  // own value 40 gives way to the posted 127, which is used up by it.
  trigger(0x51000009, 3, 40);
  EXPECT_EQ(library.calls, (Calls{{"branch_sequence", {0x51000009, 127}}}));
  EXPECT_EQ(pending(), 0u);

  // Without a posted section a trigger branches to its own value; 0 stays.
  library.forget();
  trigger(h, 0, 0);
  EXPECT_TRUE(library.calls.empty());
  trigger(h, 15, 5);
  EXPECT_EQ(library.calls, (Calls{{"branch_sequence", {h, 5}}}));

  // Sections outside 0..127 only cancel a posted one.
  for (const u32 section : {128u, 0xFFFFFFFFu, 0x80000000u}) {
    // Posts again in every round, so that the flag falling to 0 is the work of the bad section.
    on_slot(Dos::select_music_section_dos, 0, 9, 0);
    EXPECT_EQ(pending(), 1u);
    library.forget();
    on_slot(Dos::select_music_section_dos, 0, section, 1);
    EXPECT_EQ(pending(), 0u) << section;
    EXPECT_TRUE(library.calls.empty()) << section;
  }
  // Play on a loaded slot and a select on an empty one.
  on_slot(Dos::select_music_section_dos, 0, 0, 0);
  EXPECT_EQ(pending(), 1u);
  EXPECT_EQ(recomp::get(t.c, Dos::music_pending_section), 0);
  // On an empty slot the select leaves both the flag and the posted section of the earlier call;
  // the play below is what clears the flag.
  on_slot(Dos::select_music_section_dos, 4, 7, 0);
  EXPECT_EQ(pending(), 1u);
  on_slot(Dos::play_music_sequence_dos, 0);
  EXPECT_EQ(pending(), 0u);
}

TEST_F(DosMusicSequences, FadesToSilenceOverTheSeconds) {
  fill(0, music_block, 0x51000004);
  struct Case {
    u32 seconds, milliseconds;
  };
  // Seconds times 1000, cut to 32 bits: 0xFFFFFFFF is -1 and gives -1000, 0xFFFFFC18; 5000000
  // gives 5000000000, less 4294967296 is 705032704, 0x2A05F200.
  for (const Case& k : {Case{2, 2000}, Case{0, 0}, Case{0xFFFFFFFF, 0xFFFFFC18}, Case{5000000, 0x2A05F200}}) {
    library.forget();
    t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
    t.c.eax = 0, t.c.edx = k.seconds;
    run_keeping(Dos::fade_music_sequence_dos, kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp);
    EXPECT_EQ(library.calls, (Calls{{"set_sequence_volume", {0x51000004, 0, k.milliseconds}}})) << k.seconds;
  }
  // The fade neither stops nor releases the slot; an empty slot has no fade.
  EXPECT_EQ(rd32(t.c, slot(0) + slot_field::data), music_block);
  library.forget();
  on_slot(Dos::fade_music_sequence_dos, 2, 2);
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(DosMusicSequences, StoppingAndReleasingEverySlot) {
  // Slots 1 and 6 leave empty ones before, between and after them, which the walks over all slots
  // must pass over.
  fill(1, 0x1700000, 0x51000011);
  fill(6, 0x1710000, 0x51000016);
  recomp::put(t.c, Dos::stop_effects_with_music, 1);
  t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  run_keeping(Dos::stop_all_music_sequences_dos, kept::all & ~kept::eax);
  // The effects are stopped once for each loaded slot, ahead of its sequence, so twice here and
  // not once for the whole walk.
  EXPECT_EQ(library.calls, (Calls{{"stop_all_sound_effects", {}},
                                  {"stop_sequence", {0x51000011}},
                                  {"stop_all_sound_effects", {}},
                                  {"stop_sequence", {0x51000016}}}));
  EXPECT_EQ(rd32(t.c, slot(1) + slot_field::data), 0x1700000u);

  library.forget();
  recomp::put(t.c, Dos::stop_effects_with_music, 0);
  on_slot(Dos::stop_music_sequence_dos, 6);
  EXPECT_EQ(library.calls, (Calls{{"stop_sequence", {0x51000016}}}));

  library.forget();
  run_keeping(Dos::release_all_music_sequences_dos, kept::all & ~kept::eax);
  // Releasing ends the sequence without a stop_sequence first. The handle goes back before the
  // block is freed, so the library has let go of the data by then.
  EXPECT_EQ(library.calls, (Calls{{"end_sequence", {0x51000011}},
                                  {"release_sequence", {0x51000011}},
                                  {"free_sound_block", {}},
                                  {"end_sequence", {0x51000016}},
                                  {"release_sequence", {0x51000016}},
                                  {"free_sound_block", {}}}));
  // Stopping frees nothing, so the two records of the whole test both belong to the release.
  const std::vector<StubCall> frees = calls_of(Dos::free_sound_block_dos);
  ASSERT_EQ(frees.size(), 2u);
  EXPECT_EQ(frees[0].eax, 0x1700000u);
  EXPECT_EQ(frees[1].eax, 0x1710000u);
  for (const u32 k : {1u, 6u}) {
    EXPECT_EQ(rd32(t.c, slot(k) + slot_field::data), 0u);
    EXPECT_EQ(rd32(t.c, slot(k) + slot_field::length), 0u);
  }
  EXPECT_EQ(rd32(t.c, slot(6) + slot_field::sequence), 0x51000016u);
  // A released slot is empty: a second release does nothing.
  library.forget();
  on_slot(Dos::release_music_sequence_dos, 1);
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(DosMusicSequences, DoneAndVolume) {
  fill(2, music_block, 0x51000005);
  struct Case {
    u32 status, done;
  };
  // Of these statuses only 4 counts as still playing. The fake also answers 4 for a handle it does
  // not know, so 8 and 2 pass only if the slot's own handle is asked about.
  for (const Case& k : {Case{4, 0}, Case{8, 1}, Case{2, 1}}) {
    library.status_of = {{0x51000005, k.status}};
    t.c.ebx = 0xB0, t.c.edx = 0xD0;
    t.c.eax = 2;
    run_keeping(Dos::music_sequence_done_dos, kept::all & ~kept::eax);
    EXPECT_EQ(t.c.eax, k.done) << k.status;
  }
  library.forget();
  // An empty slot is done without a question to the library.
  on_slot(Dos::music_sequence_done_dos, 3);
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_TRUE(library.calls.empty());

  // EAX is the volume here, not a slot; it reaches the library unscaled.
  t.c.eax = 100;
  run_keeping(Dos::set_music_volume_dos, kept::all & ~kept::eax);
  EXPECT_EQ(library.calls, (Calls{{"set_midi_master_volume", {midi_driver, 100}}}));
}

TEST_F(DosMusicSequences, NoSequenceHandleIsAFatalError) {
  // An answer set by name goes before the fake's own fresh handles, so the allocation yields 0.
  library.answers["allocate_sequence"] = 0;
  load(0);
  ASSERT_EQ(calls_of(Dos::fatal_sound_error_dos).size(), 1u);
  EXPECT_EQ(calls_of(Dos::fatal_sound_error_dos)[0].eax, 0xFFFFFFF8u);
  const std::vector<std::string> names = library.entries();
  // Guards the two lookups below. The list may be longer, since what follows the error is left
  // open; only the error's place right after the allocation is fixed.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[2], "allocate_sequence");
  EXPECT_EQ(names[3], "fatal_sound_error");
}

}  // namespace
}  // namespace kolv::testing
