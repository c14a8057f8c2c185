// Side panel stacking rules.
#include "side_panel_layout.h"

namespace qx {

// Everything starts collapsed. With layerTop 900 the machine control lands at 900 + 300 + 90 =
// 1290 and the device files at 1680.
SidePanelLayout::SidePanelLayout(int panelHeight, int layerTop) : panelHeight_(panelHeight)
{
    layer_.top = layerTop;
    layer_.savedHeight = 2955;
    machine_.savedHeight = 3495;
    PlaceMachineControl();
    files_.top = machine_.top + machine_.height + Gap;
}

void SidePanelLayout::Start()
{
    Toggle(3);
    Toggle(2);
    Toggle(1);
}

void SidePanelLayout::Collapse(PanelSection& s)
{
    s.expanded = false;
    s.height = CollapsedHeight;
}

void SidePanelLayout::Expand(PanelSection& s)
{
    s.expanded = true;
    s.height = s.savedHeight;
}

void SidePanelLayout::PlaceMachineControl() { machine_.top = layer_.top + layer_.height + Gap; }

// The device files take whatever height is left, or collapse when less than DeviceFilesMinRoom
// remains. In a panel of 12000 with top 7530 they get 12000 - 7530 - 50 = 4420. This also opens a
// collapsed section, which is why SetPanelHeight calls it only for an expanded one.
void SidePanelLayout::PlaceDeviceFiles()
{
    files_.top = machine_.top + machine_.height + Gap;
    if (files_.top + DeviceFilesMinRoom > panelHeight_) {
        if (files_.expanded) files_.savedHeight = files_.height;
        Collapse(files_);
    } else {
        files_.expanded = true;
        files_.height = panelHeight_ - files_.top - 50;
    }
}

void SidePanelLayout::SetPanelHeight(int panelHeight)
{
    panelHeight_ = panelHeight;
    if (files_.expanded) PlaceDeviceFiles();
}

void SidePanelLayout::Toggle(int section)
{
    switch (section) {
    case 1:
        if (layer_.expanded || layer_.savedHeight <= MinLayerListHeight) {
            if (layer_.expanded) layer_.savedHeight = layer_.height;
            Collapse(layer_);
        } else {
            Expand(layer_);
        }
        PlaceMachineControl();
        // The machine control collapses when its full height would pass the panel's bottom; it is
        // not reopened here when room returns.
        if (machine_.top + machine_.savedHeight > panelHeight_) Collapse(machine_);
        PlaceDeviceFiles();
        break;
    case 2:
        if (machine_.expanded) Collapse(machine_);
        else Expand(machine_);
        if (machine_.top + machine_.height > panelHeight_ - DeviceFilesMinRoom && layer_.expanded) {
            Toggle(1); // collapses the layer list and re-stacks everything below it
            return;
        }
        PlaceDeviceFiles();
        break;
    case 3:
        if (files_.expanded) {
            files_.savedHeight = files_.height;
            Collapse(files_);
        } else if (files_.top + DeviceFilesMinRoom > panelHeight_) {
            // Without room, one section above is collapsed, the layer list first; that toggle
            // re-stacks and opens the device files if they now fit.
            if (layer_.expanded) Toggle(1);
            else if (machine_.expanded) Toggle(2);
        } else {
            PlaceDeviceFiles();
        }
        break;
    default: break;
    }
}

void SidePanelLayout::DropSplitter(int splitterTop)
{
    // Collapsing first makes Toggle take its expanding branch, so the new saved height is not
    // overwritten by the old one. With the list at 900, a drop at 3000 gives 2100; a drop at 2000
    // gives 1100, under the minimum, and the list stays collapsed.
    layer_.savedHeight = splitterTop - layer_.top;
    Collapse(layer_);
    Toggle(1);
}

} // namespace qx
