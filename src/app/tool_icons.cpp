// Icons for the toolbars, drawn on a 24 × 24 grid with 2-pixel strokes.
#include "tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <map>

namespace qx {

namespace {

using Draw = std::function<void(QPainter&)>;

// The outline has its top right corner cut from (15, 3) to (19, 7). New shows it alone; Import and
// Export add an arrow on top.
void Page(QPainter& p)
{
    QPainterPath path;
    path.moveTo(6, 3);
    path.lineTo(15, 3);
    path.lineTo(19, 7);
    path.lineTo(19, 21);
    path.lineTo(6, 21);
    path.closeSubpath();
    p.drawPath(path);
}

// Draws the shaft, then two barbs that run back from the tip, 4 units along the shaft and 3 to
// either side. From (1, 12) to (12, 12), d is (1, 0) and n is (0, 1), so the barbs end at (8, 15)
// and (8, 9).
void Arrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    // The floor of 1.0 keeps the division defined when both points coincide; d is then zero and no
    // head shows.
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - 4 * d + 3 * n);
    p.drawLine(to, to - 4 * d - 3 * n);
}

// The horizontal bar is drawn in both cases and reads as a minus; plus adds the upright bar that
// completes the sign.
void Magnifier(QPainter& p, bool plus)
{
    p.drawEllipse(QPointF(10, 10), 6, 6);
    // At 45 degrees the rim of the lens lies near 14.24 on both axes, so a handle that begins at
    // 14.5 touches the stroke without entering the lens.
    p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    p.drawLine(QPointF(7, 10), QPointF(13, 10));
    if (plus) p.drawLine(QPointF(10, 7), QPointF(10, 13));
}

// The table is built on the first call and then kept. Keys must match exactly, upper and lower
// case included.
const std::map<QString, Draw>& Symbols()
{
    static const std::map<QString, Draw> symbols{
        {"New", [](QPainter& p) { Page(p); }},
        {"Open", [](QPainter& p) {
             p.drawRect(QRectF(3, 8, 18, 12));
             p.drawLine(QPointF(3, 8), QPointF(8, 4));
             p.drawLine(QPointF(8, 4), QPointF(12, 8));
         }},
        {"Import", [](QPainter& p) {
             Page(p);
             Arrow(p, QPointF(1, 12), QPointF(12, 12));
         }},
        {"Save", [](QPainter& p) {
             p.drawRect(QRectF(4, 4, 16, 16));
             p.drawRect(QRectF(8, 4, 8, 5));
             p.drawRect(QRectF(7, 13, 10, 7));
         }},
        {"Export", [](QPainter& p) {
             Page(p);
             Arrow(p, QPointF(10, 12), QPointF(23, 12));
         }},
        {"SelAll", [](QPainter& p) {
             // This replaces the pen that ToolIcon set, keeping its colour and width. Each icon
             // has its own painter, so the dashes don't carry over to another symbol.
             p.setPen(QPen(p.pen().color(), 2, Qt::DashLine));
             p.drawRect(QRectF(3, 3, 18, 18));
         }},
        {"SelShield", [](QPainter& p) {
             p.drawLine(QPointF(12, 3), QPointF(20, 6));
             p.drawLine(QPointF(12, 3), QPointF(4, 6));
             p.drawLine(QPointF(4, 6), QPointF(6, 15));
             p.drawLine(QPointF(20, 6), QPointF(18, 15));
             p.drawLine(QPointF(6, 15), QPointF(12, 21));
             p.drawLine(QPointF(18, 15), QPointF(12, 21));
         }},
        {"SceneMove", [](QPainter& p) {
             Arrow(p, QPointF(12, 12), QPointF(12, 2));
             Arrow(p, QPointF(12, 12), QPointF(12, 22));
             Arrow(p, QPointF(12, 12), QPointF(2, 12));
             Arrow(p, QPointF(12, 12), QPointF(22, 12));
         }},
        {"SceneIn", [](QPainter& p) { Magnifier(p, true); }},
        {"SceneOut", [](QPainter& p) { Magnifier(p, false); }},
        {"Panorama", [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 18, 18));
             p.drawEllipse(QPointF(12, 12), 5, 5);
         }},
        {"WorkArea", [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 18, 18));
             // Lines at 9 and 15 cut the square from 3 to 21 into three equal parts each way.
             for (int k : {9, 15}) {
                 p.drawLine(QPointF(k, 3), QPointF(k, 21));
                 p.drawLine(QPointF(3, k), QPointF(21, k));
             }
         }},
        {"Engraving", [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 18, 18));
             // Gives four lines, at y = 7, 10, 13 and 16; the next one, at 19, would come too
             // close to the frame.
             for (int y = 7; y <= 17; y += 3) p.drawLine(QPointF(6, y), QPointF(18, y));
         }},
        {"UnEngraving", [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 18, 18));
             p.drawLine(QPointF(6, 6), QPointF(18, 18));
             p.drawLine(QPointF(18, 6), QPointF(6, 18));
         }},
        {"Smooth", [](QPainter& p) {
             QPainterPath path(QPointF(3, 18));
             path.cubicTo(QPointF(8, 2), QPointF(16, 22), QPointF(21, 6));
             p.drawPath(path);
         }},
        {"Taxis", [](QPainter& p) {
             for (int y : {6, 12, 18}) p.drawLine(QPointF(9, y), QPointF(21, y));
             Arrow(p, QPointF(4, 4), QPointF(4, 20));
         }},
        {"MachArray", [](QPainter& p) {
             // The squares span 3 to 11 and 13 to 21, so the four lie evenly about the centre at
             // 12.
             for (int x : {3, 13})
                 for (int y : {3, 13}) p.drawRect(QRectF(x, y, 8, 8));
         }},
        {"DataOut", [](QPainter& p) {
             p.drawRect(QRectF(3, 14, 18, 7));
             Arrow(p, QPointF(12, 2), QPointF(12, 13));
         }},
        {"Start", [](QPainter& p) {
             QPainterPath path(QPointF(7, 4));
             path.lineTo(20, 12);
             path.lineTo(7, 20);
             path.closeSubpath();
             p.drawPath(path);
         }},
        {"Pause", [](QPainter& p) {
             p.drawRect(QRectF(6, 4, 4, 16));
             p.drawRect(QRectF(14, 4, 4, 16));
         }},
        {"Stop", [](QPainter& p) { p.drawRect(QRectF(5, 5, 14, 14)); }},
        {"Shield", [](QPainter& p) {
             p.drawEllipse(QPointF(12, 12), 8, 8);
             p.drawLine(QPointF(6, 18), QPointF(18, 6));
         }},
        {"Unshield", [](QPainter& p) { p.drawEllipse(QPointF(12, 12), 8, 8); }},
        // The mixed layer: a group of three small shapes.
        {"Group", [](QPainter& p) {
             p.drawRect(QRectF(3, 3, 9, 9));
             p.drawEllipse(QPointF(16, 9), 4.5, 4.5);
             p.drawLine(QPointF(5, 20), QPointF(20, 16));
         }},
    };
    return symbols;
}

} // namespace

// Sets up the pen and an empty pixmap, then lets the symbol found under key draw itself. A symbol
// needs to set painter state only where it differs from this.
QIcon ToolIcon(const QString& key)
{
    QPixmap pm(24, 24);
    // A new pixmap has undefined content, so it must be cleared before a symbol is drawn that
    // leaves most of it bare.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 120), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const auto it = Symbols().find(key);
    // A key without a symbol shows its first two characters instead, so a new toolbar entry can
    // still be told apart.
    if (it != Symbols().end()) it->second(p);
    else p.drawText(pm.rect(), Qt::AlignCenter, key.left(2));
    return QIcon(pm);
}

// Red sits in the lowest byte: 0x000000FF gives a red swatch and 0x00FF0000 a blue one. The top
// byte is ignored.
QIcon SwatchIcon(int32_t layerColor, int size)
{
    QPixmap pm(size, size);
    pm.fill(QColor(layerColor & 0xFF, (layerColor >> 8) & 0xFF, (layerColor >> 16) & 0xFF));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    // An outline drawn by drawRect with a thin pen reaches one pixel beyond the given width, so
    // size - 1 puts the right and bottom edges on the last pixels, 15 for a size of 16.
    p.drawRect(0, 0, size - 1, size - 1);
    return QIcon(pm);
}

} // namespace qx
