// Moving selected shapes between layers, shielding and unshielding them.
#pragma once

namespace qx {
} // namespace qx
