#pragma once

#include "device/operationfeedback.h"
#include "register/recorddecoder.h"
#include "register/registerdownload.h"

#include <QObject>
#include <QString>
#include <functional>

class ActivityLog;
class DeviceLink;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class Stringhe;

struct RegisterPanelControls {
    QPushButton *Acquisisci;
    QPlainTextEdit *TextTab;
    QProgressBar *Progresso1;
};

// The register tab's download: Acquisisci asks where to save the export and
// starts the download; Progresso1 follows it and TextTab shows its text. Log
// lines go to the activity log, messages through the link's dialogs. Whether
// Acquisisci may be clicked while another device operation runs is decided by
// the window's binder of those operations.
class RegisterPanel : public QObject {
    Q_OBJECT
public:
    // AnnoDati is the year of the parameters panel: the decoder moves it on at
    // each new year and keeps it for the next download of the run.
    RegisterPanel(const RegisterPanelControls &controls, DeviceLink &link, qint16 &AnnoDati,
        const Stringhe &stringhe, ActivityLog &log, const QString &appDir,
        std::function<QString()> accessCode, std::function<int()> numVoci,
        QObject *parent = nullptr);
    ~RegisterPanel() override;

    RegisterDownload &download() { return *m_download; }
    RecordDecoder &decoder() { return m_decoder; }

    // Acquisisci Click.
    void Acquisisci();

    // Puts a CR LF text into a text box in one go (a large register shows in
    // a fraction of a second, where appending line by line takes minutes).
    static void showText(QPlainTextEdit *box, const QString &text);

private:
    class Feedback;

    RegisterPanelControls ui;
    DeviceLink &m_link;
    const Stringhe &m_stringhe;
    QString m_appDir;
    std::function<QString()> m_accessCode;
    std::function<int()> m_numVoci;
    RecordDecoder m_decoder;
    std::unique_ptr<Feedback> m_feedback;
    RegisterDownload *m_download = nullptr;
};
