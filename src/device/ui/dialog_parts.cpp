// Small builders shared by the parameter dialogs.
#include "dialog_parts.h"

#include <QLineEdit>
#include <QPushButton>

namespace qx {

QLineEdit* NamedBox(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    return box;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace qx
