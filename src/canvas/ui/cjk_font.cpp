// Picks a CJK font once: the first installed family that can show Simplified Chinese.
#include "cjk_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace qx {

QFont CanvasFont()
{
    static const QString family = [] {
        const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        return families.isEmpty() ? QString() : families.front();
    }();
    QFont f(family);
    f.setPointSize(9);
    f.setBold(true);
    return f;
}

} // namespace qx
