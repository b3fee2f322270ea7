#include "rightsfile.h"

#include "base/logging.h"
#include "base/textfile.h"
#include "rightstables.h"

#include <QPair>
#include <QVector>
#include <algorithm>

namespace RightsFile {

namespace {

    const QString kPrefissi = QStringLiteral("Prefissi per:");
    const QString kPreselezione = QStringLiteral("Codici di Preselezione per:");

    // Everyone first, then the free numbers, then the users: so these two land in
    // the right place whatever number of users the file was written for.
    QVector<int> ordineVoci(int N)
    {
        QVector<int> ordine { 0 };
        if (N != 0)
            ordine.append(N);
        for (int e = 1; e < N; ++e)
            ordine.append(e);
        return ordine;
    }

} // namespace

bool isHeader(const QString &line)
{
    return line.startsWith(Separatore);
}

namespace {
    bool isControl(QChar c)
    {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F);
    }
} // namespace

NameProblem checkNome(const QString &nome)
{
    if (isHeader(nome))
        return NameProblem::HeaderSeparator;
    for (QChar c : nome)
        if (isControl(c))
            return NameProblem::ControlCharacter;
    if (Cp1252::decode(Cp1252::encode(nome)) != nome)
        return NameProblem::NotInCodePage;
    return NameProblem::None;
}

bool puoEssereFileDiritti(const QStringList &righe, int N)
{
    // The operator is only told that the file is no rights file; the reason is
    // for the trace.
    if (righe.isEmpty()) {
        qCDebug(lcRights) << "not a rights file: empty";
        return false;
    }
    constexpr int maxVoci = RightsTables::MaxUtenti + 1;
    int nomi = 0;
    int intestazioni = 0;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const QString &riga = righe.at(i);
        if (isHeader(riga)) {
            if (++intestazioni > 2 * maxVoci) {
                qCDebug(lcRights) << "not a rights file: more than" << 2 * maxVoci
                                  << "headers, line" << i + 1;
                return false;
            }
            continue;
        }
        if (intestazioni == 0 && ++nomi > maxVoci) {
            qCDebug(lcRights) << "not a rights file: more than" << maxVoci << "names";
            return false;
        }
        for (QChar c : riga)
            if (isControl(c)) {
                qCDebug(lcRights) << "not a rights file: a control character in line" << i + 1;
                return false;
            }
    }
    if (intestazioni == 0 && nomi > N + 1) {
        qCDebug(lcRights) << "not a rights file: no header and" << nomi << "names for" << N
                          << "users";
        return false;
    }
    return true;
}

QStringList linee(const RightsTables &tabelle)
{
    const int N = tabelle.NumUtenti();
    QStringList out;
    for (int e = 0; e <= N; ++e)
        out.append(tabelle.NomiUtenti(e));
    const QChar tab = QLatin1Char('\t');
    for (int e : ordineVoci(N)) {
        for (int l = 1; l <= 2; ++l) {
            out.append(Separatore + tab + (l == 1 ? kPrefissi : kPreselezione) + tab
                + tabelle.NomiUtenti(e));
            for (int r = 1; r <= RightsTables::NumRighe; ++r) {
                const QString s = tabelle.DirittiUtente(e, l, r);
                if (s.isEmpty())
                    break;
                out.append(s);
            }
        }
    }
    return out;
}

bool SalvaNumeri(const QString &path, const RightsTables &tabelle, QString *error)
{
    return TextFile::writeLinesAtomic(path, linee(tabelle), error);
}

bool CaricaNumeri(const QStringList &righe, RightsTables &tabelle, const Stringhe &oggetto)
{
    // Every reason to refuse a file is known before the first change, so the
    // tables never hold half a file.
    if (!puoEssereFileDiritti(righe, tabelle.NumUtenti()))
        return false;

    RightsTables &t = tabelle;
    t.RigeneraNomi(oggetto);
    const int N = t.NumUtenti();

    int primaIntestazione = 0;
    while (primaIntestazione < righe.size() && !isHeader(righe[primaIntestazione]))
        ++primaIntestazione;

    // Names: the lines before the first header. The first ones go to entries
    // 0, 1, ... up to N-1; the last one always names the free numbers.
    if (primaIntestazione > 0) {
        const int nomi = std::min(N, primaIntestazione - 1);
        for (int j = 0; j < nomi; ++j)
            t.setNomeUtente(j, righe[j]);
        if (nomi > 0)
            t.setNomiDaFile(true);
        t.setNomeUtente(N, righe[primaIntestazione - 1]);
    }

    // Lists: each header opens the next list in the file's order; what follows
    // it up to the next header fills that list from row 1 and empties the rest.
    QVector<QPair<int, int>> liste;
    for (int e : ordineVoci(N)) {
        liste.append({ e, 1 });
        liste.append({ e, 2 });
    }
    int pos = primaIntestazione;
    for (const auto &[voce, lista] : liste) {
        if (pos >= righe.size())
            break;
        ++pos; // the header line
        int k = 0;
        for (; pos < righe.size() && !isHeader(righe[pos]); ++pos) {
            // The writer never writes an empty line; one put in by hand is no row.
            if (righe[pos].isEmpty())
                continue;
            ++k;
            if (k <= RightsTables::NumRighe)
                t.setDirittiUtente(voce, lista, k, righe[pos]);
        }
        for (int r = k + 1; r <= RightsTables::NumRighe; ++r)
            t.setDirittiUtente(voce, lista, r, QString());
    }

    return true;
}

bool caricaFile(const QString &path, RightsTables &tabelle, const Stringhe &oggetto)
{
    const auto righe = TextFile::readLines(path);
    return righe && CaricaNumeri(*righe, tabelle, oggetto);
}

} // namespace RightsFile
