// Stacking of the right side panel's three collapsible sections (layer list, machine control,
// device files) in twips: collapsing, expanding, re-stacking and the splitter drag.
#pragma once

namespace qx {

struct PanelSection {
    int top = 0;          // twips from the panel's top
    int height = 300;     // twips
    bool expanded = false;
    int savedHeight = 0;  // height to expand to
};

class SidePanelLayout {
public:
    static constexpr int CollapsedHeight = 300;
    static constexpr int Gap = 90;
    static constexpr int MinLayerListHeight = 1300; // saved heights up to this stay collapsed
    static constexpr int DeviceFilesMinRoom = 2000;
    static constexpr int SplitterOffset = 100;      // splitters sit this far above their section

    // layerTop: where the layer list starts (below the device status section).
    SidePanelLayout(int panelHeight, int layerTop);

    // Start-up: toggles the device files, the machine control and the layer list in that order.
    void Start();
    void SetPanelHeight(int panelHeight); // refits the device files when expanded
    void Toggle(int section);             // 1 layer list, 2 machine control, 3 device files
    // A splitter above the machine control released at top (twips): the layer list takes the
    // height above it and the sections below re-stack.
    void DropSplitter(int splitterTop);

    const PanelSection& LayerList() const { return layer_; }
    const PanelSection& MachineControl() const { return machine_; }
    const PanelSection& DeviceFiles() const { return files_; }
    int PanelHeight() const { return panelHeight_; }
    int MachineSplitterTop() const { return machine_.top - SplitterOffset; }
    int FilesSplitterTop() const { return files_.top - SplitterOffset; }

private:
    static void Collapse(PanelSection& s);
    static void Expand(PanelSection& s);
    void PlaceMachineControl();
    void PlaceDeviceFiles();

    int panelHeight_;
    PanelSection layer_;
    PanelSection machine_;
    PanelSection files_;
};

} // namespace qx
