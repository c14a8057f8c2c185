// "系统参数" and "设备参数".
#include "machine_param_dialogs.h"

#include "box_guard.h"
#include "dialog_parts.h"
#include "parameters.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx {

// Shows two modal forms over the controller's parameters and carries the edited values back to the
// held settings and to the controller. Each constructor reads from the controller if there is a
// link, turns the values into box texts and gives the guard a check for each box. Each accept runs
// those checks, stores the texts in the shared MachineSettings, closes the dialog and then writes
// to the controller. With a null link the reading and writing are skipped and the held values are
// edited alone.
SystemParamDialog::SystemParamDialog(DeviceLink* link, MachineSettings& machine, QWidget* parent)
    : QDialog(parent), link_(link), machine_(machine), guard_(new BoxGuard(this))
{
    setObjectName("SysParam");
    setWindowTitle(tr("系统参数"));
    setModal(true);
    if (link_) GetSysParam(*link_, false);
    const auto texts = SysTexts(machine_.System);
    auto* column = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    QFormLayout* forms[2] = {new QFormLayout, new QFormLayout};
    std::vector<QWidget*> order;
    for (size_t i = 0; i < SysBoxCount; ++i) {
        const BoxSpec& boxDef = SysBoxes()[i];
        boxes_[i] = NamedBox(this, boxDef.name, Q(texts[i]));
        // Integer division sends the first half of the boxes to the first form and the rest to the
        // second; 9 boxes would split into 4 and 5. The tab order still follows the box index, so
        // it runs down one form and then the other.
        forms[i < SysBoxCount / 2 ? 0 : 1]->addRow(tr(boxDef.label), boxes_[i]);
        guard_->Watch(boxes_[i], [check = boxDef.check](const std::string& t) { return CheckBoxText(check, t); });
        order.push_back(boxes_[i]);
    }
    columns->addLayout(forms[0]);
    columns->addLayout(forms[1]);
    column->addLayout(columns);
    for (QWidget* b : AddOkCancel(this, column, guard_)) order.push_back(b);
    ChainTabOrder(order);
}

// While a box fails its check the dialog stays open and nothing is stored. The held settings are
// replaced before the write, so they keep the new values even when the write fails.
void SystemParamDialog::accept()
{
    if (!guard_->CheckAll()) return;
    std::array<std::string, SysBoxCount> texts;
    for (size_t i = 0; i < SysBoxCount; ++i) texts[i] = boxes_[i]->text().toStdString();
    StoreSysTexts(texts, machine_.System);
    // The dialog closes before the write, which is why a failure message is attached to the parent
    // window.
    QDialog::accept();
    if (link_) {
        if (const int16_t r = PutSysParam(*link_, false); r != xr::Ok)
            QMessageBox::warning(parentWidget(), tr("系统参数"), tr(PutFailureText(ParamSet::System, r).c_str()));
    }
}

DeviceParamDialog::DeviceParamDialog(DeviceLink* link, MachineSettings& machine, QWidget* parent)
    : QDialog(parent), link_(link), machine_(machine), guard_(new BoxGuard(this))
{
    setObjectName("DevParam");
    setWindowTitle(tr("设备参数"));
    // The controller's values are shown without replacing the held ones until "确定".
    zDevParam shown = machine_.DevParam;
    if (link_) {
        zDevParam scratch = machine_.DevParam;
        // The read goes into a scratch copy, so whatever a failed read leaves there is dropped and
        // the held values are shown.
        if (GetDevParam(*link_, scratch, false) == xr::Ok) shown = scratch;
    }
    const double ppx = machine_.PulsePerMmX();
    const double ppy = machine_.PulsePerMmY();
    const DevForm form = DevTexts(shown, ppx, ppy);
    auto* column = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    std::vector<QWidget*> order;
    for (int i = 0; i < DevBoxCount; ++i) {
        const BoxSpec& boxDef = DevBoxes()[static_cast<size_t>(i)];
        QLineEdit* box = NamedBox(this, boxDef.name, Q(form.texts[static_cast<size_t>(i)]));
        boxes_[static_cast<size_t>(i)] = box;
        // The index is captured by value because the check runs long after the loop, and the
        // scales are asked for again at each check.
        guard_->Watch(box, [this, i](const std::string& t) {
            return CheckDevBox(i, t, machine_.PulsePerMmX(), machine_.PulsePerMmY());
        });
        order.push_back(box);
        if (i == DevResetY) {
            // "读取当前坐标" beside the home position boxes.
            auto* row = new QHBoxLayout;
            row->addWidget(box);
            QPushButton* read = NamedButton(this, "Command3", tr("读取当前坐标"));
            connect(read, &QPushButton::clicked, this, &DeviceParamDialog::ReadPosition);
            row->addWidget(read);
            fields->addRow(tr(boxDef.label), row);
            order.push_back(read);
        } else {
            fields->addRow(tr(boxDef.label), box);
        }
    }
    mode_ = new QComboBox(this);
    mode_->setObjectName("Combo1");
    mode_->addItems({tr(AutoModeText), tr(ManualModeText)});
    mode_->setCurrentIndex(form.mode);
    fields->addRow(tr(LightModeLabel), mode_);
    order.push_back(mode_);
    column->addLayout(fields);
    for (QWidget* b : AddOkCancel(this, column, guard_)) order.push_back(b);
    ChainTabOrder(order);
}

// A null link ends in the same warning as a failed read, and both boxes then keep their texts. A
// good read changes the boxes alone; the held parameters follow in accept.
void DeviceParamDialog::ReadPosition()
{
    const auto pos = link_ ? ReadHeadPosition(*link_) : std::nullopt;
    if (!pos) {
        QMessageBox::warning(this, windowTitle(), tr("读取坐标失败"));
        return;
    }
    boxes_[DevResetX]->setText(Q(BoxNumber(pos->xMm, 2)));
    boxes_[DevResetY]->setText(Q(BoxNumber(pos->yMm, 2)));
}

void DeviceParamDialog::accept()
{
    if (!guard_->CheckAll()) return;
    DevForm form;
    for (size_t i = 0; i < DevBoxCount; ++i) form.texts[i] = boxes_[i]->text().toStdString();
    form.mode = mode_->currentIndex();
    // The scales come from the same settings the constructor used to make the texts, so both
    // directions convert alike.
    machine_.DevParam = StoreDevForm(form, machine_.PulsePerMmX(), machine_.PulsePerMmY());
    QDialog::accept();
    if (link_) {
        if (const int16_t r = PutDevParam(*link_, machine_.DevParam, false); r != xr::Ok)
            QMessageBox::warning(parentWidget(), tr("设备参数"), tr(PutFailureText(ParamSet::Device, r).c_str()));
    }
}

} // namespace qx
