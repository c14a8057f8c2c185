// The dialogs "系统参数" and "设备参数": the controller's parameters read when the dialog opens,
// edited in boxes and written back silently on "确定".
#pragma once

#include "parameter_forms.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;

namespace qx {

class BoxGuard;
class DeviceLink;

class SystemParamDialog : public QDialog {
    Q_OBJECT
public:
    // link may be null (no controller): the held values are shown and stored.
    SystemParamDialog(DeviceLink* link, MachineSettings& machine, QWidget* parent = nullptr);
    void accept() override;

private:
    DeviceLink* link_;
    MachineSettings& machine_;
    BoxGuard* guard_;
    std::array<QLineEdit*, SysBoxCount> boxes_{};
};

class DeviceParamDialog : public QDialog {
    Q_OBJECT
public:
    DeviceParamDialog(DeviceLink* link, MachineSettings& machine, QWidget* parent = nullptr);
    void accept() override;

private:
    void ReadPosition();

    DeviceLink* link_;
    MachineSettings& machine_;
    BoxGuard* guard_;
    std::array<QLineEdit*, DevBoxCount> boxes_{};
    QComboBox* mode_ = nullptr;
};

} // namespace qx
