// The canvas font: the first CJK font present, 9 points, bold.
#pragma once

#include <QFont>

namespace qx {

QFont CanvasFont();

} // namespace qx
