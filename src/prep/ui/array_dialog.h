// Dialog13 "阵列切割参数": the machining array settings, edited live over ArrayDialog's rules.
// Modeless; "确定" keeps the settings, "取消" and closing restore those it opened with.
#pragma once

#include "machining_array.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class Dialog13 : public QDialog {
    Q_OBJECT
public:
    // drawSize must be current (CalcDrawSize). The table size fills the material boxes.
    Dialog13(MachiningArray& settings, const zSize& drawSize, int32_t tableWidth, int32_t tableHeight,
                     QWidget* parent = nullptr);
    ~Dialog13() override;

    // Closes without restoring (the drawing was replaced and the settings reset).
    void Discard();

    void accept() override;
    void reject() override;

signals:
    // The settings changed: the canvas preview follows.
    void PreviewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Box { Text1, Text4, Text6, Text2, Text5, Text7, Text3, Text10 };
    void Show();
    const std::string& TextOf(Box box) const;
    void Edited(Box box, const QString& text);

    std::unique_ptr<ArrayDialog> form_;
    std::vector<std::pair<QLineEdit*, Box>> boxes_;
    QLabel* label11_ = nullptr;
    QLabel* label12_ = nullptr;
    bool done_ = false;
};

} // namespace qx
