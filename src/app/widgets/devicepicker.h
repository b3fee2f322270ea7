#pragma once

#include "lang/extratexts.h"
#include "settings/devicelist.h"
#include "settings/secretstore.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class ActivityLog;
class Dialogs;
class QComboBox;
class QPushButton;

struct DevicePickerControls {
    QComboBox *ScegliDispositivo; // the devices of the list, the settings' own first
    QPushButton *SalvaDispositivo; // the current fields as the device chosen, or a new one
    QPushButton *PulsDispositivi; // the table of the devices
    QPushButton *RicordaCodice; // the code of the box into the system's store
};

// Binds the device list to its controls. Choosing a device hands its entry to
// the window (apply) and reads the code the system keeps for it; the window
// tells it when the device accepted a command (commandAccepted), and from then
// "Remember the code" keeps the code of the box for that device. No list: one
// item, the settings' device, and everything as before there were lists.
class DevicePicker : public QObject {
    Q_OBJECT
public:
    struct Environment {
        QString readPath; // where the list is read from
        QString writePath; // where it is written
        Dialogs *dialogs = nullptr;
        ActivityLog *log = nullptr;
        std::unique_ptr<SecretStore> secrets;
        // The fields of the window as an entry (its name left empty).
        std::function<DeviceEntry()> current;
        // Sets every field of the window from the entry; nullptr: back to the
        // settings' single device.
        std::function<void(const DeviceEntry *)> apply;
        // The access code box.
        std::function<QString()> code;
        std::function<void(const QString &)> setCode;
        // The table of the devices (the window shows it).
        std::function<void(const QList<DeviceEntry> &)> showTable;
        QString settingsDevice; // the name the settings give their device
    };

    DevicePicker(const DevicePickerControls &controls, Environment env, QObject *parent = nullptr);

    void setTexts(const ExtraTexts &texts);
    const DeviceList &list() const { return m_list; }
    // The device chosen; nullptr for the settings' own.
    const DeviceEntry *chosen() const;
    void choose(const QString &name);
    // A command the device accepted: its code may be remembered.
    void commandAccepted();
    // The rights file the device chosen was just given.
    void rightsGiven(const QString &path);

private:
    void fill();
    void onChosen(int index);
    void save();
    void remember();
    bool write(const DeviceList &list);

    DevicePickerControls m_ui;
    Environment m_env;
    ExtraTexts m_texts;
    DeviceList m_list;
    QString m_chosen;
    bool m_filling = false;
    bool m_readable = true; // a list that could not be read is never replaced
};
