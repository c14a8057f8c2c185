// File properties: the boxes are filled from the current file; OK sends the change.
#include "file_props_dialog.h"

#include "file_store.h"
#include "number_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace qx {

namespace {

// Shows the properties of the link's current file and sends them back changed. The constructor
// fills the boxes and leaves OK disabled until the operator types something; accept() gathers all
// boxes into one FileProps and hands it to RenameCurrentFile(). The number helpers turn unreadable
// text into 0 instead of refusing it, so a name clash is the one result that keeps the dialog
// open.
double Number(const QLineEdit* box) { return ParseNumber(box->text().toStdString()).value_or(0.0); }

// A typed count; fractions are rounded, anything unreadable counts as 0 (sent as 1).
long long Count(const QLineEdit* box) { return static_cast<long long>(std::nearbyint(Number(box))); }

} // namespace

FilePropsDialog::FilePropsDialog(DeviceLink& link, QWidget* parent) : QDialog(parent), link_(link)
{
    setObjectName("frmFileProps");
    setWindowTitle(tr("文件属性"));
    auto* column = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    auto* form = new QFormLayout(frame);
    // Each box gets the frame as parent, which lets the frame disable them together and the loop
    // at the end find them all.
    auto box = [&](const char* name, const QString& label) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(name);
        form->addRow(label, e);
        return e;
    };
    name_ = box("txtName", tr("文件名："));
    workTime_ = box("txtWorkTime", tr("加工时间："));
    repeat_ = box("txtRepeat", tr("重复次数："));
    rows_ = box("txtRows", tr("行数："));
    rowSpacing_ = box("txtRowSpacing", tr("行间距(mm)："));
    extraRow_ = box("txtExtraRow", tr("附加行间距(mm)："));
    cols_ = box("txtCols", tr("列数："));
    colSpacing_ = box("txtColSpacing", tr("列间距(mm)："));
    extraCol_ = box("txtExtraCol", tr("附加列间距(mm)："));
    column->addWidget(frame);
    auto* size = new QLabel(QString::fromStdString(FileSizeLine(link_)), this);
    size->setObjectName("lblSize");
    column->addWidget(size);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The file's properties are not asked for these two extra spacings, so they start at 0 each
    // time.
    extraRow_->setText("0");
    extraCol_->setText("0");
    if (const auto p = CurrentFileProps(link_)) {
        name_->setText(QString::fromStdString(p->name));
        workTime_->setText(QString::fromStdString(p->workTime));
        repeat_->setText(QString::number(p->repeat));
        rows_->setText(QString::number(p->rows));
        rowSpacing_->setText(QString::fromStdString(FormatNumber(p->rowSpacingMm)));
        cols_->setText(QString::number(p->cols));
        colSpacing_->setText(QString::fromStdString(FormatNumber(p->colSpacingMm)));
    } else {
        // Without a current file nothing can be typed, and OK therefore stays disabled.
        frame->setEnabled(false);
    }
    ok_->setEnabled(false);
    // textEdited reports typing but not setText(), so filling a box from code does not count as a
    // change.
    for (QLineEdit* e : frame->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, [this] { ok_->setEnabled(true); });
}

void FilePropsDialog::accept()
{
    FileProps p;
    p.name = name_->text().toStdString();
    p.workTime = workTime_->text().toStdString();
    // With the default rounding mode, halves go to the even number: 2.5 is sent as 2 and 3.5 as 4.
    p.repeat = Count(repeat_);
    p.rows = Count(rows_);
    p.cols = Count(cols_);
    p.rowSpacingMm = Number(rowSpacing_);
    p.extraRowMm = Number(extraRow_);
    p.colSpacingMm = Number(colSpacing_);
    p.extraColMm = Number(extraCol_);
    // On a clash the name is selected for retyping and the other entries stay; any other outcome
    // closes the dialog.
    if (RenameCurrentFile(link_, p) == RenameOutcome::NameClash) {
        name_->setFocus();
        name_->selectAll();
        return;
    }
    QDialog::accept();
}

} // namespace qx
