#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class Stringhe;

// The dialling rights of every entry: entry 0 is for everyone, entries 1..N-1
// are the users, entry N holds the free numbers. Each entry has a name and two
// lists of 64 rows (list 1 prefixes, list 2 preselection codes); an empty row
// holds no number. TabUte is the 512-byte device image built from the lists.
class RightsTables {
public:
    static constexpr int NumRighe = 64;
    static constexpr int DimImmagine = 512;
    // The largest device; the rights file has no more entries than it has.
    static constexpr int MaxUtenti = 32;

    enum class Ruolo { Chiunque, Utente, Liberi };

    // Where the image cannot carry the tables as they stand: the number at
    // (voce, lista, riga) is not encodable, or the list needs more than 512
    // nibbles (riga is then 0 and nibbles the number needed).
    struct ImageProblem {
        enum class Kind { NotADialSymbol, TooLong, ListTooLong };
        Kind kind;
        int voce;
        int lista;
        int riga;
        int nibbles;
    };

    // Tables for 8 users, every name and number empty (until ImpostaNumUtenti).
    RightsTables();

    // Tables anew for N users: names, lists and image all empty.
    void crea(quint8 N);
    // What the tables hold after a change of the number of users: empty tables,
    // the default free numbers, the default names, NomiDaFile false.
    void ImpostaNumUtenti(quint8 N, const Stringhe &oggetto);
    // Default names of every entry in the language of oggetto.
    void RigeneraNomi(const Stringhe &oggetto);
    // After a change of language: the names that are the default of their
    // entry in any of these languages (or empty) take the new language's
    // default; a name the operator typed stays as it is.
    void RigeneraNomiPredefiniti(const Stringhe &nuova, const QList<Stringhe> &lingue);

    quint8 NumUtenti() const { return m_numUtenti; }
    quint8 NumVoci() const { return quint8(m_numUtenti + 1); }
    Ruolo ruolo(int voce) const;

    // Every index comes in one order: the entry (voce), the list (1 prefixes, 2
    // preselection codes), the row (1..64).
    // Out-of-range indexes read as empty and are ignored when written.
    QString NomiUtenti(int voce) const;
    void setNomeUtente(int voce, const QString &nome);
    QString DirittiUtente(int voce, int lista, int riga) const;
    void setDirittiUtente(int voce, int lista, int riga, const QString &numero);

    bool NomiDaFile() const { return m_nomiDaFile; }
    void setNomiDaFile(bool v) { m_nomiDaFile = v; }

    // Rebuilds TabUte of every entry from the lists.
    void CreaTabUte();
    // The image as last built by CreaTabUte (512 bytes; empty for a bad index).
    QByteArray TabUte(int voce) const;
    // The image of one entry built from its lists now.
    QByteArray creaImmagine(int voce) const;

    // 512 minus the nibbles the numbers of the list need; negative when they do
    // not fit.
    int spazioLibero(int voce, int lista) const;
    // Nibbles the stream of a list needs up to the end of its last number.
    int nibbleNecessari(int voce, int lista) const;

    // Removes the number of one row; the rows below move up and close the gap.
    void EliminaElemento(int voce, int lista, int riga);

    // Same number of users, names and lists (the images are not compared).
    bool stessoContenuto(const RightsTables &altre) const;

    // The first place, entry by entry and list by list, the image cannot hold.
    std::optional<ImageProblem> findImageProblem() const;

private:
    struct Voce {
        QString nome;
        std::array<std::array<QString, NumRighe>, 2> liste;
        QByteArray immagine;
    };

    bool valida(int voce) const { return voce >= 0 && voce < int(m_voci.size()); }
    static bool valida(int lista, int riga)
    {
        return lista >= 1 && lista <= 2 && riga >= 1 && riga <= NumRighe;
    }

    quint8 m_numUtenti = 0;
    std::vector<Voce> m_voci;
    bool m_nomiDaFile = false;
};
