#include "register/widgets/registerpanel.h"

#include "base/activitylog.h"
#include "device/devicelink.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

class RegisterPanel::Feedback : public OperationFeedback {
public:
    Feedback(ActivityLog &log, QProgressBar *bar)
        : m_log(log)
        , m_bar(bar)
    {
    }
    void logLine(const QString &text) override { m_log.AggRegistro(text); }
    void progressStarted(int maximum) override
    {
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
        m_bar->show();
    }
    void progressChanged(int value) override { m_bar->setValue(value); }
    void progressEnded() override { m_bar->hide(); }

private:
    ActivityLog &m_log;
    QProgressBar *m_bar;
};

RegisterPanel::RegisterPanel(const RegisterPanelControls &controls, DeviceLink &link,
    qint16 &AnnoDati, const Stringhe &stringhe, ActivityLog &log, const QString &appDir,
    std::function<QString()> accessCode, std::function<int()> numVoci, QObject *parent)
    : QObject(parent)
    , ui(controls)
    , m_link(link)
    , m_stringhe(stringhe)
    , m_appDir(appDir)
    , m_accessCode(std::move(accessCode))
    , m_numVoci(std::move(numVoci))
    , m_decoder(AnnoDati)
    , m_feedback(std::make_unique<Feedback>(log, controls.Progresso1))
{
    m_download = new RegisterDownload(link, m_decoder, stringhe, *m_feedback, this);

    connect(ui.Acquisisci, &QPushButton::clicked, this, &RegisterPanel::Acquisisci);
    connect(m_download, &RegisterDownload::textTabChanged, this,
        [this](const QString &text) { showText(ui.TextTab, text); });
    // A download that ends early leaves no bar behind (a restart keeps it).
    connect(m_download, &RegisterDownload::finished, this, [this](OperationOutcome outcome) {
        if (outcome != OperationOutcome::Superseded && !m_download->isRunning())
            ui.Progresso1->hide();
    });
}

RegisterPanel::~RegisterPanel()
{
    delete m_download; // before the feedback it reports to
    m_download = nullptr;
}

void RegisterPanel::Acquisisci()
{
    const std::optional<QString> path
        = m_link.dialogs().saveFile(RegisterDownload::exportFileRequest(m_stringhe, m_appDir));
    if (!path)
        return;
    ui.Progresso1->setValue(ui.Progresso1->minimum());
    ui.Progresso1->show();
    m_download->start(
        { *path, m_accessCode ? m_accessCode() : QString(), m_numVoci ? m_numVoci() : 9 });
}

void RegisterPanel::showText(QPlainTextEdit *box, const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    box->setPlainText(shown);
}
