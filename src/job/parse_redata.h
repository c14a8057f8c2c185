// Reading a job exported from the controller back into polylines: the signature check, then the
// cut paths of the stream with one cut layer per parameter set.
#pragma once

#include "drawing.h"
#include "read_result.h"
#include "settings.h"

#include <span>

namespace qx {

// Replaces the drawing's polylines by the cut paths of the exported job file (32-byte signature,
// then the stream); each new parameter set opens the next cut layer (0, 1, …) and fills its
// LayerPara record. A signature that is not ours imports nothing (NotThisFormat). Data that ends
// early keeps what was read (Partial). The caller normalises the polylines (which fills
// NewLayerIndex) and moves the staging lists into the layers.
ReadResult ParseReData(std::span<const std::byte> file, Drawing& d, const MachineSettings& m);

} // namespace qx
