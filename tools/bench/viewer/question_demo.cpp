// The question before a rights upload, as the window asks it, for screenshots:
//   question_demo LANGUAGE.lan
// Two rights sets of eight users differ in many numbers; the changes show in
// the question's table, in the language of the file.

#include "app/widgets/appkeys.h"
#include "app/widgets/qtdialogs.h"
#include "archive/archivekeys.h"
#include "archive/uploadedrights.h"
#include "device/devicekeys.h"
#include "lang/extratexts.h"
#include "rights/rightsdiff.h"
#include "rights/rightskeys.h"
#include "rights/rightstables.h"
#include "viewer/viewerkeys.h"

#include <QApplication>

// Builds two rights tables in memory, turns both into file text, and compares the texts to get the
// rows of a table of added and removed numbers. The language file named by the first argument
// supplies the labels, headings and buttons. The dialog's answer is ignored, so the exit code is 0
// whichever button is pressed, and 2 when no language file is named.
int main(int argc, char *argv[])
{
    // Built before the argument check because QApplication removes Qt's own options, such as
    // -style, from argc and argv.
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ExtraTexts texts;
    texts.loadLanguageFile(QString::fromLocal8Bit(argv[1]));
    using K = AppKey;
    RightsTables older, newer;
    older.crea(8);
    const QStringList names { QStringLiteral("Centralino"), QStringLiteral("Rossi Mario"),
        QStringLiteral("Bianchi Anna"), QStringLiteral("Esposito Luca"),
        QStringLiteral("Ufficio tecnico"), QStringLiteral("Amministrazione"),
        QStringLiteral("Sala riunioni") };
    for (int u = 1; u <= 7; ++u) {
        older.setNomeUtente(u, names.at(u - 1));
        older.setDirittiUtente(u, 1, 1, QStringLiteral("00"));
        older.setDirittiUtente(u, 1, 2, QStringLiteral("3"));
    }
    // Starting from a copy keeps the names and the "3" equal on both sides, so only the edits
    // below differ.
    newer = older;
    for (int u = 1; u <= 7; ++u) {
        newer.setDirittiUtente(u, 1, 1, QStringLiteral("0039"));
        // The additions grow with the user: user 1 gets just "0043", user 7 gets "0043" to "0049".
        for (int r = 3; r < 3 + u; ++r)
            newer.setDirittiUtente(u, 1, r, QStringLiteral("004%1").arg(r));
        // Odd users only, 1, 3, 5 and 7, so the second list changes for some users and not others.
        if (u % 2)
            newer.setDirittiUtente(u, 2, 1, QStringLiteral("1055"));
    }
    const RightsSetDiff diff
        = RightsSetDiff::between(UploadedRights::fileText(older), UploadedRights::fileText(newer));
    const RightsSetDiff::Labels labels { texts.text(ArchiveKey::NomeDiffTutti),
        texts.text(ArchiveKey::NomeDiffUtente), texts.text(ArchiveKey::NomeDiffLiberi),
        texts.text(RightsKey::NomeDiffPrefissi), texts.text(RightsKey::NomeDiffPreselezioni),
        texts.text(ArchiveKey::MessNessunaDiff) };
    Dialogs::Table table { { texts.text(K::ColDiffVoce), texts.text(K::ColDiffElenco),
                               texts.text(K::ColDiffAggiunti), texts.text(K::ColDiffTolti) },
        diff.rows(labels) };
    QtDialogs dialogs;
    dialogs.chooseWithTable(texts.text(ArchiveKey::MessDiffDiritti)
                                .arg(QStringLiteral("Vocard"), QStringLiteral("2026-12-14 10:20")),
        table, texts.text(K::MessInviaDiritti), texts.text(K::TitoloInvioDiritti),
        Dialogs::Icon::Question, { texts.text(K::PulsInvia), texts.text(ViewerKey::PulsAnnulla) },
        0);
    return 0;
}
