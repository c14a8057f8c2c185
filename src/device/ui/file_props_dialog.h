// The file properties dialog of the device documents ("修改"): name, processing time, repeat
// count and the machining array of the controller's current file.
#pragma once

#include "device_link.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class FilePropsDialog : public QDialog {
public:
    FilePropsDialog(DeviceLink& link, QWidget* parent = nullptr);

    void accept() override;

private:
    DeviceLink& link_;
    QLineEdit* name_ = nullptr;
    QLineEdit* workTime_ = nullptr;
    QLineEdit* repeat_ = nullptr;
    QLineEdit* rows_ = nullptr;
    QLineEdit* rowSpacing_ = nullptr;
    QLineEdit* extraRow_ = nullptr;
    QLineEdit* cols_ = nullptr;
    QLineEdit* colSpacing_ = nullptr;
    QLineEdit* extraCol_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace qx
