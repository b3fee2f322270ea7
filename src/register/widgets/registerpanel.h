#pragma once

#include "record/recorddecoder.h"
#include "register/registerdownload.h"

#include "base/dialogs.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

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

// The register tab's face of the download: Acquisisci asks where to save the
// export and starts the download; Progresso1 follows it, TextTab shows the
// "Log:" line and then the export, the activity log gets the download's lines,
// and the messages go through dialogs. Whether Acquisisci may be
// clicked while another device operation runs is decided by the window's
// binder of those operations.
class RegisterPanel : public QObject {
    Q_OBJECT
public:
    // AnnoDati is the year of the parameters panel: the decoder moves it on at
    // each new year and keeps it for the next download of the run.
    RegisterPanel(const RegisterPanelControls &controls, DeviceLink &link, Dialogs &dialogs,
        qint16 &AnnoDati, const Stringhe &stringhe, ActivityLog &log, const QString &appDir,
        std::function<QString()> accessCode, std::function<int()> numVoci,
        QObject *parent = nullptr);
    ~RegisterPanel() override;

    RegisterDownload &download() { return *m_download; }
    RecordDecoder &decoder() { return m_decoder; }
    // The year the first record of the last download belongs to.
    qint16 yearAtStart() const { return m_download->firstYear(); }
    // The PC's date, which no downloaded call may come after (the clock of the window).
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    // What TextTab holds, with CR LF line ends.
    const QString &TextTab() const { return m_textTab; }

    // Acquisisci Click. False when the operator cancelled the save dialog and
    // no download started.
    bool Acquisisci();

    // The save dialog of Acquisisci, opening in folder.
    static Dialogs::FileRequest exportFileRequest(const Stringhe &stringhe, const QString &folder);
    // TextTab at the end of a download: head (the "Log:" line) followed by every
    // line of the export file with CR LF; nothing when the file cannot be read.
    static std::optional<QString> exportText(const QString &head, const QString &exportPath);
    // Puts a CR LF text into a text box in one go (a large register shows in
    // a fraction of a second, where appending line by line takes minutes).
    static void showText(QPlainTextEdit *box, const QString &text);

private:
    void onFinished(OperationOutcome outcome, const QString &detail);
    void setTextTab(const QString &text);

    RegisterPanelControls ui;
    DeviceLink &m_link;
    Dialogs &m_dialogs;
    const Stringhe &m_stringhe;
    ActivityLog &m_log;
    QString m_appDir;
    std::function<QString()> m_accessCode;
    std::function<int()> m_numVoci;
    std::function<QDate()> m_today;
    RecordDecoder m_decoder;
    RegisterDownload *m_download = nullptr;
    QString m_textTab;
};
