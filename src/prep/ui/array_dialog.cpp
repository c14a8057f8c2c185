// The machining array dialog's widgets; the rules are ArrayDialog's.
#include "array_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

namespace {

// Binds the line edits and the two total labels to the ArrayDialog in form_, which holds the texts
// and the rules. Typing goes from textEdited through Edited to a setter of form_, and Show then
// copies the form's texts back, so a box changed by the rules follows at once. Leaving Text1 or
// Text2 goes through eventFilter to LeaveText1 or LeaveText2. accept, reject and Discard end the
// session and set done_, which shuts out the focus events that arrive while the dialog closes.
QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

Dialog13::Dialog13(MachiningArray& settings, const zSize& drawSize, int32_t tableWidth,
                                   int32_t tableHeight, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Dialog13"));
    setWindowTitle(tr("阵列切割参数"));
    setAttribute(Qt::WA_DeleteOnClose);

    // Boxes in keyboard order; the read-only sizes are skipped by Tab.
    struct Row {
        const char* name;
        QString label;
        Box box;
        int line, column;
    };
    const std::vector<Row> rows{
        {"Text1", tr("列数："), Box::Text1, 0, 0},         {"Text4", tr("列间隔："), Box::Text4, 1, 0},
        {"Text6", tr("单列宽度(X)："), Box::Text6, 2, 0},  {"Text2", tr("行数："), Box::Text2, 0, 2},
        {"Text5", tr("行间隔："), Box::Text5, 1, 2},       {"Text7", tr("单行高度(Y)："), Box::Text7, 2, 2},
        {"Text3", tr("材料宽度(X)："), Box::Text3, 4, 0}, {"Text10", tr("材料宽度(Y)："), Box::Text10, 4, 2},
    };
    auto* grid = new QGridLayout;
    for (const Row& r : rows) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(r.name));
        if (r.box == Box::Text6 || r.box == Box::Text7) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
        }
        grid->addWidget(new QLabel(r.label), r.line, r.column);
        grid->addWidget(e, r.line, r.column + 1);
        boxes_.emplace_back(e, r.box);
        const Box box = r.box;
        // textEdited fires for typing but not for setText, so Show can rewrite boxes without
        // coming back into Edited. box is a copy because r and rows are gone by the time the
        // lambda runs.
        connect(e, &QLineEdit::textEdited, this, [this, box](const QString& text) { Edited(box, text); });
        e->installEventFilter(this);
    }
    label11_ = new QLabel;
    label11_->setObjectName(QStringLiteral("Label11"));
    label12_ = new QLabel;
    label12_->setObjectName(QStringLiteral("Label12"));
    grid->addWidget(new QLabel(tr("总宽度：")), 3, 0);
    grid->addWidget(label11_, 3, 1);
    grid->addWidget(new QLabel(tr("总高度：")), 3, 2);
    grid->addWidget(label12_, 3, 3);

    auto* fill = new QPushButton(tr("自动布满"));
    fill->setObjectName(QStringLiteral("Command1"));
    // An auto-default button would take Enter while it has the focus; with this off, Enter stays
    // with "确定".
    fill->setAutoDefault(false);
    auto* ok = new QPushButton(tr("确定"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("取消"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(fill, &QPushButton::clicked, this, [this] {
        form_->AutoFill();
        Show();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fill);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grid);
    all->addLayout(buttons);

    QWidget* previous = nullptr;
    for (auto& [e, box] : boxes_) {
        if (e->focusPolicy() == Qt::NoFocus) continue;
        if (previous) setTabOrder(previous, e);
        previous = e;
    }
    setTabOrder(previous, fill);
    setTabOrder(fill, ok);
    setTabOrder(ok, cancel);

    // Show and the handlers go through form_, so it has to exist before the first Show.
    form_ = std::make_unique<ArrayDialog>(settings, drawSize, tableWidth, tableHeight, [this] { emit PreviewChanged(); });
    Show();
    boxes_.front().first->setFocus();
    boxes_.front().first->selectAll();
}

Dialog13::~Dialog13() = default;

const std::string& Dialog13::TextOf(Box box) const
{
    switch (box) {
    case Box::Text1: return form_->text1;
    case Box::Text4: return form_->text4;
    case Box::Text6: return form_->text6;
    case Box::Text2: return form_->text2;
    case Box::Text5: return form_->text5;
    case Box::Text7: return form_->text7;
    case Box::Text3: return form_->text3;
    case Box::Text10: break;
    }
    return form_->text10;
}

void Dialog13::Show()
{
    for (auto& [e, box] : boxes_) {
        const QString text = Q(TextOf(box));
        // Rewriting an unchanged text would move the cursor while the operator types.
        if (e->text() != text) e->setText(text);
    }
    label11_->setText(Q(form_->totalWidth));
    label12_->setText(Q(form_->totalHeight));
}

void Dialog13::Edited(Box box, const QString& text)
{
    const std::string t = text.toStdString();
    switch (box) {
    case Box::Text1: form_->SetText1(t); break;
    case Box::Text2: form_->SetText2(t); break;
    case Box::Text4: form_->SetText4(t); break;
    case Box::Text5: form_->SetText5(t); break;
    case Box::Text3: form_->SetText3(t); break;
    case Box::Text10: form_->SetText10(t); break;
    case Box::Text6:
    case Box::Text7: break;
    }
    Show();
}

// Leaving a count box runs its rule and shows the result. The event still goes to the base class,
// so the box handles its own loss of focus.
bool Dialog13::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !done_) {
        for (auto& [e, box] : boxes_) {
            if (e != watched) continue;
            if (box == Box::Text1) form_->LeaveText1();
            if (box == Box::Text2) form_->LeaveText2();
            Show();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Enter in a count box accepts without the focus leaving it, so both leave rules are run here
// before Confirm. done_ is set first because hiding the dialog sends a FocusOut.
void Dialog13::accept()
{
    if (done_) return;
    done_ = true;
    form_->LeaveText1();
    form_->LeaveText2();
    form_->Confirm();
    QDialog::accept();
}

// Esc and the window's close button arrive here as well. The done_ test keeps a close that follows
// accept or Discard from calling Cancel on the form.
void Dialog13::reject()
{
    if (done_) return;
    done_ = true;
    form_->Cancel();
    QDialog::reject();
}

// Calls the base class directly, since this class's own reject would run form_->Cancel().
void Dialog13::Discard()
{
    done_ = true;
    QDialog::reject();
}

} // namespace qx
