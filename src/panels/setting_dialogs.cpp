// "综合参数" and "通信设置".
#include "setting_dialogs.h"

#include "box_guard.h"
#include "dialog_parts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

// Two modal dialogs edit a SystemSettings object that the caller owns and that must outlive them.
// Each constructor fills its boxes from the current values and registers the editable ones with a
// BoxGuard, whose CheckAll() gates accept(). Nothing reaches the settings before that check has
// passed, so the work done while a dialog is open stays in its widgets. The port picked in
// CommDialog is not written to the settings at all; it is kept in chosenPort_ for the caller to
// read afterwards.
IntegratedDialog::IntegratedDialog(SystemSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), form_(IntegratedTexts(settings)), guard_(new BoxGuard(this))
{
    setObjectName("Integrated");
    setWindowTitle(tr("综合参数"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    std::vector<QWidget*> order;
    for (size_t i = 0; i < IntegratedBoxCount; ++i) {
        const ParamBox& boxDef = IntegratedBoxes()[i];
        boxes_[i] = NamedBox(this, QString("Text1(%1)").arg(i).toUtf8().constData(), Q(form_.texts[i]));
        fields->addRow(tr(boxDef.label), boxes_[i]);
        // The check is copied into the lambda because the guard calls it long after boxDef has
        // gone out of scope.
        guard_->Watch(boxes_[i], [check = boxDef.check](const std::string& t) { return CheckBoxText(check, t); });
        order.push_back(boxes_[i]);
    }
    order_ = new QComboBox(this);
    order_->setObjectName("Combo1");
    for (const char* t : OpenOrderTexts) order_->addItem(tr(t));
    order_->setCurrentIndex(form_.openOrder);
    dst_ = new QComboBox(this);
    dst_->setObjectName("Combo2");
    for (const char* t : YesNoTexts) dst_->addItem(tr(t));
    // Index 0 is "是" and 1 is "否", so the stored index runs opposite to a usual boolean.
    dst_->setCurrentIndex(form_.dstSmooth);
    fields->addRow(tr(OpenOrderLabel), order_);
    fields->addRow(tr(DstSmoothLabel), dst_);
    order.push_back(order_);
    order.push_back(dst_);
    column->addLayout(fields);
    for (QWidget* b : AddOkCancel(this, column, guard_)) order.push_back(b);
    ChainTabOrder(order);
}

void IntegratedDialog::accept()
{
    // Returning before QDialog::accept() keeps the dialog open with the texts as typed.
    if (!guard_->CheckAll()) return;
    // form_.shownSpacing is deliberately not refreshed here: StoreIntegrated needs the spacing
    // text as opened to tell whether it was edited.
    for (size_t i = 0; i < IntegratedBoxCount; ++i) form_.texts[i] = boxes_[i]->text().toStdString();
    form_.openOrder = order_->currentIndex();
    form_.dstSmooth = dst_->currentIndex();
    StoreIntegrated(form_, settings_);
    QDialog::accept();
}

CommDialog::CommDialog(SystemSettings& settings, const std::vector<std::string>& devNames, int currentPortNo,
                       QWidget* parent)
    : QDialog(parent), settings_(settings), entries_(PortEntries(devNames)), guard_(new BoxGuard(this))
{
    setObjectName("Comm");
    setWindowTitle(tr("通信设置"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    recv_ = NamedBox(this, "Text1(0)", QString::number(settings_.RecvDelay));
    send_ = NamedBox(this, "Text1(1)", QString::number(settings_.SendDelay));
    fields->addRow(tr(CommLabels[0]), recv_);
    fields->addRow(tr(CommLabels[1]), send_);
    for (QLineEdit* box : {recv_, send_}) guard_->Watch(box, [](const std::string& t) { return CheckDelay(t); });
    ports_ = new QComboBox(this);
    ports_->setObjectName("Combo1");
    // Items go in in the order of entries_, so a combo index is also an index into entries_;
    // showDevice and accept() depend on that.
    for (const PortEntry& e : entries_) ports_->addItem(Q(e.text), e.portNo);
    device_ = NamedBox(this, "Text2", QString());
    device_->setReadOnly(true);
    fields->addRow(tr(PortListLabel), ports_);
    fields->addRow(tr(OnlineLabel), device_);
    column->addLayout(fields);
    // The index is -1 when no entry is selected, which empties the device box.
    const auto showDevice = [this](int i) {
        device_->setText(i >= 0 && i < static_cast<int>(entries_.size()) ? Q(entries_[static_cast<size_t>(i)].device)
                                                                        : QString());
    };
    connect(ports_, &QComboBox::currentIndexChanged, this, showDevice);
    // -1 from PreselectedEntry clears the selection that the combo box gave its first item by
    // itself.
    ports_->setCurrentIndex(PreselectedEntry(entries_, currentPortNo));
    showDevice(ports_->currentIndex()); // no change signal when the first entry stays chosen
    // The read-only device box is left out of the tab chain.
    std::vector<QWidget*> order{recv_, send_, ports_};
    for (QWidget* b : AddOkCancel(this, column, guard_)) order.push_back(b);
    ChainTabOrder(order);
}

void CommDialog::accept()
{
    if (!guard_->CheckAll()) return;
    StoreDelays(recv_->text().toStdString(), send_->text().toStdString(), settings_);
    const int i = ports_->currentIndex();
    // With entries for ports 3 and 7, index 1 gives 7; with no selection the result is 0.
    chosenPort_ = i >= 0 && i < static_cast<int>(entries_.size()) ? entries_[static_cast<size_t>(i)].portNo : 0;
    QDialog::accept();
}

} // namespace qx
