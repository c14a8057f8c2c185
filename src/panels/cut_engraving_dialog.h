// The dialogs "切割参数" and "雕刻参数": a working copy of the cut or engraving layer records and
// of the idle-travel speeds, stored into the program's records only by "确定".
#pragma once

#include "param_forms.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <map>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qx {

class BoxGuard;

class CutEngravingDialog : public QDialog {
    Q_OBJECT
public:
    // colorChanged: the program's flag (0 none, 1 changed here, 2 confirmed). openOther runs the
    // other dialog of the pair ("雕刻参数" from the cut dialog, "切割参数" from the engraving one).
    CutEngravingDialog(LayerDialogKind kind, LayerParams& layers, double pulsePerMmY, std::filesystem::path dataDir,
                     int& colorChanged, std::function<void()> openOther, QWidget* parent = nullptr);
    void accept() override;

    const LayerParamForm& Form() const { return form_; }

private:
    void ShowLayer();
    void ShowIdle();
    void ShowColor();
    void PickColor();

    LayerParamForm form_;
    LayerParams& layers_;
    std::filesystem::path dataDir_;
    int& colorChanged_;
    std::function<void()> openOther_;
    BoxGuard* guard_;
    std::map<int, QLineEdit*> boxes_; // by box number
    QListWidget* list_ = nullptr;
    QPushButton* swatch_ = nullptr;
    QComboBox* mode_ = nullptr;
};

} // namespace qx
