// Layer assignment, shielding and the engraving commands: the 选项(&P) menu's layer entries, the
// layer toolbar, F7, the bitmap properties and the layer list's clicks.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMenu;

namespace qx {

class Dialog12;
class MainWindow;
struct AppState;
struct Drawing;
struct EditEffect;
struct EditState;

class LayerCommands : public QObject {
    Q_OBJECT
public:
    LayerCommands(MainWindow& window, AppState& state);

    QAction* Action(const char* name) const;
    // Cut layer n (0-7, 11 mixed) or engraving layer n (8-10) for the selection.
    void AssignLayer(int n);
    void Shield_Layer();
    void Unshield_Layer();
    void CreateEngraving(int layer);
    void DeleteEngraving();
    void ShowEngravingLines();
    void Smooth();
    // The bitmap properties of the first selected bitmap (nothing when none is selected).
    void ShowBitmapProperties();
    // The dialog for one bitmap, e.g. right after it was placed.
    void EditBitmap(int32_t bitmap);
    void LayerClicked(int layer, Qt::KeyboardModifiers modifiers);

private:
    QAction* Add(QMenu* menu, const char* name, const QString& caption, std::function<void()> slot);
    // Runs a selection command on the canvas unless an edit command runs; the layer list and
    // the delete entry follow.
    void Run(const std::function<EditEffect(Drawing&, EditState&)>& entry);
    void FollowSelection();
    // The layer parameters dialog while it is open, else nullptr.
    Dialog12* OpenLayerDialog() const;
    void Message(const QString& text);

    MainWindow& window_;
    AppState& state_;
    QMenu* carve_ = nullptr;
    QAction* undoCarve_ = nullptr;
};

} // namespace qx
