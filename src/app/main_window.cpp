// Main window: menus, recent files, open/save, settings on close.
#include "main_window.h"

#include "drawing_view.h"
#include "file_commands.h"
#include "open_drawing.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QUrl>

namespace qx {

namespace {

constexpr const char* HistoryGroup = "OpenHistory";
const char* const OpenFilter =
    "All Files (*.*);;QXL/DXF/PLT/DST/BMP/WXZ Files(*.qxl/*.dxf/*.plt/*wxz/*.dst/*.bmp) "
    "(*.qxl *.dxf *.plt *.dst *.bmp *.wxz)";
const char* const SaveFilter = "qxl Files(*.qxl) (*.qxl);;wxz Files(*.wxz) (*.wxz)";

// The settings store takes '/' in a key as a group separator, so a path key is percent-encoded.
QString HistoryKey(const QString& path) { return QString::fromLatin1(QUrl::toPercentEncoding(path)); }
QString HistoryPath(const QString& key) { return QUrl::fromPercentEncoding(key.toLatin1()); }

std::vector<std::string> ToStd(const QStringList& list)
{
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

} // namespace

MainWindow::MainWindow(AppState& state, QWidget* parent) : QMainWindow(parent), state_(state)
{
    setObjectName("mainWindow");
    setWindowTitle(QString::fromStdString(WindowCaption({})));
    view_ = new DrawingView(state_.drawing, this);
    setCentralWidget(view_);
    BuildMenus();

    // Load step: settings, recent files, placement at the top-left corner.
    LoadSettings(state_.dataDir, state_.drawing, state_.machine, state_.LaserLib);
    LoadRecentFiles();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const int twips430 = static_cast<int>(430.0 / 15.0 * screen->logicalDotsPerInch() / 96.0);
        setGeometry(area.left(), area.top(), area.width(), std::max(200, area.height() - twips430));
    }
}

void MainWindow::BuildMenus()
{
    fileMenu_ = menuBar()->addMenu(tr("文件(&F)"));
    fileMenu_->setObjectName("mnuFile");
    auto add = [&](const char* name, const QString& caption, auto slot) {
        QAction* a = fileMenu_->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("mnuFileNew", tr("新建(&N)"), &MainWindow::NewDrawing);
    add("mnuFileOpen", tr("打开(&O)..."), &MainWindow::Open);
    add("mnuFileSave", tr("保存(&S)"), &MainWindow::Save);
    add("mnuFileSaveAs", tr("另存为(&A)..."), [this] { SaveFile(); });
    fileMenu_->addSeparator();
    add("mnuFileExit", tr("退出(&X)"), &QWidget::close);
    recentSeparator_ = fileMenu_->addSeparator();
    recentSeparator_->setObjectName("mnuFileBar3");
    for (size_t i = 0; i < RecentFileSlots; ++i) {
        QAction* a = fileMenu_->addAction(QString());
        a->setObjectName(QString("numFilename%1").arg(i));
        connect(a, &QAction::triggered, this, [this, a] {
            if (!a->text().isEmpty()) {
                currentFile_ = a->text();
                FileOpen(a->text());
            }
        });
        recentActions_.append(a);
    }
    ShowRecentFiles();
}

void MainWindow::LoadRecentFiles()
{
    QSettings settings;
    settings.beginGroup(HistoryGroup);
    QStringList entries(static_cast<int>(RecentFileSlots));
    for (const QString& key : settings.childKeys()) {
        bool ok = false;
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
        const QString text = i < recent_.size() ? recent_[i] : QString();
        recentActions_[i]->setText(text);
        recentActions_[i]->setVisible(!text.isEmpty());
        any = any || !text.isEmpty();
    }
    if (recentSeparator_) recentSeparator_->setVisible(any);
}

void MainWindow::FileOpen(const QString& path)
{
    const ReadResult r = OpenDrawing(state_.drawing, state_.machine, state_.LaserLib, path.toStdString());
    if (r.status != ReadStatus::Complete) {
        QStringList lines;
        for (const std::string& m : r.messages) lines << QString::fromStdString(m);
        const QString what = r.status == ReadStatus::Partial ? tr("文件只读取了一部分：") : tr("无法打开文件：");
        QMessageBox::warning(this, windowTitle(), what + path + "\n" + lines.join("\n"));
    }
    const std::vector<std::string> updated = UpdateRecentFiles(ToStd(recent_), path.toStdString());
    recent_.clear();
    for (const std::string& s : updated) recent_.append(QString::fromStdString(s));
    ShowRecentFiles();
    setWindowTitle(QString::fromStdString(WindowCaption(path.toStdString())));
    DrawingChanged();
}

bool MainWindow::AskToSave()
{
    if (state_.drawing.UndoCount <= 0) return true;
    const auto answer = QMessageBox::warning(this, windowTitle(), tr("是否保存当前修改？"),
                                             QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) Save();
    return true;
}

void MainWindow::NewDrawing()
{
    AskToSave();
    ReadLayerFile(state_.dataDir, state_.drawing.LayerPara);
    ResetDrawing(state_.drawing);
    const SystemSettings& s = state_.machine.System;
    state_.drawing.DrawSize = zSize{double(s.TableWidth), 0, double(s.TableHeight), 0};
    currentFile_.clear();
    setWindowTitle(QString::fromStdString(WindowCaption({})));
    DrawingChanged();
}

void MainWindow::Open()
{
    AskToSave();
    const QString path = QFileDialog::getOpenFileName(this, tr("打开"), currentFile_, OpenFilter,
                                                      nullptr, QFileDialog::ReadOnly);
    if (path.isEmpty()) return;
    currentFile_ = path;
    FileOpen(path);
}

void MainWindow::Save()
{
    if (!recent_.isEmpty() && currentFile_ == recent_.front() && currentFile_.endsWith("QXL", Qt::CaseInsensitive)) {
        WriteTo(currentFile_);
        return;
    }
    SaveFile();
}

bool MainWindow::SaveFile()
{
    const QString proposal = QString::fromStdString(SaveAsProposal(currentFile_.toStdString()));
    QString selected;
    const QString path = QFileDialog::getSaveFileName(this, tr("另存为"), proposal, SaveFilter, &selected);
    if (path.isEmpty()) return false;
    return WriteTo(path);
}

bool MainWindow::WriteTo(const QString& path)
{
    const std::string problem = SaveDrawingAs(state_.drawing, state_.machine, path.toStdString());
    if (problem.empty()) return true;
    QMessageBox::warning(this, windowTitle(), tr("保存失败：") + QString::fromStdString(problem));
    return false;
}

void MainWindow::DrawingChanged() { view_->update(); }

void MainWindow::closeEvent(QCloseEvent* event)
{
    StoreRecentFiles();
    SaveSettings(state_.dataDir, state_.machine);
    event->accept();
}

} // namespace qx
