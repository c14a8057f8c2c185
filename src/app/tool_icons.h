// Toolbar icons drawn in code: one consistent line style, one symbol per toolbar key.
#pragma once

#include <QIcon>
#include <QString>

namespace qx {

QIcon ToolIcon(const QString& key);

// A solid swatch of an 0x00BBGGRR layer colour.
QIcon SwatchIcon(int32_t layerColor, int size = 16);

} // namespace qx
