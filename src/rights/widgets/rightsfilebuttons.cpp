#include "rightsfilebuttons.h"

#include "base/dialogs.h"
#include "base/texthelpers.h"
#include "lang/stringhe.h"
#include "rights/rightsfile.h"
#include "rightseditor.h"

#include <QPushButton>

RightsFileButtons::RightsFileButtons(QPushButton *CarNum, QPushButton *SalvNum,
    QPushButton *SalvaCome, RightsEditor &editor, RightsTables &tabelle, Stringhe &stringhe,
    Dialogs &dialogs, const QString &appDir, QObject *parent)
    : QObject(parent)
    , m_carNum(CarNum)
    , m_salvNum(SalvNum)
    , m_salvaCome(SalvaCome)
    , m_editor(editor)
    , m_tabelle(tabelle)
    , m_stringhe(stringhe)
    , m_dialogs(dialogs)
    , m_appDir(appDir)
{
    m_salvNum->setEnabled(false);
    connect(m_carNum, &QPushButton::clicked, this, &RightsFileButtons::CarNumClick);
    connect(m_salvNum, &QPushButton::clicked, this, &RightsFileButtons::SalvNumClick);
    connect(m_salvaCome, &QPushButton::clicked, this, &RightsFileButtons::SalvaComeClick);
}

QString RightsFileButtons::filtro() const
{
    return QStringLiteral("File TEL (*.tel)|*.tel|") + m_stringhe.DescrTuttiFi()
        + QStringLiteral(" (*.*)|*.*");
}

void RightsFileButtons::CarNumClick()
{
    const auto scelto = m_dialogs.openFile(
        { filtro(), m_stringhe.TitoloFinApriFi(), m_appDir, QStringLiteral("*.tel") });
    if (!scelto)
        return;
    // The tables still hold what came from the current file until a load
    // succeeds, so only then does the chosen file become the one Save writes.
    if (!RightsFile::caricaFile(*scelto, m_tabelle, m_stringhe)) {
        m_dialogs.message(FormattaStringa(m_stringhe.MessErrPriFile(), 45), QString(),
            Dialogs::Icon::Exclamation);
        return;
    }
    m_fileNumeri = *scelto;
    m_editor.segnaSalvato();
    m_editor.RiempiListaUtenti();
    m_editor.AggTabella();
    m_salvNum->setEnabled(true);
    Q_EMIT fileLoaded();
}

void RightsFileButtons::SalvNumClick()
{
    if (salva(m_fileNumeri))
        m_salvNum->setEnabled(true);
}

void RightsFileButtons::SalvaComeClick()
{
    const auto scelto = m_dialogs.saveFile(
        { filtro(), m_stringhe.TitoloFinSalvaFi(), m_appDir, QStringLiteral("*.tel") });
    if (!scelto)
        return;
    if (salva(*scelto)) {
        m_fileNumeri = *scelto;
        m_salvNum->setEnabled(true);
    }
}

bool RightsFileButtons::salva(const QString &path)
{
    QString why;
    if (RightsFile::SalvaNumeri(path, m_tabelle, &why)) {
        m_editor.segnaSalvato();
        return true;
    }
    // The old file is still there: the new one replaces it only once complete.
    // The reason says a full disk ("no room left on ...") or a folder.
    m_dialogs.message(QStringLiteral("Impossibile lavorare con ") + path
            + (why.isEmpty() ? QString() : QStringLiteral("\r\n(") + why + QLatin1Char(')')),
        QString(), Dialogs::Icon::Exclamation);
    return false;
}
