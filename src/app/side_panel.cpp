// Side panel widgets placed by the stacking rules.
#include "side_panel.h"

#include "layer_panel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qx {

namespace {

constexpr int StatusHeightTwips = 900; // the device status section above the layer list
constexpr int TitleHeightTwips = 300;

} // namespace

SidePanel::SidePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("Picture5");
    statusTitle_ = new QLabel(tr("设备状态"), this);
    statusTitle_->setObjectName("Label5");
    statusTitle_->setStyleSheet("QLabel { background: palette(mid); padding: 2px; font-weight: bold; }");
    status_ = new QLabel(tr("无设备！"), this);
    status_->setObjectName("Frame4");
    status_->setAlignment(Qt::AlignCenter);
    status_->setFrameShape(QFrame::StyledPanel);

    layers_ = new LayerPanel;
    machineBody_ = new QWidget;
    machineBody_->setObjectName("machineControlBody");
    filesBody_ = new QWidget;
    filesBody_->setObjectName("deviceFilesBody");
    sections_[0] = MakeSection("Frame2section", "Label6", tr("图层参数"), layers_);
    sections_[1] = MakeSection("Frame5", "Label16", tr("设备控制"), machineBody_);
    sections_[2] = MakeSection("Frame8", "Label15", tr("设备文档"), filesBody_);
    // findChild returns the title because MakeSection creates it in the frame before the body is
    // added, even if the body holds labels of its own.
    for (int i = 0; i < 3; ++i) titles_[i] = sections_[i]->findChild<QLabel*>();

    splitter_ = new QWidget(this);
    splitter_->setObjectName("Frame3");
    splitter_->setCursor(Qt::SizeVerCursor);
    splitter_->installEventFilter(this);
    filesSplitter_ = new QWidget(this);
    filesSplitter_->setObjectName("Frame6");
    filesSplitter_->setCursor(Qt::SizeVerCursor);
    filesSplitter_->installEventFilter(this);
    // This height is only a first value; resizeEvent passes the real one before the sections are
    // first opened.
    layout_ = std::make_unique<SidePanelLayout>(ToTwips(height()), StatusHeightTwips);
}

// Apply relies on two things set up here: the title starts with an arrow and a space, and the body
// is item 1 of the layout.
QWidget* SidePanel::MakeSection(const char* name, const char* titleName, const QString& title, QWidget* body)
{
    auto* frame = new QWidget(this);
    frame->setObjectName(name);
    auto* label = new QLabel(QString::fromUtf8("▼ ") + title, frame);
    label->setObjectName(titleName);
    label->setStyleSheet("QLabel { background: palette(mid); padding: 2px; font-weight: bold; }");
    label->installEventFilter(this);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(label);
    v->addWidget(body, 1);
    return frame;
}

// A twip is 1/1440 inch, so at 96 dpi 300 twips are 20 pixels. Integer division drops the rest:
// 130 twips give 8 pixels.
int SidePanel::ToPixels(int twips) const { return twips * logicalDpiY() / 1440; }
int SidePanel::ToTwips(int pixels) const { return pixels * 1440 / std::max(1, logicalDpiY()); }

void SidePanel::Toggle(int section)
{
    layout_->Toggle(section);
    Apply();
}

// Carries the layout's twips over to the widgets; it must run after every change to layout_, or
// the screen keeps the old stacking.
void SidePanel::Apply()
{
    const int w = width();
    const int titleHeight = ToPixels(TitleHeightTwips);
    statusTitle_->setGeometry(0, 0, w, titleHeight);
    // The status text fills the section below its title, less the gap: at 96 dpi, 810 twips are 54
    // pixels, minus 20 for the title leaves 34.
    status_->setGeometry(0, titleHeight, w, std::max(1, ToPixels(StatusHeightTwips - SidePanelLayout::Gap) - titleHeight));
    // Same order as sections_ and titles_, whose index is the layout's section number less one.
    const PanelSection* states[3] = {&layout_->LayerList(), &layout_->MachineControl(), &layout_->DeviceFiles()};
    for (int i = 0; i < 3; ++i) {
        const PanelSection& s = *states[i];
        sections_[i]->setGeometry(0, ToPixels(s.top), w, std::max(ToPixels(s.height), ToPixels(TitleHeightTwips)));
        QWidget* body = sections_[i]->layout()->itemAt(1)->widget();
        body->setVisible(s.expanded);
        // Drops the old arrow and its space before the new ones are put in front.
        QString text = titles_[i]->text().mid(2);
        titles_[i]->setText((s.expanded ? QString::fromUtf8("▼ ") : QString::fromUtf8("▶ ")) + text);
    }
    splitter_->setGeometry(0, ToPixels(layout_->MachineSplitterTop()), w, ToPixels(130));
    // A strip starts 100 twips above its section and is 130 high, so it overlaps the title below
    // by 30. Raising it keeps it on top to receive the mouse.
    splitter_->raise();
    filesSplitter_->setGeometry(0, ToPixels(layout_->FilesSplitterTop()), w, ToPixels(130));
    filesSplitter_->raise();
}

void SidePanel::resizeEvent(QResizeEvent*)
{
    // The height goes in first because Start decides by it which sections fit. Start runs once, at
    // the first non-zero height; later resizes keep what the operator has opened or closed.
    layout_->SetPanelHeight(ToTwips(height()));
    if (!started_ && height() > 0) {
        started_ = true;
        layout_->Start();
    }
    Apply();
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 3; ++i) {
            if (watched == titles_[i]) {
                // Toggle counts sections from 1, the array from 0.
                Toggle(i + 1);
                return true;
            }
        }
    }
    if (watched == splitter_ || watched == filesSplitter_) {
        auto* strip = static_cast<QWidget*>(watched);
        // Other kinds of event pass through here too, so this pointer may be used only in the
        // mouse cases below.
        auto* me = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Positions are relative to the strip, which moves along with the pointer. Grabbed at
            // 3 with the pointer now at 10, it moves by 7, and the pointer is at 3 again for the
            // next event.
            dragOffset_ = me->position().toPoint().y();
            strip->setStyleSheet("background: rgb(128,128,128);");
            return true;
        case QEvent::MouseMove:
            if (me->buttons() & Qt::LeftButton) {
                // Dragging the lower strip moves the upper one by the same amount: the layer
                // list takes the height above the upper strip either way.
                const int dy = me->position().toPoint().y() - dragOffset_;
                strip->move(0, strip->y() + dy);
                if (strip == filesSplitter_) splitter_->move(0, splitter_->y() + dy);
            }
            return true;
        case QEvent::MouseButtonRelease:
            strip->setStyleSheet(QString());
            // The upper strip's position serves for both, as a drag of the lower one has moved it
            // along. Apply then puts both strips where the new stacking wants them.
            layout_->DropSplitter(ToTwips(splitter_->y()));
            Apply();
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qx
