// Layer list widget.
#include "layer_panel.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx {

// The tree view whose drop moves a row the way the order buttons do.
class LayerTree : public QTreeWidget {
public:
    explicit LayerTree(LayerPanel* panel) : QTreeWidget(panel), panel_(panel) {}

protected:
    // A press first clears the row selection; the pressed row is selected again by the click.
    void mousePressEvent(QMouseEvent* event) override
    {
        clearSelection();
        QTreeWidget::mousePressEvent(event);
    }

    // Does not call the base handler: the tree's items are left alone, and the panel reorders its
    // own rows and rebuilds the tree from them.
    void dropEvent(QDropEvent* event) override
    {
        const int from = panel_->SelectedPosition();
        const QTreeWidgetItem* under = itemAt(event->position().toPoint());
        // 1-based row before which the dragged row lands. With 4 rows, a drop on the second gives
        // 2 and a drop on the empty area below gives 5, meaning after the last.
        const int target = under ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(under)) + 1 : topLevelItemCount() + 1;
        // After a drag that ends as a move, Qt's item view removes the source row itself.
        // Reporting IgnoreAction prevents that, as the panel has its own reordering.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (from > 0) panel_->DropAt(from, target);
    }

private:
    // Also the tree's Qt parent, so the panel outlives the tree's use of it.
    LayerPanel* panel_;
};

namespace {

// Draws a 16 by 16 icon from a 0x00BBGGRR value: 0xFF0000 gives blue. The frame is 15 wide because
// drawRect with a one-pixel pen covers one pixel more than its size.
QIcon Swatch(int32_t bgr)
{
    QPixmap pm(16, 16);
    pm.fill(QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 15, 15);
    return QIcon(pm);
}

// The mixed layer's picture: a small group of shapes instead of a colour.
QIcon GroupPicture()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    p.drawRect(0, 0, 15, 15);
    p.setPen(QColor(40, 70, 120));
    p.drawRect(2, 2, 6, 6);
    p.drawEllipse(8, 4, 5, 5);
    p.drawLine(3, 12, 13, 10);
    return QIcon(pm);
}

} // namespace

// Builds the tree and the four order buttons. Clicks leave as signals carrying a layer number,
// while drops and buttons both end in ApplyOrder.
LayerPanel::LayerPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("Frame2");
    tree_ = new LayerTree(this);
    tree_->setObjectName("lvLayer");
    tree_->setColumnCount(5);
    tree_->setHeaderLabels({tr("图层"), tr("速度"), tr("功率"), tr("输出"), tr("暂停")});
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setDragDropMode(QAbstractItemView::InternalMove);
    tree_->setDefaultDropAction(Qt::MoveAction);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        const int pos = tree_->indexOfTopLevelItem(item);
        // Tree items, rows_ and layers_ share one order, so the item's index finds its layer.
        if (pos >= 0) emit LayerClicked(layers_[static_cast<size_t>(pos)], QGuiApplication::keyboardModifiers());
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int pos = tree_->indexOfTopLevelItem(item);
        if (pos >= 0) emit LayerDoubleClicked(layers_[static_cast<size_t>(pos)]);
    });

    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, RowMove> moves[] = {
        {"顶端", RowMove::Top}, {"上移", RowMove::Up}, {"下移", RowMove::Down}, {"底端", RowMove::Bottom}};
    // The object names run from Command1_4 to Command1_7.
    int index = 4;
    for (const auto& [caption, move] : moves) {
        auto* b = new QPushButton(tr(caption), this);
        b->setObjectName(QString("Command1_%1").arg(index++));
        // move is copied into m because the lambda outlives the loop, and a structured binding
        // cannot be captured by its plain name before C++20.
        connect(b, &QPushButton::clicked, this, [this, m = move] { Move(m); });
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_, 1);
    layout->addLayout(buttons);
}

QTreeWidget* LayerPanel::Tree() const { return tree_; }

// Takes over the rows in the caller's order and derives layers_ from them so that both stay
// parallel. OrderChanged is not emitted, since the user did not cause this change.
void LayerPanel::SetRows(const std::vector<LayerRow>& rows, const std::array<int32_t, LayerCount>& colors)
{
    rows_ = rows;
    colors_ = colors;
    layers_.clear();
    for (const LayerRow& r : rows_) layers_.push_back(r.layer);
    Rebuild();
}

void LayerPanel::Rebuild()
{
    // Read before clear(), which drops the selection. It is kept by position, not by layer, so
    // after new rows arrive the same position may show another layer.
    const int selected = SelectedPosition();
    tree_->clear();
    for (const LayerRow& r : rows_) {
        auto* item = new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdString(r.label));
        item->setData(0, Qt::UserRole, QString::fromStdString(r.key));
        item->setIcon(0, r.layer == MixedLayer ? GroupPicture() : Swatch(colors_[static_cast<size_t>(r.layer)]));
        item->setText(1, QString::fromStdString(r.speed));
        item->setText(2, QString::fromStdString(r.power));
        item->setText(3, QString::fromStdString(r.output));
        item->setText(4, QString::fromStdString(r.pause));
        // Rows do not accept drops onto themselves, so the view does not offer to nest one under
        // another and the list stays flat.
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    }
    if (selected > 0) SelectPosition(selected);
}

// Stores the whole record but refreshes just the speed, power, output and pause columns. A changed
// label or key would show at the next Rebuild.
void LayerPanel::UpdateRow(const LayerRow& row)
{
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].layer != row.layer) continue;
        rows_[i] = row;
        QTreeWidgetItem* item = tree_->topLevelItem(static_cast<int>(i));
        if (!item) return;
        item->setText(1, QString::fromStdString(row.speed));
        item->setText(2, QString::fromStdString(row.power));
        item->setText(3, QString::fromStdString(row.output));
        item->setText(4, QString::fromStdString(row.pause));
        return;
    }
}

int LayerPanel::SelectedPosition() const
{
    const QList<QTreeWidgetItem*> items = tree_->selectedItems();
    return items.isEmpty() ? 0 : tree_->indexOfTopLevelItem(items.front()) + 1;
}

// A position without a row, such as 0, simply clears the selection, because topLevelItem returns
// null for it.
void LayerPanel::SelectPosition(int position)
{
    tree_->clearSelection();
    if (QTreeWidgetItem* item = tree_->topLevelItem(position - 1)) {
        item->setSelected(true);
        tree_->setCurrentItem(item);
    }
}

// Works on a copy of the order, so ApplyOrder can compare it with layers_ and see whether the drop
// changed anything.
void LayerPanel::DropAt(int position, int target)
{
    std::vector<int> order = layers_;
    const int now = DropRow(order, position, target);
    ApplyOrder(order, now);
}

void LayerPanel::Move(RowMove move)
{
    const int position = SelectedPosition();
    if (position == 0) return;
    std::vector<int> order = layers_;
    const int now = MoveRow(order, position, move);
    ApplyOrder(order, now);
}

void LayerPanel::ApplyOrder(const std::vector<int>& order, int selected)
{
    // Dropping a row in its old place or pressing "上移" on the first row ends here, without a
    // rebuild or a signal.
    if (order == layers_) return;
    std::vector<LayerRow> rows;
    // Collects the records in the new order. This relies on one row per layer; a layer present
    // twice would have its rows added twice.
    for (int layer : order) {
        for (const LayerRow& r : rows_)
            if (r.layer == layer) rows.push_back(r);
    }
    rows_ = std::move(rows);
    layers_ = order;
    Rebuild();
    // Rebuild restores the old position, so the new one is selected afterwards and the highlight
    // follows the moved row. The signal comes last so that listeners find RowLayers() and the
    // selection up to date.
    SelectPosition(selected);
    emit OrderChanged();
}

} // namespace qx
