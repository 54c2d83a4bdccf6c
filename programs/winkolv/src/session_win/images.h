// The image cache loaders of both releases.
#pragma once

#include "layout/layout.h"

namespace kolv {

// CX = image number: reads the image into the cache unless it is there.
template <class L>
void ensure_image_loaded(CpuState& c);
// CX = image number: reads it and the images of its class that follow it.
template <class L>
void load_image_run(CpuState& c);

}  // namespace kolv
