// Dialog1 "优化排序": which cut layers the cut-order optimiser orders, and which of them are merged
// into the mixed layer first. Modal; "确定" runs the optimiser over the drawing.
#pragma once

#include "order_list.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

namespace qx {

class Dialog1 : public QDialog {
    Q_OBJECT
public:
    // progress shows the optimiser's progress while "确定" runs; it must outlive the dialog.
    Dialog1(Drawing& d, float nodeSpacingSq, PrepProgress& progress, QWidget* parent = nullptr);

    const AutoSortLists& Lists() const { return lists_; }
    void accept() override;

private:
    void Fill();
    void Move(bool toOptimise);
    void TakeSelection();

    Drawing& drawing_;
    float nodeSpacingSq_;
    PrepProgress& progress_;
    AutoSortLists lists_;
    QTreeWidget* listView1_ = nullptr;
    QTreeWidget* listView2_ = nullptr;
};

} // namespace qx
