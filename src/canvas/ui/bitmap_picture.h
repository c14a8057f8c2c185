// The picture of a bitmap engraving object, rebuilt from its pixel runs: pixels whose bit is 0
// show dark, the others transparent.
#pragma once

#include "records.h"

#include <QImage>

namespace qx {

QImage BitmapPicture(const bmpEngraving& bmp);

} // namespace qx
