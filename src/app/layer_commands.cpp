// Layer, shielding and engraving commands forwarding to the editor core through the canvas.
#include "layer_commands.h"

#include "app_state.h"
#include "bitmap_dialog.h"
#include "canvas_widget.h"
#include "engraving_objects.h"
#include "extents.h"
#include "layer_assign.h"
#include "layer_param_dialog.h"
#include "layer_panel.h"
#include "main_window.h"
#include "selection.h"
#include "side_panel.h"
#include "smoothing.h"
#include "tool_icons.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace qx {

namespace {

// A command that changed layer membership or geometry: redraw, refresh the list, keep a
// recovery point and empty the selection's size.
EditEffect Changed(Drawing& d, EditState& s)
{
    NoteChange(d);
    s.CurrentShape = 0;
    s.SelectionExtents = zSize{};
    EditEffect e;
    e.redraw = e.drawingChanged = e.completed = e.selectionChanged = true;
    return e;
}

// The result of a command that did nothing. The message tells the user why, and the default empty
// one gives no reason.
EditEffect Refused(const char* message = "")
{
    EditEffect e;
    e.message = message;
    e.handled = false;
    return e;
}

QColor PenColor(const Drawing& d, int layer)
{
    // Red sits in the lowest byte, so 0xFF8000 gives red 0, green 128 and blue 255. The clamp
    // keeps an out-of-range layer from indexing past LayerPara.
    const int32_t c = d.LayerPara[static_cast<size_t>(std::clamp(layer, 0, LayerCount - 1))].LayerColor;
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

// Builds the menu entries, keys and toolbar links, then follows the canvas, the layer list and the
// window. The window is the parent and so owns this object. Its menus mnuOption and mnuSee, its
// canvas and its side panel must exist beforehand, as they are used without a null test.
LayerCommands::LayerCommands(MainWindow& window, AppState& state) : QObject(&window), window_(window), state_(state)
{
    QMenu* option = window.MenuNamed("mnuOption");
    QMenu* cut = option->addMenu(tr("切割层选择(&C)"));
    cut->setObjectName("mnuLlayer");
    // Each action captures its own i by value. The temporary name bytes live until the whole call
    // ends, which is enough because setObjectName makes its own string from them.
    for (int i = 0; i < CutLayerCount; ++i)
        Add(cut, QString("mnuLayer%1").arg(i).toLatin1().constData(), tr("切割层%1(&%1)").arg(i), [this, i] { AssignLayer(i); });
    QMenu* engrave = option->addMenu(tr("雕刻层选择(&E)"));
    engrave->setObjectName("mnuClayer");
    // The captions count engraving layers from 0, while the drawing numbers them from
    // FirstEngravingLayer, so the offset is added here and again for the carve menu.
    for (int i = 0; i < 3; ++i)
        Add(engrave, QString("mnuElayer%1").arg(i).toLatin1().constData(), tr("雕刻层%1(&%1)").arg(i),
            [this, i] { AssignLayer(FirstEngravingLayer + i); });
    Add(option, "mnuOptionGang", tr("混合层(&G)"), [this] { AssignLayer(MixedLayer); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Add(option, "mnushield", tr("屏蔽层(&S)"), [this] { Shield_Layer(); });
    Add(option, "mnuUnshield", tr("撤销屏蔽(&U)"), [this] { Unshield_Layer(); });
    // This menu is kept as a member because the Engraving key and the toolbar button pop up the
    // same menu at the mouse pointer.
    carve_ = option->addMenu(tr("生成雕刻对象(&B)"));
    carve_->setObjectName("mnuOptioncarve");
    for (int i = 0; i < 3; ++i)
        Add(carve_, QString("mnuCarve%1").arg(i).toLatin1().constData(), tr("雕刻层%1(&%1)").arg(i),
            [this, i] { CreateEngraving(FirstEngravingLayer + i); });
    undoCarve_ = Add(option, "mnuOptionUndocarve", tr("删除雕刻对象(&Q)"), [this] { DeleteEngraving(); });
    QAction* smooth = Add(option, "mnuOptionSmooth", tr("多段线圆滑(&H)"), [this] { Smooth(); });

    QMenu* see = window.MenuNamed("mnuSee");
    QAction* screen = Add(see, "mnuSeeScreen", tr("雕刻对象(&E)"), [this] { ShowEngravingLines(); });
    screen->setShortcut(Qt::Key_F7);
    window.addAction(screen); // F7 works while the menu bar is closed

    // The "UnEngraving" keys stay enabled while the menu entry follows the selection: pressed
    // without an engraving object they say so.
    auto* unEngrave = new QAction(tr("删除雕刻对象"), this);
    // This is an action of its own and not undoCarve_, since a disabled action would swallow the
    // key without a word.
    unEngrave->setObjectName("keyUnEngraving");
    connect(unEngrave, &QAction::triggered, this, &LayerCommands::DeleteEngraving);
    auto* popCarve = new QAction(tr("生成雕刻对象"), this);
    popCarve->setObjectName("keyEngraving");
    connect(popCarve, &QAction::triggered, this, [this] { carve_->popup(QCursor::pos()); });
    window.BindKey("Engraving", popCarve);
    window.BindKey("UnEngraving", unEngrave);
    window.BindKey("Smooth", smooth);

    if (auto* bar = window.findChild<QToolBar*>("Toolbar1")) {
        // Toolbar actions are looked up by object name, and a missing one is skipped, so the
        // toolbar may carry fewer buttons than are wired here. Each one found is enabled as it
        // gets its handler.
        const auto wire = [bar](const QString& name, const QString& tip, auto slot) {
            QAction* a = bar->findChild<QAction*>(name);
            if (!a) return;
            a->setEnabled(true);
            a->setToolTip(tip);
            QObject::connect(a, &QAction::triggered, bar, slot);
        };
        for (int i = 0; i < LayerCount; ++i) {
            // MixedLayer is tested first, then the engraving range. What remains is a cut layer,
            // whose number is shown as it is.
            const QString tip = i == MixedLayer ? tr("混合层")
                                : IsEngravingLayer(i) ? tr("雕刻层%1").arg(i - FirstEngravingLayer)
                                                      : tr("切割层%1").arg(i);
            wire(QString("L%1").arg(i), tip, [this, i] { AssignLayer(i); });
        }
        wire("layerShield", tr("屏蔽层"), [this] { Shield_Layer(); });
        wire("layerUnshield", tr("撤销屏蔽"), [this] { Unshield_Layer(); });
        wire("layerEngraving", tr("生成雕刻对象"), [this] { carve_->popup(QCursor::pos()); });
        wire("layerUnEngraving", tr("删除雕刻对象"), [this] { DeleteEngraving(); });
    }

    CanvasWidget* canvas = window.Canvas();
    connect(canvas, &CanvasWidget::SelectionSizeText, this, &LayerCommands::FollowSelection);
    connect(canvas, &CanvasWidget::DoubleClicked, this, &LayerCommands::ShowBitmapProperties);
    connect(canvas, &CanvasWidget::BitmapPlaced, this, &LayerCommands::EditBitmap);
    connect(window.Panel()->Layers(), &LayerPanel::LayerClicked, this, &LayerCommands::LayerClicked);
    connect(&window, &MainWindow::DrawingReplaced, this, [this] {
        FollowSelection();
        // An opened bitmap waits in slot 0 for its properties, shown once the opening is done.
        const Drawing& d = state_.drawing;
        if (!d.SelEngList.empty() && d.SelEngList[0] > 0 && d.SelEngList[0] <= d.BmpCount)
            QTimer::singleShot(0, this, [this] {
                // The timer fires on a later pass of the event loop, when the drawing may have
                // been replaced again, so slot 0 is read afresh. EditBitmap repeats the upper
                // range check.
                const Drawing& now = state_.drawing;
                if (now.SelEngList.empty() || now.SelEngList[0] <= 0) return;
                EditBitmap(now.SelEngList[0]);
                window_.Canvas()->FitDrawing();
            });
    });
    // Sets the delete entry's first state, as no selection signal has arrived yet. It needs
    // undoCarve_, created above.
    FollowSelection();
}

// Creates an entry owned by the menu and names it so that Action can find it later. The action is
// returned for callers that add a shortcut or bind a key.
QAction* LayerCommands::Add(QMenu* menu, const char* name, const QString& caption, std::function<void()> slot)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [slot = std::move(slot)] { slot(); });
    return a;
}

QAction* LayerCommands::Action(const char* name) const { return window_.findChild<QAction*>(name); }

void LayerCommands::Run(const std::function<EditEffect(Drawing&, EditState&)>& entry)
{
    CanvasWidget* canvas = window_.Canvas();
    if (canvas->Edit().CommandRunning()) return; // the running command holds the selection
    canvas->Run(entry);
    FollowSelection();
}

// The delete entry is usable only while at least one engraving object is selected. Run calls this
// after its command, and the canvas and a replaced drawing trigger it too.
void LayerCommands::FollowSelection() { undoCarve_->setEnabled(state_.drawing.SelEngCount > 0); }

void LayerCommands::Message(const QString& text) { QMessageBox::information(&window_, window_.windowTitle(), text); }

void LayerCommands::AssignLayer(int n)
{
    Run([n](Drawing& d, EditState& s) {
        // Engraving layers take a separate path from cut layers and the mixed layer. The qx::
        // prefix is required, because inside this class the plain name means the member function.
        const bool moved = IsEngravingLayer(n) ? AssignEngravingLayer(d, s, n) : qx::AssignLayer(d, s, n);
        return moved ? Changed(d, s) : Refused();
    });
}

void LayerCommands::Shield_Layer()
{
    // Only a real change goes through Changed, so shielding with nothing suitable selected leaves
    // no recovery point.
    Run([](Drawing& d, EditState& s) { return ShieldSelection(d, s) ? Changed(d, s) : Refused(); });
}

void LayerCommands::Unshield_Layer()
{
    Run([](Drawing& d, EditState& s) { return UnshieldSelection(d, s) ? Changed(d, s) : Refused(); });
}

void LayerCommands::CreateEngraving(int layer)
{
    LibraryScanLines lines(state_.LaserLib);
    // This start value also covers the case where Run returns early because another command is
    // running: the entry is then not called and the function stops at the test below.
    EngravingOutcome outcome = EngravingOutcome::NothingSelected;
    // The entry captures by reference and its outcome is read straight afterwards, so this relies
    // on the canvas running it before Run returns.
    Run([&](Drawing& d, EditState& s) {
        outcome = CreateEngravingObject(d, state_.machine, layer, lines);
        switch (outcome) {
        case EngravingOutcome::NothingSelected: return Refused();
        case EngravingOutcome::ZeroDensity: return Refused(ZeroDensityText);
        // The selection's size is emptied and the view redrawn, but neither drawingChanged nor
        // completed is set and NoteChange is not called, as no object came of it.
        case EngravingOutcome::NoScanLines: {
            s.CurrentShape = 0;
            s.SelectionExtents = zSize{};
            EditEffect e;
            e.redraw = e.selectionChanged = true;
            return e;
        }
        case EngravingOutcome::Created: break;
        }
        return Changed(d, s);
    });
    if (outcome != EngravingOutcome::Created) return;
    // The new object's scan lines show until the next full redraw.
    const Drawing& d = state_.drawing;
    // Tags are counted from 1, so the newest one is at index EngTagCount itself.
    const EngravingTag& tag = d.EngTags[static_cast<size_t>(d.EngTagCount)];
    const ViewState& v = window_.Canvas()->View();
    std::vector<QLine> segments;
    for (const PreviewSegment& p :
         EngravingPreview(d, tag, EngravingSpacing(d, state_.machine, layer), v.ViewScale, v.ViewOriginX, v.ViewOriginY)) {
        // Scan lines are horizontal, so both ends share p.row. The preview already works in view
        // coordinates, and only rounding to pixels is left.
        segments.emplace_back(NearestPixel(double(p.fromColumn)), NearestPixel(double(p.row)),
                              NearestPixel(double(p.toColumn)), NearestPixel(double(p.row)));
    }
    window_.Canvas()->DrawOnce(segments, PenColor(d, tag.Color));
}

void LayerCommands::DeleteEngraving()
{
    // Without a selected engraving object the refusal carries a text, which is what the always
    // enabled UnEngraving key relies on.
    Run([](Drawing& d, EditState& s) {
        return DeleteEngravingObjects(d) ? Changed(d, s) : Refused(NoEngravingSelectedText);
    });
}

void LayerCommands::ShowEngravingLines()
{
    CanvasWidget* canvas = window_.Canvas();
    // This command bypasses Run, since it only draws and changes no selection, so it has to make
    // the running-command test itself.
    if (canvas->Edit().CommandRunning()) return;
    LibraryScanLines lines(state_.LaserLib);
    const EngravingLinesView view = qx::ShowEngravingLines(state_.drawing, state_.machine, lines);
    // Segments are gathered by pen because DrawOnce takes a single colour for a whole batch. The
    // map hands the pens out in ascending order.
    std::map<int, std::vector<QLine>> byPen;
    const ViewState& v = canvas->View();
    for (const ScanSegment& s : view.segments) {
        const PixelPoint a = ToPixel(v, s.from.X, s.from.Y);
        const PixelPoint b = ToPixel(v, s.to.X, s.to.Y);
        byPen[s.pen].emplace_back(a.col, a.row, b.col, b.row);
    }
    for (const auto& [pen, segments] : byPen) canvas->DrawOnce(segments, PenColor(state_.drawing, pen));
    // The message box blocks until it is closed, so it comes after the lines have been handed to
    // the canvas.
    if (view.zeroSpacing) Message(tr(ZeroDensityText));
}

void LayerCommands::Smooth()
{
    const SmoothSettings settings = SmoothSettings::From(state_.machine.System);
    Run([settings](Drawing& d, EditState& s) {
        if (d.SelCount <= 0) return Refused();
        // Smoothing changes the geometry, so the drawing's size and the selection's extents are
        // both computed again after it. Changed is not used here because it would empty the
        // selection's size, while the smoothed shapes stay selected.
        SmoothSelection(d, settings);
        CalcDrawSize(d);
        NoteChange(d);
        UpdateSelectionExtents(d, s);
        EditEffect e;
        e.redraw = e.drawingChanged = e.completed = e.selectionChanged = true;
        return e;
    });
}

void LayerCommands::ShowBitmapProperties()
{
    CanvasWidget* canvas = window_.Canvas();
    if (canvas->Edit().Busy() || canvas->Tool() != ViewTool::Idle) return;
    // A double click places the open cut-layer order list's item instead.
    if (const Dialog12* bound = OpenLayerDialog(); bound && !IsEngravingLayer(bound->Layer())) return;
    Drawing& d = state_.drawing;
    // The chosen bitmap is read from slot 0 of SelEngList, where 0 means none.
    if (!ChooseBitmapForProperties(d) || d.SelEngList[0] <= 0) return;
    EditBitmap(d.SelEngList[0]);
}

void LayerCommands::EditBitmap(int32_t bitmap)
{
    Drawing& d = state_.drawing;
    // Bitmaps are numbered from 1: with BmpCount 2, the numbers 1 and 2 pass, while 0 and 3 return
    // without opening a dialog.
    if (bitmap <= 0 || bitmap > d.BmpCount) return;
    // Slot 0 must exist before it is written, and a drawing with no engraving selection may have
    // an empty list.
    if (d.SelEngList.empty()) d.SelEngList.assign(1, 0);
    d.SelEngList[0] = bitmap;
    window_.Canvas()->SetViewTool(ViewTool::Idle);
    BitmapDialog dialog(d, &window_);
    if (dialog.exec() == QDialog::Accepted) {
        // Only an accepted dialog notes a change and rebuilds the list. The redraw and the return
        // of focus to the canvas below happen after a cancel as well.
        NoteChange(d);
        window_.CreateListItem(); // a new engraving layer moves the bitmap's row
    }
    window_.DrawAll();
    window_.Canvas()->setFocus();
}

Dialog12* LayerCommands::OpenLayerDialog() const
{
    // A closed dialog can remain a child of the window for a while, so visibility decides and not
    // mere existence.
    for (Dialog12* dialog : window_.findChildren<Dialog12*>())
        if (dialog->isVisible()) return dialog;
    return nullptr;
}

void LayerCommands::LayerClicked(int layer, Qt::KeyboardModifiers modifiers)
{
    if (window_.Canvas()->Edit().Busy()) return;
    const bool ctrl = modifiers & Qt::ControlModifier; // Ctrl+Alt counts as Ctrl
    const bool alt = modifiers & Qt::AltModifier;
    // While a layer's parameters are open, only that layer's row selects (its shapes alone).
    const Dialog12* bound = OpenLayerDialog();
    // Layers count from 0, so -1 can stand for no open dialog.
    const int boundLayer = bound ? bound->Layer() : -1;
    Run([=](Drawing& d, EditState& s) {
        // With a dialog open the modifiers are ignored, and a click on another layer's row only
        // clears the selection. Otherwise Ctrl adds the layer's shapes, Alt adds its shielded
        // ones, and a plain click replaces what was selected.
        if (boundLayer >= 0) {
            DeselectAll(d, s);
            if (layer == boundLayer) SelectLayer(d, s, layer);
        } else if (ctrl) {
            SelectLayer(d, s, layer);
        } else if (alt) {
            SelectShieldedOfLayer(d, s, layer);
        } else {
            DeselectAll(d, s);
            SelectLayer(d, s, layer);
        }
        // Picking shapes leaves the drawing as it was, so drawingChanged and completed are not
        // set.
        EditEffect e;
        e.redraw = e.selectionChanged = true;
        return e;
    });
}

} // namespace qx
