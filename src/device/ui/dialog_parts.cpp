// Small builders shared by the parameter dialogs.
#include "dialog_parts.h"

#include "box_guard.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

// Builds named widgets and the button pair for dialogs. The object names let other code find the
// widgets, and the parent given to each owns it.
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
    // Otherwise a focused button would become the dialog's Enter button, displacing the default
    // one.
    button->setAutoDefault(false);
    return button;
}

std::vector<QWidget*> AddOkCancel(QDialog* dialog, QVBoxLayout* column, BoxGuard* guard)
{
    auto* row = new QHBoxLayout;
    QPushButton* ok = NamedButton(dialog, "Command1", QDialog::tr("确定"));
    QPushButton* cancel = NamedButton(dialog, "Command2", QDialog::tr("取消"));
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    column->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The pair goes through the dialog's accept() and reject(), which are virtual, so a dialog
    // adds its checks by overriding accept().
    guard->Exempt(cancel);
    return {ok, cancel};
}

} // namespace qx
