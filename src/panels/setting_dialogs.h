// The dialogs "综合参数" (smoothing, closure compensation, node spacing, import behaviour) and
// "通信设置" (link timing and port), which edit program-wide settings.
#pragma once

#include "param_forms.h"

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;

namespace qx {

class BoxGuard;

class IntegratedDialog : public QDialog {
    Q_OBJECT
public:
    IntegratedDialog(SystemSettings& settings, QWidget* parent = nullptr);
    void accept() override;

private:
    SystemSettings& settings_;
    IntegratedForm form_;
    BoxGuard* guard_;
    std::array<QLineEdit*, IntegratedBoxCount> boxes_{};
    QComboBox* order_ = nullptr;
    QComboBox* dst_ = nullptr;
};

class CommDialog : public QDialog {
    Q_OBJECT
public:
    // devNames: the DevName slots (0 = the open port's number); currentPortNo preselects its entry.
    CommDialog(SystemSettings& settings, const std::vector<std::string>& devNames, int currentPortNo,
               QWidget* parent = nullptr);
    void accept() override;
    // The port chosen on "确定" (0 when the list is empty or nothing was chosen).
    int ChosenPort() const { return chosenPort_; }

private:
    SystemSettings& settings_;
    std::vector<PortEntry> entries_;
    BoxGuard* guard_;
    QLineEdit* recv_ = nullptr;
    QLineEdit* send_ = nullptr;
    QComboBox* ports_ = nullptr;
    QLineEdit* device_ = nullptr;
    int chosenPort_ = 0;
};

} // namespace qx
