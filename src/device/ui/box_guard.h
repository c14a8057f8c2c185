// Checks of a parameter dialog's input boxes: a box is checked when it loses the focus, a refused
// value shows its message, keeps the focus and selects the text; "确定" re-checks every visible
// box; "取消" and closing check nothing.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QLineEdit;
class QWidget;

namespace qx {

class BoxGuard : public QObject {
public:
    // The message refusing text, or nothing.
    using Check = std::function<std::optional<std::string>(const std::string& text)>;
    // Stores an accepted value (called only when the operator changed the box).
    using Store = std::function<void(const std::string& text)>;

    explicit BoxGuard(QDialog* dialog);

    void Watch(QLineEdit* box, Check check, Store store = {});
    // A widget whose press leaves a box without a check ("取消").
    void Exempt(QWidget* widget);
    // Checks every visible box in watch order; the first failure gets its message and the focus.
    bool CheckAll();
    // Stores every changed box whose value passes, without any message (before the boxes are
    // refilled for another layer).
    void StoreValid();
    // Forgets the boxes' edits after they were refilled from the form.
    void MarkClean();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Watched {
        QLineEdit* box;
        Check check;
        Store store;
    };
    bool CheckOne(Watched& w);
    void Refuse(QLineEdit* box, const std::string& message);

    QDialog* dialog_;
    std::vector<Watched> boxes_;
    std::vector<QWidget*> exempt_;
    bool refusing_ = false;
};

// Tab order through widgets as listed; the first one gets the focus.
void ChainTabOrder(const std::vector<QWidget*>& widgets);

} // namespace qx
