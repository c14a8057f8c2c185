// Bitmap properties dialog over the plain bitmap-property rules.
#include "bitmap_dialog.h"
#include "ok_cancel_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qx {

// Lets the user edit the size, position, layers and polarity of a bitmap in the drawing. The
// constructor fills the widgets from props_, Fields() combines props_ with what the widgets show,
// and the bitmap-property functions accept that or return a refusal text. A size is tested
// silently while it is typed, with a message when the focus leaves its box, and again on OK.
// checking_ holds back the focus test while a message is shown or the dialog closes. Both OK and
// Cancel end in done(), which closes the property session.
BitmapDialog::BitmapDialog(Drawing& drawing, QWidget* parent) : QDialog(parent), drawing_(drawing)
{
    setObjectName("Dialog4");
    setWindowTitle(tr("位图属性"));
    props_ = LoadBitmapProperties(drawing_);

    const auto box = [this](const char* name, const std::string& text) {
        auto* e = new QLineEdit(QString::fromStdString(text), this);
        e->setObjectName(name);
        // All four boxes get the filter, but eventFilter tests only width and height.
        e->installEventFilter(this);
        return e;
    };
    width_ = box("Text7", props_.width);
    height_ = box("Text8", props_.height);
    x_ = box("Text1", props_.x);
    y_ = box("Text2", props_.y);
    keepRatio_ = new QCheckBox(tr("按比例调整"), this);
    keepRatio_->setObjectName("Check2");
    keepRatio_->setChecked(true);

    auto* size = new QGroupBox(tr("图像大小"), this);
    auto* sizeForm = new QFormLayout(size);
    sizeForm->addRow(tr("宽(mm)："), width_);
    sizeForm->addRow(tr("高(mm)："), height_);
    sizeForm->addRow(keepRatio_);
    auto* corner = new QGroupBox(tr("左下角坐标"), this);
    auto* cornerForm = new QFormLayout(corner);
    cornerForm->addRow(tr("X(mm)："), x_);
    cornerForm->addRow(tr("Y(mm)："), y_);

    engravingLayer_ = new QComboBox(this);
    engravingLayer_->setObjectName("Combo2");
    for (int i = 0; i < 3; ++i) engravingLayer_->addItem(tr("雕刻层%1").arg(i));
    cutLayer_ = new QComboBox(this);
    cutLayer_->setObjectName("Combo1");
    for (int i = 0; i < CutLayerCount; ++i) cutLayer_->addItem(tr("切割层%1").arg(i));
    frameCut_ = new QCheckBox(tr("外宽切割"), this);
    frameCut_->setObjectName("Check1");
    negative_ = new QRadioButton(tr("阴雕"), this);
    negative_->setObjectName("Option1");
    positive_ = new QRadioButton(tr("阳雕"), this);
    positive_->setObjectName("Option2");
    // Without a bitmap there are no stored choices to show, so both lists stay on their first
    // entry and only a polarity is preset.
    if (props_.bitmap > 0) {
        engravingLayer_->setCurrentIndex(props_.engravingLayer);
        cutLayer_->setCurrentIndex(props_.cutLayer);
        frameCut_->setChecked(props_.frameCut);
        (props_.positive ? positive_ : negative_)->setChecked(true);
    } else {
        negative_->setChecked(true);
    }
    auto* layers = new QFormLayout;
    layers->addRow(tr("雕刻层："), engravingLayer_);
    layers->addRow(tr("切割层："), cutLayer_);
    auto* polarity = new QHBoxLayout;
    polarity->addWidget(frameCut_);
    polarity->addWidget(negative_);
    polarity->addWidget(positive_);

    QDialogButtonBox* buttons = AddOkCancelBox(this).box;

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(size);
    top->addWidget(corner);
    v->addLayout(top);
    v->addLayout(layers);
    v->addLayout(polarity);
    v->addWidget(buttons);

    // textEdited is sent for typing but not for setText, so when SizeEdited fills the other box it
    // does not trigger itself again.
    connect(width_, &QLineEdit::textEdited, this, [this] { SizeEdited(true); });
    connect(height_, &QLineEdit::textEdited, this, [this] { SizeEdited(false); });
}

BitmapProperties BitmapDialog::Fields() const
{
    // Starting from props_ keeps the values that have no widget, such as the bitmap number.
    BitmapProperties p = props_;
    p.width = width_->text().toStdString();
    p.height = height_->text().toStdString();
    p.keepRatio = keepRatio_->isChecked();
    p.x = x_->text().toStdString();
    p.y = y_->text().toStdString();
    p.engravingLayer = engravingLayer_->currentIndex();
    p.cutLayer = cutLayer_->currentIndex();
    p.frameCut = frameCut_->isChecked();
    p.positive = positive_->isChecked();
    return p;
}

void BitmapDialog::SizeEdited(bool width)
{
    // While typing, the other box follows a valid value; a refusal waits for the focus to leave
    // (so "0.5" can be typed through its "0").
    BitmapProperties p = Fields();
    // The check works on the copy p, and the side that was not typed is read back from it below.
    // With a refused value or without the ratio, the other box stays as it is.
    const std::optional<std::string> refused = width ? BitmapWidthTyped(drawing_, p) : BitmapHeightTyped(drawing_, p);
    if (refused || !keepRatio_->isChecked()) return;
    QLineEdit* other = width ? height_ : width_;
    other->setText(QString::fromStdString(width ? p.height : p.width));
}

bool BitmapDialog::CheckSize(QLineEdit* box)
{
    if (props_.bitmap <= 0) return true;
    BitmapProperties p = Fields();
    p.keepRatio = false; // only the check here; the ratio followed while typing
    const std::optional<std::string> refused = box == width_ ? BitmapWidthTyped(drawing_, p) : BitmapHeightTyped(drawing_, p);
    if (!refused) return true;
    // The message box takes the focus, and setFocus may take it from the other size box. Both send
    // FocusOut, which would start a second check and message, so the flag stays set until the
    // focus is back in place.
    checking_ = true;
    QMessageBox::warning(this, windowTitle(), tr(refused->c_str()));
    box->setFocus();
    box->selectAll();
    checking_ = false;
    return false;
}

bool BitmapDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !checking_ && isVisible() && (watched == width_ || watched == height_))
        CheckSize(static_cast<QLineEdit*>(watched));
    // The event is passed on in any case, as the box needs its own FocusOut handling.
    return QDialog::eventFilter(watched, event);
}

void BitmapDialog::accept()
{
    // Enter can confirm while the focus is still in a size box, so no FocusOut has tested it yet.
    // The second box is tested only if the first passes, so at most one message appears.
    if (!CheckSize(width_) || !CheckSize(height_)) return;
    // A refusal leaves the dialog open with the entries as typed, so the user can correct them.
    const std::optional<std::string> refused = ConfirmBitmapProperties(drawing_, Fields());
    if (refused) {
        checking_ = true;
        QMessageBox::warning(this, windowTitle(), tr(refused->c_str()));
        checking_ = false;
        return;
    }
    QDialog::accept();
}

void BitmapDialog::done(int result)
{
    checking_ = true; // no check once the dialog closes
    // QDialog sends accept and reject through done(), so this runs for OK, Cancel and Escape
    // alike, and on OK only after the values were confirmed.
    CloseBitmapProperties(drawing_);
    QDialog::done(result);
}

} // namespace qx
