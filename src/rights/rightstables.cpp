/*
 * Holds the names and the two number lists of the entries 0 to N and packs them into device
 * images. Entry 0 is everyone, entry N the free numbers, and the users lie between. Edits change
 * only names and lists; the stored images stay as they were until CreaTabUte() builds them again,
 * so it has to run before TabUte() is read. Packing cuts a list that does not fit, and
 * findImageProblem() tells beforehand whether that or a bad number would occur.
 */
#include "rightstables.h"

#include "dialsymbols.h"
#include "lang/stringhe.h"

namespace {

// The nibble stream of one list, cut after nibble 512. A row gives its length
// (AND 15) and one nibble per symbol; an empty row a single 0; after row 64 zeros.
std::array<quint8, RightsTables::DimImmagine> streamLista(
    const std::array<QString, RightsTables::NumRighe> &righe)
{
    std::array<quint8, RightsTables::DimImmagine> out {};
    size_t j = 0;
    for (const QString &s : righe) {
        if (j >= out.size())
            break;
        if (s.isEmpty()) {
            ++j; // its single 0
            continue;
        }
        // The mask would turn a length of 16 into 0; findImageProblem() reports such a number as
        // TooLong. "800" becomes the nibbles 3, 8, 0, 0.
        out[j++] = quint8(s.size() & 15);
        for (const QChar c : s) {
            if (j >= out.size())
                break;
            out[j++] = DeDTMF(c);
        }
    }
    return out;
}

} // namespace

RightsTables::RightsTables()
{
    crea(8);
}

void RightsTables::crea(quint8 N)
{
    // Every entry shares one zero image until CreaTabUte builds its own.
    static const QByteArray vuota(DimImmagine, '\0');
    m_numUtenti = N;
    // Emptying first matters: resize() alone would keep the old entries with their names and
    // numbers.
    m_voci.clear();
    m_voci.resize(size_t(N) + 1);
    for (Voce &v : m_voci)
        v.immagine = vuota;
}

// Starts afresh for N users: all earlier numbers are lost, and the free numbers get three
// prefixes, which pack as 2 1 1, 3 8 0 0, 3 8 0 3.
void RightsTables::ImpostaNumUtenti(quint8 N, const Stringhe &oggetto)
{
    crea(N);
    setDirittiUtente(N, 1, 1, QStringLiteral("11"));
    setDirittiUtente(N, 1, 2, QStringLiteral("800"));
    setDirittiUtente(N, 1, 3, QStringLiteral("803"));
    RigeneraNomi(oggetto);
    m_nomiDaFile = false;
}

void RightsTables::RigeneraNomi(const Stringhe &oggetto)
{
    setNomeUtente(0, oggetto.NomeChiunque());
    for (int i = 1; i < m_numUtenti; ++i)
        setNomeUtente(i, oggetto.NomeUtente() + QLatin1Char(' ') + QString::number(i));
    setNomeUtente(m_numUtenti, oggetto.NomeLiberi());
}

// Changes the language of the default names and keeps those typed by hand. A name counts as
// default when it is empty or equals the default of its own entry in one of lingue, so the default
// name of user 3 given to user 5 is kept.
void RightsTables::RigeneraNomiPredefiniti(const Stringhe &nuova, const QList<Stringhe> &lingue)
{
    const auto predefinito = [&](const Stringhe &s, int voce) {
        if (voce == 0)
            return s.NomeChiunque();
        if (voce == m_numUtenti)
            return s.NomeLiberi();
        return s.NomeUtente() + QLatin1Char(' ') + QString::number(voce);
    };
    for (int voce = 0; voce <= m_numUtenti; ++voce) {
        const QString attuale = NomiUtenti(voce);
        bool eraPredefinito = attuale.isEmpty();
        for (const Stringhe &s : lingue)
            eraPredefinito = eraPredefinito || attuale == predefinito(s, voce);
        if (eraPredefinito)
            setNomeUtente(voce, predefinito(nuova, voce));
    }
}

// The index is not range checked: anything other than 0 and N gives Utente. With N = 0 the only
// entry is Chiunque, as 0 is tested first.
RightsTables::Ruolo RightsTables::ruolo(int voce) const
{
    if (voce == 0)
        return Ruolo::Chiunque;
    if (voce == m_numUtenti)
        return Ruolo::Liberi;
    return Ruolo::Utente;
}

QString RightsTables::NomiUtenti(int voce) const
{
    return valida(voce) ? m_voci[size_t(voce)].nome : QString();
}

void RightsTables::setNomeUtente(int voce, const QString &nome)
{
    if (valida(voce))
        m_voci[size_t(voce)].nome = nome;
}

QString RightsTables::DirittiUtente(int voce, int lista, int riga) const
{
    if (!valida(voce) || !valida(lista, riga))
        return QString();
    return m_voci[size_t(voce)].liste[size_t(lista - 1)][size_t(riga - 1)];
}

// An index out of range is ignored without a sign to the caller. The text is stored unchecked.
void RightsTables::setDirittiUtente(int voce, int lista, int riga, const QString &numero)
{
    if (valida(voce) && valida(lista, riga))
        m_voci[size_t(voce)].liste[size_t(lista - 1)][size_t(riga - 1)] = numero;
}

void RightsTables::CreaTabUte()
{
    for (int e = 0; e < int(m_voci.size()); ++e)
        m_voci[size_t(e)].immagine = creaImmagine(e);
}

QByteArray RightsTables::TabUte(int voce) const
{
    return valida(voce) ? m_voci[size_t(voce)].immagine : QByteArray();
}

QByteArray RightsTables::creaImmagine(int voce) const
{
    if (!valida(voce))
        return QByteArray();
    const Voce &v = m_voci[size_t(voce)];
    const auto l1 = streamLista(v.liste[0]);
    const auto l2 = streamLista(v.liste[1]);
    QByteArray out(DimImmagine, Qt::Uninitialized);
    char *at = out.data();
    // List 1 takes the low nibble and list 2 the high one, so both streams run side by side:
    // lengths 3 and 2 at the start give 3 + 16 * 2 = 35.
    for (size_t j = 0; j < l1.size(); ++j)
        at[j] = char(l1[j] + 16 * l2[j]);
    return out;
}

// Counts the filled rows only, unlike nibbleNecessari(). With "11", an empty row and "800" it
// takes 3 + 4 = 7 from 512 and gives 505. The result is negative when the numbers exceed the
// image.
int RightsTables::spazioLibero(int voce, int lista) const
{
    int usati = 0;
    for (int r = 1; r <= NumRighe; ++r) {
        const QString s = DirittiUtente(voce, lista, r);
        if (!s.isEmpty())
            usati += int(s.size()) + 1;
    }
    return DimImmagine - usati;
}

int RightsTables::nibbleNecessari(int voce, int lista) const
{
    // An empty row before a later number still takes its 0 nibble in the stream.
    if (!valida(voce) || !valida(lista, 1))
        return 0;
    int totale = 0;
    int fineUltimo = 0;
    for (const QString &s : m_voci[size_t(voce)].liste[size_t(lista - 1)]) {
        totale += s.isEmpty() ? 1 : int(s.size()) + 1;
        // Empty rows after the last number are left out, since the stream is zero there anyway.
        // "11", an empty row and "800" need 3 + 1 + 4 = 8 nibbles.
        if (!s.isEmpty())
            fineUltimo = totale;
    }
    return fineUltimo;
}

void RightsTables::EliminaElemento(int voce, int lista, int riga)
{
    if (!valida(voce) || !valida(lista, riga))
        return;
    auto &righe = m_voci[size_t(voce)].liste[size_t(lista - 1)];
    if (riga == NumRighe) {
        righe[NumRighe - 1].clear();
        return;
    }
    for (int k = riga; k < NumRighe; ++k) {
        righe[size_t(k - 1)] = righe[size_t(k)];
        // The empty row has just moved up and closes the block; rows beyond this gap keep their
        // places.
        if (righe[size_t(k)].isEmpty())
            return;
    }
    // Reached when no row below riga was empty: the last number now also stands one row higher,
    // and its old copy has to go.
    righe[NumRighe - 1].clear();
}

// Compares names and lists only; the images and the mark for names from a file do not count.
bool RightsTables::stessoContenuto(const RightsTables &altre) const
{
    if (m_numUtenti != altre.m_numUtenti || m_voci.size() != altre.m_voci.size())
        return false;
    for (size_t e = 0; e < m_voci.size(); ++e)
        if (m_voci[e].nome != altre.m_voci[e].nome || m_voci[e].liste != altre.m_voci[e].liste)
            return false;
    return true;
}

std::optional<RightsTables::ImageProblem> RightsTables::findImageProblem() const
{
    for (int e = 0; e < int(m_voci.size()); ++e) {
        for (int l = 1; l <= 2; ++l) {
            const auto &righe = m_voci[size_t(e)].liste[size_t(l - 1)];
            for (int r = 1; r <= NumRighe; ++r) {
                switch (checkNumber(righe[size_t(r - 1)])) {
                case NumberProblem::None:
                    break;
                case NumberProblem::NotADialSymbol:
                    return ImageProblem { ImageProblem::Kind::NotADialSymbol, e, l, r, 0 };
                case NumberProblem::TooLong:
                    return ImageProblem { ImageProblem::Kind::TooLong, e, l, r, 0 };
                }
            }
            // Numbers that are each valid can still overflow together: 64 rows of 15 symbols need
            // 64 * 16 = 1024 nibbles. Row 0 in the result means the list as a whole, and n tells
            // what it needs.
            const int n = nibbleNecessari(e, l);
            if (n > DimImmagine)
                return ImageProblem { ImageProblem::Kind::ListTooLong, e, l, 0, n };
        }
    }
    return std::nullopt;
}
