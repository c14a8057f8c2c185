// Small builders shared by the parameter dialogs: a named box, a named button, the OK/Cancel
// pair.
#pragma once

#include <QString>

#include <string>
#include <vector>

class QDialog;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qx {

QLineEdit* NamedBox(QWidget* parent, const char* name, const QString& text);
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);
class BoxGuard;
// "确定" (default) and "取消" in a row at the foot of column; the guard lets "取消" take the
// focus without checking the box that is left. Returns the two buttons in tab order.
std::vector<QWidget*> AddOkCancel(QDialog* dialog, QVBoxLayout* column, BoxGuard* guard);
inline QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace qx
