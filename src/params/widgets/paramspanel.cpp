/*
 * Keeps the controls and DeviceParams in step through Qt signals: the filling and setting methods
 * change the controls, and the handlers this triggers write the parameters, log, or emit
 * numUtentiChosen. Code and operator thus share one path, which needs the connections made in the
 * constructor. m_riempimento tells a fill from an operator's choice, and m_posizioneUtenti
 * remembers the last accepted position.
 */
#include "paramspanel.h"

#include "base/activitylog.h"
#include "params/deviceparams.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalBlocker>
#include <QWidget>

namespace {

// qFatal ends the program, so the control pointers set in the constructor are never null and the
// other methods use them without a check.
template<typename T> T *control(QWidget *root, const QString &name)
{
    T *found = root->findChild<T *>(name);
    if (!found)
        qFatal("Parameters panel: control %s is missing", qPrintable(name));
    return found;
}

// Fills a list without the intermediate selections QComboBox makes while items
// are added, then selects position so that exactly one change is reported.
void fillAndSelect(QComboBox *combo, const QList<DeviceParams::ListItem> &items, int position)
{
    {
        const QSignalBlocker blocker(combo);
        combo->clear();
        for (const auto &item : items)
            combo->addItem(item.text, item.data);
        // Adding the first item to an empty combo box selects it. Without this reset, selecting
        // position 0 afterwards would be no change and the handler would not run.
        combo->setCurrentIndex(-1);
    }
    combo->setCurrentIndex(position);
}

} // namespace

ParamsPanel::ParamsPanel(QWidget *root, DeviceParams &params, ActivityLog &log,
    std::function<QString()> utentiWord, QObject *parent)
    : QObject(parent)
    , m_params(params)
    , m_log(log)
    , m_utentiWord(std::move(utentiWord))
{
    m_numUtenti = control<QComboBox>(root, QStringLiteral("ScegliNumUtenti"));
    m_modello14 = control<QCheckBox>(root, QStringLiteral("ChecVocardMagUg14"));
    m_bitFrame = control<QGroupBox>(root, QStringLiteral("FrameBitPrimoByteConfig"));
    for (int n = 0; n < 8; ++n)
        m_bits[n] = control<QCheckBox>(root, QStringLiteral("ByteConfig1_%1").arg(n));
    m_anno = control<QComboBox>(root, QStringLiteral("ComboAnno"));

    // The model box starts grey, so that start-up's setting of the stored flag is
    // always a change and always applies it.
    m_modello14->setTristate(true);
    // Set before the signals are connected: onModello14Changed counts grey as checked and would
    // overwrite the stored flag with true.
    m_modello14->setCheckState(Qt::PartiallyChecked);

    connect(m_numUtenti, &QComboBox::currentIndexChanged, this, &ParamsPanel::onNumUtentiChanged);
    connect(m_modello14, &QCheckBox::stateChanged, this, &ParamsPanel::onModello14Changed);
    for (QCheckBox *box : m_bits)
        connect(box, &QCheckBox::stateChanged, this, &ParamsPanel::onBitChanged);
    connect(m_anno, &QComboBox::currentIndexChanged, this, &ParamsPanel::onYearChosen);
    // Picking the year already shown must still take it over: after a download
    // has moved AnnoDati on, that is how the operator goes back to the shown year.
    connect(m_anno, &QComboBox::activated, this, &ParamsPanel::onYearChosen);
}

int ParamsPanel::RiempiNumeroUtenti(quint8 Precedente)
{
    m_numUtenti->setEnabled(false);
    const QString word = m_utentiWord ? m_utentiWord() : QString();
    const int position = DeviceParams::numUtentiPosition(Precedente);
    // The selection signal arrives inside fillAndSelect, so the flag need only cover that call. A
    // Precedente of 16 selects position 1 and stores 16 without asking for confirmation.
    m_riempimento = true;
    fillAndSelect(m_numUtenti, DeviceParams::numUtentiItems(word), position);
    m_riempimento = false;
    m_numUtenti->setEnabled(true);
    return m_numUtenti->currentIndex();
}

qint16 ParamsPanel::RiempiAnno(qint16 Primo)
{
    m_anno->setEnabled(false);
    // Position 0 is Primo itself. onYearChosen runs within this call and puts the year in
    // AnnoDati.
    fillAndSelect(m_anno, DeviceParams::yearItems(Primo), 0);
    const qint16 year = qint16(m_anno->currentData().toInt());
    m_anno->setEnabled(true);
    return year;
}

void ParamsPanel::ImpostaBitConfig(quint8 value)
{
    // Each box that changes runs onBitChanged at once, so ByteConfig passes through intermediate
    // values: going from 0 to 5 stores and logs 1, then 5. The parameter is a copy, so these steps
    // do not disturb the loop.
    for (int i = 0; i < 8; ++i)
        m_bits[i]->setChecked((value >> i) & 1);
}

void ParamsPanel::setModello14Box(bool modello14)
{
    m_modello14->setCheckState(modello14 ? Qt::Checked : Qt::Unchecked);
    // Grey is only the state before start-up; the operator toggles between the two.
    m_modello14->setTristate(false);
}

void ParamsPanel::onNumUtentiChanged(int index)
{
    if (index < 0)
        return;
    if (!m_riempimento && m_confermaCambioUtenti && !m_confermaCambioUtenti()) {
        // Blocked so that going back does not count as another choice and ask again. With 16 in
        // force and 32 refused, the list returns to position 1 and NumUtenti stays 16.
        const QSignalBlocker blocker(m_numUtenti);
        m_numUtenti->setCurrentIndex(m_posizioneUtenti);
        return;
    }
    m_posizioneUtenti = index;
    const quint8 n = quint8(m_numUtenti->itemData(index).toUInt());
    // Stored before the signal, so that a directly connected receiver already finds the new number
    // in DeviceParams.
    m_params.NumUtenti = n;
    Q_EMIT numUtentiChosen(n);
}

void ParamsPanel::onModello14Changed(int state)
{
    const bool modello14 = state != Qt::Unchecked;
    m_params.Modello14 = modello14;
    m_bitFrame->setEnabled(modello14);
    for (QCheckBox *box : m_bits)
        box->setEnabled(modello14);
}

void ParamsPanel::onBitChanged()
{
    std::array<bool, 8> bits {};
    for (int n = 0; n < 8; ++n)
        bits[n] = m_bits[n]->isChecked();
    m_params.ByteConfig = DeviceParams::byteConfigFromBits(bits);
    m_bitFrame->setTitle(DeviceParams::config1Caption(m_params.ByteConfig));
    m_log.AggRegistro(DeviceParams::config1LogLine(m_params.ByteConfig));
}

void ParamsPanel::onYearChosen(int index)
{
    if (index < 0)
        return;
    const qint16 year = qint16(m_anno->itemData(index).toInt());
    // Picking a different year raises both connected signals; the second call ends here, so the
    // year is logged once.
    if (year == m_params.AnnoDati)
        return;
    m_params.AnnoDati = year;
    m_log.AggRegistro(QString::number(year));
}
