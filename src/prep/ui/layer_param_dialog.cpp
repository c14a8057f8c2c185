// The layer parameters dialog's widgets: the boxes come from LayerFieldTable, the order commands
// from OrderList; the list mirrors the drawing's selection both ways.
#include "layer_param_dialog.h"

#include "layer_assign.h"
#include "selection.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>

namespace qx {

namespace {

// Edits one layer's parameters and, beside them, the order of its shapes or engraving objects. The
// parameters are loaded into fields_, shown in the boxes, checked when a changed box loses the
// focus, and written to the drawing by accept alone. Order commands act on the drawing at once
// through order_, after which FillList rebuilds the list from it. Selection runs both ways between
// list and drawing, with filling_ marking the updates that come from the code. done_ stops the
// delayed box checks once the dialog is closing.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The layer's colour behind the caption, with text that stays readable on it.
QString CaptionStyle(int32_t c)
{
    // Red is the lowest byte, blue the third. Dark blue (0, 0, 128) has lightness 64 and gets
    // white text; light grey (192, 192, 192) has 192 and gets black.
    const QColor back(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    const QColor text = back.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
    return QStringLiteral("background-color: %1; color: %2").arg(back.name(), text.name());
}

// Takes a list that already exists, so that the caller can pass the ShapeOrderView subclass as
// well as a plain QTreeWidget.
QTreeWidget* MakeList(QTreeWidget* list, const char* name)
{
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(2);
    list->setHeaderLabels({QObject::tr("图元"), QStringLiteral("ID")});
    list->setRootIsDecorated(false);
    // A tree's header ignores clicks unless it is sortable or made clickable, and the shape list
    // uses header clicks as selection commands.
    list->header()->setSectionsClickable(true);
    return list;
}

// Auto-default is off so that Enter stays with "确定" whichever of these buttons has the focus.
QPushButton* Button(const QString& text, const char* name)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The shape list: a drop on an item moves the selected shapes before it; the dialog rebuilds the
// items from the order afterwards.
class ShapeOrderView : public QTreeWidget {
public:
    // Receives the key of the item that was dropped on. The handler rebuilds the list and so
    // deletes that item, which is why a string is passed and not the item.
    std::function<void(const std::string&)> dropped;

protected:
    void dropEvent(QDropEvent* event) override
    {
        // Null when the drop lands on empty space, for instance below the last row; the drop then
        // changes nothing.
        QTreeWidgetItem* target = itemAt(event->position().toPoint());
        // Stops the view from removing the dragged rows itself after the drop, since the handler
        // has already replaced all rows.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (target && dropped) dropped(target->data(0, Qt::UserRole).toString().toStdString());
    }
};

// Builds the cut, engraving and idle panels whatever the layer is, then hides the cut or the
// engraving panel. Members such as check1_ and combo1_ thus exist for every layer, and accept can
// read them without asking which panel is shown. The order of the steps matters: the panels create
// boxes_, the layout brings the widgets into this window, and the Tab order, the filling and the
// caption lookup depend on both.
Dialog12::Dialog12(LayerDialogContext context, int layer, QWidget* parent)
    : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("Dialog12"));
    setWindowTitle(tr("层参数"));
    setAttribute(Qt::WA_DeleteOnClose);
    order_.Load(ctx_.drawing, layer);
    fields_ = LoadLayerFields(ctx_.drawing.LayerPara, layer, ctx_.pulsePerMmY);

    QGroupBox* cut = BuildCutPanel();
    QGroupBox* eng = BuildEngravingPanel();
    QGroupBox* idle = BuildIdleFrame();
    const bool engraving = IsEngravingLayer(layer);
    cut->setVisible(!engraving);
    eng->setVisible(engraving);

    auto* ok = new QPushButton(tr("确定"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = Button(tr("取消"), "cmdCancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(cut);
    all->addWidget(eng);
    all->addWidget(idle);
    all->addLayout(buttons);

    // Keyboard order: the boxes of the field table, the check boxes of the panel, then the buttons.
    QWidget* previous = nullptr;
    // Links w behind the widget chained last. Qt wants both in the same window, so this runs after
    // the layouts have adopted them. Boxes of the hidden panel are chained too, and Tab passes
    // over them.
    const auto chain = [&](QWidget* w) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    };
    for (auto& [box, boxDef] : boxes_) {
        if (boxDef->panel == FieldPanel::Cut) chain(box);
    }
    chain(check1_);
    chain(check2_);
    for (auto& [box, boxDef] : boxes_) {
        if (boxDef->panel == FieldPanel::Engraving) chain(box);
    }
    chain(combo1_);
    chain(check3_);
    chain(check4_);
    for (auto& [box, boxDef] : boxes_) {
        if (boxDef->panel == FieldPanel::Idle) chain(box);
    }
    chain(ok);
    chain(cancel);

    // Fill the boxes; the mixed layer shows its cut boxes empty and disabled.
    for (auto& [box, boxDef] : boxes_) {
        box->setText(Q(FieldText(fields_, *boxDef)));
        // The modified flag decides whether leaving a box triggers a check, so a value that was
        // loaded and never typed over is not questioned until "确定".
        box->setModified(false);
        box->setEnabled(LayerFieldActive(*boxDef, layer));
    }
    check1_->setChecked(fields_.check1Output);
    check2_->setChecked(fields_.check2Pause);
    check3_->setChecked(fields_.check3Output);
    check4_->setChecked(fields_.check4Pause);
    combo1_->setCurrentIndex(fields_.combo1Mode);
    // Both captions exist, but one is in the hidden panel, so the one belonging to the visible
    // panel is looked up by its object name.
    caption_ = engraving ? findChild<QLabel*>(QStringLiteral("Label24")) : findChild<QLabel*>(QStringLiteral("Label13"));
    caption_->setText(Q(LayerDialogCaption(layer)));
    caption_->setStyleSheet(CaptionStyle(ctx_.drawing.LayerPara[static_cast<size_t>(layer)].LayerColor));

    FillList();
    for (auto& [box, boxDef] : boxes_) {
        // isVisibleTo asks whether the box would show together with the dialog. Plain isVisible
        // would be false for all of them here, as the dialog itself is not on screen yet.
        if (box->isEnabled() && box->isVisibleTo(this)) {
            box->setFocus();
            box->selectAll();
            break;
        }
    }
}

Dialog12::~Dialog12() = default;

// Creates the edit for one table entry and registers it in boxes_ with a pointer to that entry, so
// the table must stay in place as long as the dialog lives. The caller's addRow gives the edit its
// parent.
QLineEdit* Dialog12::AddBox(const LayerFieldSpec& boxDef)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(boxDef.name));
    const std::string_view name = boxDef.name;
    if (name == "Text1(7)" || name == "Text1(8)" || name == "Text2(5)") e->setToolTip(tr(ByteRangeTipText));
    e->installEventFilter(this);
    boxes_.emplace_back(e, &boxDef);
    return e;
}

// Builds the parameter column and the shape order column. Commands that change the order go
// through RunOrderCommand; those that change just the selection call SyncFromDrawing and then emit
// DrawingTouched.
QGroupBox* Dialog12::BuildCutPanel()
{
    auto* panel = new QGroupBox;
    panel->setObjectName(QStringLiteral("fraCut"));
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("Label13"));
    label->setAlignment(Qt::AlignCenter);
    auto* form = new QFormLayout;
    form->addRow(label);
    for (const LayerFieldSpec& boxDef : LayerFieldTable()) {
        if (boxDef.panel == FieldPanel::Cut) form->addRow(tr(boxDef.label), AddBox(boxDef));
    }
    check1_ = new QCheckBox(tr("输出"));
    check1_->setObjectName(QStringLiteral("Check1"));
    check2_ = new QCheckBox(tr("切完暂停"));
    check2_->setObjectName(QStringLiteral("Check2"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(check1_);
    checks->addWidget(check2_);
    form->addRow(checks);

    // The shape order: list, buttons, popup menu and keys.
    auto* orderFrame = new QGroupBox(tr("切割顺序"));
    orderFrame->setObjectName(QStringLiteral("fraOrder"));
    listView1_ = new ShapeOrderView;
    MakeList(listView1_, "ListView1");
    listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    listView1_->setDragEnabled(true);
    listView1_->setAcceptDrops(true);
    listView1_->setDragDropMode(QAbstractItemView::InternalMove);
    listView1_->setDefaultDropAction(Qt::MoveAction);
    listView1_->setContextMenuPolicy(Qt::CustomContextMenu);
    listView1_->installEventFilter(this);
    listView1_->dropped = [this](const std::string& key) { RunOrderCommand([this, key] { order_.Drop(ctx_.drawing, key); }); };
    // setSelected in FillList and SyncFromDrawing raises this signal as well. Without the filling_
    // test a half-filled list would overwrite the drawing's selection.
    connect(listView1_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!filling_) ApplyListSelection();
    });
    // A double click places this item, the same command as the D key in eventFilter.
    connect(listView1_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        order_.current = listView1_->indexOfTopLevelItem(item);
        RunOrderCommand([this] { order_.PlaceCurrent(ctx_.drawing); });
    });
    // The first header section selects the whole layer after clearing the old selection, the
    // second inverts the selection. The drawing is changed first and the list then copies the
    // result.
    connect(listView1_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section == 0) {
            ClearSelection(ctx_.drawing);
            SelectLayer(ctx_.drawing, ctx_.edit, order_.Layer());
        } else {
            InvertSelection(ctx_.drawing, ctx_.edit);
        }
        SyncFromDrawing();
        emit DrawingTouched();
    });
    connect(listView1_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowEditMenu(listView1_->viewport()->mapToGlobal(pos)); });

    // The command lambdas outlive this function, so they capture this pointer by value.
    auto* d = &ctx_.drawing;
    struct Command {
        QString button, menu;
        const char* name;
        int key;
        std::function<void()> run;
        bool toEnd;
    };
    // One row gives a button, a menu entry and, unless key is 0, a letter for the list, so the
    // three cannot drift apart. toEnd is set for the bottom command alone, which scrolls the list
    // to its end.
    const std::vector<Command> commands{
        {tr("顶端&F"), tr("顶端(&F)"), "cmdTop", Qt::Key_F, [this, d] { order_.Top(*d); }, false},
        {tr("上移&E"), tr("上移(&E)"), "cmdUp", Qt::Key_E, [this, d] { order_.Up(*d); }, false},
        {tr("下移&C"), tr("下移(&C)"), "cmdDown", Qt::Key_C, [this, d] { order_.Down(*d); }, false},
        {tr("底端&S"), tr("底端(&S)"), "cmdBottom", Qt::Key_S, [this, d] { order_.Bottom(*d); }, true},
        {tr("倒序&T"), tr("倒序(&T)"), "cmdReverseOrder", Qt::Key_T, [this, d] { order_.ReverseOrder(*d); }, false},
        {tr("串联&G"), tr("串联(&G)"), "cmdChain", Qt::Key_G, [this, d] { order_.Chain(*d, ctx_.nodeSpacingSq); }, false},
        {tr("优化"), tr("优化(&R)"), "cmdOptimise", 0,
         [this, d] {
             PrepProgress silent;
             order_.Optimise(*d, ctx_.nodeSpacingSq, silent);
         },
         false},
        {tr("反向& "), tr("反向(& )"), "cmdReverse", Qt::Key_Space, [this, d] { order_.ReverseDirection(*d); }, false},
        {tr("起点&B"), tr("起点挪移(&B)"), "cmdStartPoint", Qt::Key_B, [this, d] { order_.MoveStartPoint(*d); }, false},
    };
    editMenu_ = new QMenu(this);
    editMenu_->setObjectName(QStringLiteral("mnuEdit"));
    auto* buttonGrid = new QGridLayout;
    int at = 0;
    for (const Command& c : commands) {
        QPushButton* b = Button(c.button, c.name);
        // Copied because c refers into commands, which is gone when a button is clicked.
        const auto run = c.run;
        const bool toEnd = c.toEnd;
        connect(b, &QPushButton::clicked, this, [this, run, toEnd] { RunOrderCommand(run, toEnd); });
        editMenu_->addAction(c.menu, this, [this, run, toEnd] { RunOrderCommand(run, toEnd); });
        buttonGrid->addWidget(b, at / 3, at % 3);
        ++at;
        if (c.key != 0) {
            // The button is stored on the list under the key code, for example "key70" for F, and
            // eventFilter builds the same name to find it. It is stored as void* and must be cast
            // back to QPushButton*.
            listView1_->setProperty(("key" + std::to_string(c.key)).c_str(), QVariant::fromValue(static_cast<void*>(b)));
        }
    }
    // The entries below change which shapes are selected, not their order, so the rows stay and
    // SyncFromDrawing is enough in place of RunOrderCommand.
    editMenu_->addSeparator();
    editMenu_->addAction(tr("全选(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A), this, [this] {
        SelectLayer(ctx_.drawing, ctx_.edit, order_.Layer());
        SyncFromDrawing();
        emit DrawingTouched();
    });
    editMenu_->addAction(tr("反选(&I)"), QKeySequence(Qt::CTRL | Qt::Key_I), this, [this] {
        InvertSelection(ctx_.drawing, ctx_.edit);
        SyncFromDrawing();
        emit DrawingTouched();
    });
    editMenu_->addAction(tr("弃选(&Q)"), this, [this] {
        ClearSelection(ctx_.drawing);
        SyncFromDrawing();
        emit DrawingTouched();
    });
    auto* orderLayout = new QVBoxLayout(orderFrame);
    orderLayout->addWidget(listView1_);
    orderLayout->addLayout(buttonGrid);

    auto* columns = new QHBoxLayout(panel);
    columns->addLayout(form);
    columns->addWidget(orderFrame);
    return panel;
}

// Builds the counterpart for engraving layers. Its list allows one selected row, and its move
// buttons work on the current row, not on a set of selected shapes.
QGroupBox* Dialog12::BuildEngravingPanel()
{
    auto* panel = new QGroupBox;
    panel->setObjectName(QStringLiteral("fraEngraving"));
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("Label24"));
    label->setAlignment(Qt::AlignCenter);
    auto* form = new QFormLayout;
    form->addRow(label);
    for (const LayerFieldSpec& boxDef : LayerFieldTable()) {
        if (boxDef.panel == FieldPanel::Engraving) form->addRow(tr(boxDef.label), AddBox(boxDef));
    }
    combo1_ = new QComboBox;
    combo1_->setObjectName(QStringLiteral("Combo1"));
    // The index of an entry is the value kept in combo1Mode, 0 for "双向雕刻" and 1 for "单向雕刻", so
    // reordering the entries would change what is stored.
    combo1_->addItems({tr("双向雕刻"), tr("单向雕刻")});
    form->addRow(tr("雕 刻 方 式："), combo1_);
    check3_ = new QCheckBox(tr("输出"));
    check3_->setObjectName(QStringLiteral("Check3"));
    check4_ = new QCheckBox(tr("完成暂停"));
    check4_->setObjectName(QStringLiteral("Check4"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(check3_);
    checks->addWidget(check4_);
    form->addRow(checks);

    listView2_ = MakeList(new QTreeWidget, "ListView2");
    listView2_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView2_->installEventFilter(this);
    connect(listView2_, &QTreeWidget::itemClicked, this, [this] { EngravingItemClicked(); });
    connect(listView2_, &QTreeWidget::itemDoubleClicked, this, [this] {
        // The object is selected first, so that a receiver of the signal finds it as the drawing's
        // selection. reject closes the dialog without storing the boxes; Qt deletes a closed
        // dialog later from the event loop, so the signal can still be sent.
        EngravingItemClicked();
        reject();
        emit BitmapPropertiesRequested();
    });
    auto* buttons = new QHBoxLayout;
    auto* d = &ctx_.drawing;
    const std::vector<std::tuple<QString, const char*, std::function<void()>>> moves{
        {tr("顶端"), "cmdEngTop", [this, d] { order_.MoveCurrentToTop(*d); }},
        {tr("上移"), "cmdEngUp", [this, d] { order_.MoveCurrentUp(*d); }},
        {tr("下移"), "cmdEngDown", [this, d] { order_.MoveCurrentDown(*d); }},
        {tr("底端"), "cmdEngBottom", [this, d] { order_.MoveCurrentToBottom(*d); }},
    };
    for (const auto& [text, name, run] : moves) {
        QPushButton* b = Button(text, name);
        const auto command = run;
        connect(b, &QPushButton::clicked, this, [this, command] {
            // Without a current item the index is -1 and the click does nothing.
            const int row = listView2_->indexOfTopLevelItem(listView2_->currentItem());
            if (row < 0) return;
            order_.current = row;
            command();
            // The rebuild makes the row at order_.current the current one again, so the next click
            // finds a row to work on.
            FillList();
        });
        buttons->addWidget(b);
    }
    auto* listFrame = new QVBoxLayout;
    listFrame->addWidget(listView2_);
    listFrame->addLayout(buttons);
    auto* columns = new QHBoxLayout(panel);
    columns->addLayout(form);
    columns->addLayout(listFrame);
    return panel;
}

// This frame stays visible for cut and engraving layers alike, as the constructor hides just one
// of the other two.
QGroupBox* Dialog12::BuildIdleFrame()
{
    auto* frame = new QGroupBox(tr("空程速度"));
    frame->setObjectName(QStringLiteral("fraIdle"));
    auto* form = new QFormLayout(frame);
    for (const LayerFieldSpec& boxDef : LayerFieldTable()) {
        if (boxDef.panel == FieldPanel::Idle) form->addRow(tr(boxDef.label), AddBox(boxDef));
    }
    return frame;
}

// Chooses the list that order_ was loaded for; the other one stays empty.
QTreeWidget* Dialog12::BoundList() const { return order_.IsShapeList() ? listView1_ : listView2_; }

// Rebuilds the rows from order_, one for each item in the same sequence, so that a row index can
// serve as an index into Items(). The old items are deleted, and pointers to them must not be kept
// across this call.
void Dialog12::FillList()
{
    filling_ = true;
    QTreeWidget* list = BoundList();
    list->clear();
    const std::vector<OrderItem>& items = order_.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        auto* item = new QTreeWidgetItem({Q(order_.Text(ctx_.drawing, i)), QString::number(items[i].member)});
        item->setData(0, Qt::UserRole, Q(order_.Key(i)));
        list->addTopLevelItem(item);
        item->setSelected(items[i].selected);
    }
    // order_.current may be negative or past the end after a change; the list is then left without
    // a chosen row.
    if (order_.current >= 0 && order_.current < list->topLevelItemCount()) {
        QTreeWidgetItem* current = list->topLevelItem(order_.current);
        // NoUpdate moves the current row without touching the selection restored above; a plain
        // setCurrentItem would select this row.
        list->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        list->scrollToItem(current);
    }
    filling_ = false;
}

// Copies the drawing's selection to the rows without rebuilding them, so the scroll position and
// the current row stay. It is meant for changes that leave the order alone, and does nothing for
// an engraving list.
void Dialog12::SyncFromDrawing()
{
    if (!order_.IsShapeList()) return;
    order_.SyncSelection(ctx_.drawing);
    filling_ = true;
    const std::vector<OrderItem>& items = order_.Items();
    for (int i = 0; i < listView1_->topLevelItemCount() && i < static_cast<int>(items.size()); ++i)
        listView1_->topLevelItem(i)->setSelected(items[static_cast<size_t>(i)].selected);
    filling_ = false;
}

void Dialog12::ApplyListSelection()
{
    // The list's selection becomes the drawing's: shapes whose items lost it are deselected (from
    // the end of SelList), shapes whose items gained it are added in list order, so that the
    // selection order follows the clicks.
    Drawing& d = ctx_.drawing;
    std::set<int32_t> listed;
    // Column 1 holds the shape's number in the drawing, which is also what SelList stores.
    for (QTreeWidgetItem* item : listView1_->selectedItems()) listed.insert(item->text(1).toInt());
    // Counting down keeps the positions still to be visited in place when an entry is taken out. A
    // selected shape that this list does not show is dropped too, since its number cannot be in
    // listed.
    for (int32_t k = d.SelCount; k >= 1; --k) {
        if (!listed.contains(d.SelList[static_cast<size_t>(k)])) DeselectShapeAt(d, k);
    }
    // SelList is used from element 1, so with SelCount 2 the range covers elements 1 and 2. It is
    // read after the removals, leaving the shapes that stay selected and need not be added again.
    std::set<int32_t> selected(d.SelList.begin() + 1, d.SelList.begin() + 1 + d.SelCount);
    for (int i = 0; i < listView1_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = listView1_->topLevelItem(i);
        const int32_t n = item->text(1).toInt();
        if (item->isSelected() && !selected.contains(n) && IsLivePoly(d, n)) SelectShape(d, n);
    }
    order_.SyncSelection(d);
    emit DrawingTouched();
}

// The common path of the shape order commands: run, take over the selection, find the row to show,
// rebuild, announce. It gives the focus to the shape list, so the engraving buttons do not use it.
void Dialog12::RunOrderCommand(const std::function<void()>& command, bool scrollToEnd)
{
    command();
    order_.SyncSelection(ctx_.drawing);
    // The anchor's item is the one last placed: keep it in view.
    const int anchor = order_.Find(order_.OrderAnchor());
    // A negative index means the anchor is not in this list; order_.current then stays as the
    // command or its caller left it.
    if (anchor >= 0) order_.current = anchor;
    FillList();
    // A click on a button took the focus away; giving it back lets the letter keys work again
    // straight away.
    listView1_->setFocus();
    // Comes after FillList, which scrolls to the current row and would otherwise undo it.
    if (scrollToEnd) listView1_->scrollToBottom();
    emit DrawingTouched();
}

// Makes the clicked object the drawing's whole selection. The sign of member tells the kind: 4
// selects engraving 4, and -2 selects bitmap 2.
void Dialog12::EngravingItemClicked()
{
    Drawing& d = ctx_.drawing;
    const int row = listView2_->indexOfTopLevelItem(listView2_->currentItem());
    if (row < 0) return;
    order_.current = row;
    ClearSelection(d);
    const int32_t m = order_.Items()[static_cast<size_t>(row)].member;
    if (m > 0) SelectEngraving(d, m);
    else SelectBitmap(d, -m);
    emit DrawingTouched();
}

// Works on the current row, the one with the keyboard focus, which need not be among the selected
// rows.
void Dialog12::PlaceCurrentItem()
{
    if (!order_.IsShapeList()) return;
    QTreeWidgetItem* item = listView1_->currentItem();
    if (!item) return;
    order_.current = listView1_->indexOfTopLevelItem(item);
    RunOrderCommand([this] { order_.PlaceCurrent(ctx_.drawing); });
}

void Dialog12::ShowEditMenu(const QPoint& globalPos) { editMenu_->popup(globalPos); }

// Returns null for an edit that is not in boxes_; eventFilter uses this to tell parameter boxes
// from others.
const LayerFieldSpec* Dialog12::SpecOf(const QLineEdit* box) const
{
    for (const auto& [e, boxDef] : boxes_) {
        if (e == box) return boxDef;
    }
    return nullptr;
}

// Returns true when the caller may go on, and false after a warning, with the focus back in the
// box and its text selected for retyping.
bool Dialog12::CheckBox(QLineEdit* box)
{
    const LayerFieldSpec* boxDef = SpecOf(box);
    // The warning takes the focus and runs its own event loop, so delayed checks can arrive while
    // it is open. They pass here, which prevents a second warning on top of the first.
    if (!boxDef || checking_) return true;
    const std::optional<std::string> message = CheckField(box->text().toStdString(), boxDef->range);
    if (!message) return true;
    checking_ = true;
    QMessageBox::warning(this, windowTitle(), tr(message->c_str()));
    checking_ = false;
    box->setFocus();
    box->selectAll();
    // Again once the message box has given the activation back.
    QTimer::singleShot(0, box, [box] {
        box->setFocus();
        box->selectAll();
    });
    return false;
}

// Serves two purposes: a delayed check for a parameter box that loses the focus, and single-key
// commands for the shape list.
bool Dialog12::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto* box = qobject_cast<QLineEdit*>(watched); box && SpecOf(box)) {
            // Checked once the focus has moved, so the message box does not fight the move; nothing
            // is checked once the dialog is closing or closed.
            QTimer::singleShot(0, box, [this, box] {
                // Hiding the dialog also takes the focus from a box. By the time the timer fires
                // done_ is set, so a cancelled dialog shows no warning about a half-typed value.
                if (!done_ && isVisible() && box->isModified() && !CheckBox(box)) return;
            });
        }
    }
    if (event->type() == QEvent::KeyPress && watched == listView1_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Combinations with Ctrl, Alt or Shift are left to the list itself, so its own shortcuts
        // and range selection keep working.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_D) {
                PlaceCurrentItem();
                return true;
            }
            // A key without a command has no such property and gives an invalid value, and the
            // event goes on to the list.
            const QVariant button = listView1_->property(("key" + std::to_string(key->key())).c_str());
            if (button.isValid()) {
                // Clicking the button runs the same command with the same scrolling as the mouse
                // would. Returning true keeps the list from also using the letter for its search
                // or the space bar for selecting.
                static_cast<QPushButton*>(button.value<void*>())->click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Checks first and stores last, so a bad value leaves the drawing's parameters untouched.
void Dialog12::accept()
{
    if (done_) return;
    // Every box the layer shows is checked again; the first bad one keeps the dialog open.
    for (auto& [box, boxDef] : boxes_) {
        // Boxes that are disabled or in the hidden panel cannot be corrected by the operator, so a
        // bad value there must not block "确定".
        if (!box->isEnabled() || !box->isVisibleTo(this)) continue;
        if (!CheckBox(box)) return;
    }
    // The hidden and disabled boxes are read as well; they still hold the texts loaded at the
    // start.
    for (auto& [box, boxDef] : boxes_) FieldText(fields_, *boxDef) = box->text().toStdString();
    fields_.check1Output = check1_->isChecked();
    fields_.check2Pause = check2_->isChecked();
    fields_.check3Output = check3_->isChecked();
    fields_.check4Pause = check4_->isChecked();
    fields_.combo1Mode = combo1_->currentIndex();
    StoreLayerFields(fields_, ctx_.drawing.LayerPara, ctx_.pulsePerMmY);
    // Set before the signal and the closing, so that delayed checks find the dialog finished.
    // ParametersStored is sent after StoreLayerFields, and its receivers read the new values.
    done_ = true;
    emit ParametersStored(order_.Layer());
    QDialog::accept();
}

void Dialog12::reject()
{
    // "取消" and closing keep the order changes already made and drop the boxes.
    done_ = true;
    // done_ is already set here, because hiding the dialog moves the focus and queues a check of
    // the box that had it.
    QDialog::reject();
}

} // namespace qx
