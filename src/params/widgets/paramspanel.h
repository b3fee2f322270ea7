#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class ActivityLog;
class DeviceParams;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QWidget;

// Binds the device-parameter controls of the parameters tab to DeviceParams.
// The controls are looked up by object name under the given root: ScegliNumUtenti,
// ChecVocardMagUg14, FrameBitPrimoByteConfig, ByteConfig1_0 .. ByteConfig1_7 and
// ComboAnno. Setting a selection or a check state from code runs the same handling
// as an operator's choice, inside the setting call, as start-up relies on.
class ParamsPanel : public QObject {
    Q_OBJECT
public:
    // utentiWord gives the current text of the word for users, read each time the
    // users list is filled.
    ParamsPanel(QWidget *root, DeviceParams &params, ActivityLog &log,
        std::function<QString()> utentiWord, QObject *parent = nullptr);

    // Offers 8, 16 and 32 users and selects Precedente (or 8 when it is none of
    // them); the selection reports the number through numUtentiChosen.
    // Returns the position selected.
    int RiempiNumeroUtenti(quint8 Precedente);

    // Offers Primo down to Primo - 15 and selects Primo; returns the year selected.
    qint16 RiempiAnno(qint16 Primo);

    // Checks box i exactly when bit i of value is set.
    void ImpostaBitConfig(quint8 value);

    // Asked before the operator's choice of another number of users is applied;
    // false puts the list back on the number in force. Not asked while the list
    // is being filled.
    void setConfermaCambioUtenti(std::function<bool()> conferma)
    {
        m_confermaCambioUtenti = std::move(conferma);
    }

    // Start-up setting of the model box from the stored flag. The box starts grey,
    // so the first call always changes it and applies the flag.
    void setModello14Box(bool modello14);

Q_SIGNALS:
    // The operator (or start-up) chose a number of users: 8, 16 or 32.
    void numUtentiChosen(quint8 numUtenti);

private:
    void onNumUtentiChanged(int index);
    void onModello14Changed(int state);
    void onBitChanged();
    void onYearChosen(int index);

    DeviceParams &m_params;
    ActivityLog &m_log;
    std::function<QString()> m_utentiWord;
    std::function<bool()> m_confermaCambioUtenti;
    bool m_riempimento = false;
    int m_posizioneUtenti = -1; // the position whose number is in force

    QComboBox *m_numUtenti = nullptr;
    QCheckBox *m_modello14 = nullptr;
    QGroupBox *m_bitFrame = nullptr;
    std::array<QCheckBox *, 8> m_bits {};
    QComboBox *m_anno = nullptr;
};
