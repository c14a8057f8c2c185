/*
 * Builds a button box as a child of the dialog, connects its accepted and rejected signals to the
 * dialog's own slots, and leaves it to the caller to place the box in a layout.
 */
#include "ok_cancel_box.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace qx {

OkCancel AddOkCancelBox(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(QDialog::tr("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName("Command1");
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(QDialog::tr("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName("Command2");
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return {box, ok, cancel};
}

} // namespace qx
