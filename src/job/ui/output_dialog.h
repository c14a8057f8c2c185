// The output dialog "数据输出": a thin widget over OutputForm. It shows the layer output order,
// the parameter frames and the job properties, checks boxes on focus loss and, on "确定", hands
// the request over through confirmed(); generating and downloading are the caller's.
#pragma once

#include "output_form.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

namespace qx {

class OutputDialog : public QDialog {
    Q_OBJECT
public:
    // storedNames: the controller's file names as the file table holds them (NUL-padded to 16).
    OutputDialog(Drawing& d, const MachineSettings& m, const MachiningArray& array, std::vector<std::string> storedNames,
                 QWidget* parent = nullptr);
    ~OutputDialog() override;

    const OutputForm& Form() const { return *form_; }
    // The status line and the progress bar while the caller generates and sends the job.
    void ShowProgress(const QString& status, int maximum, int value);
    void ShowJobTime(double seconds);
    // "确定" usable again (after a refused header or a failed check outside the dialog).
    void EnableConfirm();
    // While the caller generates and sends, every control but "取消" is disabled and "取消" (and
    // Esc) only asks it to stop; the caller closes the dialog once the download has ended.
    void SetSending(bool sending);
    bool Sending() const { return sending_; }
    // Read the new file back after the download and compare it ("下载后回读校验", on by default).
    bool VerifyAfterDownload() const;
    // The name box with its text selected (after a name clash found outside the dialog).
    void FocusName();
    void reject() override;

signals:
    // "确定" passed the dialog's own checks (and the table warning, when asked): generate and send.
    void confirmed(const qx::OutputRequest& request);
    // "取消" was pressed; the dialog closes unless the caller is sending (it then ends the download).
    void cancelRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRows();
    void ShowLayer();
    void ShowSpacings();
    void OnRowClicked(int row, int column);
    void OnRowDropped(int from, int to);
    void OnSelectedOnly(bool on);
    void OnConfirm();
    bool CommitBox(QLineEdit* box);

    std::unique_ptr<OutputForm> form_;
    std::vector<std::string> storedNames_;
    std::vector<std::pair<QLineEdit*, OutputBox>> boxes_;

    QTreeWidget* order_ = nullptr;
    QGroupBox* cutFrame_ = nullptr;
    QGroupBox* engFrame_ = nullptr;
    QLabel* cutTitle_ = nullptr;
    QLabel* engTitle_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* time_ = nullptr;
    QSpinBox* repeat_ = nullptr;
    QSpinBox* rows_ = nullptr;
    QSpinBox* cols_ = nullptr;
    QLineEdit* rowSpacing_ = nullptr;
    QLineEdit* colSpacing_ = nullptr;
    QLineEdit* rowGap_ = nullptr;
    QLineEdit* colGap_ = nullptr;
    QCheckBox* selectedOnly_ = nullptr;
    QCheckBox* verify_ = nullptr;
    QRadioButton* wholeCorner_ = nullptr;
    QRadioButton* selectionCorner_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool committing_ = false;
    bool sending_ = false;
};

} // namespace qx
