// The auto-sort dialog's widgets over AutoSortLists.
#include "auto_sort_dialog.h"

#include <QColor>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace qx {

namespace {

// One of the two lists: rows dragged from the other list and dropped here move across; a drop
// from the list itself does nothing.
class SortList : public QTreeWidget {
public:
    // Called on the list that receives the drop; the dialog binds it to Move with the direction
    // towards that list.
    std::function<void()> takeFromOther;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // The source is null for a drag from another program and no SortList for a drag from
        // another widget, so the cast turns both away.
        if (event->source() != this && dynamic_cast<SortList*>(event->source())) event->acceptProposedAction();
        else event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->source() != this && dynamic_cast<SortList*>(event->source())) event->acceptProposedAction();
        else event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        const bool fromOther = event->source() != this && dynamic_cast<SortList*>(event->source());
        // With a move action the source view would remove its dragged rows after the drop.
        // takeFromOther has rebuilt both lists by then, so Qt must not delete anything more.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (fromOther && takeFromOther) takeFromOther();
    }
};

SortList* MakeList(const char* name, const QStringList& columns)
{
    auto* list = new SortList;
    list->setDragEnabled(true);
    list->setAcceptDrops(true);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setObjectName(QString::fromLatin1(name));
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// The colour has red in its lowest byte, then green, then blue: 0xFF8000 gives red 0, green 128,
// blue 255.
QIcon ColorIcon(int32_t c)
{
    QPixmap p(12, 12);
    p.fill(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
    return QIcon(p);
}

} // namespace

// lists_ holds the true state and the two tree widgets are copies of it, with row i of a tree
// standing for entry i of its vector. A change to the rows therefore follows one pattern:
// TakeSelection saves what is marked on screen, lists_ is changed, and Fill rebuilds the trees.
Dialog1::Dialog1(Drawing& d, float nodeSpacingSq, PrepProgress& progress, QWidget* parent)
    : QDialog(parent), drawing_(d), nodeSpacingSq_(nodeSpacingSq), progress_(progress), lists_(LoadAutoSort(d))
{
    setObjectName(QStringLiteral("Dialog1"));
    setWindowTitle(tr("优化排序"));
    SortList* keep = MakeList("ListView1", {tr("保留源排序")});
    SortList* optimise = MakeList("ListView2", {tr("优化排序"), tr("混合")});
    // A drop on the keep list means the rows leave the optimise list, hence false; the other list
    // is the mirror case. The arrow buttons call the same Move.
    keep->takeFromOther = [this] { Move(false); };
    optimise->takeFromOther = [this] { Move(true); };
    listView1_ = keep;
    listView2_ = optimise;
    // A click in the "混合" column flips that row's mark; the click still selects as usual.
    connect(listView2_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 1) return;
        const int row = listView2_->indexOfTopLevelItem(item);
        if (row < 0) return;
        // Fill deletes item and builds new rows from lists_, so the selection is saved first and
        // item is not used afterwards.
        TakeSelection();
        AutoSortRow& r = lists_.optimise[static_cast<size_t>(row)];
        r.mix = !r.mix;
        Fill();
    });
    auto* right = new QPushButton(QStringLiteral("==>"));
    right->setObjectName(QStringLiteral("cmdToOptimise"));
    // Keeps Enter on "确定" even when an arrow button has the focus.
    right->setAutoDefault(false);
    auto* left = new QPushButton(QStringLiteral("<=="));
    left->setObjectName(QStringLiteral("cmdToKeep"));
    left->setAutoDefault(false);
    connect(right, &QPushButton::clicked, this, [this] { Move(true); });
    connect(left, &QPushButton::clicked, this, [this] { Move(false); });
    auto* ok = new QPushButton(tr("确定"));
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("取消"));
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(right);
    middle->addWidget(left);
    middle->addStretch();
    auto* lists = new QHBoxLayout;
    lists->addWidget(listView1_);
    lists->addLayout(middle);
    lists->addWidget(listView2_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(lists);
    all->addLayout(buttons);
    setTabOrder(listView1_, right);
    setTabOrder(right, left);
    setTabOrder(left, listView2_);
    setTabOrder(listView2_, ok);
    setTabOrder(ok, cancel);
    Fill();
    listView1_->setFocus();
}

// Rebuilds both trees from lists_. Marks that were made on screen and not yet saved by
// TakeSelection are lost here.
void Dialog1::Fill()
{
    const auto fill = [this](QTreeWidget* list, const std::vector<AutoSortRow>& rows, bool mixColumn) {
        list->clear();
        for (const AutoSortRow& r : rows) {
            auto* item = new QTreeWidgetItem({QString::fromStdString(AutoSortRowText(drawing_, r))});
            if (mixColumn) item->setText(1, r.mix ? QStringLiteral("Yes") : QStringLiteral("No"));
            item->setIcon(0, ColorIcon(drawing_.LayerPara[static_cast<size_t>(r.layer)].LayerColor));
            item->setData(0, Qt::UserRole, QString::fromStdString(r.Key()));
            list->addTopLevelItem(item);
            // An item has no selection state until it belongs to a tree, so this comes after
            // addTopLevelItem.
            item->setSelected(r.selected);
        }
    };
    fill(listView1_, lists_.keep, false);
    fill(listView2_, lists_.optimise, true);
}

// Pairs rows and entries by index alone, so it must run while the trees still match lists_, before
// any entry is moved, added or removed. A missing row would give a null item.
void Dialog1::TakeSelection()
{
    for (size_t i = 0; i < lists_.keep.size(); ++i)
        lists_.keep[i].selected = listView1_->topLevelItem(static_cast<int>(i))->isSelected();
    for (size_t i = 0; i < lists_.optimise.size(); ++i)
        lists_.optimise[i].selected = listView2_->topLevelItem(static_cast<int>(i))->isSelected();
}

// The selected flags decide which rows MoveAutoSortRows takes, so they are read from the screen
// first.
void Dialog1::Move(bool toOptimise)
{
    TakeSelection();
    MoveAutoSortRows(lists_, toOptimise);
    Fill();
}

// Saves the final selection, so that Lists() shows it after the dialog has closed.
void Dialog1::accept()
{
    TakeSelection();
    // The dialog leaves the screen before the optimiser starts, so it does not cover the drawing
    // during the run.
    hide();
    // An empty drawing skips the optimiser but still closes as accepted. QDialog::accept comes
    // after the run, so whoever waits for the result finds the drawing already reordered.
    if (drawing_.PolyCount > 0) RunAutoSort(drawing_, lists_, nodeSpacingSq_, progress_);
    QDialog::accept();
}

} // namespace qx
