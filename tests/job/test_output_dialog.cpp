// The output dialog on the offscreen platform: its controls found by name, a refused box keeps
// the focus, a flag click writes the layer, and "确定" hands over the request.
#include "extents.h"
#include "layer_fields.h"
#include "machining_array.h"
#include "output_dialog.h"
#include "qt_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <optional>

namespace qx {
namespace {

// Closes the next message box that opens (looking every few milliseconds) and remembers its text.
void AnswerNextMessageBox(QString* text, QMessageBox::StandardButton button = QMessageBox::Ok)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text, button] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                *text = box->text();
                if (QAbstractButton* b = box->button(button)) b->click();
                else box->reject();
                timer->stop();
                timer->deleteLater();
                return;
            }
        }
    });
    timer->start(5);
}

TEST(OutputDialogWidget, ControlsChecksAndConfirm)
{
    Drawing d;
    zPolyLine p;
    p.PointXY = {zPoint{}, zPoint{0, 0}, zPoint{100, 50}};
    p.PointCount = 2;
    p.pRECT = zSize{100, 0, 50, 0};
    AddToLayer(d, 0, AppendPolyLine(d, p));
    d.LayerOrder[0] = 2;
    d.LayerOrder[1] = 0;
    d.LayerOrder[2] = 9;
    MachineSettings m;
    m.System.TravelPerRev = 10;
    m.System.StepsPerRevX = 1000;
    m.System.StepsPerRevY = 1000;
    MachiningArray array;
    array.ArrayRows = 2;

    OutputDialog dlg(d, m, array, {PadJobName("001")});
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));

    auto* name = dlg.findChild<QLineEdit*>("txtName");
    auto* rows = dlg.findChild<QSpinBox*>("spnRows");
    auto* ok = dlg.findChild<QPushButton*>("cmdOK");
    auto* order = dlg.findChild<QTreeWidget*>("lvLayerOrder");
    auto* speed = dlg.findChild<QLineEdit*>("txtCut0");
    ASSERT_TRUE(name && rows && ok && order && speed);
    EXPECT_EQ(name->text(), "002");
    EXPECT_EQ(rows->value(), 2);
    EXPECT_TRUE(ok->isDefault());
    ASSERT_EQ(order->topLevelItemCount(), 2);
    EXPECT_EQ(order->topLevelItem(1)->text(0), "E1");

    // Name box: one-byte characters only; "确定" is off while it is empty.
    name->selectAll();
    QTest::keyClicks(name, "ab");
    EXPECT_EQ(name->text(), "ab");
    name->clear();
    emit name->textEdited(QString());
    EXPECT_FALSE(ok->isEnabled());
    QTest::keyClicks(name, "job1");
    EXPECT_TRUE(ok->isEnabled());

    // A refused speed shows the message, stores nothing and takes the focus back.
    QString shown;
    speed->setFocus();
    speed->selectAll();
    QTest::keyClicks(speed, "0");
    AnswerNextMessageBox(&shown);
    name->setFocus();
    EXPECT_TRUE(test::WaitFor([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QString::fromUtf8(MustBePositiveText));
    EXPECT_TRUE(test::WaitFor([&] { return dlg.focusWidget() == speed; }));
    EXPECT_FLOAT_EQ(d.LayerPara[0].StartSpeed, DefaultLayerRecord(0).StartSpeed);
    speed->setText("12");
    speed->setModified(true);

    // A click on the engraving row's pause flag writes that layer and keeps the cut layer shown.
    const QModelIndex pause = order->model()->index(1, 2);
    order->scrollTo(pause);
    QTest::mouseClick(order->viewport(), Qt::LeftButton, {}, order->visualRect(pause).center());
    EXPECT_EQ(d.LayerPara[9].LeadOrPause, 1);
    EXPECT_EQ(order->topLevelItem(1)->text(2), "Yes");
    EXPECT_TRUE(speed->isVisible());

    // "确定" checks the box it took the focus from, then hands over the request.
    std::optional<OutputRequest> request;
    QObject::connect(&dlg, &OutputDialog::confirmed, [&](const OutputRequest& r) { request = r; });
    speed->setFocus();
    QTest::mouseClick(ok, Qt::LeftButton); // takes the focus from the box
    ASSERT_TRUE(request.has_value());
    EXPECT_FLOAT_EQ(d.LayerPara[0].StartSpeed, 12.0f);
    EXPECT_EQ(request->name, "job1");
    EXPECT_EQ(request->props.rows, 2);
    EXPECT_DOUBLE_EQ(request->props.rowSpacingMm, 50);
    EXPECT_FALSE(ok->isEnabled());

    // Selected shapes only with nothing selected: the message, and the box stays off.
    auto* only = dlg.findChild<QCheckBox*>("chkSelectedOnly");
    ASSERT_TRUE(only);
    shown.clear();
    AnswerNextMessageBox(&shown);
    only->click();
    EXPECT_EQ(shown, QString::fromUtf8(NothingSelectedText));
    EXPECT_FALSE(only->isChecked());

    // Esc while sending only asks the caller to stop; otherwise it closes like "取消".
    int cancels = 0;
    QObject::connect(&dlg, &OutputDialog::cancelRequested, [&] { ++cancels; });
    dlg.SetSending(true);
    // Meanwhile only "取消" is live.
    EXPECT_FALSE(name->isEnabled());
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(order->isEnabled());
    EXPECT_TRUE(dlg.findChild<QPushButton*>("cmdCancel")->isEnabled());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(dlg.isVisible());
    dlg.SetSending(false);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(OutputDialogWidget, ArrayLargerThanTheTableIsAskedAndNoSendsNothing)
{
    Drawing d;
    zPolyLine p;
    p.PointXY = {zPoint{}, zPoint{0, 0}, zPoint{100, 50}};
    p.PointCount = 2;
    p.pRECT = zSize{100, 0, 50, 0};
    AddToLayer(d, 0, AppendPolyLine(d, p));
    RebuildLayerOrder(d);
    CalcDrawSize(d);
    MachineSettings m;
    m.System.TravelPerRev = 10;
    m.System.StepsPerRevX = 1000;
    m.System.StepsPerRevY = 1000;
    m.System.TableWidth = 1300;
    m.System.TableHeight = 900;
    MachiningArray array;
    array.ArrayRows = 20; // 20 rows of 50 mm: 1000 mm on a 900 mm table

    OutputDialog dlg(d, m, array, {});
    dlg.show();
    EXPECT_TRUE(dlg.VerifyAfterDownload()); // the read-back check is on by default
    int confirmed = 0;
    QObject::connect(&dlg, &OutputDialog::confirmed, [&](const OutputRequest&) { ++confirmed; });
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString shown;
        AnswerNextMessageBox(&shown, answer);
        dlg.findChild<QPushButton*>("cmdOK")->click();
        EXPECT_EQ(shown, QString::fromUtf8(ArrayExceedsTableText));
        EXPECT_EQ(confirmed, answer == QMessageBox::Yes ? 1 : 0);
    }
}

} // namespace
} // namespace qx
