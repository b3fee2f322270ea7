/*
 * Tests how archived calls are categorised, masked, filtered, sorted, totalled and written out,
 * often by getting one answer in two ways and comparing them. initTestCase() fills a shared
 * archive with a fixed set of nine calls, and the tests that only read go through a CallViewQuery
 * built from the shared categories and names. Tests that import, rename users, change categories
 * or upgrade open archives of their own, so the rows expected from the shared one stay valid. Two
 * helpers carry the main comparisons: counts per day against a count of the calls, and stored
 * category keys against categories worked out from the numbers. After a change of categories both
 * need the counts or keys to be made again first.
 */
#include "archive/archivekeys.h"
#include "archivefixture.h"

#include "archive/callarchive.h"
#include "archive/callcategories.h"
#include "archive/callkeys.h"
#include "archive/callsummary.h"
#include "lang/extratexts.h"
#include "support/files.h"
#include "viewer/archivepreparation.h"
#include "viewer/callreport.h"
#include "viewer/callrowsmodel.h"
#include "viewer/callview.h"
#include "viewer/csvwriter.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test passes table columns through QVariant, so the types used with addColumn() and QFETCH
// must be known to the meta-type system. Counts needs no declaration, since Qt handles a QMap of
// known types itself, but it does need the alias: the comma in QMap<int, qint64> would split the
// arguments of the QFETCH macro.
Q_DECLARE_METATYPE(CallFilter)
Q_DECLARE_METATYPE(CallColumn)

using Counts = QMap<int, qint64>;

// Qt Test runs only the private slots, initTestCase() before the others, and runs a slot once per
// row where a slot of the same name ending in _data exists. The helpers stay above the slots
// section so that they are not run as tests. The members are set up once and then only read, so no
// test depends on another having run.
class TstCallView : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first and the database file is closed before the
    // directory is removed. The tests with a directory and an archive of their own keep the same
    // order.
    CallArchive m_archive;
    // No language file is loaded into it, so it gives the built-in texts, which are the English
    // names and headings in the expected rows. Tests of another language load a second ExtraTexts
    // and leave this one alone.
    ExtraTexts m_texts;
    CallCategories m_categories;
    EntryNameBook m_names;

    // A category's number is its position in names(). A text that is not a category name gives -1,
    // for which QVector::value() answers 0, so a missing category shows up in totalsPerCategory()
    // as a wrong count and not as a read out of range.
    int cat(ExtraTexts::Key key) const
    {
        return int(m_categories.names().indexOf(m_texts.text(key)));
    }
    QStringList column(CallRowsModel &model, CallColumn c)
    {
        // The model holds only the chunks fetched so far, so rowCount() is the full count only
        // once canFetchMore() is false. Without this loop a long list would be compared by its
        // first chunk alone.
        while (model.canFetchMore())
            model.fetchMore();
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, int(c))).toString();
        return out;
    }

    // The cells of totals as sorted text, to compare two ways of counting.
    static QStringList cellTexts(const CallTotals &t)
    {
        QStringList out;
        for (const CallTotals::Cell &c : t.cells)
            out << QStringLiteral("%1 %2 %3 %4: %5")
                       .arg(c.day)
                       .arg(c.device)
                       .arg(c.user)
                       .arg(c.category)
                       .arg(c.calls);
        // The two ways of counting may give their cells in different orders. Sorting the texts
        // leaves only the content to compare, and a cell present twice or missing still makes the
        // lists differ.
        out.sort();
        return out;
    }
    // Every filter the counts per day answer gives what the calls give.
    void compareDayTotals(QSqlDatabase db, const CallCategories &categories)
    {
        const CallViewQuery query(categories, m_names);
        // This is -1 where the categories have no such name, as with the empty rules at the end of
        // dayTotalsMatchTheCalls(). Both ways of counting are given the same set, so the
        // comparison holds there too.
        const int mobile = int(categories.names().indexOf(m_texts.text(ArchiveKey::NomeCatMobile)));
        // The first filter keeps its defaults and takes in every call. The last one joins period,
        // user and category, to show that the conditions narrow each other in both ways of
        // counting.
        QList<CallFilter> filters(7);
        filters[1].from = CallFilter::startOfDay(QDate(2026, 2, 1));
        filters[1].to = CallFilter::endOfDay(QDate(2026, 2, 28));
        filters[2].to = CallFilter::endOfDay(QDate(2026, 1, 31)); // undated calls are in no period
        filters[3].users = { 1, 3 };
        filters[4].device = QStringLiteral("Warehouse");
        // The other category has no prefix of its own: it is what remains when no rule matches.
        // Asking for it together with a category that has rules covers both kinds in one filter.
        filters[5].categories = { mobile, categories.otherIndex() };
        filters[6].from = CallFilter::startOfDay(QDate(2026, 1, 5));
        filters[6].users = { 2 };
        filters[6].categories = { categories.otherIndex() };
        // The check macros return from the function they stand in. A failed filter therefore ends
        // this helper with the failure recorded, while the test that called it goes on with its
        // next line.
        for (const CallFilter &f : filters) {
            QString error;
            // An empty optional here means that the counts cannot answer the filter or were kept
            // by other prefixes. The filters above use whole days, users, devices and categories,
            // so an answer is required for each; only the count of the calls below reports an
            // error text.
            const std::optional<CallTotals> days = readDayTotals(db, query, f);
            const std::optional<CallTotals> calls = readCallTotals(db, query, f, &error);
            QVERIFY(days);
            QVERIFY2(calls, qPrintable(error));
            QCOMPARE(cellTexts(*days), cellTexts(*calls));
            // Cells hold category numbers, which mean something only against the same list of
            // categories, so its length has to agree as well.
            QCOMPARE(days->categoryCount, calls->categoryCount);
        }
    }

    // The default categories and one more, which moves every number after it.
    CallCategories withCity() const
    {
        QList<CategoryRule> rules = m_categories.rules();
        // The default rules already have shorter prefixes that take numbers beginning with 0612,
        // so this rule also moves calls out of an existing category, by the rule of the longest
        // prefix. Both the names and the prefixes change, which makes the kept keys and the kept
        // counts out of date together.
        rules.append({ QStringLiteral("0612"), QStringLiteral("City") });
        return CallCategories(rules, m_texts.text(ArchiveKey::NomeCatAltro));
    }

    // Takes the archive back to the version before the category keys, or
    // before the counts per day too, and opens it again.
    static bool downgrade(CallArchive &archive, const QString &path, bool beforeCounts)
    {
        {
            // The inner block destroys the query before close() below, so no statement is still
            // open on the connection when the archive lets go of it.
            QSqlQuery q(archive.database());
            // The index goes first because SQLite refuses to drop a column that an index uses. IF
            // EXISTS allows for an archive where that index has not been made.
            QStringList statements { "DROP INDEX IF EXISTS records_view_category",
                "ALTER TABLE records DROP COLUMN category", "DROP TABLE call_categories",
                "ALTER TABLE records DROP COLUMN hidden", "DROP TABLE retention_policy",
                "DROP TABLE reduced_days" };
            for (const char *column : { "calls_added", "frames_refused", "first_record_id",
                     "last_record_id", "alerts_due" })
                statements << QStringLiteral("ALTER TABLE downloads DROP COLUMN ") + column;
            statements << "DROP TABLE alerts"
                       << "DROP TABLE alert_rule_texts"
                       << "ALTER TABLE access_log DROP COLUMN db_user"
                       << "ALTER TABLE access_log DROP COLUMN line_hash"
                       << "ALTER TABLE devices DROP COLUMN clock_set_at";
            if (beforeCounts)
                statements << "DROP TABLE call_days"
                           << "DROP TABLE call_prefixes";
            // Stops at the first statement that fails. No transaction is begun here, so the
            // statements before it stay done; the callers check the result and do not go on with a
            // half-changed archive.
            for (const QString &statement : statements)
                if (!q.exec(statement))
                    return false;
            if (!q.prepare(QStringLiteral("UPDATE schema_version SET version = ?")))
                return false;
            // The version has to match the tables left above: 2 when the counts per day are gone
            // too, 3 when only the later additions are. It is what tells open() which upgrades to
            // make.
            q.addBindValue(beforeCounts ? 2 : 3);
            if (!q.exec())
                return false;
        }
        archive.close();
        return archive.open(path);
    }

    // The calls a sort or a filter by category takes through the keys are
    // those it takes working out each number's category, in the same order.
    void compareKeys(QSqlDatabase db, const CallCategories &categories)
    {
        const CallViewQuery keyed(categories, m_names);
        // Succeeds only when the keys in the archive are those of these categories, and from then
        // on this query reads the stored category. The second query is not told to follow the
        // archive, so it works the category out from the digits and serves as the reference.
        QVERIFY(keyed.followArchive(db));
        const CallViewQuery workedOut(categories, m_names);
        QVERIFY(!workedOut.keyed());
        QSqlQuery q(db);
        // A record that has a user must have a key, whether it was there when the keys were made
        // or imported later. Records without a user are left out of the check, since they may have
        // no category.
        QVERIFY(q.exec(QStringLiteral(
                    "SELECT COUNT(*) FROM records WHERE user_no IS NOT NULL AND category IS NULL"))
            && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QList<CallFilter> filters(3);
        // The numbers are positions, so they fit any list with at least two names. Position 0 is
        // tested on its own below, where a test for zero in place of a test for absence would go
        // wrong.
        filters[1].categories = { 1, categories.otherIndex() };
        filters[2].categories = { 0 };
        filters[2].from = CallFilter::startOfDay(QDate(2026, 2, 1));
        for (const CallFilter &f : filters)
            for (const auto &[column, descending] :
                { qMakePair(CallColumn::Category, false), qMakePair(CallColumn::Category, true),
                    qMakePair(CallColumn::DateTime, false) }) {
                QStringList rows[2];
                for (int i = 0; i < 2; ++i) {
                    // The first pass reads by the keys, the second works the categories out. The
                    // rows are compared in the order they arrive, so calls of equal category must
                    // also follow each other alike.
                    const SqlPart sql = (i ? workedOut : keyed).rows(f, column, descending);
                    QVERIFY(sql.prepare(q) && q.exec());
                    while (q.next())
                        rows[i] << q.value(0).toString() + q.value(1).toString()
                                + q.value(2).toString() + q.value(3).toString();
                }
                QCOMPARE(rows[0], rows[1]);
                // Two empty lists would be equal and prove nothing, so the unfiltered query must
                // give rows. With a category filter an empty result is allowed, because an archive
                // need not hold calls of that category.
                if (f.categories.isEmpty())
                    QVERIFY(!rows[0].isEmpty());
            }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_archive.open(m_dir.filePath(QStringLiteral("a.sqlite"))));
        QVERIFY(archiveCalls(m_archive, QStringLiteral("Office"), officeCalls()));
        // The position in the list is the user number: 0 is Everyone, 1 Mario and 2 Anna. User 3
        // also makes calls but gets no name, which is why the tables expect the built-in form User
        // 3.
        QVERIFY(m_archive.setEntryNames(QStringLiteral("Office"),
            { QStringLiteral("Everyone"), QStringLiteral("Mario"), QStringLiteral("Anna") }));
        QVERIFY(ArchivePreparation::makeIndexes(m_archive.database(), m_archive.dialect()));
        // once more: already there
        QVERIFY(ArchivePreparation::makeIndexes(m_archive.database(), m_archive.dialect()));
        // Built here and not where it is declared, because the rules take their names from
        // m_texts. The last argument names the category for numbers that no prefix matches.
        m_categories = CallCategories(
            CallCategories::defaultRules(m_texts), m_texts.text(ArchiveKey::NomeCatAltro));
        m_names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
        // Takes over the names stored above, so it has to come after setEntryNames(). Names stored
        // later would not be in the book until it is loaded again.
        loadEntryNames(m_archive.database(), m_names);
    }

    // The rows cover a short prefix that also matches under a longer one, a number equal to its
    // prefix, one shorter than the prefix, and numbers that no rule takes. For 0039061234 both 0
    // and 00 match and the longer gives Int; 8 is no match for 80, so it falls to Other.
    void longestPrefixWins_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("category");
        QTest::newRow("0 under 00") << "0039061234"
                                    << "Int";
        QTest::newRow("0 alone") << "0612345"
                                 << "Geo";
        QTest::newRow("800 under 80") << "800123"
                                      << "Free";
        QTest::newRow("80 alone") << "8021"
                                  << "Eighty";
        QTest::newRow("exactly the prefix") << "80"
                                            << "Eighty";
        QTest::newRow("shorter than a prefix") << "8"
                                               << "Other";
        QTest::newRow("no prefix") << "9123"
                                   << "Other";
        QTest::newRow("empty number") << ""
                                      << "Other";
    }
    // The rule is written twice in the program, once for a number in memory and once as SQL, and
    // both must give the same category for the same digits. The second rule for 0 has to lose to
    // the first, so 0612345 stays Geo.
    void longestPrefixWins()
    {
        QFETCH(QString, digits);
        QFETCH(QString, category);
        // Written short first, so the order of the file is not what decides.
        const CallCategories c({ { "0", "Geo" }, { "80", "Eighty" }, { "00", "Int" },
                                   { "800", "Free" }, { "0", "Duplicate ignored" } },
            QStringLiteral("Other"));
        QCOMPARE(c.categoryOf(digits), category);
        // The database gives the same category.
        QSqlQuery q(m_archive.database());
        // The statement is put together from parts that carry their own bound values. The values
        // must follow the order of the placeholders: those of the category expression first, the
        // digits in the subquery last.
        SqlPart sql { QStringLiteral("SELECT "), {} };
        sql += c.sqlIndex(QStringLiteral("v"));
        sql += SqlPart { QStringLiteral(" FROM (SELECT ? AS v) t"), { digits } };
        QVERIFY(sql.prepare(q) && q.exec() && q.next());
        // The SQL gives a position and not a name, so it is looked up in names() before comparing.
        QCOMPARE(c.names().at(q.value(0).toInt()), category);
    }

    // The default categories are kept by their built-in names: each language
    // shows its own, both number them alike, and a typed name stays as typed.
    void categoriesInEachLanguage()
    {
        using K = ArchiveKey;
        ExtraTexts italian;
        QVERIFY(italian.loadLanguageFile(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan")));
        const QString mobileIt = italian.text(K::NomeCatMobile);
        // Guards the rest of the test: if the Italian file gave the built-in word, the later
        // checks could not tell a translated name from an untranslated one.
        QCOMPARE_NE(mobileIt, m_texts.text(K::NomeCatMobile));

        // A new archive given its categories by an Italian window.
        CallArchive archive;
        QVERIFY(archive.open(m_dir.filePath(QStringLiteral("languages.sqlite"))));
        // The Italian categories are asked for first, so the rules stored at that moment come from
        // a window in that language. The check of categoryTable() below shows that the stored
        // names are still the built-in ones.
        const CallCategories inItalian = archive.categories(italian, QString());
        const CallCategories inEnglish = archive.categories(m_texts, QString());
        QVERIFY(inItalian.names().contains(mobileIt));
        QVERIFY(!inItalian.names().contains(m_texts.text(K::NomeCatMobile)));
        QVERIFY(inEnglish.names().contains(m_texts.text(K::NomeCatMobile)));
        QCOMPARE(inItalian.names().last(), italian.text(K::NomeCatAltro));
        QCOMPARE(inItalian.categoryOf("3351234"), mobileIt);
        QCOMPARE(inEnglish.categoryOf("3351234"), m_texts.text(K::NomeCatMobile));
        QCOMPARE(CallKeys::of(inItalian), CallKeys::of(inEnglish));
        QCOMPARE(archive.categoryTable()->rules, CallCategories::defaultRules(m_texts));

        // The operator's own names, in whatever language, are kept as typed;
        // a default name typed in the window's language is the default category.
        const QList<CategoryRule> typed { { "3", mobileIt }, { "0612", "Citt\u00e0" },
            { "39", "Mobile phones" } };
        const QList<CategoryRule> stored = CallCategories::storedRules(typed, italian);
        QCOMPARE(stored,
            (QList<CategoryRule> {
                { "3", "Mobile" }, { "0612", "Citt\u00e0" }, { "39", "Mobile phones" } }));
        QCOMPARE(CallCategories::shownRules(stored, italian), typed);
        QVERIFY(archive.setCategoryRules(stored));
        const CallCategories edited = archive.categories(italian, QString());
        QCOMPARE(edited.categoryOf("0612"), QStringLiteral("Citt\u00e0"));
        // Both 3 and 39 match 391, and the longer one decides, so the typed name wins over the
        // default category.
        QCOMPARE(edited.categoryOf("391"), QStringLiteral("Mobile phones"));
        QCOMPARE(archive.categories(m_texts, QString()).categoryOf("0612"),
            QStringLiteral("Citt\u00e0"));

        // A rule naming the "other" category in the built-in language joins it.
        const CallCategories withOther(
            { { "7", "Other" } }, italian.text(K::NomeCatAltro), &italian);
        // The rule for 7 adds no name: its built-in Other is translated and found equal to the
        // last category. Two entries with the same text would split the calls between two numbers
        // and two lines of a total.
        QCOMPARE(withOther.names(), QStringList { italian.text(K::NomeCatAltro) });
        QCOMPARE(withOther.indexOf("71"), withOther.otherIndex());

        // A categories file in Italian, imported, is kept by the built-in names.
        const QString file = m_dir.filePath(QStringLiteral("categorie.txt"));
        QVERIFY(CallCategories::save(file, CallCategories::defaultRules(italian)));
        CallArchive::Options options;
        // The archive turns the names of a categories file into stored names and back by these
        // texts. Without them the Italian names in the file would be taken for names of the
        // operator's own and kept as they are.
        options.texts = italian;
        CallArchive fromFile(options);
        QVERIFY(fromFile.open(m_dir.filePath(QStringLiteral("imported.sqlite"))));
        QVERIFY(fromFile.importCategories(file));
        QCOMPARE(fromFile.categoryTable()->rules, CallCategories::defaultRules(m_texts));
        QVERIFY(fromFile.exportCategories(file));
        QCOMPARE(CallCategories::readFile(file), CallCategories::defaultRules(italian));
    }

    void categoriesFile()
    {
        const QString path = m_dir.filePath(CallCategories::fileName());
        QString error;
        // There is no file at this path yet, so the first call writes the default rules and
        // returns them. The second call, further down, finds the file and has to take it as
        // edited.
        const CallCategories created = CallCategories::loadOrCreate(path, m_texts, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(created.rules().size(), 8);
        QVERIFY(readBytes(path).startsWith("00\tInternational\r\n"));

        // Goes through what an edited file may hold: a byte order mark, a comment, text outside
        // ASCII, a line without a tab, a blank line, one without a prefix, and both kinds of line
        // end. Only the lines for 39 and 3 are rules; the others are passed over without spoiling
        // those after them.
        writeBytes(path,
            QByteArray("\xEF\xBB\xBF# comment\r\n39\tEstero \xC3\xA8\r\nno tab here\r\n\r\n"
                       "\tno prefix\r\n3\tMobile\n"));
        const CallCategories edited = CallCategories::loadOrCreate(path, m_texts);
        QCOMPARE(edited.rules(),
            (QList<CategoryRule> {
                { "39", QString::fromUtf8("Estero \xC3\xA8") }, { "3", "Mobile" } }));
        QCOMPARE(edited.categoryOf("3912"), QString::fromUtf8("Estero \xC3\xA8"));
        QCOMPARE(edited.names().last(), m_texts.text(ArchiveKey::NomeCatAltro));
    }

    // A period runs to the end of its month or year even when today is earlier: on 10 February
    // 2028 this month ends on the 29th. Last month seen from 31 January 2027 is the whole of
    // December 2026, so the step back must change the year and must not carry the day along.
    void periods_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("this month, leap February")
            << int(CallPeriod::ThisMonth) << QDate(2028, 2, 10) << QDate(2028, 2, 1)
            << QDate(2028, 2, 29);
        QTest::newRow("last month across the year")
            << int(CallPeriod::LastMonth) << QDate(2027, 1, 31) << QDate(2026, 12, 1)
            << QDate(2026, 12, 31);
        QTest::newRow("this year") << int(CallPeriod::ThisYear) << QDate(2026, 7, 4)
                                   << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    }
    void periods()
    {
        QFETCH(int, kind);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        CallPeriod p;
        p.kind = CallPeriod::Kind(kind);
        QCOMPARE(p.from(today), std::optional<QDate>(from));
        QCOMPARE(p.to(today), std::optional<QDate>(to));
        // A default period has no start, which is an empty optional and not a date, so code that
        // builds a filter from it must leave that bound out.
        QVERIFY(!CallPeriod().from(today));
    }

    // depth: the digits the policy hides; hidden: those retention already
    // deleted from the stored number, shown as x and never hidden twice.
    void masking_data()
    {
        // The columns masked and full give the text for the same number without and with the right
        // to see all digits. Even the full text keeps an x for each digit retention deleted,
        // because those digits are no longer stored.
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("hidden");
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QString>("full");
        QTest::newRow("long") << "0612345" << 3 << 0 << "0612xxx"
                              << "0612345";
        QTest::newRow("three") << "112" << 3 << 0 << "xxx"
                               << "112";
        QTest::newRow("short") << "12" << 3 << 0 << "xx"
                               << "12";
        QTest::newRow("empty") << "" << 3 << 0 << ""
                               << "";
        QTest::newRow("four") << "0612345" << 4 << 0 << "061xxxx"
                              << "0612345";
        QTest::newRow("stored masked") << "0612" << 3 << 3 << "0612xxx"
                                       << "0612xxx";
        // Four digits stored and three deleted make a number of seven. A depth of 4 leaves the
        // first three and hides four, giving 061xxxx: the larger of depth and hidden counts, not
        // their sum, and it is limited to the length of the number, as the rows with 112 and 12
        // show.
        QTest::newRow("stored by 3, shown by 4") << "0612" << 4 << 3 << "061xxxx"
                                                 << "0612xxx";
        QTest::newRow("stored by 4, shown by 3") << "061" << 3 << 4 << "061xxxx"
                                                 << "061xxxx";
    }
    void masking()
    {
        QFETCH(QString, digits);
        QFETCH(int, depth);
        QFETCH(int, hidden);
        QFETCH(QString, masked);
        QFETCH(QString, full);
        QCOMPARE(maskedNumber(digits, false, depth, hidden), masked);
        QCOMPARE(maskedNumber(digits, true, depth, hidden), full);
    }

    // Each row states the total and the same calls split by user and by month, so the two maps
    // must add up to the total. Users and months without calls have no entry at all, not an entry
    // of 0, since the maps are compared whole.
    void totals_data()
    {
        QTest::addColumn<CallFilter>("filter");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<Counts>("perUser");
        QTest::addColumn<Counts>("perMonth");

        QTest::newRow("everything")
            << CallFilter {} << qint64(9) << Counts { { 1, 4 }, { 2, 3 }, { 3, 2 } }
            << Counts { { 202601, 3 }, { 202602, 3 }, { 202603, 3 } };
        CallFilter feb;
        feb.from = CallFilter::startOfDay(QDate(2026, 2, 1));
        feb.to = CallFilter::endOfDay(QDate(2026, 2, 28));
        QTest::newRow("February") << feb << qint64(3) << Counts { { 1, 1 }, { 2, 1 }, { 3, 1 } }
                                  << Counts { { 202602, 3 } };
        CallFilter lastMinute;
        // The last of the nine calls is at 23:59, so this row fails if the end of a day is taken
        // as its beginning or leaves out its last minute.
        lastMinute.from = CallFilter::startOfDay(QDate(2026, 3, 31));
        lastMinute.to = CallFilter::endOfDay(QDate(2026, 3, 31));
        QTest::newRow("the last day to its last minute")
            << lastMinute << qint64(1) << Counts { { 1, 1 } } << Counts { { 202603, 1 } };
        // Ends within a day: the counts per day cannot answer it.
        CallFilter minutes;
        // Leaves out the call of 5 January at 09:00 and the one of 31 March at 23:59. Both are of
        // user 1, so the total falls from 9 to 7, his count from 4 to 2, and January and March
        // from 3 to 2 each.
        minutes.from = QDateTime(QDate(2026, 1, 5), QTime(9, 30));
        minutes.to = QDateTime(QDate(2026, 3, 31), QTime(23, 58));
        QTest::newRow("to the minute")
            << minutes << qint64(7) << Counts { { 1, 2 }, { 2, 3 }, { 3, 2 } }
            << Counts { { 202601, 2 }, { 202602, 3 }, { 202603, 2 } };
        CallFilter empty;
        empty.from = CallFilter::startOfDay(QDate(2025, 6, 1));
        empty.to = CallFilter::endOfDay(QDate(2025, 6, 30));
        QTest::newRow("empty period") << empty << qint64(0) << Counts {} << Counts {};
        CallFilter users;
        users.users = { 1, 3 };
        QTest::newRow("users 1 and 3") << users << qint64(6) << Counts { { 1, 4 }, { 3, 2 } }
                                       << Counts { { 202601, 2 }, { 202602, 2 }, { 202603, 2 } };
        CallFilter otherDevice;
        otherDevice.device = QStringLiteral("Warehouse");
        QTest::newRow("a device without calls")
            << otherDevice << qint64(0) << Counts {} << Counts {};
        CallFilter wildcard;
        // The percent sign stands for any text in SQL LIKE, so unless it is escaped this filter
        // would match all nine calls. Full numbers are switched on so that masking cannot be the
        // reason for the empty result.
        wildcard.numberContains = QStringLiteral("%");
        wildcard.fullNumbers = true;
        QTest::newRow("% is no wildcard") << wildcard << qint64(0) << Counts {} << Counts {};
    }
    void totals()
    {
        QFETCH(CallFilter, filter);
        QFETCH(qint64, total);
        QFETCH(Counts, perUser);
        QFETCH(Counts, perMonth);
        const CallViewQuery query(m_categories, m_names);
        QString error;
        // Has to be right for filters the counts per day can answer and for those they cannot,
        // such as the row limited to the minute. The caller is not told which source was used.
        const std::optional<CallTotals> t = readTotals(m_archive.database(), query, filter, &error);
        QVERIFY2(t, qPrintable(error));
        QCOMPARE(t->total(), total);
        QCOMPARE(t->perUser(), perUser);
        QCOMPARE(t->perMonth(), perMonth);

        CallRowsModel model(query);
        model.setFilter(filter);
        QVERIFY(model.reload(m_archive.database()));
        // The table and the totals are read by separate queries. The rows fetched to the end must
        // be as many as the total says, or the view would show a sum that does not fit its list.
        QCOMPARE(qint64(column(model, CallColumn::User).size()), total);
    }

    // Two rules meet here. A field with a comma, a quote or a line break is put in quotes with its
    // own quotes doubled, and a field that begins with =, +, -, @ or a tab gets an apostrophe in
    // front. The HYPERLINK field needs both, while 0612 and a=b stay as they are, because only the
    // first character counts for the second rule.
    void csvWriter()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        CsvWriter csv(out);
        csv.writeRow({ "a", "b,c", "say \"hi\"", "two\r\nlines", "città" });
        csv.writeRow({ "", "x" });
        // What a spreadsheet would run as a formula is kept as text.
        csv.writeRow({ "=HYPERLINK(\"x\")", "+1", "-2", "@SUM(A1)", "\tx", "0612", "a=b" });
        QCOMPARE(out.data(),
            QByteArray("\xEF\xBB\xBF"
                       "a,\"b,c\",\"say \"\"hi\"\"\",\"two\r\nlines\",citt\xC3\xA0\r\n"
                       ",x\r\n"
                       "\"'=HYPERLINK(\"\"x\"\")\",'+1,'-2,'@SUM(A1),'\tx,0612,a=b\r\n"));
    }

    // The one CSV of the window and vocardctl: names and categories, the
    // numbers masked unless asked for, fields quoted as RFC 4180 has it, and
    // nothing left behind where the file cannot be written.
    void csv()
    {
        const CallViewQuery query(m_categories, m_names);
        CallFilter anna;
        anna.users = { 2 };
        const QString out = m_dir.filePath(QStringLiteral("anna.csv"));
        CallCsv::Failure failure;
        // The result is the number of calls written, without the heading line. An empty optional
        // means failure, which is why it is compared with an optional and not with a plain number.
        QCOMPARE(CallCsv::write(m_archive.database(), query, anna, out, m_texts, &failure),
            std::optional<qint64>(3));
        QCOMPARE(readBytes(out),
            QByteArray("\xEF\xBB\xBF"
                       "Device,Date,Time,User,Name,Number,Category\r\n"
                       "Office,2026-01-20,11:00,2,Anna,00441234xxx,International\r\n"
                       "Office,2026-02-02,12:00,2,Anna,800123xxx,Toll-free\r\n"
                       "Office,2026-03-15,16:00,2,Anna,3471112xxx,Mobile\r\n"));
        anna.fullNumbers = true;
        QVERIFY(CallCsv::write(m_archive.database(), query, anna, out, m_texts, &failure));
        QVERIFY(readBytes(out).contains(",00441234567,"));

        // In Italian: the headings and the default categories alike.
        ExtraTexts italian;
        QVERIFY(italian.loadLanguageFile(QStringLiteral(VOCARD_LANGUAGES_DIR "/Italiano.lan")));
        // The rules hold the built-in names; the texts given as the last argument make the
        // categories show the Italian ones. Passing Italian texts to write() alone would translate
        // the headings but not the category column.
        const CallCategories inItalian(
            m_categories.rules(), italian.text(ArchiveKey::NomeCatAltro), &italian);
        const CallViewQuery italianQuery(inItalian, m_names);
        QVERIFY(CallCsv::write(m_archive.database(), italianQuery, anna, out, italian, &failure));
        const QString written = QString::fromUtf8(readBytes(out));
        QVERIFY2(readBytes(out).startsWith(QByteArray("\xEF\xBB\xBF")
                     + "Dispositivo,Data,Ora,Utente,Nome,Numero,Categoria\r\n"),
            qPrintable(written));
        QVERIFY(written.endsWith(QStringLiteral(",Cellulari\r\n")));

        // The directory does not exist, so the file cannot be opened. The failure must be laid to
        // the file and not to the archive, with a text to show.
        const QString nowhere = m_dir.filePath(QStringLiteral("no/such/out.csv"));
        QVERIFY(!CallCsv::write(m_archive.database(), query, anna, nowhere, m_texts, &failure));
        QVERIFY(!failure.archive);
        QVERIFY(!failure.text.isEmpty());
        QVERIFY(!QFile::exists(nowhere));
    }

    // A renamed user shows the name of each call's day: the old one before
    // the change, the new one from its day on (and the old one again when he
    // is renamed back), in the table (in time order and sorted by name), the
    // CSV, the report's calls and its totals per user (one line a name).
    void renamedUser()
    {
        QTemporaryDir dir;
        CallArchive archive;
        QVERIFY(archive.open(dir.filePath(QStringLiteral("renamed.sqlite"))));
        QVERIFY(archiveCalls(archive, QStringLiteral("Office"),
            { { 3, "2025-09-14 23:59", "0612345" }, { 3, "2025-09-15 00:00", "0612347" },
                { 1, "2025-09-15 08:00", "0612346" }, { 3, "2025-09-16 10:00", "0612348" } }));
        // Each entry gives device, user, first day and name, and a name holds until the next entry
        // of the same user. A first day of 0 lies before any date. User 3 therefore has three
        // periods, two of them with the same name.
        QVERIFY(archive.setEntryNameHistory({ { "Office", 1, 0, "Zeno" },
            { "Office", 3, 20240301, "Anna Rossi" }, { "Office", 3, 20250915, "Luca Bianchi" },
            { "Office", 3, 20250916, "Anna Rossi" } }));
        EntryNameBook names;
        names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
        loadEntryNames(archive.database(), names);
        // A call on 29 February 2024 is before the first name of user 3, so the built-in name
        // answers. Without a time the book gives the latest name, which is what a list of users,
        // as opposed to calls, would show.
        QCOMPARE(names.name(QStringLiteral("Office"), 3, 202402291200), QStringLiteral("User 3"));
        QCOMPARE(names.name(QStringLiteral("Office"), 3), QStringLiteral("Anna Rossi"));
        const CallViewQuery query(m_categories, names);
        // The first two calls are one minute apart, at 23:59 on 14 September and 00:00 on the
        // 15th, and already have different names. The change takes effect with the first minute of
        // its day.
        const QStringList inTime { "Anna Rossi", "Luca Bianchi", "Zeno", "Anna Rossi" };

        CallRowsModel model(query);
        QVERIFY(model.reload(archive.database()));
        QCOMPARE(column(model, CallColumn::Name), inTime);
        for (const bool descending : { false, true }) {
            model.sort(
                int(CallColumn::Name), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            QVERIFY(model.reload(archive.database()));
            // The calls of Anna Rossi come from two separate periods and must stand together, in
            // time order among themselves. Downwards the whole list turns round, equal names
            // included, so her call of the 16th then comes before the one of the 14th.
            QStringList sorted { "Anna Rossi", "Anna Rossi", "Luca Bianchi", "Zeno" };
            QStringList times { "202509142359", "202509161000", "202509150000", "202509150800" };
            if (descending) {
                std::reverse(sorted.begin(), sorted.end());
                std::reverse(times.begin(), times.end());
            }
            QCOMPARE(column(model, CallColumn::Name), sorted);
            QStringList shown;
            for (int r = 0; r < model.rowCount(); ++r)
                shown << QString::number(model.row(r).calledAt);
            QCOMPARE(shown, times);
            // The one sort in SQL gives the same.
            QSqlQuery q(archive.database());
            // The model may get a sort by name in parts; here one statement sorts all the calls.
            // Its first column is the time as a number, enough to identify these four calls.
            QVERIFY(query.rows({}, CallColumn::Name, descending).prepare(q) && q.exec());
            QStringList all;
            while (q.next())
                all << q.value(0).toString();
            QCOMPARE(all, times);
        }

        const QString out = dir.filePath(QStringLiteral("calls.csv"));
        CallCsv::Failure failure;
        QVERIFY(CallCsv::write(archive.database(), query, {}, out, m_texts, &failure));
        QStringList csvNames;
        // The heading line, with the byte order mark, is left out and the four calls are taken.
        // Name is the fifth field, number 4 counted from 0; a plain split at commas is enough
        // because no field here holds one.
        for (const QString &line : QString::fromUtf8(readBytes(out)).split("\r\n").mid(1, 4))
            csvNames << line.section(QLatin1Char(','), 4, 4);
        QCOMPARE(csvNames, inTime);

        CallReportRequest request;
        request.itemised = true;
        const std::optional<CallReportData> report
            = buildCallReport(archive.database(), query, request, m_texts, nullptr);
        QVERIFY(report && report->calls);
        QStringList reportNames;
        for (const QStringList &row : report->calls->rows)
            reportNames << row.at(2);
        QCOMPARE(reportNames, inTime);
        // User 3 gets a line for each name, 2 calls and 1 call, and both periods as Anna Rossi are
        // added together. The lines still add up to the total of 4.
        QCOMPARE(report->perUser.rows,
            (QList<QStringList> { { "1", "Zeno", "1" }, { "3", "Anna Rossi", "2" },
                { "3", "Luca Bianchi", "1" }, { "Total", "", "4" } }));
    }

    void totalsPerCategory()
    {
        const CallViewQuery query(m_categories, m_names);
        const std::optional<CallTotals> t = readTotals(m_archive.database(), query, {}, nullptr);
        QVERIFY(t);
        using K = ArchiveKey;
        // The vector is indexed by category number. The expected values add up to nine, so each
        // shared call is in exactly one category.
        const QVector<qint64> c = t->perCategory();
        QCOMPARE(c.value(cat(K::NomeCatGeografico)), 2);
        QCOMPARE(c.value(cat(K::NomeCatMobile)), 2);
        QCOMPARE(c.value(cat(K::NomeCatInternazionale)), 1);
        QCOMPARE(c.value(cat(K::NomeCatNumeroVerde)), 1);
        QCOMPARE(c.value(cat(K::NomeCatEmergenza)), 1);
        QCOMPARE(c.value(cat(K::NomeCatCondiviso)), 1);
        QCOMPARE(c.value(m_categories.otherIndex()), 1);
        // The argument chooses the period: false gives days with keys such as 20260105, true gives
        // months with keys such as 202603. Inside each, the vector is again indexed by category
        // number.
        const QMap<int, QVector<qint64>> days = t->perPeriodByCategory(false);
        QCOMPARE(days.size(), 8); // two calls on 2026-01-05
        QCOMPARE(days.value(20260105).value(cat(K::NomeCatMobile)), 1);
        QCOMPARE(t->perPeriodByCategory(true).value(202603).value(cat(K::NomeCatMobile)), 1);
    }

    // The archive has two mobile calls, one of user 1 in January and one of user 2 in March. Only
    // the first is left, because the kinds of condition must all hold, while within the list of
    // users any one is enough.
    void categoryAndUserFilter()
    {
        CallFilter f;
        f.users = { 1, 3 };
        f.categories = { cat(ArchiveKey::NomeCatMobile) };
        const CallViewQuery query(m_categories, m_names);
        CallRowsModel model(query);
        model.setFilter(f);
        QVERIFY(model.reload(m_archive.database()));
        QCOMPARE(column(model, CallColumn::DateTime), QStringList { "2026-01-05 10:00" });
    }

    // A masked view finds numbers only by the digits it shows.
    void numberContainsFollowsMasking()
    {
        const CallViewQuery query(m_categories, m_names);
        CallRowsModel model(query);
        CallFilter f;
        // Shown as 3331234xxx, the number 3331234567 must not be found by 345, since a match would
        // give away a hidden digit. Only 0612345678 has all three digits in the part shown; with
        // full numbers the same search finds five.
        f.numberContains = QStringLiteral("345");
        model.setFilter(f);
        QVERIFY(model.reload(m_archive.database()));
        QCOMPARE(column(model, CallColumn::Number), QStringList { "0612345xxx" });
        f.fullNumbers = true;
        model.setFilter(f);
        QVERIFY(model.reload(m_archive.database()));
        QCOMPARE(column(model, CallColumn::Number),
            (QStringList { "0612345678", "3331234567", "00441234567", "800123456", "899123456" }));
    }

    // The sorted column and the compared column are separate, so that the order among equal values
    // can be seen through another one: sorting by user downwards also puts each user's calls
    // newest first.
    void namesAndSorting_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<CallColumn>("shown");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("time, newest first")
            << int(CallColumn::DateTime) << true << CallColumn::DateTime
            << QStringList { "2026-03-31 23:59", "2026-03-15 16:00", "2026-03-01 15:00",
                   "2026-02-10 14:00", "2026-02-03 13:00", "2026-02-02 12:00", "2026-01-20 11:00",
                   "2026-01-05 10:00", "2026-01-05 09:00" };
        QTest::newRow("name: stored names, then built-in")
            << int(CallColumn::Name) << false << CallColumn::Name
            << QStringList { "Anna", "Anna", "Anna", "Mario", "Mario", "Mario", "Mario", "User 3",
                   "User 3" };
        // The row shown as xxx stands between 0612345xxx and 3331234xxx. The order therefore
        // follows the stored digits and not the masked text, in which an x would sort after any
        // digit.
        QTest::newRow("number, masked")
            << int(CallColumn::Number) << false << CallColumn::Number
            << QStringList { "00441234xxx", "0298765xxx", "0612345xxx", "xxx", "3331234xxx",
                   "3471112xxx", "5551xxx", "800123xxx", "899123xxx" };
        // Other would come before Shared-cost by the alphabet. It is kept at the end because the
        // sort follows the category number and the other category has the last one.
        QTest::newRow("category, other last")
            << int(CallColumn::Category) << false << CallColumn::Category
            << QStringList { "Emergency and public services", "Geographic", "Geographic",
                   "International", "Mobile", "Mobile", "Shared-cost and premium", "Toll-free",
                   "Other" };
        QTest::newRow("user, then time")
            << int(CallColumn::User) << true << CallColumn::DateTime
            << QStringList { "2026-03-01 15:00", "2026-02-03 13:00", "2026-03-15 16:00",
                   "2026-02-02 12:00", "2026-01-20 11:00", "2026-03-31 23:59", "2026-02-10 14:00",
                   "2026-01-05 10:00", "2026-01-05 09:00" };
    }
    void namesAndSorting()
    {
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        QFETCH(CallColumn, shown);
        QFETCH(QStringList, expected);
        const CallViewQuery query(m_categories, m_names);
        CallRowsModel model(query);
        QVERIFY(model.reload(m_archive.database()));
        // Sorts after the rows have been loaded and without another reload(), so sort() itself has
        // to bring the rows into the new order. An error on the way would show only in
        // lastError(), hence the check after it.
        model.sort(sortColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QVERIFY(model.lastError().isEmpty());
        QCOMPARE(column(model, shown), expected);
    }

    // The counts per day kept beside the calls: after downloads that repeat
    // earlier ones, with empty and undated records, on two devices, after the
    // categories change and after an upgrade of an archive that had none.
    void dayTotalsMatchTheCalls()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("days.sqlite"));
        CallArchive archive;
        QVERIFY(archive.open(path));
        QDateTime when(QDate(2026, 1, 5), QTime(9, 0));
        QByteArray first;
        // The list ends with an empty number, which must fall into the other category in both ways
        // of counting. Eight numbers against three users give changing pairs of user and category.
        const char *numbers[] = { "0612345678", "3331234567", "00441234567", "800123456", "112",
            "5551234", "0298765432", "" };
        // Steps of seven hours spread 40 calls over about twelve days, from 5 January at 09:00 to
        // 16 January at 18:00, so that a day holds several calls and the hours differ. The time
        // goes on after the loop, and later records start where it stopped.
        for (int i = 0; i < 40; ++i, when = when.addSecs(7 * 3600))
            first += deviceRecord(1 + i % 3, when, QString::fromLatin1(numbers[i % 8]));
        // Each special record begins as a valid one and has a single byte changed, so nothing else
        // can explain how it is counted.
        QByteArray empty = deviceRecord(1, when, QStringLiteral("0612"));
        empty[0] = char(255);
        QByteArray undated = deviceRecord(2, when, QStringLiteral("3471112223"));
        undated[3] = 0;
        QByteArray badHour = deviceRecord(2, when, QStringLiteral("0612"));
        badHour[4] = 0;
        first += empty + undated + badHour;
        QByteArray second = first;
        for (int i = 0; i < 10; ++i, when = when.addSecs(3 * 3600))
            second += deviceRecord(2, when, QString::fromLatin1(numbers[i % 8]));
        // The second download of Office repeats all of the first and adds ten calls. Repeated
        // records must not raise the counts, or they would exceed the calls stored. Warehouse has
        // to hold calls as well, because compareDayTotals() filters by that device.
        for (const auto &[device, records] : { qMakePair(QStringLiteral("Office"), first),
                 qMakePair(QStringLiteral("Office"), second),
                 qMakePair(QStringLiteral("Warehouse"), first.left(16 * 12)) }) {
            RegisterBatch batch;
            batch.device = device;
            batch.year = 2026;
            batch.records = records;
            QVERIFY(archive.addRegister(batch).complete);
        }
        QSqlDatabase db = archive.database();
        const CallViewQuery query(m_categories, m_names);
        // A new archive counts by the prefixes of the default categories from
        // its first import on.
        QVERIFY(readDayTotals(db, query, {}));
        compareDayTotals(db, m_categories);
        // Makes the counts again by the prefixes they already have. The result must be the same as
        // that of the counts built up import by import.
        QVERIFY(CallSummary::keepBy(db, archive.dialect(), categoryPrefixes(m_categories)));
        compareDayTotals(db, m_categories);
        CallFilter contains;
        contains.numberContains = QStringLiteral("12");
        // The counts keep no numbers, so a search within the number must be refused and not
        // answered as if the condition were absent.
        QVERIFY(!readDayTotals(db, query, contains));

        QList<CategoryRule> rules = m_categories.rules();
        rules.append({ QStringLiteral("0612"), QStringLiteral("Rome centre") });
        const CallCategories more(rules, QStringLiteral("Other"));
        // The counts are still kept by the former prefixes and cannot tell the calls to 0612 from
        // the other calls of their old category. They must refuse until keepBy() has made them
        // again.
        QVERIFY(!readDayTotals(db, CallViewQuery(more, m_names), {}));
        QVERIFY(CallSummary::keepBy(db, archive.dialect(), categoryPrefixes(more)));
        compareDayTotals(db, more);

        // An archive written before the counts existed gets them when opened.
        db = QSqlDatabase();
        QVERIFY(downgrade(archive, path, true));
        // The counts made by the upgrade must serve a query without any prefix, where every number
        // belongs to the other category.
        const CallCategories none({}, QStringLiteral("Other"));
        compareDayTotals(archive.database(), none);
    }

    // The category of each call kept in the archive: for calls archived
    // before and after the keys were kept, empty and undated records, after
    // the categories change, and after an upgrade of an archive without keys.
    void keysFollowTheCategories()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("keys.sqlite"));
        CallArchive archive;
        QVERIFY(archive.open(path));
        QVERIFY(archiveCalls(archive, QStringLiteral("Office"), officeCalls()));
        // Importing alone does not create keys: they exist once keep() has run for some
        // categories. In dayTotalsMatchTheCalls() the counts, in contrast, are there from the
        // first import.
        QVERIFY(!CallKeys::current(archive.database(), m_categories));
        QVERIFY(CallKeys::keep(archive.database(), archive.dialect(), m_categories));
        QVERIFY(CallKeys::current(archive.database(), m_categories));
        compareKeys(archive.database(), m_categories);

        // Imported after: keyed as they come.
        RegisterBatch batch;
        batch.device = QStringLiteral("Warehouse");
        batch.year = 2026;
        const QDateTime when(QDate(2026, 2, 20), QTime(9, 30));
        // The numbers include one for a prefix added later: 0612 is in a default category now and
        // in City after the change, so its key has to be rewritten and not merely moved along.
        for (const char *digits : { "0612", "3471112223", "8031", "" })
            batch.records += deviceRecord(2, when, QString::fromLatin1(digits));
        QByteArray empty = deviceRecord(1, when, QStringLiteral("0612"));
        empty[0] = char(255);
        QByteArray undated = deviceRecord(3, when, QStringLiteral("00331"));
        undated[3] = 0;
        batch.records += empty + undated;
        QVERIFY(archive.addRegister(batch).complete);
        compareKeys(archive.database(), m_categories);

        // A new category sorts among the others: every number after it moves.
        const CallCategories more = withCity();
        // Keys are numbers without names, so following them with other categories would show calls
        // under the wrong ones. The query has to refuse until the keys are made again.
        QVERIFY(!CallViewQuery(more, m_names).followArchive(archive.database()));
        QVERIFY(CallKeys::keep(archive.database(), archive.dialect(), more));
        QVERIFY(!CallKeys::current(archive.database(), m_categories));
        compareKeys(archive.database(), more);

        // Read-only: the keys serve the categories they were kept by, and
        // other categories are worked out from the numbers, unchanged.
        {
            CallArchive::Options options;
            options.readOnly = true;
            CallArchive reader(options);
            QVERIFY(reader.open(path));
            QString error;
            // keep() has to write, so it must fail here with a text and leave the stored keys as
            // they were. That is checked through both connections: the reader can still follow
            // them, and the writer still finds them current.
            QVERIFY(!CallKeys::keep(reader.database(), reader.dialect(), m_categories, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(CallViewQuery(more, m_names).followArchive(reader.database()));
            QVERIFY(CallKeys::current(archive.database(), more));
        }

        // Only the version before the keys this time, so the counts stay. Opening the archive
        // brings the columns back but not the keys, which is why current() is false until keep()
        // is called.
        QVERIFY(downgrade(archive, path, false));
        QVERIFY(!CallKeys::current(archive.database(), more));
        // A call of a new device imported while no keys are kept. The later keep() must reach it
        // along with the older ones, or compareKeys() would find a record without a category.
        batch.records = deviceRecord(1, when.addDays(1), QStringLiteral("0612"));
        batch.device = QStringLiteral("Shop");
        QVERIFY(archive.addRegister(batch).complete);
        QVERIFY(CallKeys::keep(archive.database(), archive.dialect(), more));
        compareKeys(archive.database(), more);
    }

    // Keys and counts made again a step at a time: meanwhile they count as not
    // kept, an import between two steps (of a known device and of a new one)
    // is keyed and counted by the new categories, and a viewer that changes
    // the categories between two steps of another wins, the other stopping.
    void rewritesInSteps()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("steps.sqlite"));
        CallArchive archive;
        QVERIFY(archive.open(path));
        QVERIFY(archiveCalls(archive, QStringLiteral("Office"), officeCalls()));
        // Depot gets the third to sixth call of the fixture. With a second device the rewriting
        // has more than one to go through, which the number of steps below depends on.
        QVERIFY(archiveCalls(archive, QStringLiteral("Depot"), officeCalls().mid(2, 4)));
        QSqlDatabase db = archive.database();
        QVERIFY(CallKeys::keep(db, archive.dialect(), m_categories));
        QVERIFY(CallSummary::keepBy(db, archive.dialect(), categoryPrefixes(m_categories)));

        const CallCategories more = withCity();
        const QList<FixtureCall> later
            = { { 2, "2026-04-01 10:00", "0612999" }, { 3, "2026-04-02 11:00", "3470000000" } };
        int steps = 0;
        bool kept = true; // what the keys or the counts looked like meanwhile
        // Runs inside the rewriting but opens the file a second time, as another program would.
        // Only the first step imports; the counter goes up at each step, so it also tells how many
        // there were. Importing at every step would leave the number of steps depending on the
        // imports.
        const auto importOnce = [&](const QString &device) {
            if (steps++ > 0)
                return;
            CallArchive other;
            QVERIFY(other.open(path));
            QVERIFY(archiveCalls(other, QStringLiteral("Office"), later));
            QVERIFY(archiveCalls(other, device, later));
        };
        RewriteSteps imports;
        imports.size = 2;
        imports.after = [&] {
            // kept becomes false as soon as one step sees neither the old nor the new keys as
            // current. A reader in the middle of the rewriting must get no keys at all, since part
            // of the records have the new number and part the old.
            kept = kept && (CallKeys::current(db, more) || CallKeys::current(db, m_categories));
            importOnce(QStringLiteral("Shop"));
        };
        QString error;
        QVERIFY2(CallKeys::keep(db, archive.dialect(), more, &error, imports), qPrintable(error));
        // The import happens at the first step, so more than two steps means that rewriting went
        // on after it and had to cope with records that were not there at the start.
        QVERIFY(steps > 2);
        QVERIFY(!kept);
        QVERIFY(CallKeys::current(db, more));
        compareKeys(db, more);
        // Counter and flag are set back for the counts. A different new device is named below,
        // because Shop is already known by now, and the Office calls of this second import are
        // repeats.
        steps = 0;
        kept = true;
        imports.after = [&] {
            kept = kept && readDayTotals(db, CallViewQuery(more, m_names), {}).has_value();
            importOnce(QStringLiteral("Warehouse"));
        };
        QVERIFY2(
            CallSummary::keepBy(db, archive.dialect(), categoryPrefixes(more), &error, imports),
            qPrintable(error));
        QCOMPARE(steps, 4); // before Office, Depot and Shop, and before the end
        QVERIFY(!kept);
        compareDayTotals(db, more);

        // Another viewer keys and counts by its own categories in the middle.
        RewriteSteps interrupted;
        interrupted.size = 3;
        bool once = false;
        interrupted.after = [&] {
            // std::exchange returns the former value, so the body runs at the first step only.
            // Both the keys and the counts are made anew here by the other categories, while the
            // outer rewriting is still under way.
            if (std::exchange(once, true))
                return;
            CallArchive other;
            QVERIFY(other.open(path));
            QVERIFY(CallKeys::keep(other.database(), other.dialect(), more));
            QVERIFY(CallSummary::keepBy(other.database(), other.dialect(), categoryPrefixes(more)));
        };
        // The outer rewriting has to notice that the keys are no longer its own and stop with an
        // error. Going on would mix two numberings in one column, which compareKeys() below would
        // show.
        QVERIFY(!CallKeys::keep(db, archive.dialect(), m_categories, &error, interrupted));
        QVERIFY(!error.isEmpty());
        once = false;
        // The text of the failure before is removed; otherwise the check after the next call would
        // pass even if that call reported nothing.
        error.clear();
        QVERIFY(!CallSummary::keepBy(
            db, archive.dialect(), categoryPrefixes(m_categories), &error, interrupted));
        QVERIFY(!error.isEmpty());
        QVERIFY(CallKeys::current(db, more));
        compareKeys(db, more);
        compareDayTotals(db, more);
    }

    // Sorted by name (or device) a chunk at a time, one name (or device) after
    // the other, the view shows what a sort of every call gives: a name on two
    // devices, a user renamed, a user without a stored name, chunks that end
    // within a name, both directions.
    // The same for the calls of several users in time order.
    void sortsInParts()
    {
        QTemporaryDir dir;
        CallArchive archive;
        QVERIFY(archive.open(dir.filePath(QStringLiteral("names.sqlite"))));
        for (const QString &device : { QStringLiteral("B"), QStringLiteral("A") }) {
            RegisterBatch batch;
            batch.device = device;
            batch.year = 2026;
            QDateTime when(QDate(2026, 1, 1), QTime(8, 0));
            // Each device gets more than a chunk, spread over users 0 to 3. At one call every ten
            // minutes from 08:00, the first 96 fall on 1 January and the rest later, so a name
            // changed from 2 January has calls on both sides.
            for (int i = 0; i < CallRowsModel::ChunkSize + 40; ++i, when = when.addSecs(600))
                batch.records += deviceRecord(i % 4, when, QStringLiteral("0612345"));
            QVERIFY(archive.addRegister(batch).complete);
        }
        // Bob is user 2 on device A and user 1 on device B, so a sort by name has to bring calls
        // of two devices and two user numbers together in time order. User 3 has no name on
        // either.
        QVERIFY(archive.setEntryNames(QStringLiteral("A"),
            { QStringLiteral("Everyone"), QStringLiteral("Zoe"), QStringLiteral("Bob") }));
        QVERIFY(archive.setEntryNames(QStringLiteral("B"),
            { QStringLiteral("Everyone"), QStringLiteral("Bob"), QStringLiteral("Al") }));
        // Bob of A is Carl from the second day: his name's calls are in two periods.
        QVERIFY(archive.setEntryNames(QStringLiteral("A"),
            { QStringLiteral("Everyone"), QStringLiteral("Zoe"), QStringLiteral("Carl") },
            QDate(2026, 1, 2)));
        EntryNameBook names;
        names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
        loadEntryNames(archive.database(), names);
        const CallViewQuery query(m_categories, names);
        query.followArchive(archive.database());
        CallFilter users;
        users.users = { 1, 2, 3 };
        for (const CallFilter &f : { CallFilter {}, users })
            for (const auto &[column, descending] :
                { qMakePair(CallColumn::Name, false), qMakePair(CallColumn::Name, true),
                    qMakePair(CallColumn::Device, false), qMakePair(CallColumn::Device, true) }) {
                QStringList expected;
                QSqlQuery q(archive.database());
                // The reference is a single statement that sorts everything. Its first three
                // columns are time, device and user, the same three that are put together from the
                // model's rows below.
                QVERIFY(query.rows(f, column, descending).prepare(q) && q.exec());
                while (q.next())
                    expected << q.value(0).toString() + q.value(1).toString()
                            + q.value(2).toString();
                CallRowsModel model(query);
                model.setFilter(f);
                model.sort(int(column), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
                QVERIFY(model.reload(archive.database()));
                // The first load must fill a chunk exactly, even if the calls of one name run out
                // within it and the next name has to supply the rest. The filter by users leaves
                // about three quarters of the calls of two devices, still more than a chunk.
                QCOMPARE(model.rowCount(), CallRowsModel::ChunkSize);
                while (model.canFetchMore())
                    model.fetchMore();
                QStringList shown;
                for (int r = 0; r < model.rowCount(); ++r) {
                    const CallRowsModel::Row &row = model.row(r);
                    shown << QString::number(row.calledAt) + model.deviceName(row)
                            + QString::number(row.user);
                }
                QCOMPARE(shown, expected);
            }
        // Several users in time order: their calls merged as a sort of all gives them.
        for (bool descending : { false, true }) {
            QStringList all, merged;
            QSqlQuery q(archive.database());
            // The reference leaves the choice of users to the test: the query returns all calls in
            // time order and the unwanted users are skipped here. The second query gets the filter
            // itself and has to give the same order.
            QVERIFY(query.rows({}, CallColumn::DateTime, descending).prepare(q) && q.exec());
            while (q.next())
                if (users.users.contains(q.value(2).toInt()))
                    all << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
            QVERIFY(query.rows(users, CallColumn::DateTime, descending).prepare(q) && q.exec());
            while (q.next())
                merged << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
            QCOMPARE(merged, all);
        }
    }

    // More calls than one chunk: the view gets them a chunk at a time.
    void fetchesLazily()
    {
        QTemporaryDir dir;
        CallArchive archive;
        QVERIFY(archive.open(dir.filePath(QStringLiteral("big.sqlite"))));
        QList<FixtureCall> calls;
        QList<QByteArray> whens;
        // One call a minute makes each time distinct, and ten more than two chunks make the last
        // chunk a partial one.
        for (int i = 0; i < CallRowsModel::ChunkSize * 2 + 10; ++i)
            whens << QDateTime(QDate(2026, 1, 1), QTime(0, 0))
                         .addSecs(i * 60)
                         .toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                         .toLatin1();
        // constData() points into whens, so that list is filled completely beforehand and not
        // changed again until the calls have been archived.
        for (const QByteArray &w : whens)
            calls.append({ 1, w.constData(), "0612345" });
        QVERIFY(archiveCalls(archive, QStringLiteral("Big"), calls));
        const CallViewQuery query(m_categories, m_names);
        CallRowsModel model(query);
        QVERIFY(model.reload(archive.database()));
        QCOMPARE(model.rowCount(), CallRowsModel::ChunkSize);
        QVERIFY(model.canFetchMore());
        // reload() brings the first chunk, the first call here the second, and the next one the
        // remaining ten. After that canFetchMore() must be false, or a view would go on asking for
        // rows.
        model.fetchMore();
        model.fetchMore();
        QCOMPARE(model.rowCount(), CallRowsModel::ChunkSize * 2 + 10);
        QVERIFY(!model.canFetchMore());
    }
};

// Runs the tests with a QCoreApplication, which is enough for the models and needs no display. The
// moc file is included after it because a class with Q_OBJECT is defined in this source and not in
// a header.
QTEST_GUILESS_MAIN(TstCallView)
#include "tst_callview.moc"
