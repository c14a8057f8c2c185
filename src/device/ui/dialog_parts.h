// Small builders shared by the parameter dialogs: a named box, a named button, the OK/Cancel
// pair.
#pragma once

#include <QString>

#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

namespace qx {

QLineEdit* NamedBox(QWidget* parent, const char* name, const QString& text);
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace qx
