// "登录" and "出厂参数".
#include "factory_dialogs.h"

#include "box_guard.h"
#include "dialog_parts.h"
#include "parameters.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

// Holds the two dialogs of the factory settings. The login dialog compares the typed text in
// accept() and closes as accepted on a match. The factory dialog fills its boxes from the
// machine's current limits, lets the guard check what is typed, and opens other parameter dialogs
// through the functions handed in. Nothing typed there leaves the boxes until its accept() has
// checked them all, turned them into limits and passed these on for saving.
LoginDialog::LoginDialog(std::filesystem::path dataDir, QWidget* parent) : QDialog(parent), dataDir_(std::move(dataDir))
{
    setObjectName("Login");
    setWindowTitle(tr("登录"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    password_ = NamedBox(this, "Text1", QString());
    password_->setEchoMode(QLineEdit::Password);
    password_->setStyleSheet("lineedit-password-character: 42"); // each typed character shows as "*"
    form->addRow(tr("登录口令："), password_);
    column->addLayout(form);
    auto* row = new QHBoxLayout;
    QPushButton* ok = NamedButton(this, "Command1", tr("确定"));
    QPushButton* cancel = NamedButton(this, "Command2", tr("取消"));
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    column->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &LoginDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &LoginDialog::reject);
    ChainTabOrder({password_, ok, cancel});
}

void LoginDialog::accept()
{
    const bool right = CheckFactoryPassword(dataDir_, password_->text().toStdString());
    // The typed password does not stay in the box, right or wrong.
    password_->clear();
    if (!right) {
        QMessageBox::warning(this, tr("登录"), tr("口令无效，请重试！"));
        // Runs after the message is closed, so the operator can type again at once.
        password_->setFocus();
        return;
    }
    QDialog::accept();
}

// link and layers are kept as references and must outlive the dialog. The guard is created before
// the body because the boxes are registered with it while they are built.
FactoryDialog::FactoryDialog(DeviceLink& link, std::filesystem::path dataDir, const LayerParams& layers,
                             FactoryOpeners openers, QWidget* parent)
    : QDialog(parent), link_(link), dataDir_(std::move(dataDir)), layers_(layers), openers_(std::move(openers)),
      guard_(new BoxGuard(this))
{
    setObjectName("Factory");
    setWindowTitle(tr("出厂参数"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    std::vector<QWidget*> order;
    // The boxes open with the current limits.
    const auto texts = LimitTexts(link_.Machine().Limits);
    auto* frames = new QHBoxLayout;
    for (size_t f = 0; f < LimitFrames.size(); ++f) {
        auto* frame = new QGroupBox(tr(LimitFrames[f]), this);
        frame->setObjectName(QString("Frame%1").arg(f + 1));
        auto* form = new QFormLayout(frame);
        for (size_t k = 0; k < 3; ++k) {
            // Three boxes per frame, numbered through: frame 1, row 2 gives 1 * 3 + 2 = 5, named
            // "Text1(5)". The same number picks the starting text and is used again when accept()
            // collects the texts, so the order of frames and labels must fit that of the limits.
            const size_t i = f * 3 + k;
            boxes_[i] = NamedBox(frame, QString("Text1(%1)").arg(i).toUtf8().constData(), Q(texts[i]));
            form->addRow(tr(LimitLabels[k]), boxes_[i]);
            // No store function is given: an accepted value stays in its box until accept() reads
            // it.
            guard_->Watch(boxes_[i], [](const std::string& t) { return CheckBoxText({BoxRule::Positive}, t); });
            order.push_back(boxes_[i]);
        }
        frames->addWidget(frame);
    }
    column->addLayout(frames);

    static constexpr std::array<const char*, 6> Captions{"通讯参数", "系统参数", "设备参数", "切割参数", "雕刻参数", "综合参数"};
    auto* buttons = new QGridLayout;
    for (size_t i = 0; i < Captions.size(); ++i) {
        // Numbering starts at Command3 because Command1 and Command2 are the save and cancel
        // buttons. Button i calls openers_[i], so the captions must keep the order of
        // FactoryOpeners.
        QPushButton* b = NamedButton(this, QString("Command%1").arg(i + 3).toUtf8().constData(), tr(Captions[i]));
        buttons->addWidget(b, static_cast<int>(i / 3), static_cast<int>(i % 3));
        connect(b, &QPushButton::clicked, this, [this, i] {
            // An empty function would throw when called, so a button without an opener does
            // nothing.
            if (!openers_[i]) return;
            hide();
            openers_[i]();
            show();
        });
        // Lets the operator go to another dialog even while the box being left holds a refused
        // value.
        guard_->Exempt(b);
        order.push_back(b);
    }
    column->addLayout(buttons);

    auto* note = new QLabel(tr("注意：必须保证设备连接正常，设备处于就绪状态。设置好所有参数，参数设置确认打上勾，才能保存所有参数。"), this);
    note->setObjectName("Label1");
    note->setWordWrap(true);
    column->addWidget(note);
    ready_ = new QCheckBox(tr("所有参数都设置好了吗？"), this);
    ready_->setObjectName("Check1");
    column->addWidget(ready_);
    auto* row = new QHBoxLayout;
    save_ = NamedButton(this, "Command1", tr("保存"));
    save_->setEnabled(false);
    QPushButton* cancel = NamedButton(this, "Command2", tr("取消"));
    row->addStretch();
    row->addWidget(save_);
    row->addWidget(cancel);
    column->addLayout(row);
    // Works in both directions: removing the tick disables saving again.
    connect(ready_, &QCheckBox::toggled, save_, &QPushButton::setEnabled);
    connect(save_, &QPushButton::clicked, this, &FactoryDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FactoryDialog::reject);
    guard_->Exempt(cancel);
    order.insert(order.end(), {ready_, save_, cancel});
    ChainTabOrder(order);
}

void FactoryDialog::accept()
{
    // Enter is "保存" only once the check box allows it.
    if (!save_->isEnabled() || !guard_->CheckAll()) return;
    std::array<std::string, LimitBoxCount> texts;
    for (size_t i = 0; i < LimitBoxCount; ++i) texts[i] = boxes_[i]->text().toStdString();
    // The current limits go in along with the texts, and the result is a separate value; the
    // link's own limits are not assigned here.
    const SpeedLimits limits = StoreLimitTexts(texts, link_.Machine().Limits);
    hide();
    SaveFactorySettings(link_, dataDir_, layers_, limits);
    QDialog::accept();
}

} // namespace qx
