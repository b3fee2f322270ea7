// One language at a time: every text the operator can see in the main window,
// the archive window and our dialogs belongs to the chosen language. A text of
// the other language file (and not of this one) is a text left untranslated or
// taken from the wrong system.

#include "../viewer/archivefixture.h"
#include "app/widgets/form1.h"
#include "base/activitylog.h"
#include "base/textfile.h"
#include "lang/languagefile.h"
#include "lang/stringhe.h"
#include "settings/settings.h"
#include "support/fakeserialport.h"
#include "support/scripteddialogs.h"
#include "viewer/widgets/archivewindow.h"

#include <QAbstractBarSeries>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QMenu>
#include <QPieSeries>
#include <QPieSlice>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

QString languageFile(const QString &name)
{
    return QStringLiteral(VOCARD_LANGUAGES_DIR "/") + name;
}

// Every text of a language file: its 71 lines and the text of each "Key=Text"
// line after them (the Info text aside), with no accelerator marks.
QSet<QString> textsOf(const QString &name)
{
    QSet<QString> texts;
    const std::optional<QStringList> lines = TextFile::readLines(languageFile(name));
    if (!lines)
        return texts;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        QString text = lines->at(i);
        if (i >= Stringhe::KeyCount) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            if (eq <= 0 || text.startsWith(QLatin1String("TestoInfo=")))
                continue;
            text = text.mid(eq + 1);
        }
        text = text.remove(QLatin1Char('&')).trimmed();
        if (!text.isEmpty())
            texts.insert(text);
    }
    return texts;
}

// What betrays the other language in a visible text: one of its texts shown
// whole, or a long piece of one (the words between its placeholders) inside a
// message; only what this language's texts do not hold too.
struct ForeignTexts {
    QSet<QString> whole;
    QStringList pieces;

    ForeignTexts(const QString &language, const QString &other)
    {
        const QSet<QString> own = textsOf(language);
        const QString ownJoined = QStringList(own.cbegin(), own.cend()).join(QLatin1Char('\n'));
        static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
        for (const QString &text : textsOf(other)) {
            if (own.contains(text))
                continue;
            whole.insert(text);
            for (QString piece : text.split(placeholder)) {
                piece = piece.trimmed();
                if (piece.size() >= 12 && !ownJoined.contains(piece))
                    pieces << piece;
            }
        }
    }

    // The foreign text in shown, if any.
    QString in(const QString &shown) const
    {
        QString text = shown;
        text = text.remove(QLatin1Char('&')).trimmed();
        if (whole.contains(text))
            return text;
        const QString flat = QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (const QString &piece : pieces)
            if (flat.contains(piece))
                return piece;
        return QString();
    }
};

void addChart(QStringList &out, QChart *chart)
{
    if (!chart)
        return;
    out << chart->title();
    for (QAbstractAxis *axis : chart->axes()) {
        out << axis->titleText();
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            out << categories->categories();
    }
    for (QAbstractSeries *series : chart->series()) {
        out << series->name();
        if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
            for (QBarSet *set : bars->barSets())
                out << set->label();
        if (auto *pie = qobject_cast<QPieSeries *>(series))
            for (QPieSlice *slice : pie->slices())
                out << slice->label();
    }
    for (QLegendMarker *marker : chart->legend()->markers())
        out << marker->label();
}

void addModel(QStringList &out, const QAbstractItemModel *model)
{
    if (!model)
        return;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < std::min(model->rowCount(), 200); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            out << model->index(r, c).data().toString();
}

// Every text a widget and its children show: captions, titles, items, headers,
// cells, menus, tips and the charts.
QStringList visibleTexts(QWidget *root)
{
    QStringList out;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : widgets) {
        if (w->isWindow())
            out << w->windowTitle();
        out << w->toolTip() << w->statusTip() << w->whatsThis();
        if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
        if (auto *group = qobject_cast<QGroupBox *>(w))
            out << group->title();
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                out << tabs->tabText(i) << tabs->tabToolTip(i);
        if (auto *box = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            out << edit->placeholderText();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(w))
            out << edit->toPlainText().split(QLatin1Char('\n'));
        if (auto *menu = qobject_cast<QMenu *>(w))
            for (QAction *a : menu->actions())
                out << a->text() << a->toolTip();
        if (auto *view = qobject_cast<QAbstractItemView *>(w))
            addModel(out, view->model());
        if (auto *chart = qobject_cast<QChartView *>(w))
            addChart(out, chart->chart());
        for (QAction *a : w->actions())
            out << a->text();
    }
    // A caption split over lines, and a category or value after a tab.
    QStringList lines;
    for (const QString &text : out)
        for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n\t]+"))))
            if (!line.trimmed().isEmpty())
                lines << line;
    return lines;
}

} // namespace

class TestOneLanguage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;

    QString appDir() const { return m_dir->filePath(QStringLiteral("app")); }
    QString userDir() const { return m_dir->filePath(QStringLiteral("user")); }

    // Fails on the first visible text of the other language.
    static void expectOnly(const ForeignTexts &foreign, const QStringList &shown, const char *where)
    {
        for (const QString &text : shown) {
            const QString found = foreign.in(text);
            QVERIFY2(found.isEmpty(),
                qPrintable(QStringLiteral("%1 shows \"%2\", of the other language (\"%3\")")
                               .arg(QLatin1String(where), text, found)));
        }
    }

    static QStringList dialogTexts(const ScriptedDialogs &dialogs)
    {
        QStringList out;
        for (const ScriptedDialogs::Shown &s : dialogs.shown)
            out << s.text.split(QStringLiteral("\r\n")) << s.title << s.choices;
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(appDir() + QStringLiteral("/Languages")));
        QVERIFY(QDir().mkpath(userDir()));
        for (const QString &name :
            { QStringLiteral("English.lan"), QStringLiteral("Italiano.lan") })
            QVERIFY(
                QFile::copy(languageFile(name), appDir() + QStringLiteral("/Languages/") + name));
        m_dialogs = ScriptedDialogs();
        FakeSerialPort::resetWorld();
        FakeSerialPort::setExistingPorts({ 3 });
    }

    // The check itself: a caption of the other file is caught whole, a
    // message built on one by its words, and a text both files share passes.
    void foreignTextsAreFound()
    {
        const ForeignTexts inItalian(QStringLiteral("Italiano.lan"), QStringLiteral("English.lan"));
        QCOMPARE(
            inItalian.in(QStringLiteral("Show full numbers")), QStringLiteral("Show full numbers"));
        QCOMPARE(inItalian.in(QStringLiteral("&Cancel")), QStringLiteral("Cancel"));
        QVERIFY(!inItalian
                     .in(QStringLiteral("Archiviati: 3 record - Archived: 3 records received, "
                                        "0 already in the archive"))
                     .isEmpty());
        QVERIFY(inItalian.in(QStringLiteral("Mostra i numeri completi")).isEmpty());
        QVERIFY(inItalian.in(QStringLiteral("Info")).isEmpty());
        QVERIFY(inItalian.in(QStringLiteral("Bit 0")).isEmpty());
        QVERIFY(inItalian.in(QStringLiteral("3351234567")).isEmpty());
    }

    void everyWindowInOneLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("qtCancel"); // Qt's own button, by Qt's translation
        QTest::newRow("English") << "English.lan"
                                 << "Italiano.lan"
                                 << "Cancel";
        QTest::newRow("Italian") << "Italiano.lan"
                                 << "English.lan"
                                 << "Annulla";
    }

    void everyWindowInOneLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, other);
        const ForeignTexts foreign(language, other);
        QVERIFY(TextFile::writeLinesAtomic(
            userDir() + QStringLiteral("/Vocard.ini"), { language, "COM3", "16", "0" }));
        {
            CallArchive archive;
            QVERIFY(archive.open(CallArchive::defaultLocation(userDir())));
            QVERIFY(archiveCalls(archive, QStringLiteral("Office"), officeCalls()));
            // Given its categories by a program of the other language.
            ExtraTexts otherTexts;
            QVERIFY(otherTexts.loadLanguageFile(languageFile(other)));
            archive.categories(otherTexts, QString());
        }

        Form1::Environment env;
        env.paths = AppPaths { appDir(), userDir() };
        env.dialogs = &m_dialogs;
        env.makePort = [](QObject *parent) { return new FakeSerialPort(parent); };
        env.today = [] { return QDate(2026, 3, 20); };
        env.devFolder = m_dir->filePath(QStringLiteral("dev"));
        Form1 form(env);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        expectOnly(foreign, visibleTexts(&form), "the main window");
        QFETCH(QString, qtCancel);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), qtCancel);

        // Our questions: the register clear and the upload with its changes.
        form.findChild<QPushButton *>(QStringLiteral("PulsAzzReg"))->click();
        form.findChild<QPushButton *>(QStringLiteral("InvNum"))->click();
        QVERIFY(m_dialogs.count(QStringLiteral("choice")) >= 2);
        expectOnly(foreign, dialogTexts(m_dialogs), "a question of the main window");
        expectOnly(foreign, form.log().text().split(QStringLiteral("\r\n")), "the log");

        ArchiveWindow &archive = form.showArchive();
        QVERIFY(QTest::qWaitForWindowExposed(&archive));
        archive.refresh(true);
        QTRY_VERIFY(!archive.isPreparing());
        QVERIFY(archive.model().rowCount() > 0);
        for (int tab = 0; tab < archive.sideTabs()->count(); ++tab) {
            archive.sideTabs()->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            expectOnly(foreign, visibleTexts(&archive), "the archive window");
        }
        const QString categories = archive.categories().names().join(QLatin1Char('|'));
        QVERIFY2(!categories.isEmpty(), "no categories");
        expectOnly(foreign, archive.categories().names(), "the categories");

        // The categories dialog, seen while it is open.
        QStringList dialogShows;
        QTimer::singleShot(0, [&dialogShows] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialogShows = visibleTexts(dialog);
            dialog->reject();
        });
        archive.editCategories();
        QVERIFY(!dialogShows.isEmpty());
        expectOnly(foreign, dialogShows, "the categories dialog");
        // What the archive window asked through the dialogs (file names, filters).
        archive.exportCsv();
        expectOnly(foreign, dialogTexts(m_dialogs), "a dialog of the archive window");

        // A change of language reaches the window's texts and its categories.
        Stringhe otherStrings;
        ActivityLog log;
        QVERIFY(CaricaLingua(otherStrings, languageFile(other), log));
        archive.setLanguage(otherStrings, languageFile(other));
        // The totals come from the window's reader thread.
        QTRY_VERIFY(!archive.isPreparing() && !archive.readsPending());
        const ForeignTexts nowForeign(other, language);
        expectOnly(nowForeign, archive.categories().names(), "the categories after the change");
        expectOnly(nowForeign, visibleTexts(&archive), "the archive window after the change");
        archive.close();
    }
};

QTEST_MAIN(TestOneLanguage)
#include "tst_onelanguage.moc"
