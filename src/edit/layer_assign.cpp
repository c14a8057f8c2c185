#include "layer_assign.h"

namespace qx {
} // namespace qx
