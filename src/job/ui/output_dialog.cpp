// The output dialog's widgets; every rule is OutputForm's.
#include "output_dialog.h"

#include "machining_array.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace qx {

namespace {

// Lays out the widgets once in the constructor and afterwards carries values between them and
// form_, whose answers decide what is shown, enabled or refused. Spin boxes, corner buttons and
// the name reach the form at once through their signals; parameter boxes reach it through
// CommitBox, after a focus loss or on "确定". FillRows, ShowLayer and ShowSpacings go the other way
// and repaint from the form. OnConfirm commits the boxes, asks the form for its verdict and emits
// confirmed(); from there the caller drives SetSending, ShowProgress and EnableConfirm.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returned without a parent: adding it to a group box's layout makes that group box its owner.
QLineEdit* Box(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QSpinBox* Count(const char* name, int value)
{
    auto* s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    // Range before value, because QSpinBox clamps to the range it has at that moment and starts
    // with 0 to 99: a value of 150 set first would be cut to 99 and stay there.
    s->setRange(1, MaxArrayCountByte);
    s->setValue(value);
    return s;
}

// The layer order list: a row dragged onto another row (or below the last) is reported as a move;
// the dialog rebuilds the rows from the form.
class OrderList : public QTreeWidget {
public:
    // Receives the dragged row and the row it was dropped on; the row count stands for a drop
    // below the last row. With three rows, dragging the first into the empty space reports (0, 3).
    std::function<void(int, int)> moved;

protected:
    void dropEvent(QDropEvent* event) override
    {
        // The press that starts a drag makes its row current, so the current item is the dragged
        // one; the index is -1 when there is none.
        const int from = indexOfTopLevelItem(currentItem());
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        const int to = target ? indexOfTopLevelItem(target) : topLevelItemCount();
        // After a drop that ends as a move, the view deletes the dragged row itself. Reporting
        // IgnoreAction prevents that, and the base dropEvent is not called, so the items stay as
        // they are until the callback rebuilds them.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // Last step on purpose: the callback clears the tree, so the item pointers above are dead
        // once it returns.
        if (from >= 0 && moved) moved(from, to);
    }
};

QString YesNo(bool yes) { return yes ? QStringLiteral("Yes") : QStringLiteral("No"); }

} // namespace

// form_ is declared before storedNames_ and is therefore built before the names are moved away.
// With the two members swapped, the form would be given an empty list.
OutputDialog::OutputDialog(Drawing& d, const MachineSettings& m, const MachiningArray& array,
                           std::vector<std::string> storedNames, QWidget* parent)
    : QDialog(parent), form_(std::make_unique<OutputForm>(d, m, array, storedNames)), storedNames_(std::move(storedNames))
{
    setObjectName(QStringLiteral("frmDataOut"));
    setWindowTitle(tr("数据输出"));

    // Layer output order.
    auto* orderFrame = new QGroupBox(tr("层输出顺序"));
    orderFrame->setObjectName(QStringLiteral("fraLayerOrder"));
    auto* list = new OrderList;
    list->moved = [this](int from, int to) { OnRowDropped(from, to); };
    order_ = list;
    order_->setDragEnabled(true);
    order_->setAcceptDrops(true);
    order_->setDragDropMode(QAbstractItemView::InternalMove);
    order_->setObjectName(QStringLiteral("lvLayerOrder"));
    order_->setColumnCount(3);
    order_->setHeaderLabels({tr("图层"), tr("输出"), tr("暂停")});
    order_->setRootIsDecorated(false);
    order_->setSelectionMode(QAbstractItemView::SingleSelection);
    (new QVBoxLayout(orderFrame))->addWidget(order_);
    connect(order_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int column) { OnRowClicked(order_->indexOfTopLevelItem(item), column); });

    // Cut layer frame.
    const auto frame = [](const char* name, QLabel*& title) {
        // The label goes into the member passed as title; the group box is returned, and the
        // caller adds both to its layout.
        auto* g = new QGroupBox(tr("层输出参数"));
        g->setObjectName(QString::fromLatin1(name));
        title = new QLabel;
        return g;
    };
    cutFrame_ = frame("fraCutParams", cutTitle_);
    cutTitle_->setObjectName(QStringLiteral("lblCutTitle"));
    auto* cut = new QFormLayout(cutFrame_);
    cut->addRow(cutTitle_);
    // Each box is kept with its OutputBox in boxes_. That pairing alone drives loading in
    // ShowLayer, checking in CommitBox and the event filter, so an edit box left out of boxes_
    // would be neither filled nor checked.
    const std::vector<std::tuple<const char*, QString, OutputBox>> cutBoxes{
        {"txtCut0", tr("初 速 度(m/s)："), OutputBox::CutStartSpeed}, {"txtCut1", tr("加速度(m/s^2)："), OutputBox::CutAccel},
        {"txtCut2", tr("最高速度(m/s)："), OutputBox::CutTopSpeed},   {"txtCut3", tr("激光功率1："), OutputBox::CutPower1},
        {"txtCut4", tr("激光变化率1："), OutputBox::CutRamp1},        {"txtCut5", tr("激光功率2："), OutputBox::CutPower2},
        {"txtCut6", tr("激光变化率2："), OutputBox::CutRamp2},        {"txtCut7", tr("出光提前："), OutputBox::CutLead},
        {"txtCut8", tr("关光延时："), OutputBox::CutOffDelay}};
    for (const auto& [name, label, box] : cutBoxes) {
        QLineEdit* e = Box(name);
        cut->addRow(label, e);
        boxes_.emplace_back(e, box);
    }

    engFrame_ = frame("fraEngParams", engTitle_);
    engTitle_->setObjectName(QStringLiteral("lblEngTitle"));
    auto* eng = new QFormLayout(engFrame_);
    eng->addRow(engTitle_);
    const std::vector<std::tuple<const char*, QString, OutputBox>> engBoxes{
        {"txtEng0", tr("初 速 度(m/s)："), OutputBox::EngStartSpeed}, {"txtEng1", tr("加速度(m/s^2)："), OutputBox::EngAccel},
        {"txtEng2", tr("最高速度(m/s)："), OutputBox::EngTopSpeed},   {"txtEng3", tr("激光功率1："), OutputBox::EngPower1},
        {"txtEng4", tr("激光功率2："), OutputBox::EngPower2},         {"txtEng5", tr("雕刻密度："), OutputBox::EngDensity}};
    for (const auto& [name, label, box] : engBoxes) {
        QLineEdit* e = Box(name);
        eng->addRow(label, e);
        boxes_.emplace_back(e, box);
    }
    mode_ = new QComboBox;
    mode_->setObjectName(QStringLiteral("cboEngraveMode"));
    // The item order is the form's numbering: the position is passed to SetEngraveMode and
    // EngraveMode() is used as an index.
    mode_->addItems({tr(ModeTwoWayText), tr(ModeOneWayText)});
    eng->addRow(tr("雕刻方式："), mode_);
    // activated fires for the operator's choice only, so setCurrentIndex in ShowLayer does not
    // write back to the form.
    connect(mode_, &QComboBox::activated, this, [this](int position) { form_->SetEngraveMode(position); });

    // Idle travel.
    auto* idleFrame = new QGroupBox(tr("空程速度"));
    idleFrame->setObjectName(QStringLiteral("fraIdle"));
    auto* idle = new QFormLayout(idleFrame);
    const std::vector<std::tuple<const char*, QString, OutputBox>> idleBoxes{
        {"txtIdle0", tr("初 速 度(m/s)："), OutputBox::IdleStartSpeed},
        {"txtIdle1", tr("加速度(m/s^2)："), OutputBox::IdleAccel},
        {"txtIdle2", tr("最高速度(m/s)："), OutputBox::IdleTopSpeed}};
    for (const auto& [name, label, box] : idleBoxes) {
        QLineEdit* e = Box(name);
        idle->addRow(label, e);
        boxes_.emplace_back(e, box);
    }

    // Job properties.
    auto* jobFrame = new QGroupBox(tr("输出文档属性"));
    jobFrame->setObjectName(QStringLiteral("fraJob"));
    auto* job = new QGridLayout(jobFrame);
    name_ = Box("txtName");
    // The limit counts UTF-16 units, not bytes; the form's own version of the name, read back
    // after each edit, is what the box ends up showing.
    name_->setMaxLength(static_cast<int>(JobNameBytes));
    name_->setText(Q(form_->Name()));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        form_->SetName(text.toStdString());
        const QString clean = Q(form_->Name());
        // setText moves the cursor to the end, so it is called only when the form changed the
        // text. It does not emit textEdited, so this handler is not entered again.
        if (clean != text) name_->setText(clean);
        ok_->setEnabled(form_->ConfirmEnabled());
    });
    time_ = new QLabel(Q(JobTimeText(0)));
    time_->setObjectName(QStringLiteral("lblTime"));
    // The three counters get their values before valueChanged is connected, so filling them does
    // not write to the form.
    repeat_ = Count("spnRepeat", form_->Repeat());
    rows_ = Count("spnRows", form_->ArrayRows());
    cols_ = Count("spnCols", form_->ArrayCols());
    connect(repeat_, &QSpinBox::valueChanged, this, [this](int n) { form_->SetRepeat(n); });
    connect(rows_, &QSpinBox::valueChanged, this, [this](int n) { form_->SetArrayRows(n); });
    connect(cols_, &QSpinBox::valueChanged, this, [this](int n) { form_->SetArrayCols(n); });
    rowSpacing_ = Box("txtRowSpacing");
    colSpacing_ = Box("txtColSpacing");
    // The spacings are display only: read-only, out of the focus chain and not in boxes_. What the
    // operator can add is typed into the gap box after the "+".
    rowSpacing_->setReadOnly(true);
    colSpacing_->setReadOnly(true);
    rowSpacing_->setFocusPolicy(Qt::NoFocus);
    colSpacing_->setFocusPolicy(Qt::NoFocus);
    rowGap_ = Box("txtRowGap");
    colGap_ = Box("txtColGap");
    boxes_.emplace_back(rowGap_, OutputBox::ExtraRowGap);
    boxes_.emplace_back(colGap_, OutputBox::ExtraColGap);
    // The increment sits on the last widget of a grid row, so the ones before it share that row:
    // the row spacing, its "+" and its gap box all land in row 4, columns 1 to 3.
    int line = 0;
    job->addWidget(new QLabel(tr("文件名：")), line, 0);
    job->addWidget(name_, line++, 1, 1, 3);
    job->addWidget(new QLabel(tr("加工时间：")), line, 0);
    job->addWidget(time_, line++, 1, 1, 3);
    job->addWidget(new QLabel(tr("重复次数：")), line, 0);
    job->addWidget(repeat_, line++, 1);
    job->addWidget(new QLabel(tr("行  数：")), line, 0);
    job->addWidget(rows_, line++, 1);
    job->addWidget(new QLabel(tr("行间距：")), line, 0);
    job->addWidget(rowSpacing_, line, 1);
    job->addWidget(new QLabel(QStringLiteral("+")), line, 2);
    job->addWidget(rowGap_, line++, 3);
    job->addWidget(new QLabel(tr("列  数：")), line, 0);
    job->addWidget(cols_, line++, 1);
    job->addWidget(new QLabel(tr("列间距：")), line, 0);
    job->addWidget(colSpacing_, line, 1);
    job->addWidget(new QLabel(QStringLiteral("+")), line, 2);
    job->addWidget(colGap_, line++, 3);

    // Selected shapes only and the start corner.
    selectedOnly_ = new QCheckBox(tr("仅输出选择图形"));
    selectedOnly_->setObjectName(QStringLiteral("chkSelectedOnly"));
    // clicked, not toggled: OnSelectedOnly may clear the box itself, and that must not call it
    // again.
    connect(selectedOnly_, &QCheckBox::clicked, this, [this](bool on) { OnSelectedOnly(on); });
    verify_ = new QCheckBox(tr("下载后回读校验"));
    verify_->setObjectName(QStringLiteral("chkVerify"));
    verify_->setToolTip(tr("下载完成后从控制器读回新文件并逐字节比较"));
    verify_->setChecked(true);
    auto* startFrame = new QGroupBox(tr("起点选择"));
    startFrame->setObjectName(QStringLiteral("fraStart"));
    wholeCorner_ = new QRadioButton(tr("全图左上角"));
    wholeCorner_->setObjectName(QStringLiteral("optWholeCorner"));
    selectionCorner_ = new QRadioButton(tr("选中图左上角"));
    selectionCorner_->setObjectName(QStringLiteral("optSelectionCorner"));
    wholeCorner_->setChecked(true);
    auto* start = new QVBoxLayout(startFrame);
    start->addWidget(wholeCorner_);
    start->addWidget(selectionCorner_);
    connect(wholeCorner_, &QRadioButton::clicked, this, [this] {
        // The form gets the corner first, so the spacing texts read next belong to the new choice.
        form_->SetCorner(StartCorner::DrawingTopLeft);
        ShowSpacings();
    });
    connect(selectionCorner_, &QRadioButton::clicked, this, [this] {
        form_->SetCorner(StartCorner::SelectionTopLeft);
        ShowSpacings();
    });

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("lblStatus"));
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("pgbProgress"));
    progress_->setVisible(false);
    ok_ = new QPushButton(tr("确定"));
    ok_->setObjectName(QStringLiteral("cmdOK"));
    ok_->setDefault(true);
    ok_->setAutoDefault(true);
    cancel_ = new QPushButton(tr("取消"));
    cancel_->setObjectName(QStringLiteral("cmdCancel"));
    // Without autoDefault, moving the focus to "取消" does not take the Enter key away from "确定".
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, [this] { OnConfirm(); });
    connect(cancel_, &QPushButton::clicked, this, &OutputDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(cutFrame_);
    right->addWidget(engFrame_);
    right->addWidget(idleFrame);
    auto* third = new QVBoxLayout;
    third->addWidget(jobFrame);
    third->addWidget(selectedOnly_);
    third->addWidget(startFrame);
    third->addWidget(verify_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    third->addLayout(buttons);
    auto* columns = new QHBoxLayout;
    columns->addWidget(orderFrame);
    columns->addLayout(right);
    columns->addLayout(third);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns);
    all->addWidget(status_);
    all->addWidget(progress_);

    // Runs after the last box has joined boxes_; a box added later would lose focus without being
    // checked. The name box is not among them, as its text is handled on each edit.
    for (auto& [e, box] : boxes_) e->installEventFilter(this);

    // Keyboard order through the job properties.
    setTabOrder(name_, repeat_);
    setTabOrder(repeat_, rows_);
    setTabOrder(rows_, rowGap_);
    setTabOrder(rowGap_, cols_);
    setTabOrder(cols_, colGap_);

    FillRows();
    ShowLayer();
    ShowSpacings();
    // "仅输出选择图形" starts unchecked, so the corner choice starts disabled; OnSelectedOnly later sets
    // both buttons from the form.
    wholeCorner_->setEnabled(false);
    selectionCorner_->setEnabled(false);
    ok_->setEnabled(form_->ConfirmEnabled());
    name_->setFocus();
    name_->selectAll();
}

OutputDialog::~OutputDialog() = default;

// Rebuilds the list in the form's order, so an item's index is the form's row number. OnRowClicked
// and OnRowDropped pass indices straight to the form and depend on this.
void OutputDialog::FillRows()
{
    order_->clear();
    for (const OutputRow& r : form_->Rows()) {
        auto* item = new QTreeWidgetItem({Q(r.Label()), YesNo(r.output), YesNo(r.pause)});
        item->setData(0, Qt::UserRole, Q(r.Key()));
        order_->addTopLevelItem(item);
    }
    if (form_->SelectedRow() >= 0) order_->setCurrentItem(order_->topLevelItem(form_->SelectedRow()));
}

void OutputDialog::ShowLayer()
{
    const ParamFrame f = form_->Frame();
    // With no layer to show (None) the cut frame stays visible but disabled, so the column is not
    // left empty. Engraving hides it and shows the other frame, enabled.
    cutFrame_->setVisible(f != ParamFrame::Engraving);
    engFrame_->setVisible(f == ParamFrame::Engraving);
    cutFrame_->setEnabled(f == ParamFrame::Cut);
    engFrame_->setEnabled(f == ParamFrame::Engraving);
    // Red is in the low byte and blue in the third: 0x0000FF gives QColor(255, 0, 0), written as
    // #ff0000 in the style sheet.
    const int32_t c = form_->FrameColor();
    const QString style = f == ParamFrame::None ? QString()
                                                : QStringLiteral("background-color: %1").arg(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).name());
    cutTitle_->setText(Q(form_->FrameTitle()));
    engTitle_->setText(Q(form_->FrameTitle()));
    cutTitle_->setStyleSheet(style);
    engTitle_->setStyleSheet(style);
    // Reloads the idle speeds and gaps too, so typed text that was not yet committed is replaced.
    // With the modified flag cleared, a check still queued for a box does nothing.
    for (auto& [e, box] : boxes_) {
        e->setText(Q(form_->Text(box)));
        e->setModified(false);
    }
    mode_->setCurrentIndex(form_->EngraveMode());
}

void OutputDialog::ShowSpacings()
{
    rowSpacing_->setText(Q(form_->RowSpacingText()));
    colSpacing_->setText(Q(form_->ColSpacingText()));
}

void OutputDialog::OnRowClicked(int row, int column)
{
    // The index is -1 for an item that is not in the list.
    if (row < 0) return;
    if (column == 0) {
        form_->SelectRow(row);
        ShowLayer();
        return;
    }
    // A click on a flag flips it and keeps the shown layer's row selected.
    if (column == 1) form_->ToggleOutput(row);
    else form_->TogglePause(row);
    // Read back after the toggle, so the row shows what the form settled on, not an assumed flip.
    const OutputRow& r = form_->Rows()[static_cast<size_t>(row)];
    QTreeWidgetItem* item = order_->topLevelItem(row);
    item->setText(1, YesNo(r.output));
    item->setText(2, YesNo(r.pause));
    order_->setCurrentItem(order_->topLevelItem(form_->SelectedRow()));
}

void OutputDialog::OnRowDropped(int from, int to)
{
    // The list has not moved anything itself, so the new order becomes visible only through the
    // rebuild that follows.
    form_->MoveRow(from, to);
    FillRows();
    ShowLayer();
}

void OutputDialog::SetSending(bool sending)
{
    sending_ = sending;
    // Direct children are enough, because disabling a group box disables what it contains. The
    // corner buttons keep their own disabled state when their group box is enabled again.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == cancel_ || w == status_ || w == progress_) continue;
        w->setEnabled(!sending);
    }
    // The frames carry their boxes; the parameter frames and "确定" get their own state back
    // from the form and the caller.
    if (!sending) {
        ShowLayer();
        // Stays off until the caller decides that the dialog remains open and calls EnableConfirm.
        ok_->setEnabled(false);
    }
    cancel_->setEnabled(true);
}

bool OutputDialog::VerifyAfterDownload() const { return verify_->isChecked(); }

void OutputDialog::FocusName()
{
    name_->setFocus();
    name_->selectAll();
}

// Reached from "取消" and Esc. The signal goes out first in both cases; while sending, the dialog
// then stays open and the caller closes it after the job has stopped.
void OutputDialog::reject()
{
    emit cancelRequested();
    if (!sending_) QDialog::reject();
}

void OutputDialog::OnSelectedOnly(bool on)
{
    // A returned message means the form refused; only its presence is used, as the text shown is
    // the fixed one.
    if (auto message = form_->SetSelectedOnly(on)) {
        QMessageBox::information(this, windowTitle(), tr(NothingSelectedText));
        selectedOnly_->setChecked(false);
    }
    wholeCorner_->setEnabled(form_->CornerEnabled());
    selectionCorner_->setEnabled(form_->CornerEnabled());
    ShowSpacings();
}

// Returns false only when the form refused the text and the operator was told; OnConfirm stops on
// that. An unmodified box passes without asking the form.
bool OutputDialog::CommitBox(QLineEdit* box)
{
    // Nothing to check once the dialog is closed (a focus loss caused by "取消").
    if (!box->isModified() || committing_ || !isVisible()) return true;
    for (auto& [e, which] : boxes_) {
        if (e != box) continue;
        if (auto message = form_->Commit(which, box->text().toStdString())) {
            // The message box takes the focus and runs its own event loop, in which a check queued
            // for a box can fire. The flag makes that check return at once instead of opening a
            // second message.
            committing_ = true;
            QMessageBox::warning(this, windowTitle(), Q(*message));
            committing_ = false;
            // Back into the box once the message box has given the activation back.
            QTimer::singleShot(0, box, [box] {
                box->setFocus();
                box->selectAll();
            });
            // The box is still marked as modified, so leaving it again or pressing "确定" repeats
            // the check.
            return false;
        }
        // Shows the value as the form now words it, which may differ from what was typed.
        box->setText(Q(form_->Text(which)));
        box->setModified(false);
    }
    return true;
}

// Only queues the check and passes the event on, so normal focus handling continues. The box is
// the timer's context: if it is destroyed first, the call is dropped.
bool OutputDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            // Checked after the focus has moved, so the message box does not fight the move.
            QTimer::singleShot(0, box, [this, box] { CommitBox(box); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

void OutputDialog::OnConfirm()
{
    // A box left by the press on "确定" has its check still queued: check every edited box now.
    for (auto& [e, box] : boxes_)
        if (!CommitBox(e)) return;
    const ConfirmResult r = form_->Confirm(storedNames_);
    switch (r.check) {
    case ConfirmCheck::NothingToOutput:
        QMessageBox::information(this, windowTitle(), tr("图形无效"));
        return;
    case ConfirmCheck::NameEmpty: return;
    case ConfirmCheck::NameTaken:
        QMessageBox::critical(this, tr("重命名文件是出错"), tr("指定的文件名") + Q(form_->Name()) + tr("已存在。请指定另一文件名。"));
        name_->setFocus();
        name_->selectAll();
        return;
    case ConfirmCheck::PitchTooLarge:
        QMessageBox::warning(this, windowTitle(), tr(PitchTooLargeText));
        return;
    case ConfirmCheck::Ready: break;
    }
    // "No" is the preset button, so a quick Enter returns to the dialog instead of sending.
    if (r.exceedsTable &&
        QMessageBox::question(this, windowTitle(), tr(ArrayExceedsTableText), QMessageBox::Yes | QMessageBox::No,
                              QMessageBox::No) != QMessageBox::Yes)
        return;
    // Must come before the signal: the connected slot runs inside emit and may call EnableConfirm,
    // which disabling the button afterwards would undo.
    ok_->setEnabled(false);
    time_->setText(Q(JobTimeText(0)));
    // Nothing follows the signal, since the whole job may run inside it and the dialog may be
    // closed by the time it returns.
    emit confirmed(r.request);
}

void OutputDialog::ShowProgress(const QString& status, int maximum, int value)
{
    status_->setText(status);
    // Maximum before value, because QProgressBar ignores a value outside its range: going from a
    // maximum of 100 to 150 of 200, the 150 would be dropped if set first.
    progress_->setMaximum(maximum);
    progress_->setValue(value);
    progress_->setVisible(true);
}

void OutputDialog::ShowJobTime(double seconds) { time_->setText(Q(JobTimeText(seconds))); }

// Asks the form again rather than simply enabling, so a name that became unusable keeps the button
// off.
void OutputDialog::EnableConfirm() { ok_->setEnabled(form_->ConfirmEnabled()); }

} // namespace qx
