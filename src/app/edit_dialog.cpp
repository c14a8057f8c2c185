// Dialog10: fields, proportional sizes, refusals and the hand-over to the editor core.
#include "edit_dialog.h"

#include "canvas_widget.h"
#include "command.h"
#include "number_text.h"
#include "ok_cancel_box.h"
#include "selection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// Shows either the scale or the array form for a command already running on the canvas, and hands
// the entered values to the editor core. The constructor builds one frame, so the fields of the
// other kind stay null. accept applies the values and closes only if the core returns no message;
// otherwise the dialog stays open for a correction. reject ends the running command through the
// canvas. The flag closing_ is shared by both, so the command is not ended a second time.
QString Number(double v) { return QString::fromStdString(FormatNumber(v)); }

QLineEdit* Box(QWidget* parent, const char* name, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

EditDialog::EditDialog(Kind kind, Drawing& drawing, CanvasWidget* canvas, QWidget* parent)
    : QDialog(parent), kind_(kind), drawing_(drawing), canvas_(canvas)
{
    setObjectName("Dialog10");
    setModal(true);
    setWindowTitle(kind == Kind::Scale ? tr("缩放") : tr("阵列"));
    auto* column = new QVBoxLayout(this);
    if (kind == Kind::Scale) BuildScale();
    else BuildArray();
    const auto [buttons, ok, cancel] = AddOkCancelBox(this);
    // Finds the group box that BuildScale or BuildArray has just made as a child of this dialog,
    // so one of them must run first.
    column->addWidget(findChild<QGroupBox*>());
    column->addWidget(buttons);
    // Fixed tab order through the boxes, then the buttons; the first size box has the focus.
    QList<QWidget*> order;
    if (kind == Kind::Scale) order = {text7_, text8_, check1_, combo1_, text6_, combo2_, text5_, ok, cancel};
    else order = {text1_, text2a_, text2b_, text3_, text4a_, text4b_, ok, cancel};
    // Chains each widget to the one before it: the list order is the tab order. Only fields of the
    // built frame may be listed, since the others are null.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    order.front()->setFocus();
    if (auto* first = qobject_cast<QLineEdit*>(order.front())) first->selectAll();
}

// Fills the boxes from the core's start values and keeps the start size, whose ratio drives
// proportional scaling.
void EditDialog::BuildScale()
{
    auto* frame = new QGroupBox(tr("缩放"), this);
    frame->setObjectName("Frame1");
    auto* form = new QFormLayout(frame);
    const ScaleStart start = ScaleDialogStart(drawing_);
    startWidth_ = start.width;
    startHeight_ = start.height;
    text7_ = Box(frame, "Text7", Number(start.width));
    text8_ = Box(frame, "Text8", Number(start.height));
    check1_ = new QCheckBox(tr("按比例缩放"), frame);
    check1_->setObjectName("Check1");
    check1_->setChecked(true);
    combo1_ = new QComboBox(frame);
    combo1_->setObjectName("Combo1");
    combo1_->addItems({tr("左"), tr("中"), tr("右")});
    // Index 1 is the middle. It is set before the signal is connected, so the base point boxes are
    // filled separately below with the same index.
    combo1_->setCurrentIndex(1);
    combo2_ = new QComboBox(frame);
    combo2_->setObjectName("Combo2");
    combo2_->addItems({tr("上"), tr("中"), tr("下")});
    combo2_->setCurrentIndex(1);
    text6_ = Box(frame, "Text6", Number(ScaleBaseX(start.extents, 1)));
    text5_ = Box(frame, "Text5", Number(ScaleBaseY(start.extents, 1)));
    form->addRow(tr("宽度(mm)："), text7_);
    form->addRow(tr("高度(mm)："), text8_);
    form->addRow(check1_);
    form->addRow(tr("基点X："), combo1_);
    form->addRow(QString(), text6_);
    form->addRow(tr("基点Y："), combo2_);
    form->addRow(QString(), text5_);
    // The handlers run long after this method returns, so they capture their own copy of the
    // extents.
    const zSize extents = start.extents;
    connect(combo1_, &QComboBox::currentIndexChanged, this,
            [this, extents](int i) { text6_->setText(Number(ScaleBaseX(extents, i))); });
    connect(combo2_, &QComboBox::currentIndexChanged, this,
            [this, extents](int i) { text5_->setText(Number(ScaleBaseY(extents, i))); });
    // With proportional scaling the other size follows, keeping the start ratio.
    connect(text7_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // A start size of zero, such as the height of a level line, has no ratio, and the other
        // box is left alone. From 50 × 20, typing a width of 100 gives 100 * 20 / 50 = 40.
        if (check1_->isChecked() && startWidth_ != 0.0 && startHeight_ != 0.0)
            text8_->setText(Number(LeadingNumber(t.toStdString()) * startHeight_ / startWidth_));
    });
    // textEdited fires for user input but not for setText, so the two boxes do not keep updating
    // each other. From 50 × 20, typing a height of 10 gives 10 * 50 / 20 = 25.
    connect(text8_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (check1_->isChecked() && startWidth_ != 0.0 && startHeight_ != 0.0)
            text7_->setText(Number(LeadingNumber(t.toStdString()) * startWidth_ / startHeight_));
    });
}

void EditDialog::BuildArray()
{
    auto* frame = new QGroupBox(tr("阵列"), this);
    frame->setObjectName("Frame2");
    auto* form = new QFormLayout(frame);
    const zSize e = canvas_->Edit().SelectionExtents; // the extents the array was started with
    text1_ = Box(frame, "Text1", "1");
    // The row spacing starts as the negative selection height, because Y points up and rows go
    // down. Extents from 0 to 30 give -30, so rows touch without overlapping.
    text2a_ = Box(frame, "Text2_0", Number(-(e.maxy - e.miny)));
    text2b_ = Box(frame, "Text2_1", "0");
    text3_ = Box(frame, "Text3", "1");
    text4a_ = Box(frame, "Text4_0", Number(e.maxx - e.minx));
    text4b_ = Box(frame, "Text4_1", "0");
    form->addRow(tr("行   数："), text1_);
    form->addRow(tr("行间距(mm)："), text2a_);
    form->addRow(tr("行间隙(mm)："), text2b_);
    form->addRow(tr("列   数："), text3_);
    form->addRow(tr("列间距(mm)："), text4a_);
    form->addRow(tr("列间隙(mm)："), text4b_);
}

void EditDialog::ShowRefusal(const QString& text, QLineEdit* focus)
{
    // The warning is modal, so the focus is set only after it closes; selecting the text lets the
    // user type over it.
    QMessageBox::warning(this, windowTitle(), text);
    if (focus) {
        focus->setFocus();
        focus->selectAll();
    }
}

void EditDialog::accept()
{
    EditEffect e;
    QLineEdit* focus = nullptr;
    if (kind_ == Kind::Scale) {
        // The order is base X, base Y, width, height. The texts go over unparsed, so ApplyScale
        // can refuse a bad entry with a message.
        e = ApplyScale(drawing_, canvas_->Edit(), text6_->text().toStdString(), text5_->text().toStdString(),
                       text7_->text().toStdString(), text8_->text().toStdString());
        focus = text7_;
    } else {
        // Reads a spacing or gap box as a number; unlike the row and column counts, these are not
        // passed on as text.
        const auto lead = [](QLineEdit* box) { return LeadingNumber(box->text().toStdString()); };
        // Rows go down by the spacing less the gap, columns right by the spacing plus the gap.
        e = ApplyArrayDialog(drawing_, canvas_->Edit(), text1_->text().toStdString(), text3_->text().toStdString(),
                             lead(text2a_) - lead(text2b_), lead(text4a_) + lead(text4b_));
        // A refusal puts the focus in the first box of the frame, whichever entry caused it.
        focus = text1_;
    }
    if (!e.message.empty()) {
        ShowRefusal(tr(e.message.c_str()), focus);
        return; // the dialog stays
    }
    // Set before the effect is handled, so that a reject arriving meanwhile does not end the
    // command again.
    closing_ = true;
    canvas_->HandleEffect(e);
    QDialog::accept();
}

// Esc and the window's close button end up here too, not just Cancel. The first call ends the
// command through the canvas; a repeated one only closes the dialog.
void EditDialog::reject()
{
    if (!closing_) canvas_->Run([](Drawing& d, EditState& s) { return CloseEditDialog(d, s); });
    closing_ = true;
    QDialog::reject();
}

} // namespace qx
