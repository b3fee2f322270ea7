/*
 * Builds the main window once through buildForm1Layout and compares it with tables of places,
 * captions and start states, then checks that captions and the Info text fit, both built in and as
 * read from the language files. The tables name controls by string, and byName turns those strings
 * into the widgets the tests examine. The tests share one shown window, so a test that puts other
 * texts into it restores the old ones before it judges the result. The selected page is not
 * restored, so the starting page is recorded before the first test runs.
 */
#include "app/widgets/form1layout.h"
#include "base/textfile.h"
#include "captionfit.h"
#include "lang/languagefile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace {

// The controls of the struct by name, so every row of a table can find its own.
QHash<QString, QWidget *> byName(const Form1Controls &c)
{
    // The hash holds plain pointers and owns nothing; the widgets live as long as their window.
    // Looking up a name that was not added gives a null pointer, which the tests catch with
    // QVERIFY, so a control new to the tables must be added here too.
    QHash<QString, QWidget *> m;
    auto add = [&](const char *name, QWidget *w) { m.insert(QString::fromLatin1(name), w); };
    add("SSTab1", c.SSTab1);
    add("Registro", c.Registro);
    add("Frame1", c.Frame1);
    add("ListUte", c.ListUte);
    add("RinomUte", c.RinomUte);
    add("Progresso0", c.Progresso0);
    add("Grid1", c.Grid1);
    add("ElimElem", c.ElimElem);
    add("InvNum", c.InvNum);
    add("InfoTab", c.InfoTab);
    add("Label3", c.Label3);
    add("Label1", c.Label1);
    add("Label2", c.Label2);
    add("VediTab", c.VediTab);
    add("CarNum", c.CarNum);
    add("SalvNum", c.SalvNum);
    add("SalvaCome", c.SalvaCome);
    add("Frame2", c.Frame2);
    add("TextTab", c.TextTab);
    add("Acquisisci", c.Acquisisci);
    add("PulsAzzReg", c.PulsAzzReg);
    add("Progresso1", c.Progresso1);
    add("PulsArchivio", c.PulsArchivio);
    add("Frame3", c.Frame3);
    add("FrameModello", c.FrameModello);
    add("Label4", c.Label4);
    add("ScegliNumUtenti", c.ScegliNumUtenti);
    add("ChecVocardMagUg14", c.ChecVocardMagUg14);
    add("Frame4", c.Frame4);
    add("FrameBitPrimoByteConfig", c.FrameBitPrimoByteConfig);
    // The number in the name is the index in the array: ByteConfig1_7 is element 7. The places
    // table lists these boxes from 7 down to 0, so the order on screen must not be taken for the
    // order of the array.
    for (int i = 0; i < 8; ++i)
        m.insert(QStringLiteral("ByteConfig1_%1").arg(i), c.ByteConfig1[size_t(i)]);
    add("Label7", c.Label7);
    add("TrasmORA", c.TrasmORA);
    add("FramePassAdmin", c.FramePassAdmin);
    add("TextPass", c.TextPass);
    add("LungPa", c.LungPa);
    add("FramePorte", c.FramePorte);
    add("UsaTutteLePorte", c.UsaTutteLePorte);
    add("AggiornaPorte", c.AggiornaPorte);
    add("ScegliPorta", c.ScegliPorta);
    add("FrameParamTemp", c.FrameParamTemp);
    add("Label6", c.Label6);
    add("ComboAnno", c.ComboAnno);
    add("FrameLingua", c.FrameLingua);
    add("EleFileLingua", c.EleFileLingua);
    add("Text1", c.Text1);
    add("Text2", c.Text2);
    add("Text3", c.Text3);
    add("TextHexCod", c.TextHexCod);
    add("Command1", c.Command1);
    return m;
}

// One row of the reference layout. The name must equal the control's object name and be a key of
// byName; the container decides both which parent is expected and from which corner x and y are
// measured.
struct Place {
    const char *name;
    const char *kind;
    const char *container; // "form", "tabN" (on page N of SSTab1) or the frame's name
    int x, y, w, h; // twips, relative to the frame, to SSTab1 for page controls
};

// The reference layout, in twips.
const Place places[] = {
    { "SSTab1", "QTabWidget", "form", 120, 120, 8655, 6615 },
    { "Registro", "QPlainTextEdit", "form", 120, 6840, 8655, 1215 },
    { "Text2", "QPlainTextEdit", "form", 1440, 10680, 3375, 1095 },
    { "Text3", "QLineEdit", "form", 1440, 10080, 855, 495 },
    { "TextHexCod", "QPlainTextEdit", "form", 4800, 8640, 3855, 3135 },
    { "Command1", "QPushButton", "form", 2760, 10080, 1575, 495 },
    // tab 0
    { "Frame1", "QGroupBox", "tab0", 240, 600, 8175, 5775 },
    { "ListUte", "QComboBox", "Frame1", 240, 360, 2175, 315 },
    { "RinomUte", "QPushButton", "Frame1", 2640, 360, 975, 255 },
    { "Progresso0", "QProgressBar", "Frame1", 4560, 360, 3495, 255 },
    { "Grid1", "QTableView", "Frame1", 240, 840, 4215, 3855 },
    { "ElimElem", "QPushButton", "Frame1", 4680, 840, 975, 255 },
    { "InvNum", "QPushButton", "Frame1", 6960, 840, 975, 255 },
    { "InfoTab", "QPlainTextEdit", "Frame1", 4560, 1200, 3495, 3495 },
    { "Label3", "QLabel", "Frame1", 240, 4800, 1215, 255 },
    { "Label1", "QLabel", "Frame1", 1680, 4800, 615, 255 },
    { "Label2", "QLabel", "Frame1", 3480, 4800, 615, 255 },
    { "VediTab", "QPushButton", "Frame1", 6960, 5280, 975, 255 },
    { "CarNum", "QPushButton", "tab0", 480, 5760, 1095, 375 },
    { "SalvNum", "QPushButton", "tab0", 2040, 5760, 1095, 375 },
    { "SalvaCome", "QPushButton", "tab0", 3600, 5760, 1095, 375 },
    // tab 1
    { "Frame2", "QGroupBox", "tab1", 240, 600, 8175, 5775 },
    { "TextTab", "QPlainTextEdit", "Frame2", 240, 360, 7695, 4695 },
    { "Acquisisci", "QPushButton", "Frame2", 360, 5280, 975, 255 },
    { "PulsAzzReg", "QPushButton", "Frame2", 1560, 5280, 975, 255 },
    { "PulsArchivio", "QPushButton", "Frame2", 2760, 5280, 1695, 255 },
    { "Progresso1", "QProgressBar", "Frame2", 4560, 5280, 3375, 255 },
    // tab 2
    { "Frame3", "QGroupBox", "tab2", 240, 600, 8175, 5775 },
    { "FrameModello", "QGroupBox", "Frame3", 120, 360, 3855, 1335 },
    { "Label4", "QLabel", "FrameModello", 240, 360, 1575, 255 },
    { "ScegliNumUtenti", "QComboBox", "FrameModello", 1920, 360, 1695, 315 },
    { "ChecVocardMagUg14", "QCheckBox", "FrameModello", 240, 840, 2775, 255 },
    { "Frame4", "QGroupBox", "Frame3", 120, 1920, 3855, 3495 },
    { "FrameBitPrimoByteConfig", "QGroupBox", "Frame4", 240, 240, 3375, 1815 },
    { "ByteConfig1_7", "QCheckBox", "FrameBitPrimoByteConfig", 240, 240, 1350, 375 },
    { "ByteConfig1_6", "QCheckBox", "FrameBitPrimoByteConfig", 240, 600, 1350, 375 },
    { "ByteConfig1_5", "QCheckBox", "FrameBitPrimoByteConfig", 240, 960, 1350, 375 },
    { "ByteConfig1_4", "QCheckBox", "FrameBitPrimoByteConfig", 240, 1320, 1350, 375 },
    { "ByteConfig1_3", "QCheckBox", "FrameBitPrimoByteConfig", 1800, 240, 1350, 375 },
    { "ByteConfig1_2", "QCheckBox", "FrameBitPrimoByteConfig", 1800, 600, 1350, 375 },
    { "ByteConfig1_1", "QCheckBox", "FrameBitPrimoByteConfig", 1800, 960, 1350, 375 },
    { "ByteConfig1_0", "QCheckBox", "FrameBitPrimoByteConfig", 1800, 1320, 1350, 375 },
    { "Label7", "QLabel", "Frame4", 240, 2400, 2175, 855 },
    { "TrasmORA", "QPushButton", "Frame4", 2640, 2400, 975, 735 },
    { "FramePassAdmin", "QGroupBox", "Frame3", 4200, 360, 3855, 855 },
    { "TextPass", "QLineEdit", "FramePassAdmin", 240, 360, 3015, 285 },
    { "LungPa", "QLabel", "FramePassAdmin", 3360, 360, 375, 255 },
    { "FramePorte", "QGroupBox", "Frame3", 4200, 1320, 3855, 1215 },
    { "UsaTutteLePorte", "QCheckBox", "FramePorte", 240, 360, 3015, 255 },
    { "AggiornaPorte", "QPushButton", "FramePorte", 240, 720, 1935, 255 },
    { "ScegliPorta", "QComboBox", "FramePorte", 2520, 720, 1095, 315 },
    { "FrameParamTemp", "QGroupBox", "Frame3", 4200, 2640, 3855, 1095 },
    { "Label6", "QLabel", "FrameParamTemp", 240, 360, 2295, 495 },
    { "ComboAnno", "QComboBox", "FrameParamTemp", 2760, 480, 855, 315 },
    { "FrameLingua", "QGroupBox", "Frame3", 4200, 3840, 3855, 1575 },
    { "EleFileLingua", "QListWidget", "FrameLingua", 240, 360, 3375, 1035 },
    // tab 3
    { "Text1", "QPlainTextEdit", "tab3", 240, 480, 8175, 5895 },
};

// There are 1440 twips to the inch, so at 96 dots per inch one pixel is 15 twips. SSTab1 at 120,
// 120 with size 8655 by 6615 becomes 8, 8 with 577 by 441. The values in the table are multiples
// of 15; one that is not would be cut by the integer division and could shift the expected edge by
// a pixel.
QRect pixels(const Place &p)
{
    return QRect(p.x / 15, p.y / 15, p.w / 15, p.h / 15);
}

// Built-in captions, and the language file line whose text replaces each one.
struct Caption {
    // Must be a key of byName, otherwise captionsAsBuiltIn and captionsFit fail on the null
    // widget.
    const char *name;
    int line; // 0: not localised
    const char *text; // UTF-8
};

// The texts are compared character by character, so the blank that ends some of them counts. They
// are decoded as UTF-8 because the degree sign takes two bytes there and would turn into two
// characters if read as Latin-1. The largest line number used here, 71, is also the least number
// of lines captionsFit_data accepts in a file, so the two must change together.
const Caption captions[] = {
    { "Frame1", 5, "Assegnazione diritti utente " },
    { "Label3", 6, "Caratteri inseribili:" },
    { "RinomUte", 7, "Rinomina" },
    { "CarNum", 8, "Carica" },
    { "SalvNum", 9, "Salva" },
    { "SalvaCome", 10, "Salva come" },
    { "VediTab", 11, "Vedi" },
    { "ElimElem", 12, "Elimina" },
    { "InvNum", 13, "Invia" },
    { "Frame2", 14, "Acqusizione ed esportazione del registro chiamate " },
    { "Acquisisci", 15, "Acquisisci" },
    { "PulsAzzReg", 16, "Azzera" },
    { "Frame3", 17, "Parametri funzionali e di Comunicazione del dispositivo " },
    { "FramePorte", 18, "Parame" },
    { "FramePassAdmin", 19, "Codice di accesso dell'Amministratore" },
    { "Label6", 20, "Anno a cui si riferisce il prrimo dato memorizzato" },
    { "Label7", 21, "Regolare l'orologio interno dll Vocard con Data ed Ora correnti " },
    { "TrasmORA", 22, "Trasmetti Orario" },
    { "AggiornaPorte", 56, "Agg." },
    { "UsaTutteLePorte", 57, "1-16" },
    { "Label4", 58, "Numero di Utenti" },
    { "FrameModello", 61, "Modello di Vocard" },
    { "FrameParamTemp", 62, "Frame4" },
    { "ChecVocardMagUg14", 63, "Vocard ver.1.4 o superiore" },
    { "ByteConfig1_7", 64, "Bit 7" },
    { "ByteConfig1_6", 65, "Bit 6" },
    { "ByteConfig1_5", 66, "Bit 5" },
    { "ByteConfig1_4", 67, "Bit 4" },
    { "ByteConfig1_3", 68, "Bit 3" },
    { "ByteConfig1_2", 69, "Bit 2" },
    { "ByteConfig1_1", 70, "Bit 1" },
    { "ByteConfig1_0", 71, "Bit 0" },
    { "Frame4", 0, "Config." },
    { "FrameBitPrimoByteConfig", 0, "1° Byte Config." },
    { "FrameLingua", 0, "File della lingua - language file" },
    { "Label1", 0, "Label1" },
    { "Label2", 0, "Label2" },
    { "LungPa", 0, "-" },
    { "Command1", 0, "Genera Oggetto" },
};

// The position is the page index in SSTab1, and also the line, counted from 0, of a language file
// that replaces the caption.
const char *const builtInTabs[]
    = { "Prefissi e Preselezioni", "Registro chiamate", "Parametri", "Info" };

// Reads the caption through the base class where it can: push buttons and check boxes are both
// QAbstractButton. A widget of another kind yields a marker text that matches no entry of the
// table, so a wrong entry fails the comparison instead of passing as an empty caption.
QString captionOf(const QWidget *w)
{
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<const QGroupBox *>(w))
        return g->title();
    return QStringLiteral("<no caption>");
}

// Full paths, sorted by name so that the test rows come in a stable order. A missing directory or
// one without matches gives an empty list, not an error; captionsFit_data is where that becomes a
// failure.
QStringList languageFiles()
{
    const QDir dir(QStringLiteral(VOCARD_LANGUAGES_DIR));
    QStringList paths;
    for (const QString &name : dir.entryList({ QStringLiteral("*.lan") }, QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    // QDir::filePath puts the directory in front, since entryList returns bare file names that
    // would otherwise be looked up in the working directory.
    return paths;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last, and runs a test once for each row that its _data slot adds. The order
// matters here because the tests work on the same window.
class TestForm1Layout : public QObject {
    Q_OBJECT

private:
    // Has no parent, so it must be deleted by hand; that also deletes the controls in it.
    QWidget *m_form = nullptr;
    // Pointers into m_form, valid from initTestCase until cleanupTestCase deletes the window.
    Form1Controls m_c {};
    QHash<QString, QWidget *> m_byName;
    // The page selected right after building; -1 until then, which is also what an empty tab
    // control reports.
    int m_initialTab = -1;

private Q_SLOTS:
    void initTestCase()
    {
        m_form = new QWidget;
        m_c = buildForm1Layout(m_form);
        m_byName = byName(m_c);
        // Must be read here: everyControlInItsPlace later switches pages, and initialStates would
        // then see the page of the last row instead of the starting one.
        m_initialTab = m_c.SSTab1->currentIndex();
        m_form->show();
        // The geometry checks need a window that is really on screen. If it is not exposed in
        // time, this fails and Qt Test runs none of the test functions.
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }

    void cleanupTestCase() { delete m_form; }

    void everyControlInItsPlace_data()
    {
        // A row carries only the index into places, as an int needs no meta type registration,
        // unlike the struct. Naming the row after the control lets a single control be run from
        // the command line.
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(places)); ++i)
            QTest::newRow(places[i].name) << i;
    }

    // Class, object name, container and place of every control of the layout;
    // page controls are measured from the tab control, as the layout is drawn.
    void everyControlInItsPlace()
    {
        QFETCH(int, row);
        const Place &p = places[row];
        const QString name = QString::fromLatin1(p.name);
        QWidget *w = m_byName.value(name);
        QVERIFY(w);
        QCOMPARE(w->objectName(), name);
        // QObject::inherits also accepts subclasses, so a control may be of a class derived from
        // the one in the table.
        QVERIFY2(w->inherits(p.kind), w->metaObject()->className());
        // Searches the whole tree under the window, so a second widget with the same object name
        // anywhere in it fails the row.
        QCOMPARE(m_form->findChildren<QWidget *>(name).size(), 1);

        const QString container = QString::fromLatin1(p.container);
        QWidget *reference = nullptr;
        if (container == QLatin1String("form")) {
            QCOMPARE(w->parentWidget(), m_form);
            reference = m_form;
        } else if (container.startsWith(QLatin1String("tab"))) {
            // The digit after "tab" is the page index: "tab2" gives 2. The parent must be that
            // page, yet the place is measured from SSTab1, whose origin lies above the tab bar and
            // not at the page's own corner.
            const int tab = container.mid(3).toInt();
            QCOMPARE(w->parentWidget(), m_c.SSTab1->widget(tab));
            reference = m_c.SSTab1;
        } else {
            QCOMPARE(w->parentWidget()->objectName(), container);
            reference = w->parentWidget();
        }

        // Show the control's page, so the tab control has laid it out for real.
        for (QWidget *up = w; up && up != m_c.SSTab1; up = up->parentWidget()) {
            // Climbs from the control towards the tab control and finds the page on the way, since
            // indexOf gives -1 for anything that is not a page. TextPass passes FramePassAdmin and
            // Frame3 before reaching page 2. For SSTab1 itself the loop ends at once, and for the
            // other controls placed on the form it runs out of parents without selecting a page.
            const int tab = m_c.SSTab1->indexOf(up);
            if (tab >= 0) {
                m_c.SSTab1->setCurrentIndex(tab);
                // Lets the pending layout and resize events run; geometry read before them could
                // still be that of a page not yet laid out.
                QCoreApplication::processEvents();
                // Everything on a page lies inside the page's visible area.
                const QRect page(up->mapTo(m_c.SSTab1, QPoint()), up->size());
                const QRect mapped(w->mapTo(m_c.SSTab1, QPoint()), w->size());
                QVERIFY2(page.contains(mapped), qPrintable(QStringLiteral("outside its page")));
            }
        }
        // mapTo needs the reference to be an ancestor of the control, which the parent checks
        // above have established. For Frame1 the expected result is 16, 40 with size 545 by 385,
        // counted from the corner of SSTab1.
        QCOMPARE(QRect(w->mapTo(reference, QPoint()), w->size()), pixels(p));
    }

    void theWindowIsFixedWithItsTitle()
    {
        // Equal minimum and maximum sizes are what keep the user from resizing the window. The
        // width of 593 is the tab control's 577 pixels plus 8 on either side.
        QCOMPARE(m_form->size(), QSize(593, 547));
        QCOMPARE(m_form->minimumSize(), QSize(593, 547));
        QCOMPARE(m_form->maximumSize(), QSize(593, 547));
        QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(m_form->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Vocard1 - Versione 1.5"));

        QCOMPARE(m_c.SSTab1->count(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(m_c.SSTab1->tabText(i), QString::fromUtf8(builtInTabs[i]));
    }

    void developerControlsAreOutOfSightAndReach()
    {
        // The window is 547 pixels high, and these controls start lower: TextHexCod at 8640 / 15 =
        // 576, the others at 672 or 712. Their geometry is relative to the form, so it can be
        // compared with the form's own rectangle. The casts give the list one common element type.
        for (QWidget *w : { static_cast<QWidget *>(m_c.Text2), static_cast<QWidget *>(m_c.Text3),
                 static_cast<QWidget *>(m_c.TextHexCod), static_cast<QWidget *>(m_c.Command1) }) {
            QVERIFY2(!m_form->rect().intersects(w->geometry()), qPrintable(w->objectName()));
            // Being out of view does not take a control out of the Tab key's path; the focus
            // policy does.
            QCOMPARE(w->focusPolicy(), Qt::NoFocus);
        }
        // Nothing else pokes out of the window.
        for (QWidget *w :
            { static_cast<QWidget *>(m_c.SSTab1), static_cast<QWidget *>(m_c.Registro) })
            QVERIFY(m_form->rect().contains(w->geometry()));
    }

    void initialStates()
    {
        QVERIFY(!m_c.SalvNum->isEnabled());
        // isHidden tells whether the control itself was hidden. isVisible would be false for
        // anything on a page that is not selected, so it could not tell a hidden Progresso1 from
        // one whose page is just not showing.
        QVERIFY(m_c.Progresso0->isHidden());
        QVERIFY(m_c.Progresso1->isHidden());
        QVERIFY(m_c.VediTab->isHidden());

        QVERIFY(m_c.ChecVocardMagUg14->isTristate());
        // The third state is a start value distinct from both yes and no, and needs the tristate
        // setting checked above.
        QCOMPARE(m_c.ChecVocardMagUg14->checkState(), Qt::PartiallyChecked);
        for (QCheckBox *box : m_c.ByteConfig1)
            QCOMPARE(box->checkState(), Qt::Unchecked);

        QCOMPARE(m_c.TextPass->echoMode(), QLineEdit::Password);
        QCOMPARE(m_c.TextPass->text(), QString());
        // The mask drops the vertical flags, which are free to differ without failing these
        // checks.
        QCOMPARE(m_c.Label1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(m_c.Label2->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(m_c.LungPa->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(m_c.Label6->wordWrap());

        QVERIFY(m_c.Registro->isReadOnly());
        QCOMPARE(m_c.Registro->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(m_c.Registro->toPlainText().isEmpty());
        QVERIFY(m_c.InfoTab->isReadOnly());
        QVERIFY(m_c.TextTab->isReadOnly());
        QCOMPARE(m_c.TextTab->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(m_c.TextTab->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QVERIFY(m_c.TextTab->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);

        QVERIFY(!m_c.Text1->isEnabled());
        QVERIFY(m_c.Text1->isReadOnly());
        QCOMPARE(m_c.Text1->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
        // Text1 is disabled, so it is painted with the Disabled colour group; that is the one that
        // must be white.
        QCOMPARE(m_c.Text1->palette().color(QPalette::Disabled, QPalette::Base), QColor(Qt::white));

        // Fixed pitch by measure: some monospaced fonts do not say so.
        const QFontMetrics hex(m_c.TextHexCod->font());
        // The narrow i and the wide W differ clearly in a proportional font, so equal advances
        // show a fixed pitch.
        QCOMPARE(hex.horizontalAdvance(QLatin1Char('i')), hex.horizontalAdvance(QLatin1Char('W')));
        QCOMPARE(hex.horizontalAdvance(QLatin1Char('0')), hex.horizontalAdvance(QLatin1Char('A')));
        QVERIFY(QFontInfo(m_c.TextHexCod->font()).bold());
        QCOMPARE(m_c.Text3->text(), QStringLiteral("Text3"));
        QVERIFY(m_c.Text2->toPlainText().isEmpty());
        QVERIFY(m_c.TextHexCod->toPlainText().isEmpty());

        for (QComboBox *combo :
            { m_c.ListUte, m_c.ScegliNumUtenti, m_c.ScegliPorta, m_c.ComboAnno }) {
            QVERIFY(!combo->isEditable());
            QCOMPARE(combo->count(), 0);
        }
        QCOMPARE(m_c.EleFileLingua->count(), 0);

        // The grid: heading row and row-number column both shown, no model yet.
        QVERIFY(!m_c.Grid1->horizontalHeader()->isHidden());
        QVERIFY(!m_c.Grid1->verticalHeader()->isHidden());
        // Accepts both no model at all and a model without rows.
        QVERIFY(!m_c.Grid1->model() || m_c.Grid1->model()->rowCount() == 0);
        QCOMPARE(m_c.Grid1->editTriggers(), QAbstractItemView::NoEditTriggers);

        // Compares the recorded page, as the current one depends on the rows that ran before.
        QCOMPARE(m_initialTab, 0);
    }

    // The editor colours the entry list with a palette and a style sheet; the list
    // must keep the window's font rather than fall back to the application's.
    void fontSurvivesAColouredList()
    {
        // A window of its own, because the palette and style sheet would otherwise stay on the
        // shared ListUte for the tests that follow. Being on the stack, it takes its controls with
        // it when the test returns.
        QWidget form;
        const Form1Controls c = buildForm1Layout(&form);
        // As each new selection does: palette, then style sheet, again and again.
        for (const QColor &colour : { QColor(255, 191, 191), QColor(191, 255, 191) }) {
            QPalette p = c.ListUte->palette();
            p.setColor(QPalette::Base, colour);
            c.ListUte->setPalette(p);
            // QColor::name gives the form a style sheet reads, such as #ffbfbf for 255, 191, 191.
            c.ListUte->setStyleSheet(
                QStringLiteral("QComboBox { background-color: %1; }").arg(colour.name()));
        }
        // Shown only after the colouring, so the fonts are compared once the style has been
        // applied to a visible list.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(c.ListUte->font(), form.font());
        // Comparing with the window alone would also pass if both had fallen back to the
        // application's font; this ties the list to the font meant for the layout.
        QCOMPARE(c.ListUte->font(), form1Font());
    }

    void infoTextHoldsItsPiecesInOrder()
    {
        const QString text = m_c.Text1->toPlainText();
        const QStringList pieces = {
            QStringLiteral("Orvessa"),
            QStringLiteral("https://www.orvessa.example"),
            QStringLiteral("Vocard versione " VOCARD_VERSION),
            QStringLiteral("Scaricate l'ultima versione"),
            QStringLiteral("https://www.orvessa.example/vocard"),
            QStringLiteral("README.md"),
            QStringLiteral("Debian 12"),
            QStringLiteral("Requisiti minimi:"),
            QStringLiteral("Windows 10"),
            QStringLiteral("USB"),
            QStringLiteral("115 200 bps"),
        };
        // The search resumes behind the previous match, which is what enforces the order. It also
        // keeps the two web addresses apart: the second begins with the whole of the first, so a
        // search from the start could count one occurrence twice.
        int from = 0;
        for (const QString &piece : pieces) {
            const int at = text.indexOf(piece, from);
            QVERIFY2(at >= 0, qPrintable(piece));
            from = at + piece.size();
        }
        QVERIFY(text.contains(QLatin1String("seriale")));
        QVERIFY(!text.contains(QLatin1String("98SE")));
    }

    // The Info text, built in or from a language file, shows whole: no scrolling.
    void infoTextFits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("built-in") << builtInInfoText();
        for (const QString &path : languageFiles())
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << infoTextFor(infoTextIn(path));
    }
    void infoTextFits()
    {
        QFETCH(QString, text);
        QVERIFY(!text.isEmpty());
        // The shared window gets its text back below, as other tests read it.
        const QString before = m_c.Text1->toPlainText();
        m_c.Text1->setPlainText(text);
        QCoreApplication::processEvents();
        // The scroll bar's maximum is the distance the text can still be scrolled, so 0 means that
        // no line is out of sight.
        const int hidden = m_c.Text1->verticalScrollBar()->maximum();
        // Must come before the comparison: QCOMPARE returns from the function when it fails, and
        // the foreign text would stay in the window.
        m_c.Text1->setPlainText(before);
        QCOMPARE(hidden, 0);
    }

    void captionsAsBuiltIn()
    {
        // Reads the captions the window was built with. A failure names the control when it is
        // missing and shows both texts when they differ.
        for (const Caption &caption : captions) {
            QWidget *w = m_byName.value(QString::fromLatin1(caption.name));
            QVERIFY2(w, caption.name);
            QCOMPARE(captionOf(w), QString::fromUtf8(caption.text));
        }
    }

    void captionsFit_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        for (const Caption &caption : captions)
            QTest::addRow("built-in %s", caption.name)
                << QString::fromLatin1(caption.name) << QString::fromUtf8(caption.text);
        const QStringList files = languageFiles();
        // Without files only the built-in rows would be left and the test would pass without
        // having looked at a translation.
        QVERIFY2(!files.isEmpty(), "no language files to check");
        for (const QString &path : files) {
            const std::optional<QStringList> lines = TextFile::readLines(path);
            QVERIFY2(lines && lines->size() >= 71, qPrintable(path));
            const QString file = QFileInfo(path).fileName();
            for (const Caption &caption : captions) {
                if (caption.line > 0)
                    QTest::addRow("%s %s", qPrintable(file), caption.name)
                        << QString::fromLatin1(caption.name) << lines->at(caption.line - 1);
            }
        }
    }

    // Every caption, built in or from a language file, shows whole in its control.
    void captionsFit()
    {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QWidget *w = m_byName.value(control);
        QVERIFY(w);
        // The text is only measured, not set, so the control keeps its caption. The rule depends
        // on the class: a group box needs 20 pixels besides its title, so FramePorte, 257 wide,
        // has room for 237. TrasmORA is 49 pixels high and may wrap its caption while the font's
        // height is at most 22, since 2 * 22 + 4 = 48. A control of an unsupported class returns a
        // reason and so fails.
        const QString problem = CaptionFit::check(w, text);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("\"%1\": %2").arg(text, problem)));
    }

    void tabCaptionsFit()
    {
        QStringList builtIn;
        for (const char *t : builtInTabs)
            builtIn << QString::fromUtf8(t);
        // checkTabs puts the captions on the real tabs, takes the width the bar asks for, and
        // restores the old captions before returning. That width must not exceed the 577 pixels of
        // SSTab1.
        QVERIFY(CaptionFit::checkTabs(m_c.SSTab1, builtIn).isEmpty());
        for (const QString &path : languageFiles()) {
            const QStringList lines = TextFile::readLines(path).value_or(QStringList());
            // A file that cannot be read becomes an empty list and fails here, along with one too
            // short to name the four tabs.
            QVERIFY(lines.size() >= 4);
            const QString problem = CaptionFit::checkTabs(m_c.SSTab1, lines.mid(0, 4));
            QVERIFY2(problem.isEmpty(), qPrintable(path + QLatin1String(": ") + problem));
        }
    }
};

// Supplies a main function with a QApplication, which widgets need. The class is declared in a
// source file, so its moc output has to be included below it for the meta-object code to be
// compiled.
QTEST_MAIN(TestForm1Layout)
#include "tst_form1layout.moc"
