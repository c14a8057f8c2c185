// The right side panel: device status on top, then the layer list, machine control and device
// files sections, which collapse to their title bars and re-stack; splitter strips above the
// machine control and above the device files set the layer list's height.
#pragma once

#include "side_panel_layout.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace qx {

class LayerPanel;

class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr);

    LayerPanel* Layers() const { return layers_; }
    QWidget* MachineControlBody() const { return machineBody_; }
    QWidget* DeviceFilesBody() const { return filesBody_; }
    QLabel* DeviceStatus() const { return status_; }
    void Toggle(int section);
    const SidePanelLayout& Layout() const { return *layout_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int ToPixels(int twips) const;
    int ToTwips(int pixels) const;
    QWidget* MakeSection(const char* name, const char* titleName, const QString& title, QWidget* body);
    void Apply();

    std::unique_ptr<SidePanelLayout> layout_;
    QLabel* status_ = nullptr;
    LayerPanel* layers_ = nullptr;
    QWidget* machineBody_ = nullptr;
    QWidget* filesBody_ = nullptr;
    QWidget* sections_[3] = {nullptr, nullptr, nullptr};
    QLabel* titles_[3] = {nullptr, nullptr, nullptr};
    QLabel* statusTitle_ = nullptr;
    QWidget* splitter_ = nullptr;      // Frame3, above the machine control
    QWidget* filesSplitter_ = nullptr; // Frame6, above the device files; drags Frame3 along
    int dragOffset_ = 0;
    bool started_ = false;
};

} // namespace qx
