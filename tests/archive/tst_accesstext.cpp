#include "archive/accessdetails.h"
#include "archive/accesslog.h"
#include "lang/extratexts.h"
#include "viewer/viewerkeys.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using Kind = AccessDetails::Kind;

QString languageFile(const QString &name)
{
    return QStringLiteral(VOCARD_LANGUAGES_DIR "/") + name;
}

QJsonObject filter(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    QJsonObject o;
    for (const auto &v : values)
        o.insert(v.first, v.second);
    return o;
}

struct Row {
    const char *name;
    AccessDetails details;
    QString english;
    QString italian;
};

// Every kind at least once, counted ones with one and with many; the values
// (names, paths) are words of neither language.
QList<Row> rows()
{
    const QJsonObject wholeMasked = filter({ { "full", false } });
    const QJsonObject everything = filter({ { "from", "2026-01-01 00:00" },
        { "to", "2026-01-31 23:59" }, { "device", "Sede Roma" }, { "users", QJsonArray { 3, 5 } },
        { "categories", 2 }, { "number", true }, { "full", true } });
    const QJsonObject oneEach
        = filter({ { "users", QJsonArray { 7 } }, { "categories", 1 }, { "full", false } });
    const QString path = QStringLiteral("/srv/xq/nov.csv");
    return {
        { "calls shown", AccessDetails(Kind::CallsShown).set(QLatin1String("filter"), everything),
            "period 2026-01-01 00:00 to 2026-01-31 23:59; device \"Sede Roma\"; users 3 5; 2 "
            "categories; number filter set; full numbers",
            "periodo da 2026-01-01 00:00 a 2026-01-31 23:59; dispositivo \"Sede Roma\"; utenti 3 "
            "5; 2 categorie; filtro sul numero impostato; numeri completi" },
        { "calls shown, one of each",
            AccessDetails(Kind::CallsShown).set(QLatin1String("filter"), oneEach),
            "period start to end; user 7; 1 category; masked",
            "periodo da inizio a fine; utente 7; 1 categoria; numeri mascherati" },
        { "alerts shown",
            AccessDetails(Kind::AlertsShown)
                .set(QLatin1String("filter"), wholeMasked)
                .set(QLatin1String("every"), true),
            "alerts; period start to end; masked; every alert",
            "avvisi; periodo da inizio a fine; numeri mascherati; tutti gli avvisi" },
        { "calls exported",
            AccessDetails(Kind::CallsExported)
                .set(QLatin1String("filter"), wholeMasked)
                .set(QLatin1String("to"), path),
            "period start to end; masked; to " + path,
            "periodo da inizio a fine; numeri mascherati; in " + path },
        { "report written",
            AccessDetails(Kind::ReportWritten)
                .set(QLatin1String("filter"), wholeMasked)
                .set(QLatin1String("itemised"), true)
                .set(QLatin1String("to"), path),
            "period start to end; masked; itemised; to " + path,
            "periodo da inizio a fine; numeri mascherati; con l'elenco delle chiamate; in "
                + path },
        { "report printed",
            AccessDetails(Kind::ReportPrinted)
                .set(QLatin1String("filter"), wholeMasked)
                .set(QLatin1String("every"), true)
                .set(QLatin1String("printer"), "Xq-4"),
            "period start to end; masked; every alert; printer Xq-4",
            "periodo da inizio a fine; numeri mascherati; tutti gli avvisi; stampante Xq-4" },
        { "rights uploaded",
            AccessDetails(Kind::RightsUploaded)
                .set(QLatin1String("device"), "Sede Roma")
                .set(QLatin1String("lines"), 12),
            "device \"Sede Roma\", 12 lines", "dispositivo \"Sede Roma\", 12 righe" },
        { "rights uploaded, one line",
            AccessDetails(Kind::RightsUploaded)
                .set(QLatin1String("device"), "Sede Roma")
                .set(QLatin1String("lines"), 1),
            "device \"Sede Roma\", 1 line", "dispositivo \"Sede Roma\", 1 riga" },
        { "register cleared",
            AccessDetails(Kind::RegisterCleared).set(QLatin1String("device"), "Sede Roma"),
            "device \"Sede Roma\"", "dispositivo \"Sede Roma\"" },
        { "clock set",
            AccessDetails(Kind::ClockSet)
                .set(QLatin1String("device"), "Sede Roma")
                .set(QLatin1String("time"), "2026-12-01 09:12"),
            "device \"Sede Roma\" set to 2026-12-01 09:12",
            "dispositivo \"Sede Roma\" regolato su 2026-12-01 09:12" },
        { "retention step",
            AccessDetails(Kind::RetentionStep)
                .set(QLatin1String("devices"),
                    QJsonArray { QJsonObject { { "device", "Sede Roma" }, { "masked", 1 },
                                     { "digits", 3 }, { "reduced", 40 } },
                        QJsonObject { { "device", "Xq" }, { "masked", 2 }, { "digits", 4 },
                            { "reduced", 1 } } }),
            "Sede Roma: 1 call masked (3 digits), 40 calls reduced to counts; Xq: 2 calls masked "
            "(4 digits), 1 call reduced to counts",
            "Sede Roma: 1 chiamata mascherata (3 cifre), 40 chiamate ridotte ai conteggi; Xq: 2 "
            "chiamate mascherate (4 cifre), 1 chiamata ridotta ai conteggi" },
        { "categories stored",
            AccessDetails(Kind::CategoriesStored).set(QLatin1String("prefixes"), 9),
            "9 category prefixes", "9 prefissi di categoria" },
        { "categories stored, one",
            AccessDetails(Kind::CategoriesStored).set(QLatin1String("prefixes"), 1),
            "1 category prefix", "1 prefisso di categoria" },
        { "policy set",
            AccessDetails(Kind::PolicySet)
                .set(QLatin1String("whole"), 6)
                .set(QLatin1String("counts"), 1)
                .set(QLatin1String("digits"), 3),
            "whole archive: calls masked after 6 months, only counts after 1 month, last 3 "
            "digits hidden",
            "intero archivio: chiamate mascherate dopo 6 mesi, solo i conteggi dopo 1 mese, "
            "ultime 3 cifre nascoste" },
        { "policy set, never",
            AccessDetails(Kind::PolicySet)
                .set(QLatin1String("device"), "Xq")
                .set(QLatin1String("digits"), 4),
            "device \"Xq\": calls never masked, calls never reduced to counts, last 4 digits "
            "hidden",
            "dispositivo \"Xq\": chiamate mai mascherate, chiamate mai ridotte ai conteggi, "
            "ultime 4 cifre nascoste" },
        { "policy cleared", AccessDetails(Kind::PolicyCleared), "whole archive: policy cleared",
            "intero archivio: politica tolta" },
        { "batch removed",
            AccessDetails(Kind::BatchRemoved)
                .set(QLatin1String("batch"), 4)
                .set(QLatin1String("import"), true)
                .set(QLatin1String("device"), "Xq")
                .set(QLatin1String("calls"), 1),
            "batch 4: import of device \"Xq\", 1 call",
            "gruppo 4: importazione del dispositivo \"Xq\", 1 chiamata" },
        { "batch removed, unknown",
            AccessDetails(Kind::BatchRemoved).set(QLatin1String("batch"), 9), "batch 9",
            "gruppo 9" },
        { "log exported",
            AccessDetails(Kind::LogExported)
                .set(QLatin1String("from"), "2026-01-01 00:00")
                .set(QLatin1String("file"), path),
            "period 2026-01-01 00:00 to end; to " + path,
            "periodo da 2026-01-01 00:00 a fine; in " + path },
        { "alerts acknowledged",
            AccessDetails(Kind::AlertsAcknowledged)
                .set(QLatin1String("alerts"), 1)
                .set(QLatin1String("by"), "xq"),
            "1 alert acknowledged by xq", "1 avviso confermato da xq" },
        { "alerts acknowledged, many",
            AccessDetails(Kind::AlertsAcknowledged)
                .set(QLatin1String("alerts"), 12)
                .set(QLatin1String("by"), "%1"),
            "12 alerts acknowledged by %1", "12 avvisi confermati da %1" },
        { "archive copied", AccessDetails(Kind::ArchiveCopied).set(QLatin1String("to"), path),
            "to " + path, "in " + path },
    };
}

} // namespace

class TestAccessText : public QObject {
    Q_OBJECT

private slots:
    // Each kind in both languages, one and many; no English word in the
    // Italian lines; kept and read back as data.
    void everyKindInBothLanguages()
    {
        ExtraTexts english, italian;
        QVERIFY(english.loadLanguageFile(languageFile("English.lan")));
        QVERIFY(italian.loadLanguageFile(languageFile("Italiano.lan")));
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
        QSet<int> kinds;
        for (const Row &row : rows()) {
            kinds.insert(int(row.details.kind()));
            const std::optional<AccessDetails> back = AccessDetails::read(row.details.stored());
            QVERIFY2(back && back->kind() == row.details.kind(), row.name);
            QCOMPARE(back->values(), row.details.values());
            QCOMPARE(AccessText::details(*back, english), row.english);
            QCOMPARE(AccessText::details(*back, italian), row.italian);
            QCOMPARE(AccessText::details(*back, ExtraTexts()), row.english);
            QSet<QString> values, italianWords;
            for (const QRegularExpressionMatch &m :
                word.globalMatch(QString::fromUtf8(QJsonDocument(row.details.values()).toJson())))
                values << m.captured();
            for (const QRegularExpressionMatch &m : word.globalMatch(row.italian))
                italianWords << m.captured();
            for (const QRegularExpressionMatch &m : word.globalMatch(row.english))
                QVERIFY2(values.contains(m.captured()) || !italianWords.contains(m.captured()),
                    qPrintable(QStringLiteral("%1: %2").arg(row.name, m.captured())));
        }
        QCOMPARE(kinds.size(), AccessDetails::KindCount);
    }

    // What is not data this version knows is shown as stored: an earlier
    // version's free text, a later version's kind, a text that only looks like data.
    void otherDetailsAsStored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("free text") << "1 alerts acknowledged by anna";
        QTest::newRow("later kind") << R"({"kind":"devices-listed","count":3})";
        QTest::newRow("no kind") << R"({"count":3})";
        QTest::newRow("broken") << R"({"kind":"calls-shown")";
        QTest::newRow("empty") << "";
    }
    void otherDetailsAsStored()
    {
        QFETCH(QString, stored);
        ExtraTexts italian;
        QVERIFY(italian.loadLanguageFile(languageFile("Italiano.lan")));
        AccessEntry e;
        e.details = stored;
        QVERIFY(!AccessDetails::read(stored));
        QCOMPARE(AccessText::details(e, italian), stored);
    }

    // The plural rule of the language; a file that gives the plural alone
    // says every count its way.
    void countedByTheLanguagesRule()
    {
        using K = ViewerKey;
        ExtraTexts t;
        for (const qint64 n : { 0, 1, 2, 21 })
            QCOMPARE(t.counted(K::MessUnaChiamata, K::MessNumChiamate, n).arg(n),
                n == 1 ? QStringLiteral("1 call") : QStringLiteral("%1 calls").arg(n));
        t.load({ QStringLiteral("CodiceLingua=fr"), QStringLiteral("MessUnaChiamata=%1 appel"),
            QStringLiteral("MessNumChiamate=%1 appels") });
        QCOMPARE(t.counted(K::MessUnaChiamata, K::MessNumChiamate, 0).arg(0), "0 appel");
        QCOMPARE(t.counted(K::MessUnaChiamata, K::MessNumChiamate, 2).arg(2), "2 appels");
        t.load({ QStringLiteral("MessNumChiamate=%1 Anrufe") });
        QCOMPARE(t.counted(K::MessUnaChiamata, K::MessNumChiamate, 1).arg(1), "1 Anrufe");
    }
};

QTEST_APPLESS_MAIN(TestAccessText)
#include "tst_accesstext.moc"
