// Main window: layout, menus, toolbars, file commands and settings on close.
#include "main_window.h"

#include "canvas_widget.h"
#include "device_panel.h"
#include "draw_commands.h"
#include "edit_commands.h"
#include "layer_commands.h"
#include "machining_commands.h"
#include "operate_commands.h"
#include "settings_commands.h"
#include "recovery_keeper.h"
#include "extents.h"
#include "file_association.h"
#include "job_download.h"
#include "file_commands.h"
#include "layer_panel.h"
#include "open_drawing.h"
#include "prep_hooks.h"
#include "side_panel.h"
#include "tool_icons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace qx {

namespace {

// LoadRecentFiles and StoreRecentFiles both use this group name; changing it would leave the lists
// already stored under the old name unread.
constexpr const char* HistoryGroup = "OpenHistory";
// Two semicolons separate the entries. Qt takes the patterns from the last pair of parentheses of
// an entry, so the first pair in the second entry is only caption text.
const char* const OpenFilter =
    "All Files (*.*);;QXL/DXF/PLT/DST/BMP/WXZ Files(*.qxl/*.dxf/*.plt/*wxz/*.dst/*.bmp) "
    "(*.qxl *.dxf *.plt *.dst *.bmp *.wxz)";
const char* const SaveFilter = "qxl Files(*.qxl) (*.qxl);;wxz Files(*.wxz) (*.wxz)";
const char* const PltFilter = "PLT Files(*.plt) (*.plt)";
const char* const ProgressText = "正在读取数据，已取得图形单元:";

// The settings store takes '/' in a key as a group separator, so a path key is percent-encoded.
QString HistoryKey(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path)); }
// Undoes HistoryKey. An encoded key is plain ASCII, so toLatin1 loses nothing: "/home/a b.qxl" is
// stored as "%2Fhome%2Fa%20b.qxl" and comes back unchanged.
QString HistoryPath(const QString& key) { return QUrl::fromPercentEncoding(key.toLatin1()); }

// Empty entries are kept as empty strings, so positions in the result match those in the list.
std::vector<std::string> ToStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

// Shows the running polyline count of a reader in the progress label.
class LabelProgress : public ReaderProgress {
public:
    explicit LabelProgress(QLabel* label) : label_(label) {}
    // The first count is shown at once because shown_ is still 0; after that a count must be at
    // least 500 higher. With 1 on show, 400 is skipped (399 more) and 501 is painted (500 more).
    void PolylineCount(int32_t count) override
    {
        if (count - shown_ < 500 && shown_ != 0) return; // repaint now and then, not per shape
        shown_ = count;
        label_->setText(QString::fromUtf8(ProgressText) + QString::number(count));
        // setText alone only schedules a paint, which would wait for the event loop while the
        // reader is busy. repaint draws the label immediately.
        label_->repaint();
    }

private:
    // Not owned: the label belongs to the canvas, while this object lives only for one
    // ReadWithProgress call.
    QLabel* label_;
    int32_t shown_ = 0;
};

// key serves three purposes: the action's object name, the name passed to ToolIcon, and the string
// ToolbarCommand compares. All three must agree, so a key is never translated; tip is the text
// that goes through tr.
struct ToolKey {
    const char* key;
    const char* tip;
};

// The main toolbar's keys in order; commands that are not built yet stay disabled.
constexpr ToolKey MainKeys[] = {
    {"New", "新建"},          {"Open", "打开"},          {"Import", "导入"},
    {"Save", "保存"},         {"Export", "另存为PLT"},   {"SelAll", "全选"},
    {"SelShield", "屏蔽对象"}, {"SceneMove", "场景平移"}, {"SceneIn", "放大"},
    {"SceneOut", "缩小"},     {"Panorama", "图形全景"},  {"WorkArea", "台面全景"},
    {"Engraving", "生成雕刻对象"}, {"UnEngraving", "删除雕刻对象"}, {"Smooth", "多段线圆滑"},
    {"Taxis", "自动排序"},     {"MachArray", "加工阵列"}, {"DataOut", "加载数据"},
    {"Start", "开始"},        {"Pause", "暂停"},         {"Stop", "停止"},
};

// Keys the main window runs itself; every other key waits for a command group to bind it.
bool IsOwnKey(const QString& key)
{
    // Keep this list in step with the branches of ToolbarCommand. A key listed here without a
    // branch there would be an enabled button that does nothing.
    static const QStringList own{"New",       "Open",    "Import",   "Save",    "Export",   "SelAll",
                                 "SelShield", "SceneMove", "SceneIn", "SceneOut", "Panorama", "WorkArea"};
    return own.contains(key);
}

} // namespace

// The window keeps a reference to state, so state must outlive it. The steps below depend on their
// order: the widgets come first, then the settings that fill them, then the device panel, and last
// the command groups that work on all of these.
MainWindow::MainWindow(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), xdgDataHome_(XdgDataHome())
{
    setObjectName("qkForm");
    setWindowTitle(QString::fromStdString(WindowCaption({})));
    // Integer division makes this 26 by 20 pixels.
    setMinimumSize(400 / 15, 300 / 15);

    auto* central = new QWidget(this);
    canvas_ = new CanvasWidget(state_.drawing, central);
    panel_ = new SidePanel(central);
    // Equal minimum and maximum pin the panel to 300 pixels; the canvas, with stretch 1, takes the
    // rest of the width.
    panel_->setMinimumWidth(300);
    panel_->setMaximumWidth(300);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(canvas_, 1);
    row->addWidget(panel_);
    setCentralWidget(central);

    // A child of the canvas but in no layout, so it floats over the drawing at a fixed spot and
    // takes no room from it.
    progressLabel_ = new QLabel(canvas_);
    progressLabel_->setObjectName("Label2");
    progressLabel_->setStyleSheet("QLabel { background: #ffffe0; border: 1px solid gray; padding: 4px; }");
    progressLabel_->move(10, 10);
    progressLabel_->hide();

    BuildMenus();
    BuildToolbars();
    BuildStatusBar();
    // Must follow the toolbars and the status bar, because it looks up Toolbar4 and hands over the
    // second status panel.
    BuildEditCommands();

    connect(panel_->Layers(), &LayerPanel::OrderChanged, this, [this] {
        std::vector<int> order = panel_->Layers()->RowLayers();
        GetListItem(state_.drawing, order);
        NoteChange(state_.drawing); // the output order is part of the drawing
    });
    connect(canvas_, &CanvasWidget::BitmapPlaced, this, [this](int32_t) {
        // The placed bitmap can change the extents, so they are recalculated before the view is
        // fitted.
        CalcDrawSize(state_.drawing);
        canvas_->FitDrawing();
    });
    connect(canvas_, &CanvasWidget::PointerWorld, this, [this](double x, double y) {
        // QString::number gives six significant digits, so 123.45678 is shown as 123.457.
        statusPanels_[2]->setText(QString::number(static_cast<float>(x)) + ";" + QString::number(static_cast<float>(y)));
    });

    // Load step: settings, recent files, placement at the top-left corner, then the view.
    LoadSettings(state_.dataDir, state_.drawing, state_.machine, state_.LaserLib);
    // The table size comes from the settings just loaded, so this cannot move above LoadSettings.
    canvas_->SetTable(state_.machine.System.TableWidth, state_.machine.System.TableHeight);
    // Remembers what the canvas was given. Without it the first FollowSystemParameters would see a
    // different table and refit the view under the operator.
    shownTable_ = QSize(state_.machine.System.TableWidth, state_.machine.System.TableHeight);
    LoadRecentFiles();
    IniColor();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // 430/15 is about 28.7 pixels at 96 dpi, cut to 28; at 192 dpi it becomes 57. The window
        // height is the free screen height less this amount, but at least 300.
        const int twips430 = static_cast<int>(430.0 / 15.0 * screen->logicalDotsPerInch() / 96.0);
        setGeometry(area.left(), area.top(), area.width(), std::max(300, area.height() - twips430));
    }
    canvas_->FitDrawing();
    // Only built here. main calls Start after the window is shown, so the connections below are in
    // place before the link begins to report.
    device_ = new DevicePanel(state_.machine, state_.dataDir, panel_->DeviceStatus(), panel_->MachineControlBody(),
                              panel_->DeviceFilesBody(), this);
    connect(device_, &DevicePanel::StatusTextsChanged, this,
            [this](const QString& p1, const QString& p4, const QString& p5) {
                // The device texts go to the first, fourth and fifth panels. The second belongs to
                // the edit commands and the third to the pointer position, so neither is touched
                // here.
                statusPanels_[0]->setText(p1);
                statusPanels_[3]->setText(p4);
                statusPanels_[4]->setText(p5);
                FollowSystemParameters();
            });
    connect(device_, &DevicePanel::ExportedData, this, &MainWindow::OpenExportedJob);
    connect(device_, &DevicePanel::ShowDevicePanelRequested, this, [this] {
        // Toggle flips the section, so calling it while the device files are already expanded
        // would fold them away.
        if (!panel_->Layout().DeviceFiles().expanded) panel_->Toggle(3);
    });
    BuildCommandGroups();
}

// Called last in the constructor, because each group receives the whole window and may reach for
// its menus, its toolbar keys, the canvas and the edit commands.
void MainWindow::BuildCommandGroups()
{
    draw_ = new DrawCommands(*this, state_);
    layerCommands_ = new LayerCommands(*this, state_);
    machining_ = new MachiningCommands(*this, state_);
    settings_ = new SettingsCommands(*this, state_);
    operate_ = new OperateCommands(*this, state_);
    // A menu no group filled stays off the menu bar.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        menu->menuAction()->setVisible(!menu->isEmpty());
}

QMenu* MainWindow::MenuNamed(const char* name) const
{
    for (QAction* a : menuBar()->actions()) {
        // Menus are matched by object name because captions are translated. Actions on the bar
        // that carry no menu are passed over.
        if (QMenu* menu = a->menu(); menu && menu->objectName() == QLatin1String(name)) return menu;
    }
    return nullptr;
}

// Pressing the toolbar button triggers the action, so the command itself lives in one place. An
// unknown key is ignored without a message.
void MainWindow::BindKey(const QString& key, QAction* action)
{
    QAction* button = mainBar_->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
    if (!button) return;
    // Drops the button's connections to this window. Otherwise a rebound key of the window's own
    // would run ToolbarCommand as well as the action. A binding to another action is not removed,
    // so bind each key once.
    button->disconnect(this);
    connect(button, &QAction::triggered, action, &QAction::trigger);
    // enabledChanged reports only later changes, so the present state is copied first. A key that
    // BuildToolbars left disabled comes alive here if its action is enabled.
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::enabledChanged, button, &QAction::setEnabled);
}

void MainWindow::OpenExportedJob(const QByteArray& job)
{
    AskToSave(false);
    // The bytes are viewed in place, not copied, so job must stay unchanged until the call
    // returns. The result goes straight into the current drawing, without the separate drawing
    // that FileOpen uses.
    const ReadResult r =
        JobToDrawing(std::as_bytes(std::span(job.constData(), static_cast<size_t>(job.size()))), state_.drawing,
                     state_.machine);
    ShowReadProblems(tr("设备文件"), r);
    // A job from the controller has no file on disk. With the old name left in place, Save could
    // write the job over the drawing opened before.
    currentFile_.clear();
    setWindowTitle(QString::fromStdString(WindowCaption({})));
    CreateListItem();
    canvas_->FitDrawing();
    emit DrawingReplaced();
}

void MainWindow::BuildMenus()
{
    fileMenu_ = menuBar()->addMenu(tr("文件(&F)"));
    fileMenu_->setObjectName("mnuFile");
    // The slot may be a member function or a lambda. The action is returned so that a caller can
    // go on to set a shortcut.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto slot) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(fileMenu_, "mnuFileNew", tr("新建(&N)"), &MainWindow::NewDrawing);
    add(fileMenu_, "mnuFileOpen", tr("打开(&O)..."), &MainWindow::Open);
    add(fileMenu_, "mnuFileOpenBMP", tr("导入(&I)..."), &MainWindow::Import);
    add(fileMenu_, "mnuFileSave", tr("保存(&S)"), &MainWindow::Save);
    add(fileMenu_, "mnuFileSaveAs", tr("另存为(&A)..."), [this] { SaveFile(); });
    add(fileMenu_, "mnuFileSaveAsPLT", tr("另存为PLT(&P)..."), &MainWindow::SaveAsPlt);
    fileMenu_->addSeparator();
    add(fileMenu_, "mnuFileExit", tr("退出(&X)"), &QWidget::close);
    recentSeparator_ = fileMenu_->addSeparator();
    recentSeparator_->setObjectName("mnuFileBar3");
    // The slots are created once, with empty texts. Later changes to the list only alter text and
    // visibility in ShowRecentFiles.
    for (size_t i = 0; i < RecentFileSlots; ++i) {
        QAction* a = fileMenu_->addAction(QString());
        a->setObjectName(QString("numFilename%1").arg(i));
        connect(a, &QAction::triggered, this, [this, a] {
            // The path is read from the action when it is triggered, so an entry opens what it
            // currently shows, even after the list has been reordered.
            if (!a->text().isEmpty()) OpenPath(a->text());
        });
        recentActions_.append(a);
    }
    ShowRecentFiles();

    QMenu* see = menuBar()->addMenu(tr("查看(&V)"));
    see->setObjectName("mnuSee");
    add(see, "mnuSeeFloor", tr("台面全景(&F)"), [this] { canvas_->FitTable(); })->setShortcut(Qt::Key_F5);
    add(see, "mnuSeePictrue", tr("图形全景(&P)"), [this] {
        CalcDrawSize(state_.drawing);
        canvas_->FitDrawing();
    })->setShortcut(Qt::Key_F4);
    // Goes through ToolbarCommand so that the menu entry and the toolbar key switch the same tool
    // and the key's check mark follows.
    add(see, "mnuSeeMove", tr("场景平移(&M)"), [this] { ToolbarCommand("SceneMove"); })->setShortcut(Qt::Key_F3);
    add(see, "mnuZoomIn", tr("放大(&I)"), [this] { ToolbarCommand("SceneIn"); });
    add(see, "mnuZoomOut", tr("缩小(&O)"), [this] { ToolbarCommand("SceneOut"); });

    // The menus of the command groups, in their place on the bar; the groups fill them.
    for (const auto& [name, caption] : {std::pair{"mnuDraw", "绘图(&D)"}, std::pair{"mnuOption", "选项(&P)"},
                                        std::pair{"mnuOperate", "操作(&O)"}, std::pair{"mnuSet", "设置(&S)"}}) {
        menuBar()->addMenu(tr(caption))->setObjectName(name);
    }
    QMenu* help = menuBar()->addMenu(tr("帮助(&H)"));
    help->setObjectName("mnuHelp");
    add(help, "mnuHelpAbout", tr("关于(&A)..."), &MainWindow::ShowAbout);
}

void MainWindow::BuildToolbars()
{
    mainBar_ = addToolBar(tr("主工具栏"));
    mainBar_->setObjectName("Toolbar3");
    mainBar_->setMovable(false);
    for (const ToolKey& k : MainKeys) {
        const QString key = k.key;
        QAction* a = mainBar_->addAction(ToolIcon(key), tr(k.tip));
        a->setObjectName(key);
        // Keys of the command groups start disabled and get their state from BindKey.
        a->setEnabled(IsOwnKey(key));
        // A click flips the check mark by itself; toggleTool then sets all three marks from the
        // canvas's tool, so at most one stays checked.
        if (key == "SceneMove" || key == "SceneIn" || key == "SceneOut") a->setCheckable(true);
        if (IsOwnKey(key)) connect(a, &QAction::triggered, this, [this, key] { ToolbarCommand(key); });
    }

    QToolBar* edit = new QToolBar(tr("编辑工具栏"), this);
    // BuildEditCommands finds this toolbar by its object name.
    edit->setObjectName("Toolbar4");
    edit->setMovable(false);
    addToolBar(Qt::LeftToolBarArea, edit);
    // The drawing keys and the drawing-layer swatch come with the drawing commands.

    QToolBar* layers = new QToolBar(tr("图层工具栏"), this);
    // IniColor looks up this toolbar, and the L0, L1 and further actions in it, by these object
    // names; without them the layer keys would get no pictures.
    layers->setObjectName("Toolbar1");
    layers->setMovable(false);
    addToolBar(Qt::BottomToolBarArea, layers);
    layers->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The layer commands connect these keys; their pictures come from IniColor.
    for (int i = 0; i < LayerCount; ++i) {
        QAction* a = layers->addAction(QString("L%1").arg(i));
        a->setObjectName(QString("L%1").arg(i));
    }
    for (const char* key : {"Unshield", "Shield", "Engraving", "UnEngraving"}) {
        QAction* a = layers->addAction(ToolIcon(key), QString());
        // The prefix keeps these names apart from the main toolbar's Engraving and UnEngraving, so
        // a search by name over the whole window is not ambiguous.
        a->setObjectName(QString("layer") + key);
    }
}

void MainWindow::BuildStatusBar()
{
    statusBar()->setObjectName("StatusBar1");
    for (int i = 0; i < 5; ++i) {
        statusPanels_[i] = new QLabel(this);
        // Object names count from 1 while the array counts from 0: statusPanels_[3] is panel4.
        statusPanels_[i]->setObjectName(QString("panel%1").arg(i + 1));
        statusPanels_[i]->setMinimumWidth(160);
        statusBar()->addWidget(statusPanels_[i]);
    }
}

void MainWindow::ToolbarCommand(const QString& key)
{
    const auto toggleTool = [this](ViewTool tool) {
        // Choosing the active tool again returns to Idle. From Pan, the SceneIn key gives ZoomIn,
        // and a second press of it gives Idle.
        canvas_->SetViewTool(canvas_->Tool() == tool ? ViewTool::Idle : tool);
        // The tool is read back from the canvas, so the check marks show what is really in force.
        const ViewTool now = canvas_->Tool();
        for (const auto& [name, t] : {std::pair{"SceneMove", ViewTool::Pan}, std::pair{"SceneIn", ViewTool::ZoomIn},
                                      std::pair{"SceneOut", ViewTool::ZoomOut}}) {
            if (QAction* a = mainBar_->findChild<QAction*>(name)) a->setChecked(now == t);
        }
    };
    if (key == "New") NewDrawing();
    else if (key == "Open") Open();
    else if (key == "Import") Import();
    else if (key == "Save") Save();
    else if (key == "Export") SaveAsPlt();
    else if (key == "SceneMove") toggleTool(ViewTool::Pan);
    else if (key == "SceneIn") toggleTool(ViewTool::ZoomIn);
    else if (key == "SceneOut") toggleTool(ViewTool::ZoomOut);
    else if (key == "SelAll") edit_->SelectAll();
    else if (key == "SelShield") edit_->SelectShielded();
    else if (key == "Panorama") {
        CalcDrawSize(state_.drawing);
        canvas_->FitDrawing();
    } else if (key == "WorkArea") {
        CalcDrawSize(state_.drawing);
        canvas_->FitTable();
    }
}

void MainWindow::LoadRecentFiles()
{
    // The default constructor finds its store through the organization and application names,
    // which main sets before it creates the window.
    QSettings settings;
    settings.beginGroup(HistoryGroup);
    // One empty string per slot, so a stored entry can go directly to its position and unused
    // slots stay empty.
    QStringList entries(static_cast<int>(RecentFileSlots));
    for (const QString& key : settings.childKeys()) {
        bool ok = false;
        // The path is the key and its slot number the value: "2" under "%2Fhome%2Fa.qxl" puts
        // /home/a.qxl into the third slot. Values that are not numbers or lie outside the slots
        // are dropped.
        const int index = settings.value(key).toString().toInt(&ok);
        if (ok && index >= 0 && index < static_cast<int>(RecentFileSlots)) entries[index] = HistoryPath(key);
    }
    settings.endGroup();
    recent_ = entries;
    ShowRecentFiles();
}

void MainWindow::StoreRecentFiles()
{
    QSettings settings;
    // The whole group is cleared first. Since paths are keys, a file that has left the list would
    // otherwise keep its old number and compete for that slot at the next start.
    settings.remove(HistoryGroup);
    settings.beginGroup(HistoryGroup);
    for (int i = 0; i < recent_.size(); ++i) {
        if (!recent_[i].isEmpty()) settings.setValue(HistoryKey(recent_[i]), QString::number(i));
    }
    settings.endGroup();
}

void MainWindow::ShowRecentFiles()
{
    bool any = false;
    for (int i = 0; i < recentActions_.size(); ++i) {
        // There may be fewer entries than actions; the surplus actions get an empty text and are
        // hidden.
        const QString text = i < recent_.size() ? recent_[i] : QString();
        recentActions_[i]->setText(text);
        recentActions_[i]->setVisible(!text.isEmpty());
        any = any || !text.isEmpty();
    }
    if (recentSeparator_) recentSeparator_->setVisible(any);
}

void MainWindow::IniColor()
{
    const auto color = [this](int layer) { return state_.drawing.LayerPara[static_cast<size_t>(layer)].LayerColor; };
    if (auto* layers = findChild<QToolBar*>("Toolbar1")) {
        for (int i = 0; i < LayerCount; ++i) {
            if (QAction* a = layers->findChild<QAction*>(QString("L%1").arg(i)))
                a->setIcon(i == MixedLayer ? ToolIcon("Group") : SwatchIcon(color(i)));
        }
    }
    // The swatch of the drawing tools shows the layer new shapes are drawn on.
    if (auto* swatch = findChild<QToolButton*>("Picture6"))
        swatch->setIcon(SwatchIcon(color(std::clamp(state_.DrawLayer, 0, CutLayerCount - 1)), 20));
    canvas_->LoadPens();
    CreateListItem();
}

void MainWindow::LoadColor()
{
    // CreateListItem keeps the listed layers in their order, so the operator's order survives.
    IniColor();
    // The redraw comes after IniColor has reloaded the pens, so the shapes appear in the new
    // colours.
    canvas_->DrawAll();
}

// These two forward to the layer commands, which exist only once BuildCommandGroups has run.
void MainWindow::Shield_Layer() { layerCommands_->Shield_Layer(); }
void MainWindow::Unshield_Layer() { layerCommands_->Unshield_Layer(); }

void MainWindow::RefListItem(int layer)
{
    // An index outside the layers is ignored, since it would reach past the end of the layer
    // table.
    if (layer < 0 || layer >= LayerCount) return;
    panel_->Layers()->UpdateRow(MakeLayerRow(state_.drawing, layer));
}

void MainWindow::CreateListItem()
{
    std::array<int32_t, LayerCount> colors{};
    for (int i = 0; i < LayerCount; ++i) colors[static_cast<size_t>(i)] = state_.drawing.LayerPara[static_cast<size_t>(i)].LayerColor;
    // The qx:: is needed: inside the class the plain name means this member, which takes no
    // argument and hides the free function that builds the rows.
    panel_->Layers()->SetRows(qx::CreateListItem(state_.drawing), colors);
}

void MainWindow::DrawAll() { canvas_->DrawAll(); }

void MainWindow::ShowReadProblems(const QString& path, const ReadResult& r)
{
    if (r.status == ReadStatus::Complete) return;
    QStringList lines;
    for (const std::string& m : r.messages) lines << QString::fromStdString(m);
    QString what;
    switch (r.status) {
    case ReadStatus::Partial: what = tr("文件只读取了一部分："); break;
    case ReadStatus::NotThisFormat: what = tr("不是可以打开的图形文件："); break;
    // Every status other than complete, partial and not this format ends up here.
    default: what = tr("无法打开文件："); break;
    }
    QMessageBox::warning(this, windowTitle(), what + path + "\n" + lines.join("\n"));
}

ReadResult MainWindow::ReadWithProgress(const std::function<ReadResult(const ForeignHooks&)>& read)
{
    progressLabel_->setText(QString::fromUtf8(ProgressText));
    progressLabel_->adjustSize();
    progressLabel_->show();
    // The hooks hold a plain pointer to this local object, so a reader must not keep them beyond
    // its call.
    LabelProgress progress(progressLabel_);
    // Built anew for each read, so changed machine settings take effect at the next file.
    ForeignHooks hooks = PrepHooks(state_.machine);
    hooks.Progress = &progress;
    hooks.ReloadLayerPara = [this](LayerParams& p) { ReadLayerFile(state_.dataDir, p); };
    const ReadResult r = read(hooks);
    progressLabel_->hide();
    return r;
}

OpenOutcome MainWindow::FileOpen(const QString& path)
{
    // The read goes into a new drawing, so that a file that cannot be read leaves the drawing on
    // screen as it was. Opening empties everything but the layer parameters and the extents.
    Drawing read;
    read.LayerPara = state_.drawing.LayerPara;
    read.DrawSize = state_.drawing.DrawSize;
    const ReadResult r = ReadWithProgress([&](const ForeignHooks& hooks) {
        return OpenDrawing(read, state_.machine, state_.LaserLib, path.toStdString(), hooks);
    });
    ShowReadProblems(path, r);
    const OpenOutcome outcome = OutcomeOfRead(r.status);
    // Nothing of the window's state has been altered up to here, so the old drawing, its caption
    // and the recent files all stay.
    if (outcome == OpenOutcome::Unchanged) return outcome;
    state_.drawing = std::move(read);
    // Any outcome but Bound, such as a partial read, clears the flag, and Save then asks for a
    // name instead of replacing the file.
    boundToFile_ = outcome == OpenOutcome::Bound;
    // What the edit commands hold refers to the drawing just replaced, so it is dropped before the
    // list and the view are rebuilt.
    edit_->Forget();

    const std::vector<std::string> updated = UpdateRecentFiles(ToStd(recent_), path.toStdString());
    recent_.clear();
    for (const std::string& s : updated) recent_.append(QString::fromStdString(s));
    ShowRecentFiles();
    setWindowTitle(QString::fromStdString(WindowCaption(path.toStdString())));
    CreateListItem();
    canvas_->FitDrawing();
    emit DrawingReplaced();
    return outcome;
}

void MainWindow::OpenPath(const QString& path)
{
    // FileOpen does not set the current file name. It is set here after a full or partial read; if
    // nothing could be read, the earlier name stays with the earlier drawing.
    if (FileOpen(path) != OpenOutcome::Unchanged) currentFile_ = path;
}

void MainWindow::OpenHandedOver(const QString& path)
{
    // raise does not restore a minimized window, so that is done first.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (path.isEmpty()) return;
    // A question or dialog is open: the file waits until it is answered.
    if (QApplication::activeModalWidget()) {
        // There is room for one waiting path: a later one replaces it.
        pendingHandOver_ = path;
        QTimer::singleShot(300, this, [this] {
            // The slot is emptied as it is read, so only one of several timers opens the file. If
            // A arrives at 0 ms and B at 100 ms under the same dialog, the timer at 300 ms takes B
            // and the one at 400 ms finds nothing. If a dialog is still open, the call below waits
            // another round.
            const QString waiting = std::exchange(pendingHandOver_, QString());
            if (!waiting.isEmpty()) OpenHandedOver(waiting);
        });
        return;
    }
    AskToSave(false);
    OpenPath(path);
}

bool MainWindow::AskToSave(bool withCancel)
{
    // Unsaved work means a recorded undo step or an edit still pending; without either there is no
    // question.
    if (state_.drawing.UndoCount <= 0 && !(edit_ && edit_->Pending())) return true;
    const auto buttons = withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                    : QMessageBox::Yes | QMessageBox::No;
    const auto answer = QMessageBox::warning(this, windowTitle(), tr("是否保存当前修改？"), buttons);
    if (answer == QMessageBox::Cancel) return false;
    if (answer == QMessageBox::Yes) {
        Save();
        // A save that failed or was cancelled keeps the window open when the operator can stay.
        return !withCancel || state_.drawing.UndoCount == 0 || lastSaveOk_;
    }
    return true;
}

void MainWindow::NewDrawing()
{
    AskToSave(false);
    edit_->Forget();
    // New takes the layer parameters from the data folder again, whereas FileOpen starts from
    // those in use.
    ReadLayerFile(state_.dataDir, state_.drawing.LayerPara);
    ResetDrawing(state_.drawing);
    const SystemSettings& s = state_.machine.System;
    // An empty drawing has no shapes to measure, so the table, from 0 to its width and from 0 to
    // its height, serves as its extents for the fit below.
    state_.drawing.DrawSize = zSize{double(s.TableWidth), 0, double(s.TableHeight), 0};
    currentFile_.clear();
    setWindowTitle(QString::fromStdString(WindowCaption({})));
    CreateListItem();
    canvas_->FitDrawing();
    emit DrawingReplaced();
}

void MainWindow::Open()
{
    AskToSave(false);
    // The dialog starts at the current file. The ReadOnly option keeps it from renaming, deleting
    // or creating anything on disk.
    const QString path =
        QFileDialog::getOpenFileName(this, tr("打开"), currentFile_, OpenFilter, nullptr, QFileDialog::ReadOnly);
    if (path.isEmpty()) return;
    OpenPath(path);
}

void MainWindow::Import()
{
    // The edit commands can refuse the import before a file is chosen.
    if (!edit_->BeforeImport()) return;
    const QString path =
        QFileDialog::getOpenFileName(this, tr("导入"), currentFile_, OpenFilter, nullptr, QFileDialog::ReadOnly);
    if (path.isEmpty()) return;
    ImportPath(path);
}

void MainWindow::ImportPath(const QString& path)
{
    zSize selection;
    const int32_t bitmapsBefore = state_.drawing.BmpCount;
    // Shapes count from 1, so with 12 polylines present the imported ones begin at 13. All three
    // counts must be taken before the read, which changes them; if it adds no polylines, first
    // lies one past the end.
    const int32_t first = state_.drawing.PolyCount + 1;
    const int32_t tagsBefore = state_.drawing.EngTagCount;
    const ReadResult r = ReadWithProgress([&](const ForeignHooks& hooks) {
        return ImportDrawing(state_.drawing, state_.machine, state_.LaserLib, path.toStdString(), hooks, selection);
    });
    ShowReadProblems(path, r);
    CreateListItem();
    canvas_->DrawAll();
    // A new bitmap is placed with the pointer; new shapes follow the pointer by their top-left corner.
    if (state_.drawing.BmpCount > bitmapsBefore) {
        NoteChange(state_.drawing);
        // Bitmaps also count from 1, so the count is the index of the newest one. Its final
        // position arrives later through BitmapPlaced, which updates the extents.
        canvas_->BeginBitmapPlacement(state_.drawing.BmpCount);
    }
    edit_->AfterImport(first, tagsBefore);
}

void MainWindow::Save()
{
    // Cleared first, so that a cancelled or failed save cannot leave the success of an earlier one
    // for AskToSave to read.
    lastSaveOk_ = false;
    const QString recentTop = recent_.isEmpty() ? QString() : recent_.front();
    // Writing without a question depends on the current name, the top recent file and the binding
    // together; otherwise the operator chooses a name.
    if (SavesInPlace(currentFile_.toStdString(), recentTop.toStdString(), boundToFile_)) {
        lastSaveOk_ = WriteTo(currentFile_);
        return;
    }
    lastSaveOk_ = SaveFile();
}

bool MainWindow::SaveFile()
{
    const std::string current = currentFile_.toStdString();
    const QString proposal =
        QString::fromStdString(boundToFile_ ? SaveAsProposal(current) : UnboundSaveAsProposal(current));
    const QString path = QFileDialog::getSaveFileName(this, tr("另存为"), proposal, SaveFilter);
    // On cancel or a failed write the function leaves before the name changes, so the drawing
    // keeps its old file and binding.
    if (path.isEmpty() || !WriteTo(path)) return false;
    // The drawing now lives in the chosen file; Save goes there only once it is the top recent file.
    currentFile_ = path;
    boundToFile_ = true;
    return true;
}

bool MainWindow::WriteTo(const QString& path)
{
    // An empty string means success; anything else is the text shown to the operator.
    const std::string problem = SaveDrawingAs(state_.drawing, state_.machine, path.toStdString());
    if (problem.empty()) {
        // Removed only after a successful write: when saving fails, the recovery file may be the
        // only copy of the work.
        recovery_->Remove(); // the drawing is safe in its file now
        return true;
    }
    QMessageBox::warning(this, windowTitle(), tr("保存失败：") + QString::fromStdString(problem));
    return false;
}

void MainWindow::SaveAsPlt()
{
    std::string proposal = SaveAsProposal(currentFile_.toStdString());
    // The last four characters are replaced, so "box.qxl" becomes "box.plt". This relies on the
    // proposal ending in a three-letter extension with its dot; the name used for an untitled
    // drawing is swapped as a whole.
    proposal = (proposal == "newQXL.qxl") ? "newPLT.plt" : proposal.substr(0, proposal.size() - 4) + ".plt";
    const QString path = QFileDialog::getSaveFileName(this, tr("另存为PLT"), QString::fromStdString(proposal), PltFilter);
    if (path.isEmpty()) return;
    // Only the polylines are passed on, so bitmaps do not reach the PLT file. An export is not a
    // save: the current name, the binding and the recovery file stay as they are.
    const std::string problem = state_.LaserLib.SavePLT(path.toStdString(), state_.drawing.PolyLines);
    if (!problem.empty()) QMessageBox::warning(this, windowTitle(), tr("保存失败：") + QString::fromStdString(problem));
}

void MainWindow::ShowAbout()
{
    QMessageBox box(this);
    box.setObjectName("frmAbout");
    box.setWindowTitle(tr("关于 ") + QString::fromUtf8(AppTitle));
    box.setText(QString::fromUtf8(AppTitle) + "\n" + tr("版本 ") + QCoreApplication::applicationVersion() + "\n" +
                tr("激光切割雕刻控制软件") + "\n2007年7月30日");
    box.addButton(tr("确定"), QMessageBox::AcceptRole);
    box.exec();
}

void MainWindow::RegisterUninstalledProgram()
{
    // An installed entry (the package's, or the one qxlaser-setup wrote) already opens .qxl
    // files with this program; only a program run from elsewhere registers itself.
    const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
    const char* path = std::getenv("PATH");
    // getenv returns null when PATH is not set, and a string must not be built from null, so an
    // empty one is passed instead.
    if (InstalledEntryRuns(program, xdgDataHome_, XdgDataDirs(), path ? path : "")) return;
    if (RegisterFileType(xdgDataHome_, program)) {
        // The desktop databases are refreshed only after the registration was written. The tools
        // run detached, so closing does not wait for them, and one that is not installed is simply
        // not run.
        QProcess::startDetached("update-mime-database", {QString::fromStdString((xdgDataHome_ / "mime").string())});
        QProcess::startDetached("update-desktop-database",
                                {QString::fromStdString((xdgDataHome_ / "applications").string())});
    }
}

void MainWindow::FollowSystemParameters()
{
    // The controller's system parameters, read whenever it connects, may name another table:
    // the grid and the fit follow, and an empty drawing takes the table as its extents.
    const SystemSettings& s = state_.machine.System;
    // Set ahead of the early return, because the pulse scale can change while the table size stays
    // the same.
    state_.LaserLib.PulseWidth = state_.machine.MmPerPulseY(); // engraving scan lines step along Y
    const QSize table(s.TableWidth, s.TableHeight);
    // This runs at each change of the status texts; without the comparison every one would refit
    // the view and undo the operator's zoom.
    if (table == shownTable_) return;
    shownTable_ = table;
    canvas_->SetTable(s.TableWidth, s.TableHeight);
    if (state_.drawing.PolyCount == 0 && state_.drawing.BmpCount == 0)
        state_.drawing.DrawSize = zSize{double(s.TableWidth), 0, double(s.TableHeight), 0};
    canvas_->FitDrawing();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Asked before anything is stored, so a cancelled close leaves the settings, the recent files
    // and the recovery file untouched.
    if (!AskToSave(true)) {
        event->ignore();
        return;
    }
    StoreRecentFiles();
    SaveSettings(state_.dataDir, state_.machine);
    RegisterUninstalledProgram();
    // A normal end must leave no recovery file, even when the operator declined to save; otherwise
    // the next start would offer the discarded work.
    recovery_->Remove();
    event->accept();
}

void MainWindow::BuildEditCommands()
{
    // The callback lets the edit commands refresh the layer list without calling the window's
    // methods themselves.
    edit_ = new EditCommands(this, state_, canvas_, statusPanels_[1], findChild<QToolBar*>("Toolbar4"),
                             [this] { CreateListItem(); });
    statusPanels_[1]->setText("W:0 ;H:0");
    // The canvas holds the keyboard focus from the start, so every command works from the keys.
    canvas_->setFocus();

    // Every completed command is kept in the recovery file; after a run that did not end
    // normally the next start offers it back.
    recovery_ = new RecoveryKeeper(state_, this);
    connect(edit_, &EditCommands::Edited, recovery_, &RecoveryKeeper::Schedule);
    // The zero timer puts the offer off until events are processed. By then the constructor has
    // finished, so the command groups exist and can receive DrawingReplaced.
    QTimer::singleShot(0, this, [this] {
        // False means nothing was restored, and the current drawing stays as it is. After a
        // restore the same clean-up as in FileOpen follows, but the caption and the recent files
        // are left alone.
        if (!recovery_->OfferRestore(this)) return;
        edit_->Forget();
        CreateListItem();
        canvas_->FitDrawing();
        canvas_->setFocus();
        emit DrawingReplaced();
    });
}

} // namespace qx
