#include "portselector.h"

#include "device/devicelink.h"
#include "device/portscan.h"
#include "device/serialport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSignalBlocker>

PortSelector::PortSelector(QComboBox *ScegliPorta, QCheckBox *UsaTutteLePorte,
    QPushButton *AggiornaPorte, DeviceLink &link, QObject *parent)
    : QObject(parent)
    , m_list(ScegliPorta)
    , m_useAll(UsaTutteLePorte)
    , m_refresh(AggiornaPorte)
    , m_link(link)
    , m_yield([] { QCoreApplication::processEvents(); })
{
    connect(m_list, &QComboBox::currentIndexChanged, this, &PortSelector::onSelectionChanged);
    connect(m_useAll, &QCheckBox::toggled, this, &PortSelector::onUseAllToggled);
    connect(m_refresh, &QPushButton::clicked, this, &PortSelector::rescan);
    connect(&m_link, &DeviceLink::currentChanged, this, &PortSelector::updateControls);
    updateControls();
}

void PortSelector::updateControls()
{
    const QString holder = m_link.current();
    const bool operation = !holder.isEmpty() && holder != OperationName::PortScan;
    if (m_list)
        m_list->setEnabled(!operation && !m_scanning);
    if (m_useAll)
        m_useAll->setEnabled(!operation);
    if (m_refresh)
        m_refresh->setEnabled(!operation && !(m_useAll && m_useAll->isChecked()));
}

int PortSelector::selectedPort() const
{
    if (!m_list || m_list->currentIndex() < 0)
        return 0;
    return m_list->currentData().toInt();
}

void PortSelector::scanAtStartUp(int previousPort)
{
    // A saved number that is no port at all matches no item.
    scan(previousPort >= 0 && previousPort <= 255 ? previousPort : 0, false);
}

void PortSelector::rescan()
{
    // With an empty list there is no previous port; 0 matches no item.
    scan(selectedPort(), m_useAll && m_useAll->isChecked());
}

void PortSelector::onUseAllToggled(bool)
{
    updateControls();
    rescan();
}

void PortSelector::scan(int previousPort, bool all)
{
    if (m_scanning) {
        // The scan yields, so a click can arrive in the middle of it.
        m_rescanPending = true;
        return;
    }
    if (!m_link.begin(OperationName::PortScan))
        return; // an operation uses the port; its controls are disabled meanwhile
    const QPointer<PortSelector> self(this);
    m_scanning = true;
    int previous = previousPort;
    bool useAll = all;
    for (;;) {
        if (m_list) {
            const QSignalBlocker block(m_list);
            m_list->setEnabled(false);
            m_list->clear();
        }
        const PortList found
            = ScansionePorteEsistenti(m_link.MSComm1(), quint8(previous), useAll, m_yield);
        if (!self)
            return; // the window went away during a yield
        if (m_list) {
            {
                const QSignalBlocker block(m_list);
                for (const PortListItem &item : found.items)
                    m_list->addItem(item.text, item.number);
                m_list->setCurrentIndex(found.items.isEmpty() ? -1 : found.selected);
            }
            // Selecting from code counts as a selection: both objects take the port.
            onSelectionChanged(m_list->currentIndex());
        }
        if (!m_rescanPending)
            break;
        m_rescanPending = false;
        previous = selectedPort();
        useAll = m_useAll && m_useAll->isChecked();
    }
    m_scanning = false;
    m_link.end(OperationName::PortScan);
    updateControls();
}

void PortSelector::onSelectionChanged(int index)
{
    if (!m_list || index < 0)
        return; // an empty list: both objects keep their port
    const int number = m_list->itemData(index).toInt();
    m_link.closeBoth();
    m_link.MSComm1().setCommPort(number);
    m_link.MSComm2().setCommPort(number);
}
