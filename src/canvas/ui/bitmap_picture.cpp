// Bitmap pictures from pixel runs.
#include "bitmap_picture.h"

#include <algorithm>

namespace qx {

QImage BitmapPicture(const bmpEngraving& bmp)
{
    const int w = std::clamp(bmp.biWidth, 0, 1 << 15);
    const int h = std::clamp(bmp.biHeight, 0, 1 << 15);
    if (w == 0 || h == 0) return {};
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const QRgb dark = qRgb(40, 40, 40);
    // Slot 1 is the bottom row; image rows run top down.
    for (int row = 1; row <= h && row < static_cast<int>(bmp.bmpData.size()); ++row) {
        const blEngraving& runs = bmp.bmpData[static_cast<size_t>(row)];
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(h - row));
        // Pairs (pX(1), pX(2)), (pX(3), pX(4)), ... are the runs of pixels whose bit is 0.
        const int last = std::min<int>(runs.pCount, static_cast<int>(runs.pX.size()) - 1);
        for (int k = 1; k + 1 <= last; k += 2) {
            const int from = std::clamp(runs.pX[static_cast<size_t>(k)], 0, w);
            const int to = std::clamp(runs.pX[static_cast<size_t>(k + 1)], 0, w);
            std::fill(line + from, line + std::max(from, to), dark);
        }
    }
    return image;
}

} // namespace qx
