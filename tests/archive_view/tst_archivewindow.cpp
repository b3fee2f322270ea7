#include "archivefixture.h"

#include "archive/callreport.h"
#include "archive/widgets/archivewindow.h"
#include "archive/widgets/reportpainter.h"
#include "lang/stringhe.h"
#include "support/files.h"
#include "support/scripteddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QtTest>

class TstArchiveWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;

    std::unique_ptr<ArchiveWindow> makeWindow()
    {
        ArchiveWindow::Environment env;
        env.settingsFolder = m_dir.path();
        env.dialogs = &m_dialogs;
        env.today = [] { return QDate(2026, 3, 20); };
        return std::make_unique<ArchiveWindow>(env);
    }

private slots:
    void initTestCase()
    {
        CallArchive archive;
        QVERIFY(archive.open(CallArchive::defaultLocation(m_dir.path())));
        QVERIFY(archiveCalls(archive, QStringLiteral("Office"), officeCalls()));
        QVERIFY(archive.setEntryNames(QStringLiteral("Office"),
            { QStringLiteral("Tutti"), QStringLiteral("Mario"), QStringLiteral("Anna") }));
    }

    void opensWithTotalsAndCreatesTheCategoryFile()
    {
        auto w = makeWindow();
        QVERIFY(QFile::exists(m_dir.filePath(CallCategories::fileName())));
        // The rows at once, the totals as soon as the window is shown.
        QCOMPARE(w->model().rowCount(), 9);
        QVERIFY(!w->shownTotals());
        QTRY_COMPARE(w->statusLabel()->text(), QStringLiteral("9 calls"));
        // Per user: users 1 to 3 and the total.
        QTableWidget *perUser = w->totalsTable(0);
        QCOMPARE(perUser->rowCount(), 4);
        QCOMPARE(perUser->item(0, 1)->text(), QStringLiteral("Mario"));
        QCOMPARE(perUser->item(0, 2)->text(), QStringLiteral("4"));
        QCOMPARE(perUser->item(2, 1)->text(), QStringLiteral("User 3"));
        QCOMPARE(perUser->item(3, 2)->text(), QStringLiteral("9"));
        QCOMPARE(w->model().data(w->model().index(0, 3)).toString(), QStringLiteral("0612345xxx"));
    }

    void filtersFollowTheControls()
    {
        auto w = makeWindow();
        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::LastMonth)));
        w->refresh();
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("3 calls")); // February
        QCOMPARE(w->shownTotals()->perMonth.rows.first(),
            (QStringList { QStringLiteral("2026-02"), QStringLiteral("3") }));

        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::All)));
        for (QAction *a : w->usersMenu()->actions())
            a->setChecked(a->data().toInt() == 2);
        w->numberEdit()->setText(QStringLiteral("800"));
        // The controls apply by themselves after a short pause.
        QTRY_COMPARE_WITH_TIMEOUT(w->statusLabel()->text(), QStringLiteral("1 calls"), 2000);

        w->numberEdit()->clear();
        w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::ThisYear)));
        for (QAction *a : w->usersMenu()->actions())
            a->setChecked(false);
        w->deviceBox()->setCurrentIndex(w->deviceBox()->findText(QStringLiteral("Office")));
        w->refresh();
        QCOMPARE(w->model().rowCount(), 9);
    }

    // Every output hides the last three digits unless full numbers are asked for,
    // and the report says which.
    void maskingOnEveryOutput()
    {
        auto w = makeWindow();
        const QString csv = m_dir.filePath(QStringLiteral("calls.csv"));
        m_dialogs.fileAnswers.enqueue(csv);
        w->exportCsv();
        const QByteArray masked = readBytes(csv);
        QVERIFY(masked.startsWith("\xEF\xBB\xBF"
                                  "Device,Date,Time,User,Name,Number,Category\r\n"));
        QVERIFY(masked.contains("Office,2026-01-05,09:00,1,Mario,0612345xxx,Geographic\r\n"));
        QVERIFY(!masked.contains("0612345678"));

        CallReportRequest request;
        request.itemised = true;
        ExtraTexts texts;
        CallCategories categories(CallCategories::defaultRules(texts), QStringLiteral("Other"));
        EntryNameBook names;
        names.setBuiltIn(QStringLiteral("Everyone"), QStringLiteral("User"));
        CallArchive archive;
        QVERIFY(archive.open(CallArchive::defaultLocation(m_dir.path())));
        loadEntryNames(archive.database(), names);
        const CallViewQuery query(categories, names);
        std::optional<CallReportData> report
            = buildCallReport(archive.database(), query, request, texts, nullptr);
        QVERIFY(report && report->calls);
        QVERIFY(report->lines.contains(texts.text(ExtraTexts::Key::MessNumeriMascherati)));
        QCOMPARE(report->calls->rows.first().at(3), QStringLiteral("0612345xxx"));

        w->fullNumbersBox()->setChecked(true);
        w->refresh();
        QCOMPARE(w->model().data(w->model().index(0, 3)).toString(), QStringLiteral("0612345678"));
        m_dialogs.fileAnswers.enqueue(csv);
        w->exportCsv();
        QVERIFY(readBytes(csv).contains(",0612345678,"));
        request.filter.fullNumbers = true;
        report = buildCallReport(archive.database(), query, request, texts, nullptr);
        QVERIFY(report->lines.contains(texts.text(ExtraTexts::Key::MessNumeriCompleti)));
        QCOMPARE(report->calls->rows.first().at(3), QStringLiteral("0612345678"));
    }

    void pdfReport_data()
    {
        QTest::addColumn<bool>("emptyPeriod");
        QTest::newRow("calls, itemised") << false;
        QTest::newRow("empty period") << true;
    }
    void pdfReport()
    {
        QFETCH(bool, emptyPeriod);
        auto w = makeWindow();
        w->itemisedBox()->setChecked(true);
        if (emptyPeriod) {
            w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::Range)));
            w->fromEdit()->setDate(QDate(2025, 6, 1));
            w->toEdit()->setDate(QDate(2025, 6, 30));
        }
        w->refresh();
        const QString pdf = m_dir.filePath(QStringLiteral("report.pdf"));
        QFile::remove(pdf);
        m_dialogs.fileAnswers.enqueue(pdf);
        w->saveReportPdf();
        QVERIFY(readBytes(pdf).startsWith("%PDF"));
        QCOMPARE(w->statusLabel()->text().startsWith(QStringLiteral("Written")), true);
    }

    void reportToAFolderThatIsNotThere()
    {
        auto w = makeWindow();
        m_dialogs.shown.clear();
        m_dialogs.fileAnswers.enqueue(m_dir.filePath(QStringLiteral("missing/report.pdf")));
        w->saveReportPdf();
        QCOMPARE(m_dialogs.count(QStringLiteral("message")), 1);
    }

    void placeAndChoicesRemembered()
    {
        {
            auto w = makeWindow();
            w->show();
            w->resize(1000, 700);
            w->periodBox()->setCurrentIndex(w->periodBox()->findData(int(CallPeriod::ThisYear)));
            w->fullNumbersBox()->setChecked(true);
            w->close();
        }
        auto w = makeWindow();
        QCOMPARE(w->size(), QSize(1000, 700));
        QCOMPARE(w->periodBox()->currentData().toInt(), int(CallPeriod::ThisYear));
        QVERIFY(w->fullNumbersBox()->isChecked());
        w->fullNumbersBox()->setChecked(false);
        w->close();
    }

    void italianTexts()
    {
        const QString lan = m_dir.filePath(QStringLiteral("Italiano.lan"));
        QStringList lines;
        for (int i = 0; i < Stringhe::KeyCount; ++i)
            lines << QStringLiteral("line %1").arg(i + 1);
        lines << QStringLiteral("MessNumChiamate=%1 chiamate") << QStringLiteral("Unknown=x");
        QVERIFY(writeBytes(lan, lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"));
        auto w = makeWindow();
        Stringhe strings;
        strings.setNomeUtente(QStringLiteral("Utente"));
        w->setLanguage(strings, lan);
        QCOMPARE(w->statusLabel()->text(), QStringLiteral("9 chiamate"));
        QCOMPARE(w->totalsTable(0)->item(2, 1)->text(), QStringLiteral("Utente 3"));
        // A text the file lacks stays the built-in one.
        QCOMPARE(w->windowTitle(), QStringLiteral("Call archive"));
    }
};

QTEST_MAIN(TstArchiveWindow)
#include "tst_archivewindow.moc"
