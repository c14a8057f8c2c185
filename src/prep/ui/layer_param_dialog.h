// Dialog12 "层参数": the machining parameters of one layer and the processing order of its
// members. Modeless. Order changes take effect at once; parameters only on "确定", which checks
// every shown box first. The rules are those of LayerParamFields and OrderList.
#pragma once

#include "edit_state.h"
#include "layer_fields.h"
#include "order_list.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace qx {

class ShapeOrderView;

struct LayerDialogContext {
    Drawing& drawing;
    EditState& edit;
    double pulsePerMmY = 1;     // engraving density steps per mm
    float nodeSpacingSq = 0.0f; // chaining and optimising tolerance, mm²
};

class Dialog12 : public QDialog {
    Q_OBJECT
public:
    // Loads layer L (clearing the drawing's selection). IsEmpty() tells whether the layer has
    // anything to list; such a dialog is closed at once by the caller.
    Dialog12(LayerDialogContext context, int layer, QWidget* parent = nullptr);
    ~Dialog12() override;

    int Layer() const { return order_.Layer(); }
    bool IsEmpty() const { return order_.Items().empty(); }
    // The list in use: ListView1 (cut and mixed layers) or ListView2 (engraving layers).
    QTreeWidget* BoundList() const;
    // The drawing's selection changed elsewhere (a pick on the canvas): the list follows.
    void SyncFromDrawing();
    // A double click on the canvas while a cut or mixed layer is shown: the current item is
    // placed as a double click on it would place it.
    void PlaceCurrentItem();

    void accept() override;
    void reject() override;

signals:
    // The order, a direction or the selection changed: redraw the canvas.
    void DrawingTouched();
    // "确定" stored the parameters: the layer list shows them.
    void ParametersStored(int layer);
    // An engraving object was double-clicked: the dialog has closed; the properties of the
    // first selected bitmap are wanted.
    void BitmapPropertiesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* BuildCutPanel();
    QGroupBox* BuildEngravingPanel();
    QGroupBox* BuildIdleFrame();
    QLineEdit* AddBox(const LayerFieldSpec& boxDef);
    void FillList();
    void ApplyListSelection();
    void RunOrderCommand(const std::function<void()>& command, bool scrollToEnd = false);
    bool CheckBox(QLineEdit* box);
    const LayerFieldSpec* SpecOf(const QLineEdit* box) const;
    void ShowEditMenu(const QPoint& globalPos);
    void EngravingItemClicked();

    LayerDialogContext ctx_;
    OrderList order_;
    LayerParamFields fields_;
    std::vector<std::pair<QLineEdit*, const LayerFieldSpec*>> boxes_;
    ShapeOrderView* listView1_ = nullptr;
    QTreeWidget* listView2_ = nullptr;
    QLabel* caption_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QCheckBox* check4_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QMenu* editMenu_ = nullptr;
    bool filling_ = false;
    bool checking_ = false;
    bool done_ = false;
};

} // namespace qx
