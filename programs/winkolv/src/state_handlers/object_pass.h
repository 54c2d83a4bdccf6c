// The object pass, the dispatch by state code and the queueing of objects'
// sprites, both releases.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void run_object_pass(CpuState& c);
template <class L>
void drop_finished_own_paths(CpuState& c);
// EBP = the object; ECX is saved and given back.
template <class L>
void dispatch_object_state_handlers(CpuState& c);

// EBP = the object: puts its picture into the sprite lists for the frame.
template <class L>
void queue_object_sprites(CpuState& c);
// The same, entered behind the push of ECX with the caller's ECX pushed.
template <class L>
void queue_object_sprites_body(CpuState& c);
// The clip branch's inner entry (Windows): EAX = 74 x the structure's type,
// EDX = the structure, EDI = the clip record.
void queue_sprites_clip_entry(CpuState& c);

// EBP = the object, EDI = just past the x and y of the marker entry begun at
// the end of the sprite draw list: the object's parts as clip records.
template <class L>
void queue_multipart_sprites(CpuState& c);
template <class L>
void queue_multipart_sprites_body(CpuState& c);

}  // namespace kolv
