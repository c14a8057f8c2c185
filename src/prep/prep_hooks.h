// The preparation steps that opening a foreign file runs: the cut-order optimiser (OpenOrder 1)
// and smoothing after stitch files (DstSmooth), bound to the machine settings.
#pragma once

#include "cut_order.h"
#include "open_foreign.h"
#include "smoothing.h"

namespace qx {

// Hooks for OpenForeign/OpenDrawing/ImportDrawing; m must outlive them.
inline ForeignHooks PrepHooks(const MachineSettings& m, PrepProgress* progress = nullptr)
{
    ForeignHooks hooks;
    hooks.OptimiseOrder = [&m, progress](Drawing& d) {
        if (progress) OptimiseOrder(d, m.System.NodeSpacingSq, *progress);
        else OptimiseOrder(d, m.System.NodeSpacingSq);
    };
    hooks.SmoothAll = [&m](Drawing& d) { SmoothAll(d, SmoothSettings::From(m.System)); };
    return hooks;
}

} // namespace qx
