#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class DeviceLink;
class QCheckBox;
class QComboBox;
class QPushButton;

// Binds the port controls of the parameters tab (ScegliPorta, UsaTutteLePorte,
// AggiornaPorte) to the two port objects MSComm1 and MSComm2 of the device link.
//
// - Every change of the ScegliPorta selection, by the operator or by code, closes
//   both objects and gives both the selected port number.
// - AggiornaPorte rescans; UsaTutteLePorte enables AggiornaPorte exactly while it is
//   unchecked and rescans (listing all 16 ports while checked).
// - A scan keeps the list disabled and yields after every port action. A rescan
//   asked for while one is running runs right after it, so the list always matches
//   the check box.
// - A scan holds the device link, so no device operation starts during it; while
//   an operation holds the link the three controls are disabled and no scan
//   starts (both would close the port under the operation).
class PortSelector : public QObject {
    Q_OBJECT
public:
    PortSelector(QComboBox *ScegliPorta, QCheckBox *UsaTutteLePorte, QPushButton *AggiornaPorte,
        DeviceLink &link, QObject *parent = nullptr);

    // How a scan yields to the event loop; by default one pass of processEvents().
    void setYield(std::function<void()> yield) { m_yield = std::move(yield); }

    // Start-up: lists the ports that open and selects previousPort (the one read
    // from the settings file), or the first listed port when it is not listed.
    void scanAtStartUp(int previousPort);

    // The port number of the selected item; 0 when the list is empty.
    int selectedPort() const;

    bool isScanning() const { return m_scanning; }

private:
    void rescan();
    void scan(int previousPort, bool all);
    void onSelectionChanged(int index);
    void onUseAllToggled(bool checked);
    void updateControls();

    QPointer<QComboBox> m_list;
    QPointer<QCheckBox> m_useAll;
    QPointer<QPushButton> m_refresh;
    DeviceLink &m_link;
    std::function<void()> m_yield;
    bool m_scanning = false;
    bool m_rescanPending = false;
};
