// The layer list of the side panel: one row per layer with members, dragged or moved with four
// buttons to set the output order.
#pragma once

#include "layer_rows.h"

#include <QWidget>

#include <array>
#include <vector>

class QTreeWidget;

namespace qx {

class LayerTree;

class LayerPanel : public QWidget {
    Q_OBJECT
public:
    explicit LayerPanel(QWidget* parent = nullptr);

    // Shows the rows; colours are the 12 layers' 0x00BBGGRR values.
    void SetRows(const std::vector<LayerRow>& rows, const std::array<int32_t, LayerCount>& colors);
    // Rewrites the row of row.layer (nothing when the layer has no row).
    void UpdateRow(const LayerRow& row);
    // Layers of the rows, in row order.
    const std::vector<int>& RowLayers() const { return layers_; }
    int SelectedPosition() const; // 1-based, 0 when no row is selected
    void SelectPosition(int position);
    void Move(RowMove move);
    QTreeWidget* Tree() const;

signals:
    void LayerClicked(int layer, Qt::KeyboardModifiers modifiers);
    void LayerDoubleClicked(int layer);
    // The rows were reordered by the user; the new order is RowLayers().
    void OrderChanged();

private:
    friend class LayerTree;
    void DropAt(int position, int target);
    void ApplyOrder(const std::vector<int>& order, int selected);
    void Rebuild();

    LayerTree* tree_ = nullptr;
    std::vector<LayerRow> rows_;
    std::vector<int> layers_;
    std::array<int32_t, LayerCount> colors_{};
};

} // namespace qx
