// Focus-loss and confirm checks of parameter dialog boxes.
#include "box_guard.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace qx {

// Validates the text of watched line edits and stores accepted values, either when a box loses
// focus or when the whole dialog is confirmed. An event filter notices the focus loss and defers
// the check to a timer, while CheckAll runs the same check at once. Qt's modified flag decides
// whether a value still needs storing, and refusing_ keeps the warning box from setting off
// further checks.
BoxGuard::BoxGuard(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

void BoxGuard::Watch(QLineEdit* box, Check check, Store store)
{
    boxes_.push_back({box, std::move(check), std::move(store)});
    box->installEventFilter(this);
}

void BoxGuard::Exempt(QWidget* widget) { exempt_.push_back(widget); }

void BoxGuard::MarkClean()
{
    for (Watched& w : boxes_) w.box->setModified(false);
}

// Shows no message: an edited box that fails its check is not stored, yet is marked unmodified
// too, so a later focus loss does not check it again.
void BoxGuard::StoreValid()
{
    for (Watched& w : boxes_) {
        const std::string text = w.box->text().toStdString();
        if (w.box->isModified() && w.store && !w.check(text)) w.store(text);
        w.box->setModified(false);
    }
}

bool BoxGuard::CheckOne(Watched& w)
{
    const std::string text = w.box->text().toStdString();
    if (auto message = w.check(text)) {
        Refuse(w.box, *message);
        return false;
    }
    if (w.box->isModified() && w.store) w.store(text);
    w.box->setModified(false);
    return true;
}

void BoxGuard::Refuse(QLineEdit* box, const std::string& message)
{
    // The modal warning takes the focus away, and that FocusOut must not queue another check.
    refusing_ = true;
    QMessageBox::warning(dialog_, dialog_->windowTitle(), QString::fromStdString(message));
    refusing_ = false;
    box->setFocus();
    box->selectAll();
}

bool BoxGuard::CheckAll()
{
    // Stops at the first refused box; values of boxes before it are already stored. Unedited boxes
    // are checked too, but hidden or disabled ones are skipped.
    for (Watched& w : boxes_)
        if (w.box->isVisible() && w.box->isEnabled() && !CheckOne(w)) return false;
    return true;
}

bool BoxGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && !refusing_) {
        auto it = std::find_if(boxes_.begin(), boxes_.end(), [watched](const Watched& w) { return w.box == watched; });
        if (it != boxes_.end()) {
            QLineEdit* box = it->box;
            // Checked once the focus has moved, so the message box does not fight the move.
            QTimer::singleShot(0, this, [this, box] {
                // By now the dialog may be hidden, a warning may be up or the focus may be back in
                // the box.
                if (!dialog_->isVisible() || refusing_ || box->hasFocus()) return;
                // Moving to an exempt widget leaves the entry unchecked and still marked as
                // modified.
                if (std::find(exempt_.begin(), exempt_.end(), QApplication::focusWidget()) != exempt_.end()) return;
                for (Watched& w : boxes_)
                    if (w.box == box && w.box->isModified()) CheckOne(w);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChainTabOrder(const std::vector<QWidget*>& widgets)
{
    // Each call links one pair, so {a, b, c} gives a to b, then b to c.
    for (size_t i = 1; i < widgets.size(); ++i) QWidget::setTabOrder(widgets[i - 1], widgets[i]);
    if (!widgets.empty()) {
        widgets.front()->setFocus();
        if (auto* box = qobject_cast<QLineEdit*>(widgets.front())) box->selectAll();
    }
}

} // namespace qx
