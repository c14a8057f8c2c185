// The bitmap properties dialog ("位图属性"): size with the ratio kept, lower-left corner,
// engraving and frame-cut layers, frame cut and engraving polarity of one bitmap.
#pragma once

#include "engraving_objects.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace qx {

class BitmapDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the bitmap named by SelEngList(0); closing always clears that slot.
    BitmapDialog(Drawing& drawing, QWidget* parent = nullptr);

    void accept() override;
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the boxes into the properties; false (with the message, focus back on the box and
    // its text selected) when the box holds no size above 0.
    bool CheckSize(QLineEdit* box);
    void SizeEdited(bool width);
    BitmapProperties Fields() const;

    Drawing& drawing_;
    BitmapProperties props_;
    QLineEdit* width_ = nullptr;  // Text7
    QLineEdit* height_ = nullptr; // Text8
    QCheckBox* keepRatio_ = nullptr;
    QLineEdit* x_ = nullptr;      // Text1
    QLineEdit* y_ = nullptr;      // Text2
    QComboBox* engravingLayer_ = nullptr;
    QComboBox* cutLayer_ = nullptr;
    QCheckBox* frameCut_ = nullptr;
    QRadioButton* negative_ = nullptr;
    QRadioButton* positive_ = nullptr;
    bool checking_ = false;      // a refusal is being shown: the focus moves are ours
};

} // namespace qx
