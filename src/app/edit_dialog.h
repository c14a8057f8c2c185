// Dialog10: the scale frame ("缩放") and the edit array frame ("阵列") of the edit commands.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qx {

class CanvasWidget;
struct Drawing;

class EditDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Scale, Array };
    // The running scale or array command of canvas; OK applies it, Cancel ends it unchanged.
    EditDialog(Kind kind, Drawing& drawing, CanvasWidget* canvas, QWidget* parent = nullptr);

    void accept() override;
    void reject() override;

private:
    void BuildScale();
    void BuildArray();
    void ShowRefusal(const QString& text, QLineEdit* focus);

    Kind kind_;
    Drawing& drawing_;
    CanvasWidget* canvas_;
    bool closing_ = false;
    // Scale frame.
    QComboBox* combo1_ = nullptr;
    QComboBox* combo2_ = nullptr;
    QLineEdit* text5_ = nullptr; // base Y
    QLineEdit* text6_ = nullptr; // base X
    QLineEdit* text7_ = nullptr; // width, mm
    QLineEdit* text8_ = nullptr; // height, mm
    QCheckBox* check1_ = nullptr;
    double startWidth_ = 0.0, startHeight_ = 0.0;
    // Array frame.
    QLineEdit* text1_ = nullptr;  // rows
    QLineEdit* text3_ = nullptr;  // columns
    QLineEdit* text2a_ = nullptr; // row spacing
    QLineEdit* text2b_ = nullptr; // row gap
    QLineEdit* text4a_ = nullptr; // column spacing
    QLineEdit* text4b_ = nullptr; // column gap
};

} // namespace qx
