// What the machine link tells the operator and asks of them. The GUI shows message boxes and
// updates its widgets; the CLI prints; tests record. Every method has a harmless default.
#pragma once

#include <string>

namespace qx {

enum class MsgIcon { None, Info, Warning, Error, Question };

// Buttons of a question and the answer chosen.
enum class AskButtons { YesNo, OkCancel };

class LinkUi {
public:
    virtual ~LinkUi() = default;

    // A message box with an OK button.
    virtual void Message(const std::string& text, MsgIcon icon = MsgIcon::None, const std::string& title = {})
    {
        (void)text;
        (void)icon;
        (void)title;
    }
    // A question; true for Yes/OK. defaultYes says which button is preselected.
    virtual bool Ask(const std::string& text, AskButtons buttons, MsgIcon icon, bool defaultYes)
    {
        (void)text;
        (void)buttons;
        (void)icon;
        return defaultYes;
    }
    // The device list, the scanning mark or the link state changed.
    virtual void DeviceListChanged() {}
    // The device-documents tree, its information label or the format progress changed.
    virtual void FilesChanged() {}
    // Formatting wants the device-documents panel shown.
    virtual void ShowDevicePanel() {}
};

} // namespace qx
