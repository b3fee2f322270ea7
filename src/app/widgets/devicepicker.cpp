/*
 * Keeps the drop-down list, the device list in memory and its file in step. The choice is held as
 * a name in m_chosen, empty for the settings' own device, and the entry is looked up from it when
 * needed, so the choice outlasts a refill or a replaced list. A choice by the operator runs
 * through onChosen() to the window's fields and then to the stored code. Changes go the other way:
 * save() and rightsGiven() alter a copy of the list and hand it to write().
 */
#include "app/widgets/devicepicker.h"

#include "app/widgets/appkeys.h"
#include "base/activitylog.h"
#include "base/dialogs.h"
#include "viewer/viewerkeys.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>

namespace {
using K = AppKey;
} // namespace

DevicePicker::DevicePicker(const DevicePickerControls &controls, Environment env, QObject *parent)
    : QObject(parent)
    , m_ui(controls)
    , m_env(std::move(env))
{
    const DeviceList::Load load = DeviceList::read(m_env.readPath);
    m_list = load.list;
    m_readable = load.readable;
    if (!load.readable)
        m_env.log->AggRegistro(m_texts.text(K::MessElencoIlleggibile)
                                   .arg(QDir::toNativeSeparators(m_env.readPath), load.error));
    for (const QString &problem : load.problems)
        m_env.log->AggRegistro(QStringLiteral("%1: %2").arg(DeviceList::fileName(), problem));
    // Filled before the signals are connected, so making the picker does not call apply() on the
    // window.
    fill();
    m_ui.RicordaCodice->setEnabled(false);
    connect(m_ui.ScegliDispositivo, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &DevicePicker::onChosen);
    connect(m_ui.SalvaDispositivo, &QPushButton::clicked, this, &DevicePicker::save);
    connect(m_ui.RicordaCodice, &QPushButton::clicked, this, &DevicePicker::remember);
    connect(m_ui.PulsDispositivi, &QPushButton::clicked, this, [this] {
        QList<DeviceEntry> devices = m_list.entries;
        // With no list the table still gets one row: the window's present fields under the
        // settings' device name, which current() leaves empty.
        if (devices.isEmpty()) {
            DeviceEntry single = m_env.current();
            single.name = m_env.settingsDevice;
            devices << single;
        }
        m_env.showTable(devices);
    });
}

void DevicePicker::setTexts(const ExtraTexts &texts)
{
    m_texts = texts;
    m_ui.SalvaDispositivo->setText(texts.text(K::PulsSalvaDispositivo));
    m_ui.PulsDispositivi->setText(texts.text(K::PulsDispositivi));
    m_ui.RicordaCodice->setText(texts.text(K::PulsRicordaCodice));
    fill();
}

// The pointer leads into m_list, which write() replaces: do not keep it across a write.
const DeviceEntry *DevicePicker::chosen() const
{
    return m_chosen.isEmpty() ? nullptr : m_list.find(m_chosen);
}

void DevicePicker::fill()
{
    // clear(), the first addItem() and setCurrentIndex() all emit currentIndexChanged; without
    // this flag each refill would reach onChosen() and overwrite the window's fields.
    m_filling = true;
    QComboBox *box = m_ui.ScegliDispositivo;
    box->clear();
    box->addItem(m_texts.text(K::NomeDispositivoImpostazioni), QString());
    for (const DeviceEntry &e : m_list.entries)
        box->addItem(
            e.site.isEmpty() ? e.name : QStringLiteral("%1 (%2)").arg(e.name, e.site), e.name);
    // Item data holds the bare name, whatever the label: a device Office at site Rome shows as
    // "Office (Rome)" but is found as "Office". A name no longer listed gives -1, and the choice
    // falls back to item 0.
    const int index = m_chosen.isEmpty() ? 0 : box->findData(m_chosen);
    box->setCurrentIndex(index < 0 ? 0 : index);
    if (index < 0)
        m_chosen.clear();
    m_filling = false;
}

void DevicePicker::choose(const QString &name)
{
    const int index = m_ui.ScegliDispositivo->findData(name);
    if (index >= 0)
        m_ui.ScegliDispositivo->setCurrentIndex(index);
}

void DevicePicker::onChosen(int index)
{
    if (m_filling)
        return;
    m_chosen = m_ui.ScegliDispositivo->itemData(index).toString();
    // No command has been accepted for this choice yet, so its code may not be remembered.
    m_ui.RicordaCodice->setEnabled(false);
    const DeviceEntry *entry = chosen();
    m_env.apply(entry);
    if (!entry)
        return;
    // The code the system keeps for it, when it answers; the box as it is
    // until then, and when it keeps none.
    const QString name = entry->name;
    // The answer may come after the picker is gone or another device was chosen. The name is
    // compared so that a late code for device A does not land in the box while B is chosen.
    QPointer<DevicePicker> self(this);
    m_env.secrets->read(name, [self, name](const SecretStore::Result &r) {
        if (!self || self->m_chosen != name)
            return;
        if (r.status == SecretStore::Status::Done)
            self->m_env.setCode(r.secret);
        else if (r.status == SecretStore::Status::Unavailable)
            self->m_env.log->AggRegistro(
                self->m_texts.text(K::MessCodiciNonRaggiungibili).arg(name, r.error));
    });
}

bool DevicePicker::write(const DeviceList &list)
{
    // Preset for the unreadable list: the test below then stops before list.write() could give an
    // error of its own.
    QString error = m_texts.text(ViewerKey::NomeElencoIlleggibile);
    if (!m_readable || !list.write(m_env.writePath, &error)) {
        m_env.dialogs->message(m_texts.text(K::MessElencoNonScritto)
                                   .arg(QDir::toNativeSeparators(m_env.writePath), error),
            QString(), Dialogs::Icon::Exclamation);
        return false;
    }
    // Taken over only after the file was written, so a failed write leaves the list in memory as
    // it was.
    m_list = list;
    return true;
}

void DevicePicker::save()
{
    DeviceEntry entry = m_env.current();
    DeviceList list = m_list;
    if (const DeviceEntry *was = chosen()) {
        // The fields of the window over the entry; what the window has no
        // field for stays.
        entry.name = was->name;
        entry.site = was->site;
        entry.rightsFile = was->rightsFile;
        entry.archiveName = was->archiveName;
    } else {
        // The first device is the settings' own by default.
        const QString name = m_env.dialogs
                                 ->inputBox(m_texts.text(K::MessNomeDispositivo), QString(),
                                     m_list.entries.isEmpty() ? m_env.settingsDevice : QString())
                                 .trimmed();
        if (name.isEmpty())
            return;
        if (const auto why = DeviceList::checkName(name)) {
            m_env.dialogs->message(*why, QString(), Dialogs::Icon::Exclamation);
            return;
        }
        if (list.find(name)) {
            m_env.dialogs->message(m_texts.text(K::MessDispositivoEsiste).arg(name), QString(),
                Dialogs::Icon::Exclamation);
            return;
        }
        entry.name = name;
        // A first device saved under a new name keeps the settings' name for the archive: with
        // settings device Main and new name Office, archiveName is Main. Later devices do not get
        // it.
        if (name != m_env.settingsDevice && m_list.entries.isEmpty())
            entry.archiveName = m_env.settingsDevice;
    }
    list.put(entry);
    if (!write(list))
        return;
    // Set before fill(), which selects the item named by m_chosen.
    m_chosen = entry.name;
    fill();
    m_env.log->AggRegistro(m_texts.text(K::MessDispositivoSalvato).arg(entry.name));
}

void DevicePicker::commandAccepted()
{
    m_ui.RicordaCodice->setEnabled(chosen() != nullptr);
}

void DevicePicker::rightsGiven(const QString &path)
{
    const DeviceEntry *entry = chosen();
    if (!entry || path.isEmpty())
        return;
    // A copy is changed, not the entry in m_list. No refill is needed, as the labels show only
    // name and site.
    DeviceEntry given = *entry;
    given.rightsFile = path;
    DeviceList list = m_list;
    list.put(given);
    write(list);
}

void DevicePicker::remember()
{
    const DeviceEntry *entry = chosen();
    if (!entry)
        return;
    const QString name = entry->name;
    // Disabled at once, so a second click cannot start another write; the next accepted command
    // enables it again.
    m_ui.RicordaCodice->setEnabled(false);
    QPointer<DevicePicker> self(this);
    m_env.secrets->write(name, m_env.code(), [self, name](const SecretStore::Result &r) {
        // Unlike the read, the result is reported even if another device was chosen meanwhile: the
        // message names the device it is about.
        if (!self)
            return;
        if (r.status == SecretStore::Status::Done) {
            self->m_env.log->AggRegistro(self->m_texts.text(K::MessCodiceRicordato).arg(name));
            return;
        }
        self->m_env.dialogs->message(
            self->m_texts.text(K::MessCodiceNonRicordato).arg(name, r.error), QString(),
            Dialogs::Icon::Exclamation);
    });
}
