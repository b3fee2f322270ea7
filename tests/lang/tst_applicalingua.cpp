/*
 * Builds a bare form with the main window's named controls, runs ApplicaLingua on it and reads the
 * captions back by object name. buildForm creates the controls and kCaptions says which line of
 * the language file each one must show, so the two have to change together. initTestCase writes
 * one file whose line n reads "line n", which makes every wrong caption tell where it came from.
 * Each test has its own form, Stringhe and log, and shares just the temporary folder and that
 * file.
 */
#include "base/activitylog.h"
#include "lang/widgets/applicalingua.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates a named control owned by its parent. The default caption "built-in" never equals a "line
// n" text, so a control that was left out of the localisation fails the comparison instead of
// passing by chance.
template<typename T>
T *make(QWidget *parent, const char *name, const QString &caption = QStringLiteral("built-in"))
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    // The branch has to be chosen at compile time: QGroupBox has no setText and the labels and
    // buttons have no setTitle, so a plain if would not compile.
    if constexpr (std::is_same_v<T, QGroupBox>)
        w->setTitle(caption);
    else
        w->setText(caption);
    return w;
}

// Searches all levels below the form, so the nesting of the groups does not matter. For an absent
// control every cast of the null pointer gives null and the last return is reached, whose text
// names the control in the failed comparison.
QString captionOf(QWidget *form, const char *name)
{
    QWidget *w = form->findChild<QWidget *>(QLatin1String(name));
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    // This cast covers push buttons and check boxes alike, since both derive from QAbstractButton.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    return QStringLiteral("<no control %1>").arg(QLatin1String(name));
}

// The main window's localised controls, nested as in the window.
void buildForm(QWidget *form, bool withTabs = true)
{
    // Without tabs all four entries stay the form itself, and the groups below are then built
    // directly on it.
    QWidget *page[4] = { form, form, form, form };
    if (withTabs) {
        auto *tabs = new QTabWidget(form);
        tabs->setObjectName(QStringLiteral("SSTab1"));
        for (int i = 0; i < 4; ++i) {
            // The page needs no parent here: addTab hands it to the tab control, which deletes it
            // together with the form.
            page[i] = new QWidget;
            tabs->addTab(page[i], QStringLiteral("tab %1").arg(i));
        }
    }
    auto *frame1 = make<QGroupBox>(page[0], "Frame1");
    make<QLabel>(frame1, "Label3");
    for (const char *n : { "RinomUte", "VediTab", "ElimElem", "InvNum" })
        make<QPushButton>(frame1, n);
    for (const char *n : { "CarNum", "SalvNum", "SalvaCome" })
        make<QPushButton>(page[0], n);

    auto *frame2 = make<QGroupBox>(page[1], "Frame2");
    make<QPushButton>(frame2, "Acquisisci");
    make<QPushButton>(frame2, "PulsAzzReg");

    auto *frame3 = make<QGroupBox>(page[2], "Frame3");
    auto *modello = make<QGroupBox>(frame3, "FrameModello");
    make<QLabel>(modello, "Label4");
    make<QCheckBox>(modello, "ChecVocardMagUg14");
    // This group, the one for the byte and FrameLingua get captions of their own and have no entry
    // in kCaptions.
    auto *frame4 = make<QGroupBox>(frame3, "Frame4", QStringLiteral("Config."));
    auto *bits = make<QGroupBox>(frame4, "FrameBitPrimoByteConfig", QStringLiteral("1° Byte"));
    // Names the boxes ByteConfig1_0 to ByteConfig1_7. The temporary behind qPrintable lives until
    // the call ends, which is enough because make copies the name into a QString.
    for (int i = 0; i < 8; ++i)
        make<QCheckBox>(bits, qPrintable(QStringLiteral("ByteConfig1_%1").arg(i)));
    make<QLabel>(frame4, "Label7");
    make<QPushButton>(frame4, "TrasmORA");
    make<QGroupBox>(frame3, "FramePassAdmin");
    auto *porte = make<QGroupBox>(frame3, "FramePorte");
    make<QCheckBox>(porte, "UsaTutteLePorte");
    make<QPushButton>(porte, "AggiornaPorte");
    auto *temp = make<QGroupBox>(frame3, "FrameParamTemp");
    make<QLabel>(temp, "Label6");
    make<QGroupBox>(frame3, "FrameLingua", QStringLiteral("File della lingua - language file"));
}

// Control and the line of the language file whose text it shows.
const QList<QPair<const char *, int>> kCaptions = {
    { "Frame1", 5 },
    { "Label3", 6 },
    { "RinomUte", 7 },
    { "CarNum", 8 },
    { "SalvNum", 9 },
    { "SalvaCome", 10 },
    { "VediTab", 11 },
    { "ElimElem", 12 },
    { "InvNum", 13 },
    { "Frame2", 14 },
    { "Acquisisci", 15 },
    { "PulsAzzReg", 16 },
    { "Frame3", 17 },
    { "FramePorte", 18 },
    { "FramePassAdmin", 19 },
    { "Label6", 20 },
    { "Label7", 21 },
    { "TrasmORA", 22 },
    { "AggiornaPorte", 56 },
    { "UsaTutteLePorte", 57 },
    { "Label4", 58 },
    { "FrameModello", 61 },
    { "FrameParamTemp", 62 },
    { "ChecVocardMagUg14", 63 },
    { "ByteConfig1_7", 64 },
    { "ByteConfig1_6", 65 },
    { "ByteConfig1_5", 66 },
    { "ByteConfig1_4", 67 },
    { "ByteConfig1_3", 68 },
    { "ByteConfig1_2", 69 },
    { "ByteConfig1_1", 70 },
    { "ByteConfig1_0", 71 },
};

} // namespace

class TestApplicaLingua : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the 71-line file. It is set once by initTestCase and lies in m_dir, which removes it
    // when the test object is destroyed.
    QString m_file;

private Q_SLOTS:
    // Qt Test runs this slot before the first test and skips the tests if it fails. The file is
    // closed when f goes out of scope, so the tests read it complete.
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("Prova.lan"));
        QFile f(m_file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 71 is the highest line that kCaptions refers to.
        for (int line = 1; line <= 71; ++line)
            f.write("line " + QByteArray::number(line) + "\r\n");
    }

    void setsEveryCaptionAndKeepsTheCurrentTab()
    {
        QWidget form;
        buildForm(&form);
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        // A tab control starts at index 0, so the test picks another tab; otherwise a reset to the
        // first one would go unnoticed.
        tabs->setCurrentIndex(2);
        Stringhe strings;
        ActivityLog log;

        QVERIFY(ApplicaLingua(strings, m_file, &form, log));

        for (int i = 0; i < 4; ++i)
            QCOMPARE(tabs->tabText(i), QStringLiteral("line %1").arg(i + 1));
        for (const auto &[name, line] : kCaptions)
            QCOMPARE(captionOf(&form, name), QStringLiteral("line %1").arg(line));
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(strings.MessBenvenuto(), QStringLiteral("line 55"));
        // Captions that are not localised stay as built.
        QCOMPARE(captionOf(&form, "Frame4"), QStringLiteral("Config."));
        QCOMPARE(
            captionOf(&form, "FrameLingua"), QStringLiteral("File della lingua - language file"));
        QCOMPARE(log.text(), QString());
    }

    void missingFileStillSetsReadableCaptions()
    {
        QWidget form;
        buildForm(&form);
        Stringhe strings;
        ActivityLog log;
        // The result reports the failed load, but the captions are still set, from the texts that
        // strings already holds. In a new Stringhe these are the English ones compared below.
        QVERIFY(!ApplicaLingua(strings, m_dir.filePath(QStringLiteral("none.lan")), &form, log));
        auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
        QCOMPARE(tabs->tabText(0), QStringLiteral("Prefixes and preselections"));
        QCOMPARE(captionOf(&form, "RinomUte"), QStringLiteral("Rename"));
        QCOMPARE(captionOf(&form, "ByteConfig1_7"), QStringLiteral("Bit 7"));
        QVERIFY(log.text().contains(QStringLiteral("> Impossibile lavorare con ")));
    }

    void missingControlsAreSkipped()
    {
        QWidget form;
        buildForm(&form, false); // no tab control
        // Deleting the group also deletes its children, from Label3 to InvNum. CarNum stands
        // beside the group and not in it, so it is still there to be checked.
        delete form.findChild<QWidget *>(QStringLiteral("Frame1")); // and none of its controls
        delete form.findChild<QWidget *>(QStringLiteral("Label7"));
        Stringhe strings;
        ActivityLog log;
        QVERIFY(ApplicaLingua(strings, m_file, &form, log));
        // Controls that come after the absent ones must still get their own lines: a gap neither
        // stops the run nor shifts the numbering.
        QCOMPARE(captionOf(&form, "CarNum"), QStringLiteral("line 8"));
        QCOMPARE(captionOf(&form, "TrasmORA"), QStringLiteral("line 22"));
        QCOMPARE(captionOf(&form, "ByteConfig1_0"), QStringLiteral("line 71"));

        QVERIFY(ApplicaLingua(strings, m_file, nullptr, log)); // no form: only loads
    }

    // The files copied beside the executables at build time.
    void installedLanguageFilesReachTheCaptions()
    {
        const QString folder
            = QCoreApplication::applicationDirPath() + QStringLiteral("/Languages");
        QWidget form;
        buildForm(&form);
        Stringhe strings;
        ActivityLog log;
        QVERIFY(ApplicaLingua(strings, folder + QStringLiteral("/Italiano.lan"), &form, log));
        QCOMPARE(captionOf(&form, "RinomUte"), QStringLiteral("Rinomina"));
        QCOMPARE(strings.NomeChiunque(), QStringLiteral("Tutti"));
        // The second load works on the same form and strings, so it must replace the Italian texts
        // and not just fill untouched ones.
        QVERIFY(ApplicaLingua(strings, folder + QStringLiteral("/English.lan"), &form, log));
        QCOMPARE(captionOf(&form, "RinomUte"), QStringLiteral("Rename"));
    }
};

// The controls are widgets and need the QApplication that this macro creates.
QTEST_MAIN(TestApplicaLingua)
#include "tst_applicalingua.moc"
