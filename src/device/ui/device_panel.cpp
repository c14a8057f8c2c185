// Device status, machine control and device documents of the main window's side panel.
#include "device_panel.h"

#include "file_props_dialog.h"
#include "file_store.h"
#include "link_host.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx {

namespace {

// Connects the side panel's widgets to the machine link. The widgets are built in the constructor,
// while host, link and control come into being in Start(), so code reached from a widget before
// that finds a null pointer and does nothing. Operator actions go from a button, list or tree
// click to the link or control. Changes come back by two ways: the link calls Ui, which redraws
// the device list or the tree from the link's fields, and the poll timer refreshes the status
// texts. An item's position in treeItems_ equals its position in the link's DocTree.
constexpr qint64 ProgressRepaintMs = 50;

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Line ends of the link's texts ("\n\r", "\r\n") as Qt shows them.
QString Lines(const std::string& s)
{
    QString t = Text(s);
    // The order of the two replacements copes with repeated breaks: "A\n\r\n\rB" becomes
    // "A\n\n\rB" after the first and "A\n\nB" after the second, so two breaks stay two.
    t.replace("\r\n", "\n").replace("\n\r", "\n");
    // A std::string may hold NUL characters and fromStdString keeps them, so they are taken out
    // before the text reaches a widget.
    t.remove(QChar(0));
    return t;
}

QIcon Dot(const QColor& colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(160));
    p.setBrush(colour);
    // A circle of 9 starting at 3.5 has its centre at 8, the middle of the 16 pixel square; the
    // half pixels are smoothed by the antialiasing set above.
    p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return QIcon(pm);
}

// The pictures of the device list and the tree by their names.
QIcon Picture(const std::string& name)
{
    QStyle* style = QApplication::style();
    if (name == PicConnected) return Dot(QColor(40, 170, 60));
    if (name == PicRefresh) return style->standardIcon(QStyle::SP_BrowserReload);
    if (name == PicFile) return style->standardIcon(QStyle::SP_FileIcon);
    if (name == PicFolder) return style->standardIcon(QStyle::SP_DirIcon);
    // Any name not listed above, an empty one included, gets the grey dot, so an item is never
    // left without a picture.
    return Dot(QColor(160, 160, 160));
}

QMessageBox::Icon BoxIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Info: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    // None leaves the switch and shares the final return with values outside the enumeration.
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new one.
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// What the link tells the operator, shown by the panel.
class DevicePanel::Ui : public LinkUi {
public:
    // Keeps a reference to the panel that owns it through ui_. The calls run directly inside the
    // link's own call, so the link waits until a message is closed or a question answered.
    explicit Ui(DevicePanel& panel) : panel_(panel) {}
    void Message(const std::string& text, MsgIcon icon, const std::string& title) override
    {
        panel_.ShowMessage(text, icon, title);
    }
    bool Ask(const std::string& text, AskButtons buttons, MsgIcon icon, bool defaultYes) override
    {
        // The button choice shrinks to a bool: OkCancel gives OK and Cancel, any other value gives
        // Yes and No.
        return panel_.AskOperator(text, buttons == AskButtons::OkCancel, icon, defaultYes);
    }
    void DeviceListChanged() override { panel_.ShowDevices(); }
    void FilesChanged() override { panel_.ShowFiles(); }
    // The panel cannot bring its own section into view, so the request goes on as a signal to
    // whoever owns the window.
    void ShowDevicePanel() override { emit panel_.ShowDevicePanelRequested(); }

private:
    DevicePanel& panel_;
};

// Builds the widgets in the places handed in and prepares the timer without starting it. No link
// exists yet; Start() creates it.
DevicePanel::DevicePanel(MachineSettings& machine, std::filesystem::path dataDir, QLabel* status, QWidget* machineBody,
                         QWidget* filesBody, QObject* parent)
    : QObject(parent), machine_(machine), dataDir_(std::move(dataDir)), ui_(std::make_unique<Ui>(*this))
{
    BuildStatus(status);
    BuildMachineControl(machineBody);
    BuildFiles(filesBody);
    pollTimer_ = new QTimer(this);
    pollTimer_->setObjectName("Timer1");
    pollTimer_->setInterval(static_cast<int>(StatusPollPeriodMs));
    connect(pollTimer_, &QTimer::timeout, this, &DevicePanel::Poll);
}

DevicePanel::~DevicePanel()
{
    // The teardown runs against the order of creation: control_ refers to the link, and the link
    // uses the port, clock and pump of the host. Stopping the timer first keeps a poll from
    // starting in between. ui_ outlives all three, so the link's reference to it stays valid while
    // the link is destroyed.
    pollTimer_->stop();
    control_.reset();
    link_.reset();
    host_.reset();
}

void DevicePanel::Start()
{
    // A second call changes nothing; the existing link and its poll go on.
    if (link_) return;
    const QSettings settings;
    LinkHostOptions options;
    options.dataDir = dataDir_;
    options.emulator = settings.value(EmulatorSettingKey, true).toBool();
    options.serialPorts = settings.value(SerialPortsSettingKey, true).toBool();
    host_ = std::make_unique<LinkHost>(options);
    // The link keeps working with parts of host_, so the host must exist first and must not be
    // replaced while the link lives. A callback made during this construction finds link_ still
    // null and is ignored, which is one reason for the explicit ShowFiles() below.
    link_ = std::make_unique<DeviceLink>(host_->Port(), host_->Clk(), host_->Pump(), machine_, *ui_);
    control_ = std::make_unique<MachineControl>(*link_);
    // The step button can be toggled before control_ exists, and its handler then has nowhere to
    // store the state, so the state is picked up here.
    control_->StepMode = stepMode_->isChecked();
    ShowFiles();
    link_->ScanPorts();
    // Started last, so that the poll begins after the port scan has returned.
    pollTimer_->start();
}

// ---- device status ----------------------------------------------------------------------

void DevicePanel::BuildStatus(QLabel* status)
{
    status_ = status;
    status_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* column = new QVBoxLayout(status_);
    column->setContentsMargins(4, 18, 4, 2);
    // The status label serves as container too: its own text stands at the top, and the stretch
    // pushes the device list to the bottom edge.
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    devices_ = new QComboBox(status_);
    devices_->setObjectName("ImageCombo1");
    scanMark_ = new QLabel(status_);
    scanMark_->setObjectName("Label3");
    // The fixed width keeps the list from changing size when the mark appears or disappears.
    scanMark_->setFixedWidth(12);
    row->addWidget(devices_, 1);
    row->addWidget(scanMark_);
    column->addLayout(row);
    // The selection runs after the list has closed, so that a rebuilt list is safe.
    connect(devices_, &QComboBox::activated, this,
            [this](int index) { QTimer::singleShot(0, this, [this, index] { DeviceChosen(index); }); });
}

void DevicePanel::ShowDevices()
{
    // Refills the list completely from the link. Rows are added in DeviceList order, so a row
    // number can be handed straight to SelectDevice(), and an index of -1 leaves nothing selected.
    if (!link_) return;
    const QSignalBlocker block(devices_);
    devices_->clear();
    for (const ListItem& item : link_->DeviceList)
        devices_->addItem(Picture(item.picture), Text(item.text), Text(item.key));
    devices_->setCurrentIndex(link_->DeviceListSelected);
    scanMark_->setText(Text(link_->ScanningMark));
}

void DevicePanel::DeviceChosen(int index)
{
    if (!link_) return;
    // The poll rests while the device is being changed, so that a timer event handled meanwhile
    // cannot poll a link in the middle of the switch.
    pollTimer_->stop();
    link_->SelectDevice(index);
    pollTimer_->start();
}

void DevicePanel::Poll()
{
    if (!control_) return;
    control_->PollTick();
    ShowPoll();
}

void DevicePanel::ShowPoll()
{
    // An empty status line means no news here: the label keeps the text it had.
    if (!control_->StatusLine.empty()) status_->setText(Text(control_->StatusLine));
    emit StatusTextsChanged(Text(control_->Panel1), Text(control_->Panel4), Text(control_->Panel5));
    // The signal goes out on a change only. dataOutEnabled_ starts as true, so a receiver must
    // start as enabled too; it hears nothing until the first false.
    if (control_->DataOutEnabled != dataOutEnabled_) {
        dataOutEnabled_ = control_->DataOutEnabled;
        emit DataOutEnabledChanged(dataOutEnabled_);
    }
}

// ---- machine control --------------------------------------------------------------------

QPushButton* DevicePanel::Button(QWidget* parent, const char* name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    // Without this, a button inside a dialog could take over the Enter key.
    b->setAutoDefault(false);
    return b;
}

void DevicePanel::BuildMachineControl(QWidget* body)
{
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(4);
    // Ties a button to a MachineControl method without arguments. control_ is looked up at the
    // click, not at connection time, because the buttons exist before Start(); the method's return
    // value is dropped.
    auto command = [this](QPushButton* b, int16_t (MachineControl::*fn)()) {
        connect(b, &QPushButton::clicked, this, [this, fn] {
            if (control_) (control_.get()->*fn)();
        });
    };
    command(Button(body, "cmdStart", tr("开始"), tr("开始运行")), &MachineControl::Start);
    command(Button(body, "cmdPause", tr("暂停"), tr("暂停运行")), &MachineControl::Pause);
    command(Button(body, "cmdStop", tr("停止"), tr("停止运行")), &MachineControl::Stop);
    command(Button(body, "cmdOrigin", tr("原点"), tr("设备回原点")), &MachineControl::Origin);
    command(Button(body, "cmdFrame", tr("走边框"), tr("走边框")), &MachineControl::Frame);

    QPushButton* laser = Button(body, "cmdLaser", tr("出光"), tr("出光"));
    // The laser needs a beginning and an end, so press and release are connected separately;
    // clicked comes after the release and could not mark the start. Qt also emits released when
    // the pointer is dragged off the held button.
    connect(laser, &QPushButton::pressed, this, [this] {
        if (control_) control_->LaserPress();
    });
    connect(laser, &QPushButton::released, this, [this] {
        if (control_) control_->LaserRelease();
    });

    struct Jog {
        const char* name;
        const char* caption;
        JogButton button;
        int row, col;
    };
    const Jog jogs[] = {{"cmdUp", "上移", JogButton::Up, 2, 1},
                        {"cmdLeft", "左移", JogButton::Left, 3, 0},
                        {"cmdRight", "右移", JogButton::Right, 3, 2},
                        {"cmdDown", "下移", JogButton::Down, 4, 1}};
    for (const Jog& j : jogs) {
        QPushButton* b = Button(body, j.name, tr(j.caption), QString());
        // The handlers run long after this loop, when jogs and j are gone, so they capture a copy
        // of the value.
        const JogButton which = j.button;
        connect(b, &QPushButton::pressed, this, [this, which] {
            if (control_) control_->JogPress(which);
        });
        connect(b, &QPushButton::released, this, [this, which] {
            if (control_) control_->JogRelease(which);
        });
        grid->addWidget(b, j.row, j.col);
    }
    stepMode_ = Button(body, "chkStep", tr("步进"), tr("连动与点动转换"));
    stepMode_->setCheckable(true);
    connect(stepMode_, &QPushButton::toggled, this, [this](bool on) {
        // While control_ is null the button itself remembers the state, and Start() reads it from
        // there.
        if (control_) control_->StepMode = on;
    });
    grid->addWidget(stepMode_, 3, 1);

    QPushButton* settings = Button(body, "cmdSettings", tr("设置"), tr("设备设备参数设置"));
    connect(settings, &QPushButton::clicked, this, &DevicePanel::DeviceSettingsRequested);
    QPushButton* load = Button(body, "cmdLoad", tr("加载"), tr("加载数据"));
    connect(load, &QPushButton::clicked, this, &DevicePanel::LoadDataRequested);

    // The first six buttons are found again by object name, so these strings must match the names
    // given at creation; a name that differs would yield a null widget. They fill rows 0 and 1,
    // the jog cross with the step button in its middle rows 2 to 4.
    const char* order[2][3] = {{"cmdStart", "cmdPause", "cmdStop"}, {"cmdOrigin", "cmdFrame", "cmdLaser"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) grid->addWidget(body->findChild<QPushButton*>(order[r][c]), r, c);
    grid->addWidget(settings, 5, 0);
    grid->addWidget(load, 5, 2);
    // The empty row 6 takes the spare height, which keeps the buttons together at the top.
    grid->setRowStretch(6, 1);
}

void DevicePanel::StartJob()
{
    // The same call as the panel's own button makes, and likewise without effect before Start().
    if (control_) control_->Start();
}

void DevicePanel::PauseJob()
{
    if (control_) control_->Pause();
}

void DevicePanel::StopJob()
{
    if (control_) control_->Stop();
}

// ---- device documents -------------------------------------------------------------------

void DevicePanel::BuildFiles(QWidget* body)
{
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    tree_ = new QTreeWidget(body);
    tree_->setObjectName("TreeView1");
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(tree_, 1);
    info_ = new QLabel(body);
    info_->setObjectName("Label14");
    info_->setWordWrap(true);
    column->addWidget(info_);
    progress_ = new QProgressBar(body);
    progress_->setObjectName("ProgressBar1");
    progress_->setTextVisible(false);
    progress_->hide();
    column->addWidget(progress_);

    auto* row = new QHBoxLayout;
    QPushButton* refresh = Button(body, "cmdDevRefresh", tr("刷新"), QString());
    QPushButton* modify = Button(body, "cmdDevModify", tr("修改"), QString());
    QPushButton* remove = Button(body, "cmdDevDelete", tr("删除"), QString());
    QPushButton* format = Button(body, "cmdDevFormat", tr("格式化"), QString());
    for (QPushButton* b : {refresh, modify, remove, format}) row->addWidget(b);
    column->addLayout(row);

    fileMenu_ = new QMenu(tr("设备数据处理(&D)"), body);
    fileMenu_->setObjectName("mnuDevData");
    // Creates one menu entry and connects it. The entries repeat the buttons' actions and add the
    // export, which has no button.
    auto item = [this](const char* name, const QString& caption, auto slot) {
        QAction* a = fileMenu_->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
    };
    item("mnuDevExport", tr("导出数据(&G)"), [this] { ExportFile(); });
    item("mnuDevRefresh", tr("刷新(&E)"), [this] { Dev_Refresh(); });
    item("mnuDevModify", tr("修改(&R)"), [this] { ModifyFile(); });
    item("mnuDevDelete", tr("删除(&D)"), [this] {
        if (link_) DeleteCurrentFile(*link_);
    });
    item("mnuDevFormat", tr("格式化(&F)"), [this] {
        if (link_) FormatStore(*link_);
    });

    connect(refresh, &QPushButton::clicked, this, [this] { Dev_Refresh(); });
    connect(modify, &QPushButton::clicked, this, [this] { ModifyFile(); });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (link_) DeleteCurrentFile(*link_);
    });
    connect(format, &QPushButton::clicked, this, [this] {
        if (link_) FormatStore(*link_);
    });
    // A click runs after the view has finished with it: the answer may rebuild the tree.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* clicked) {
        // The position is worked out now, while the clicked item surely exists; by the time the
        // delayed call runs, a rebuild may have deleted it. The bound is tested again there: a
        // click on the second item gives 1, and if the tree has shrunk to one item, 1 < 1 fails
        // and nothing is chosen.
        const int index = static_cast<int>(std::find(treeItems_.begin(), treeItems_.end(), clicked) - treeItems_.begin());
        QTimer::singleShot(0, this, [this, index] {
            if (link_ && index < static_cast<int>(treeItems_.size())) ChooseFile(*link_, index);
        });
    });
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { fileMenu_->popup(tree_->viewport()->mapToGlobal(at)); });
}

void DevicePanel::ShowFiles()
{
    if (!link_) return;
    const DeviceLink& l = *link_;
    // The tree is rebuilt only when its contents differ from the copy last shown, so frequent
    // progress reports do not disturb it.
    if (l.DocTree != shownTree_) {
        const QSignalBlocker block(tree_);
        // clear() deletes the items, so the pointers in treeItems_ must go at the same time.
        tree_->clear();
        treeItems_.clear();
        for (size_t i = 0; i < l.DocTree.size(); ++i) {
            const ListItem& it = l.DocTree[i];
            // The first entry becomes the root and all later ones its direct children, so the tree
            // has two levels at most.
            auto* item = i == 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(treeItems_.front());
            item->setText(0, Lines(it.text));
            item->setIcon(0, Picture(it.picture));
            item->setData(0, Qt::UserRole, Text(it.key));
            treeItems_.push_back(item);
        }
        tree_->expandAll();
        shownTree_ = l.DocTree;
    }
    tree_->setVisible(l.DocTreeVisible);
    // A selection outside the list, such as -1, leaves the current item as it is. The signals are
    // blocked because this selection comes from the link, not from the operator.
    if (l.DocSelected >= 0 && l.DocSelected < static_cast<int>(treeItems_.size())) {
        const QSignalBlocker block(tree_);
        tree_->setCurrentItem(treeItems_[static_cast<size_t>(l.DocSelected)]);
        tree_->scrollToItem(treeItems_[static_cast<size_t>(l.DocSelected)]);
    }
    // Formatting reports every block; a person needs only a few updates a second.
    if (l.ProgressVisible && progress_->isVisible() && progressShown_.isValid() && progressShown_.elapsed() < ProgressRepaintMs)
        return;
    // Restarts the clock with each update that is shown. Reports within the next 50 ms are skipped
    // while the bar is visible, but one that hides the bar passes the test above, so the final
    // state gets through.
    progressShown_.start();
    info_->setText(Lines(l.InfoLabel));
    // A maximum of 0 would turn the bar into Qt's busy indicator, so at least 1 is set. The
    // maximum goes first because the bar ignores values outside its range; with a maximum of 100,
    // a reported 130 is shown as 100.
    progress_->setMaximum(std::max(1, l.ProgressMax));
    progress_->setValue(std::clamp(l.ProgressValue, 0, std::max(1, l.ProgressMax)));
    progress_->setVisible(l.ProgressVisible);
}

void DevicePanel::Dev_Refresh()
{
    // The qualifier is needed: inside the class the plain name finds this method and hides the
    // free function.
    if (link_) qx::Dev_Refresh(*link_);
}

void DevicePanel::ModifyFile()
{
    if (!link_) return;
    // The panel is not a widget, so the window around the status label serves as parent. The
    // dialog works on the link itself, hence its result needs no handling here.
    FilePropsDialog dialog(*link_, status_->window());
    dialog.exec();
}

void DevicePanel::ExportFile()
{
    if (!link_) return;
    const auto bytes = ExportCurrentFile(*link_);
    // QByteArray copies the bytes, so receivers do not depend on the local result. If the export
    // yields nothing, no signal is sent.
    if (bytes) emit ExportedData(QByteArray(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size())));
}

// ---- messages ---------------------------------------------------------------------------

void DevicePanel::ShowMessage(const std::string& text, MsgIcon icon, const std::string& title)
{
    const QString caption = title.empty() ? QGuiApplication::applicationDisplayName() : Text(title);
    QMessageBox box(BoxIcon(icon), caption, Lines(text), QMessageBox::Ok, status_->window());
    // Blocks the caller until the box is closed, yet its event loop goes on delivering timer
    // events, including a running poll.
    box.exec();
}

bool DevicePanel::AskOperator(const std::string& text, bool okCancel, MsgIcon icon, bool defaultYes)
{
    const QMessageBox::StandardButton yes = okCancel ? QMessageBox::Ok : QMessageBox::Yes;
    const QMessageBox::StandardButton no = okCancel ? QMessageBox::Cancel : QMessageBox::No;
    QMessageBox box(BoxIcon(icon), QGuiApplication::applicationDisplayName(), Lines(text), yes | no,
                    status_->window());
    box.setDefaultButton(defaultYes ? yes : no);
    // Anything but the agreeing button, closing the box included, counts as a no.
    return box.exec() == yes;
}

} // namespace qx
