// "切割参数" and "雕刻参数".
#include "cut_engraving_dialog.h"

#include "box_guard.h"
#include "dialog_parts.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// Layer colours are kept as 0x00BBGGRR.
QColor ToQColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of ToQColor: red goes into the low byte, so pure blue (0, 0, 255) becomes 0xFF0000.
// Alpha is dropped.
int32_t FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

} // namespace

// Builds either dialog of the pair from form_'s box table; kind picks the titles and the table.
// form_ edits its own copy of the records, while layers_ and colorChanged_ are references to the
// caller's objects, which must outlive the dialog.
CutEngravingDialog::CutEngravingDialog(LayerDialogKind kind, LayerParams& layers, double pulsePerMmY,
                                   std::filesystem::path dataDir, int& colorChanged, std::function<void()> openOther,
                                   QWidget* parent)
    : QDialog(parent), form_(kind, layers, pulsePerMmY), layers_(layers), dataDir_(std::move(dataDir)),
      colorChanged_(colorChanged), openOther_(std::move(openOther)), guard_(new BoxGuard(this))
{
    const bool cut = kind == LayerDialogKind::Cut;
    setObjectName(cut ? "CutParam" : "EngParam");
    setWindowTitle(cut ? tr("切割参数") : tr("雕刻参数"));
    setModal(true);

    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName("List1");
    for (const std::string& name : form_.LayerNames()) list_->addItem(Q(name));
    list_->setMaximumWidth(110);
    top->addWidget(list_);

    auto* layerFrame = new QGroupBox(this);
    layerFrame->setObjectName("Frame1");
    auto* layerForm = new QFormLayout(layerFrame);
    swatch_ = NamedButton(layerFrame, "Picture1", QString());
    swatch_->setFixedSize(48, 20);
    layerForm->addRow(swatch_);
    auto* idleFrame = new QGroupBox(tr(IdleFrameText), this);
    idleFrame->setObjectName("Frame2");
    auto* idleForm = new QFormLayout(idleFrame);

    // Collects the widgets in tab order while the rows are built; ChainTabOrder links them at the
    // end.
    std::vector<QWidget*> order;
    QHBoxLayout* pending = nullptr; // a box row that a "+" box still joins
    for (const ParamBox& boxDef : form_.Boxes()) {
        const int n = boxDef.number;
        QLineEdit* box = NamedBox(this, QString("Text1(%1)").arg(n).toUtf8().constData(), QString());
        boxes_[n] = box;
        // The lambdas hold copies of the check and the box number because they run long after this
        // loop. Commit's message is dropped here; Commit tests the text again itself and leaves
        // the record alone when it is rejected.
        guard_->Watch(
            box, [this, check = boxDef.check](const std::string& t) { return CheckBoxText(check, t); },
            [this, n](const std::string& t) { form_.Commit(n, t); });
        order.push_back(box);
        if (form_.IsIdleBox(n)) {
            idleForm->addRow(tr(boxDef.label), box);
        } else if (boxDef.label[0] == '\0' && pending) {
            // An empty label continues the previous row: in the cut table box 7 joins box 3 and
            // box 8 joins box 4.
            pending->addWidget(new QLabel("+", this));
            pending->addWidget(box);
        } else {
            pending = new QHBoxLayout;
            pending->addWidget(box);
            layerForm->addRow(tr(boxDef.label), pending);
        }
        // ModeAfter() has to name a box of the table, since this is where mode_ is created and
        // ShowLayer uses it unconditionally.
        if (n == form_.ModeAfter()) {
            mode_ = new QComboBox(this);
            mode_->setObjectName("Combo1");
            for (const char* text : form_.ModeTexts()) mode_->addItem(tr(text));
            layerForm->addRow(tr(form_.ModeLabel()), mode_);
            order.push_back(mode_);
            // activated fires for a choice by the user but not for setCurrentIndex, so ShowLayer
            // can fill the combo without writing back into the form.
            connect(mode_, &QComboBox::activated, this, [this](int i) { form_.SetMode(i); });
        }
    }
    auto* frames = new QVBoxLayout;
    frames->addWidget(layerFrame);
    frames->addWidget(idleFrame);
    top->addLayout(frames);
    column->addLayout(top);

    auto* row = new QHBoxLayout;
    QPushButton* save = NamedButton(this, "Command3", tr("设为默认值"));
    QPushButton* load = NamedButton(this, "Command4", tr("读取默认值"));
    QPushButton* other = NamedButton(this, "Command5", cut ? tr("雕刻参数") : tr("切割参数"));
    QPushButton* ok = NamedButton(this, "Command1", tr("确定"));
    QPushButton* cancel = NamedButton(this, "Command2", tr("取消"));
    ok->setDefault(true);
    for (QPushButton* b : {save, load, other, ok, cancel}) row->addWidget(b);
    column->addLayout(row);
    guard_->Exempt(cancel);
    guard_->Exempt(list_);
    guard_->Exempt(other);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int i) {
        if (i < 0) return;
        // Commit writes to the layer the form has selected, so texts must be stored before
        // ChooseLayer; the other order would file them under the new layer.
        guard_->StoreValid();
        form_.ChooseLayer(i);
        ShowLayer();
    });
    connect(swatch_, &QPushButton::clicked, this, &CutEngravingDialog::PickColor);
    connect(save, &QPushButton::clicked, this, [this] {
        // SaveDefaults writes the working copy, so the boxes are checked first. The file keeps
        // these values even if the dialog is cancelled afterwards.
        if (!guard_->CheckAll()) return;
        if (const std::string problem = form_.SaveDefaults(dataDir_); !problem.empty())
            QMessageBox::warning(this, windowTitle(), tr("默认值保存失败：") + Q(problem));
    });
    connect(load, &QPushButton::clicked, this, [this] {
        // Replaces values in the working copy; layers_ stays as it was until accept(). Both the
        // idle speeds and the layer records may have changed, hence the two refreshes.
        form_.LoadDefaults(dataDir_);
        ShowIdle();
        ShowLayer();
    });
    connect(other, &QPushButton::clicked, this, [this] {
        if (!openOther_) return;
        hide();
        // Expected to return once the other dialog is finished, because show() follows at once.
        // Unconfirmed edits wait in form_ meanwhile.
        openOther_();
        show();
    });
    connect(ok, &QPushButton::clicked, this, &CutEngravingDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CutEngravingDialog::reject);

    order.insert(order.end(), {save, load, other, ok, cancel, list_, swatch_});
    ShowIdle();
    // Moves the row from -1 to 0, which runs the handler connected above and so fills the layer
    // boxes for the first time. It must stay after the connect and after mode_ and swatch_ exist.
    list_->setCurrentRow(0);
    ChainTabOrder(order);
}

// Copies the selected layer's values from the form into its boxes, the mode combo and the swatch.
// Idle boxes are skipped because they do not depend on the layer. MarkClean comes last so that it
// covers the texts just set.
void CutEngravingDialog::ShowLayer()
{
    for (const ParamBox& boxDef : form_.Boxes())
        if (!form_.IsIdleBox(boxDef.number)) boxes_[boxDef.number]->setText(Q(form_.Text(boxDef.number)));
    mode_->setCurrentIndex(form_.Mode());
    ShowColor();
    guard_->MarkClean();
}

// Needed at start and after LoadDefaults; a change of layer leaves the idle speeds as they are.
void CutEngravingDialog::ShowIdle()
{
    for (const ParamBox& boxDef : form_.Boxes())
        if (form_.IsIdleBox(boxDef.number)) boxes_[boxDef.number]->setText(Q(form_.Text(boxDef.number)));
    guard_->MarkClean();
}

void CutEngravingDialog::ShowColor()
{
    // The style sheet wants #rrggbb, so the stored value goes through QColor first: 0x0000FF
    // becomes "#ff0000".
    swatch_->setStyleSheet(QString("background-color: %1; border: 1px solid black;").arg(ToQColor(form_.Color()).name()));
}

void CutEngravingDialog::PickColor()
{
    const QColor chosen = QColorDialog::getColor(ToQColor(form_.Color()), this);
    if (!chosen.isValid()) return; // cancelled
    // SetColor returns false for the colour already set, so picking it again does not raise the
    // program's flag.
    if (form_.SetColor(FromQColor(chosen))) {
        colorChanged_ = 1;
        ShowColor();
    }
}

// A failed check keeps the dialog open and the caller's records untouched; otherwise Confirm
// copies the edited fields into layers_ before the dialog closes.
void CutEngravingDialog::accept()
{
    if (!guard_->CheckAll()) return;
    form_.Confirm(layers_);
    // Just a pending 1 is promoted to 2; a 0 stays 0 when no colour was changed.
    if (colorChanged_ == 1) colorChanged_ = 2;
    QDialog::accept();
}

} // namespace qx
