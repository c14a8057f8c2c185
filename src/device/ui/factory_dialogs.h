// The factory settings: the login "登录" and the dialog "出厂参数" with the speed limits, the
// buttons that open the other parameter dialogs, and "保存".
#pragma once

#include "parameter_forms.h"

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace qx {

class BoxGuard;
class DeviceLink;

// "确定" compares the typed text with the factory password; a mismatch clears the box and keeps
// the dialog open. exec() returns Accepted only for the right password; nothing is remembered.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(std::filesystem::path dataDir, QWidget* parent = nullptr);
    void accept() override;

private:
    std::filesystem::path dataDir_;
    QLineEdit* password_ = nullptr;
};

// The dialogs the factory dialog opens, in button order: "通讯参数", "系统参数", "设备参数",
// "切割参数", "雕刻参数", "综合参数". Each runs modally.
using FactoryOpeners = std::array<std::function<void()>, 6>;

class FactoryDialog : public QDialog {
    Q_OBJECT
public:
    FactoryDialog(DeviceLink& link, std::filesystem::path dataDir, const LayerParams& layers, FactoryOpeners openers,
                  QWidget* parent = nullptr);
    // "保存".
    void accept() override;

private:
    DeviceLink& link_;
    std::filesystem::path dataDir_;
    const LayerParams& layers_;
    FactoryOpeners openers_;
    BoxGuard* guard_;
    std::array<QLineEdit*, LimitBoxCount> boxes_{};
    QCheckBox* ready_ = nullptr;
    QPushButton* save_ = nullptr;
};

} // namespace qx
