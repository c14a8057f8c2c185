// The "确定"/"取消" button row of the program's own dialogs.
#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace qx {

struct OkCancel {
    QDialogButtonBox* box;
    QPushButton* ok;     // "Command1", the default button: accepts the dialog
    QPushButton* cancel; // "Command2": rejects it
};

OkCancel AddOkCancelBox(QDialog* dialog);

} // namespace qx
