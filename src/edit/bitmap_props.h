// The rules of a bitmap's properties: size, ratio and engraving layer.
#pragma once

namespace qx {
} // namespace qx
