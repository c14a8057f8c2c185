// Opening drawings in the running window: what each kind of read leaves behind (caption, recent
// list, what Save does), and a later start of the program handing its drawing over.
#include "canvas_widget.h"
#include "file_io.h"
#include "main_window.h"
#include "native_file.h"
#include "single_instance.h"
#include "test_paths.h"
#include "test_shapes.h"
#include "qt_wait.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

namespace qx {
namespace {

using Bytes = std::vector<std::byte>;

Bytes FileBytes(const std::filesystem::path& path) { return ReadWholeFile(path).value_or(Bytes{}); }

// A drawing of `count` rectangles on cut layer 1.
void WriteRectangles(const std::filesystem::path& path, int count)
{
    Drawing d;
    for (int i = 0; i < count; ++i) {
        const double x = 20.0 * i;
        test::AddShape(d, {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}, {x, 0}}, 1);
    }
    CalcDrawSize(d);
    RebuildLayerOrder(d);
    ASSERT_EQ(WriteDrawing(d, path), "");
}

// Answers every modal window while the test waits: message boxes are noted and answered No (or
// closed), file dialogs are noted with the name they propose and cancelled.
class ModalAnswerer {
public:
    ModalAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                messages.push_back(box->text().toStdString());
                if (QAbstractButton* no = box->button(QMessageBox::No)) no->click();
                else box->accept();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                const QStringList chosen = dialog->selectedFiles();
                proposals.push_back(chosen.isEmpty() ? std::string() : QFileInfo(chosen.front()).fileName().toStdString());
                dialog->reject();
            }
        });
        timer_.start(20);
    }
    std::vector<std::string> messages;
    std::vector<std::string> proposals;

private:
    QTimer timer_;
};

struct OpenFixture {
    test::TempDir dir;
    AppState state;
    std::unique_ptr<MainWindow> window;
    OpenFixture()
    {
        test::UseTestSettings(dir.Path());
        QSettings().remove("OpenHistory");
        state.dataDir = dir.Path();
        window = std::make_unique<MainWindow>(state);
        window->SetXdgDataHome(dir / "xdg");
        window->show();
    }
    QString Caption(const std::filesystem::path& p) const
    {
        return QString::fromUtf8("Tavrin激光切割雕刻系统-[") + QString::fromStdString(p.string()) + "]";
    }
    QString RecentTop() const { return window->findChild<QAction*>("numFilename0")->text(); }
    void Save() const { window->findChild<QAction*>("mnuFileSave")->trigger(); }
};

TEST(OpenFiles, ReadOutcomesDecideCaptionRecentListAndSave)
{
    struct Row {
        const char* name;
        void (*make)(const std::filesystem::path&);
        bool named;      // caption and recent entry 0 name the file
        bool savePrompt; // Save shows the save dialog instead of writing in place
    };
    const Row rows[] = {
        {"complete", [](const std::filesystem::path& p) { WriteRectangles(p, 3); }, true, false},
        {"partial",
         [](const std::filesystem::path& p) {
             WriteRectangles(p, 40);
             std::filesystem::resize_file(p, std::filesystem::file_size(p) * 2 / 3);
         },
         true, true},
        {"cannot open", [](const std::filesystem::path&) {}, false, false},
        {"not this format",
         [](const std::filesystem::path& p) { std::ofstream(p) << "not a drawing at all, just some text"; }, false,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OpenFixture f;
        const auto previous = f.dir / "previous.qxl";
        const auto file = f.dir / "case.qxl";
        WriteRectangles(previous, 2);
        row.make(file);
        if (std::string(row.name) == "partial") {
            Drawing probe;
            ASSERT_EQ(ReadDrawing(probe, file).status, ReadStatus::Partial);
        }
        const Bytes before = FileBytes(file);

        ModalAnswerer answerer;
        f.window->OpenHandedOver(QString::fromStdString(previous.string()));
        f.window->OpenHandedOver(QString::fromStdString(file.string()));
        EXPECT_EQ(answerer.messages.size(), std::string(row.name) == "complete" ? 0u : 1u); // the read's warning

        const auto shown = row.named ? file : previous;
        EXPECT_EQ(f.window->windowTitle(), f.Caption(shown));
        EXPECT_EQ(f.RecentTop(), QString::fromStdString(shown.string()));
        if (!row.named) {
            EXPECT_EQ(f.state.drawing.PolyCount, 2); // the earlier drawing stays
        }

        const Bytes shownBefore = FileBytes(shown);
        f.state.drawing.PolyLines[1].PointXY[1].X += 1; // a change that Save must write
        f.Save();
        if (row.savePrompt) {
            EXPECT_EQ(answerer.proposals, (std::vector<std::string>{"case-recovered.qxl"}));
            EXPECT_EQ(FileBytes(file), before); // the damaged file is untouched
        } else {
            EXPECT_TRUE(answerer.proposals.empty());
            EXPECT_NE(FileBytes(shown), shownBefore); // written in place
        }
    }
}

// A second start, run from another folder with a relative path, hands its drawing to the
// running window, which asks about unsaved changes first; a start without a drawing only
// brings the window forward.
TEST(OpenFiles, SecondStartHandsItsDrawingToTheRunningWindow)
{
    const std::filesystem::path program = std::filesystem::path(QX_BUILD_DIR) / "src" / "app" / "QXLASER";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "QXLASER is not built";
    OpenFixture f;
    test::TempDir runtime;
    SingleInstance first(QString::fromStdString(runtime.Path().string()));
    ASSERT_TRUE(first.Claim());
    QObject::connect(&first, &SingleInstance::Requested, f.window.get(), &MainWindow::OpenHandedOver);
    std::filesystem::create_directories(f.dir / "jobs");
    const auto job = f.dir / "jobs" / "job.qxl";
    WriteRectangles(job, 4);
    f.state.drawing.UndoCount = 1;

    ModalAnswerer answerer;
    auto secondStart = [&](const QStringList& args) {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.Path().string()));
        env.insert("HOME", QString::fromStdString(f.dir.Path().string()));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(QString::fromStdString((f.dir / "jobs").string()));
        second.start(QString::fromStdString(program.string()), args);
        // The first instance must keep answering while the second one runs.
        EXPECT_TRUE(test::WaitFor([&] { return second.state() == QProcess::NotRunning; }));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
    };

    secondStart({"job.qxl"});
    ASSERT_TRUE(test::WaitFor([&] { return f.window->windowTitle() == f.Caption(job); }));
    EXPECT_EQ(f.state.drawing.PolyCount, 4);
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"是否保存当前修改？"}));

    secondStart({});
    QCoreApplication::processEvents();
    EXPECT_EQ(f.window->windowTitle(), f.Caption(job));
    EXPECT_EQ(answerer.messages.size(), 1u);
    // The second start never took over: no lock or settings of its own in the test's home.
    EXPECT_FALSE(std::filesystem::exists(f.dir / ".local" / "share" / "Kelmora"));
}

} // namespace
} // namespace qx
