// The subject picture of the side panel: a base picture with an overlay
// over a band of its rows and a strip under it, laid out by an entry of the
// panel texture script, and for subjects of kind 4 an icon and a two-digit
// count. It is drawn when the subject's key changes and put back to the
// empty picture when the panel loses its subject.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_subject_picture(CpuState& c);
template <class L> void compose_subject_picture(CpuState& c);
template <class L> void restore_subject_picture(CpuState& c);
template <class L> void restore_subject_strip(CpuState& c);

}  // namespace kolv
