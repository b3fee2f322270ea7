#include "register/widgets/registerpanel.h"

#include "base/activitylog.h"
#include "base/outputfile.h"
#include "base/textfile.h"
#include "base/texthelpers.h"
#include "device/devicelink.h"
#include "device/widgets/porterror.h"
#include "lang/stringhe.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

RegisterPanel::RegisterPanel(const RegisterPanelControls &controls, DeviceLink &link,
    Dialogs &dialogs, qint16 &AnnoDati, const Stringhe &stringhe, ActivityLog &log,
    const QString &appDir, std::function<QString()> accessCode, std::function<int()> numVoci,
    QObject *parent)
    : QObject(parent)
    , ui(controls)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_stringhe(stringhe)
    , m_log(log)
    , m_appDir(appDir)
    , m_accessCode(std::move(accessCode))
    , m_numVoci(std::move(numVoci))
    , m_decoder(AnnoDati)
{
    // The destructor deletes the download itself: left to QObject's parent cleanup it would
    // outlive m_decoder, to which it holds a reference.
    m_download = new RegisterDownload(link, m_decoder, stringhe, this);

    connect(ui.Acquisisci, &QPushButton::clicked, this, &RegisterPanel::Acquisisci);
    connect(m_download, &DeviceOperation::logLine, this,
        [this](const QString &text) { m_log.AggRegistro(text); });
    connect(m_download, &DeviceOperation::progressStarted, this, [this](int maximum) {
        ui.Progresso1->setRange(0, maximum);
        ui.Progresso1->setValue(0);
        ui.Progresso1->show();
    });
    connect(m_download, &DeviceOperation::progressChanged, ui.Progresso1, &QProgressBar::setValue);
    connect(m_download, &RegisterDownload::answerReceived, this, [this](qint32 attesi) {
        // This replaces the whole text, so the lines of an earlier download go as soon as a new
        // answer comes.
        setTextTab(QStringLiteral("Log:\t") + QString::number(attesi) + QStringLiteral("\r\n"));
    });
    connect(m_download, &DeviceOperation::finished, this, &RegisterPanel::onFinished);
}

RegisterPanel::~RegisterPanel()
{
    delete m_download; // before the controls it reports to
    m_download = nullptr;
}

Dialogs::FileRequest RegisterPanel::exportFileRequest(const Stringhe &s, const QString &folder)
{
    Dialogs::FileRequest r;
    r.filter = s.DescrFileTesto() + QStringLiteral(" (*.txt)|*.txt|") + s.DescrTuttiFi()
        + QStringLiteral(" (*.*)|*.*");
    r.title = s.TitoloFinSalvaFi();
    r.folder = folder;
    r.initialName = QStringLiteral("*.txt");
    return r;
}

bool RegisterPanel::Acquisisci()
{
    const std::optional<QString> path = m_dialogs.saveFile(exportFileRequest(m_stringhe, m_appDir));
    if (!path)
        return false;
    ui.Progresso1->setValue(ui.Progresso1->minimum());
    ui.Progresso1->show();
    m_download->start({ *path, m_accessCode ? m_accessCode() : QString(),
        m_numVoci ? m_numVoci() : 9, m_today ? m_today() : QDate::currentDate(), {} });
    return true;
}

void RegisterPanel::onFinished(OperationOutcome outcome, const QString &detail)
{
    // A restart keeps the bar: the new download shows it again at once.
    if (outcome != OperationOutcome::Superseded || !m_download->isRunning())
        ui.Progresso1->hide();
    const QString shown = m_download->shownExportPath();
    // Read back only from a file: a pipe would wait for a writer for ever.
    if (!shown.isEmpty() && m_download->RecordAttesi() > 0
        && OutputFile::targetOf(shown) == OutputFile::Target::Regular) {
        // m_textTab still holds the head line from answerReceived, and the export goes below it.
        // If the file cannot be read, the head stays alone.
        if (const std::optional<QString> text = exportText(m_textTab, shown))
            setTextTab(*text);
    }
    // The ending is used because an outcome is too coarse: PortError covers both a port that did
    // not open, which has its own box, and a line that failed later.
    switch (m_download->ending()) {
    case RegisterDownload::Ending::AnswerTimeout:
        m_dialogs.message(detail, QStringLiteral("Errore"), Dialogs::Icon::Critical);
        break;
    case RegisterDownload::Ending::PortUnavailable:
        ErrorePortaSer(m_dialogs, detail);
        break;
    case RegisterDownload::Ending::Failed:
        if (!detail.isEmpty())
            m_dialogs.message(detail, QString(), Dialogs::Icon::Exclamation);
        break;
    case RegisterDownload::Ending::None:
    case RegisterDownload::Ending::Completed:
    case RegisterDownload::Ending::Stopped:
        break;
    }
}

void RegisterPanel::setTextTab(const QString &text)
{
    m_textTab = text;
    showText(ui.TextTab, m_textTab);
}

std::optional<QString> RegisterPanel::exportText(const QString &head, const QString &exportPath)
{
    const std::optional<QStringList> lines = TextFile::readLines(exportPath);
    if (!lines)
        return std::nullopt;
    // One text built in full and handed over once: a box filled line by line
    // takes minutes for a large register.
    qsizetype size = head.size();
    // The 2 is for the line end added below: a head of 9 characters and lines of 10 and 20 need 9
    // + 12 + 22 = 43, reserved in one go.
    for (const QString &line : *lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    text += head;
    for (const QString &line : *lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

void RegisterPanel::showText(QPlainTextEdit *box, const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The last line end would show as an empty line, so one is removed: "a\r\nb\r\n" becomes
    // "a\nb". m_textTab keeps its own line ends.
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    box->setPlainText(shown);
}
