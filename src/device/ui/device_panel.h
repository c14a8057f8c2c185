// The machine link in the main window: the device-status section (status line, device list,
// scanning mark), the machine control buttons, the device-documents tree with its buttons, and
// the 350 ms status poll. The widgets forward to the link logic and show its state, nothing more.
#pragma once

#include "device_link.h"
#include "machine_control.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace qx {

class LinkHost;

// Settings (organisation "Kelmora"), both on unless set to false.
inline constexpr const char* EmulatorSettingKey = "Device/Emulator";       // the emulated controller
inline constexpr const char* SerialPortsSettingKey = "Device/SerialPorts"; // the machine's serial devices

class DevicePanel : public QObject {
    Q_OBJECT
public:
    // Fills the three places of the side panel; the link starts with Start().
    DevicePanel(MachineSettings& machine, std::filesystem::path dataDir, QLabel* status, QWidget* machineBody,
                QWidget* filesBody, QObject* parent = nullptr);
    ~DevicePanel() override;

    // Link start-up after the window is shown: the port scan, then the status poll.
    void Start();

    // Commands that the menu "操作(&O)" and the toolbar share with the panel.
    void StartJob();
    void PauseJob();
    void StopJob();
    void Dev_Refresh();

    DeviceLink* Link() const { return link_.get(); }
    MachineControl* Control() const { return control_.get(); }
    LinkHost* Host() const { return host_.get(); }
    QTimer* PollTimer() const { return pollTimer_; }

signals:
    // Status bar panels 1, 4 and 5 as the poll leaves them.
    void StatusTextsChanged(const QString& panel1, const QString& panel4, const QString& panel5);
    // The toolbar button "DataOut" follows the running state.
    void DataOutEnabledChanged(bool enabled);
    void DeviceSettingsRequested(); // "设置": the device parameter dialog
    void LoadDataRequested();       // "加载": the job output dialog, without the download checks
    void ExportedData(const QByteArray& job); // "导出数据": the current file as the controller sent it
    void ShowDevicePanelRequested();          // formatting wants the device documents in view

private:
    class Ui;

    void BuildStatus(QLabel* status);
    void BuildMachineControl(QWidget* body);
    void BuildFiles(QWidget* body);
    QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& tip);
    void ShowDevices();
    void ShowFiles();
    void ShowPoll();
    void Poll();
    void DeviceChosen(int index);
    void TreeClicked(QTreeWidgetItem* item);
    void ModifyFile();
    void ExportFile();
    void ShowMessage(const std::string& text, MsgIcon icon, const std::string& title);
    bool AskOperator(const std::string& text, bool okCancel, MsgIcon icon, bool defaultYes);

    MachineSettings& machine_;
    std::filesystem::path dataDir_;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<LinkHost> host_;
    std::unique_ptr<DeviceLink> link_;
    std::unique_ptr<MachineControl> control_;

    QLabel* status_ = nullptr;
    QComboBox* devices_ = nullptr;
    QLabel* scanMark_ = nullptr;
    QPushButton* stepMode_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    std::vector<ListItem> shownTree_;
    std::vector<QTreeWidgetItem*> treeItems_;
    QLabel* info_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QElapsedTimer progressShown_;
    QMenu* fileMenu_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    bool dataOutEnabled_ = true;
};

} // namespace qx
