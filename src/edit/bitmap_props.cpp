#include "bitmap_props.h"

namespace qx {
} // namespace qx
