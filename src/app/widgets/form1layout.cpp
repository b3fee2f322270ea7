#include "app/widgets/form1layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabWidget>
#include <QTableView>
#include <QTextOption>
#include <qdrawutil.h>

namespace {

// The layout is drawn in twips; at 100 % scaling 15 twips make one pixel.
constexpr int TwipsPerPixel = 15;

// Each value is divided on its own and the remainder dropped, so the result is exact only for
// multiples of 15: twips(240, 360, 975, 255) gives 16, 24, 65, 17. A width of 100 would become 6
// pixels, so keep new measurements on the 15-twip grid.
QRect twips(int x, int y, int w, int h)
{
    return QRect(x / TwipsPerPixel, y / TwipsPerPixel, w / TwipsPerPixel, h / TwipsPerPixel);
}

// Qt's parent-child ownership applies: the parent deletes the control, so callers keep the pointer
// but must not delete it. W needs a constructor that takes just the parent. The geometry is
// relative to that parent, which is why controls inside a frame count from the frame's own corner.
template<class W> W *place(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *w = new W(parent);
    // fromLatin1 copies the characters, so a name built in a temporary buffer, as for the
    // ByteConfig1 boxes, need not outlive the call.
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// A frame drawn as an etched line with its title set into the top edge, whatever
// the style: the controls inside start 16 pixels below the frame's top, which
// leaves no room for a title above the line as some styles draw it.
class Frame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    // Pixels, not twips. A title 100 pixels wide reserves a gap from x = 8 that is 104 wide, and
    // its text starts at x = 10.
    static constexpr int TitleIndent = 8;
    static constexpr int TitlePadding = 2;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetrics fm(font());
        // Stays null for an untitled frame; subtracting it from the clip region then removes
        // nothing and the line runs unbroken along the top.
        QRect titleRect;
        if (!title().isEmpty()) {
            titleRect = QRect(
                TitleIndent, 0, fm.horizontalAdvance(title()) + 2 * TitlePadding, fm.height());
            // A title too long for the frame is cut 8 pixels before the right edge, so the corner
            // of the etched line stays visible.
            titleRect = titleRect.intersected(rect().adjusted(0, 0, -TitleIndent, 0));
        }
        // The title's area is clipped out before the line is drawn, which leaves the gap without
        // painting over the background. Clipping must be off again before the text is drawn, or
        // the title would be clipped away too.
        painter.setClipRegion(QRegion(rect()).subtracted(titleRect));
        // The rectangle's top is lowered by half the text height, so the line meets the middle of
        // the title: with a 14-pixel font it runs at y = 7.
        qDrawShadeRect(&painter, rect().adjusted(0, fm.height() / 2, 0, 0), palette(), true, 1, 0);
        painter.setClipping(false);
        if (!titleRect.isEmpty())
            style()->drawItemText(&painter, titleRect.adjusted(TitlePadding, 0, 0, 0),
                Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), title(),
                foregroundRole());
    }
};

QGroupBox *frame(QWidget *parent, const char *name, const QRect &geometry, const QString &title)
{
    auto *f = place<Frame>(parent, name, geometry);
    f->setTitle(title);
    return f;
}

// Only the horizontal part of the alignment is the caller's choice; top alignment is added to
// whatever is passed.
QLabel *label(QWidget *parent, const char *name, const QRect &geometry, const QString &text,
    Qt::Alignment horizontal = Qt::AlignLeft)
{
    auto *l = place<QLabel>(parent, name, geometry);
    l->setText(text);
    // Captions start at the top of their box, as the layout was drawn.
    l->setAlignment(horizontal | Qt::AlignTop);
    return l;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *c = place<QCheckBox>(parent, name, geometry);
    c->setText(text);
    return c;
}

// The list comes back empty, and the operator can only pick an entry, not type one.
QComboBox *dropDown(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *c = place<QComboBox>(parent, name, geometry);
    c->setEditable(false);
    return c;
}

// The explicit hide() keeps the bar out of sight when its window is shown, so whoever starts an
// operation has to call show() on it. The value is set to 0 because a new QProgressBar starts
// below its minimum, in the reset state.
QProgressBar *progressBar(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *p = place<QProgressBar>(parent, name, geometry);
    p->setTextVisible(false);
    p->setValue(0);
    p->hide();
    return p;
}

// A push button whose caption wraps over several lines: the clock button is tall
// and narrow, and its caption is longer than its width in every language.
class WrappingButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // QPushButton's own drawing does not wrap text. The caption is therefore taken out of the
    // style option, the style draws the empty button, and the caption is drawn over it with word
    // wrap. Leaving the text in the option would draw it twice.
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);

        QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        // Some styles shift the caption while a button is held down. The style no longer draws
        // this caption, so the same shift is applied by hand.
        if (option.state & (QStyle::State_Sunken | QStyle::State_On))
            area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
        painter.drawItemText(area, Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(),
            caption, QPalette::ButtonText);
    }
};

// B selects the button class to create, while the result is a QPushButton pointer in either case,
// so callers treat a WrappingButton like the others.
template<class B = QPushButton>
QPushButton *button(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *b = place<B>(parent, name, geometry);
    b->setText(text);
    // Set explicitly so that taking the focus does not turn a button into the default one that
    // Enter presses.
    b->setAutoDefault(false);
    return b;
}

// Where the pages sit inside the tab control, worked out exactly as the control
// lays itself out, so controls can be placed in tab-control coordinates before
// the window is first shown.
class TabControl : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

    // The answer depends on the tab bar's height, so call this after the font is set and the tabs
    // are added. ensurePolished() applies the style first, which Qt would otherwise put off until
    // the widget is shown.
    QPoint pageOffset() const
    {
        ensurePolished();
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
    }
};

// The box is editable as returned; callers that only display text set it read-only themselves.
QPlainTextEdit *textBox(QWidget *parent, const char *name, const QRect &geometry)
{
    return place<QPlainTextEdit>(parent, name, geometry);
}

void keepOutOfReach(QWidget *w)
{
    // The developer controls lie below the window; they must not be reachable
    // with the Tab key either.
    w->setFocusPolicy(Qt::NoFocus);
}

// Decoded as UTF-8 by builtInInfoText, so the compiler must encode narrow literals as UTF-8 for
// the accented letter to survive. The {version} mark must stay exactly as spelled, since
// infoTextFor searches for it literally.
const char *const InfoText
    = "Progettato e realizzato dal gruppo di sviluppo di Orvessa\n"
      "https://www.orvessa.example\n"
      "\n"
      "Vocard versione {version}\n"
      "Scaricate l'ultima versione, i pacchetti d'installazione (Windows e Debian) "
      "ed il manuale completo dalla pagina\n"
      "https://www.orvessa.example/vocard\n"
      "Istruzioni nel file README.md: su Linux in /usr/share/doc/vocard, "
      "su Windows in share\\doc\\vocard nella cartella del programma.\n"
      "\n"
      "Sviluppato e provato su Debian 12 con Qt 6; la versione per Windows non \u00E8 "
      "ancora stata provata.\n"
      "\n"
      "Requisiti minimi:\n"
      "Windows 10 (1809) o superiore a 64 bit, oppure un desktop Linux come Debian 12;\n"
      "una porta seriale, anche emulata via USB, in grado di raggiungere 115 200 bps.";

} // namespace

// Works on a copy because replace() edits the string in place. Each {version} is filled in, and a
// text without the mark comes back unchanged. VOCARD_VERSION has to be a string literal defined by
// the build, as QStringLiteral accepts nothing else.
QString infoTextFor(const QString &text)
{
    QString filled = text;
    return filled.replace(QStringLiteral("{version}"), QStringLiteral(VOCARD_VERSION));
}

QString builtInInfoText()
{
    return infoTextFor(QString::fromUtf8(InfoText));
}

// Widths are tried from the normal one down to 70 % in steps of 5, stopping at the first that
// fits. If the caption took 90 pixels and shrank in proportion, 95 % would still be too wide and
// 90 % would give 81, which fits. At 70 % the search ends whether or not the caption fits.
QFont form1Font()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    // The layout was drawn for a narrow dialog font; today's UI fonts run wider at
    // 8 points. Narrow the font until the tightest built-in caption fits its box.
    const QString tightest = QStringLiteral("Caratteri inseribili:");
    // 81 pixels, the width given to Label3, which shows this caption. Change the two together.
    const int room = twips(0, 0, 1215, 0).width();
    for (int stretch = 95; stretch >= 70 && QFontMetrics(font).horizontalAdvance(tightest) > room;
         stretch -= 5)
        font.setStretch(stretch);
    return font;
}

Form1Controls buildForm1Layout(QWidget *form)
{
    Form1Controls c {};

    form->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    form->setFixedSize(twips(0, 0, 8895, 8205).size());
    form->setWindowTitle(QStringLiteral("Vocard1 - Versione 1.5"));
    form->setFont(form1Font());

    auto *tabs = place<TabControl>(form, "SSTab1", twips(120, 120, 8655, 6615));
    c.SSTab1 = tabs;
    QWidget *pages[4];
    const char *const tabNames[4]
        = { "Prefissi e Preselezioni", "Registro chiamate", "Parametri", "Info" };
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QStringLiteral("SSTab1Page%1").arg(i));
        tabs->addTab(pages[i], QString::fromUtf8(tabNames[i]));
    }
    // Controls on a page are given in tab-control coordinates, as the layout is drawn.
    const QPoint pageOffset = tabs->pageOffset();
    auto onPage
        = [&](int x, int y, int w, int h) { return twips(x, y, w, h).translated(-pageOffset); };

    c.Registro = textBox(form, "Registro", twips(120, 6840, 8655, 1215));
    c.Registro->setReadOnly(true);
    c.Registro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Tab 0: rights editor
    QWidget *page = pages[0];
    c.Frame1 = frame(page, "Frame1", onPage(240, 600, 8175, 5775),
        QStringLiteral("Assegnazione diritti utente "));
    c.ListUte = dropDown(c.Frame1, "ListUte", twips(240, 360, 2175, 315));
    c.RinomUte
        = button(c.Frame1, "RinomUte", twips(2640, 360, 975, 255), QStringLiteral("Rinomina"));
    c.Progresso0 = progressBar(c.Frame1, "Progresso0", twips(4560, 360, 3495, 255));
    c.Grid1 = place<QTableView>(c.Frame1, "Grid1", twips(240, 840, 4215, 3855));
    c.ElimElem
        = button(c.Frame1, "ElimElem", twips(4680, 840, 975, 255), QStringLiteral("Elimina"));
    c.InvNum = button(c.Frame1, "InvNum", twips(6960, 840, 975, 255), QStringLiteral("Invia"));
    c.InfoTab = textBox(c.Frame1, "InfoTab", twips(4560, 1200, 3495, 3495));
    c.InfoTab->setReadOnly(true);
    c.Label3 = label(
        c.Frame1, "Label3", twips(240, 4800, 1215, 255), QStringLiteral("Caratteri inseribili:"));
    c.Label1 = label(
        c.Frame1, "Label1", twips(1680, 4800, 615, 255), QStringLiteral("Label1"), Qt::AlignRight);
    c.Label2 = label(
        c.Frame1, "Label2", twips(3480, 4800, 615, 255), QStringLiteral("Label2"), Qt::AlignRight);
    c.VediTab = button(c.Frame1, "VediTab", twips(6960, 5280, 975, 255), QStringLiteral("Vedi"));
    c.VediTab->hide();
    // The file buttons sit on the page, over the lower edge of the frame.
    c.CarNum = button(page, "CarNum", onPage(480, 5760, 1095, 375), QStringLiteral("Carica"));
    c.SalvNum = button(page, "SalvNum", onPage(2040, 5760, 1095, 375), QStringLiteral("Salva"));
    c.SalvNum->setEnabled(false);
    c.SalvaCome
        = button(page, "SalvaCome", onPage(3600, 5760, 1095, 375), QStringLiteral("Salva come"));

    // The grid: a fixed heading row (horizontal header) and row-number column
    // (vertical header); cells are edited through the editor's prompts only.
    QTableView *grid = c.Grid1;
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    for (QHeaderView *header : { grid->horizontalHeader(), grid->verticalHeader() }) {
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->verticalHeader()->setMinimumSectionSize(0);
    grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(form->font()).height() + 4);

    // Tab 1: call register
    page = pages[1];
    c.Frame2 = frame(page, "Frame2", onPage(240, 600, 8175, 5775),
        QStringLiteral("Acqusizione ed esportazione del registro chiamate "));
    c.TextTab = textBox(c.Frame2, "TextTab", twips(240, 360, 7695, 4695));
    c.TextTab->setReadOnly(true);
    c.TextTab->setLineWrapMode(QPlainTextEdit::NoWrap);
    c.TextTab->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.TextTab->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    c.Acquisisci
        = button(c.Frame2, "Acquisisci", twips(360, 5280, 975, 255), QStringLiteral("Acquisisci"));
    c.PulsAzzReg
        = button(c.Frame2, "PulsAzzReg", twips(1560, 5280, 975, 255), QStringLiteral("Azzera"));
    c.PulsArchivio = button(c.Frame2, "PulsArchivio", twips(2760, 5280, 1695, 255),
        QStringLiteral("Archivio chiamate"));
    c.Progresso1 = progressBar(c.Frame2, "Progresso1", twips(4560, 5280, 3375, 255));

    // Tab 2: device parameters
    page = pages[2];
    c.Frame3 = frame(page, "Frame3", onPage(240, 600, 8175, 5775),
        QStringLiteral("Parametri funzionali e di Comunicazione del dispositivo "));
    c.FrameModello = frame(
        c.Frame3, "FrameModello", twips(120, 360, 3855, 1335), QStringLiteral("Modello di Vocard"));
    c.Label4 = label(
        c.FrameModello, "Label4", twips(240, 360, 1575, 255), QStringLiteral("Numero di Utenti"));
    c.ScegliNumUtenti = dropDown(c.FrameModello, "ScegliNumUtenti", twips(1920, 360, 1695, 315));
    c.ChecVocardMagUg14 = checkBox(c.FrameModello, "ChecVocardMagUg14", twips(240, 840, 2775, 255),
        QStringLiteral("Vocard ver.1.4 o superiore"));
    c.ChecVocardMagUg14->setTristate(true);
    c.ChecVocardMagUg14->setCheckState(Qt::PartiallyChecked);

    c.Frame4 = frame(c.Frame3, "Frame4", twips(120, 1920, 3855, 3495), QStringLiteral("Config."));
    c.FrameBitPrimoByteConfig = frame(c.Frame4, "FrameBitPrimoByteConfig",
        twips(240, 240, 3375, 1815), QString::fromUtf8("1° Byte Config."));
    for (int bit = 0; bit < 8; ++bit) {
        // Bits 7..4 down the left column, 3..0 down the right one.
        const int column = bit >= 4 ? 0 : 1;
        const int row = 3 - bit % 4;
        const QByteArray name = "ByteConfig1_" + QByteArray::number(bit);
        c.ByteConfig1[bit] = checkBox(c.FrameBitPrimoByteConfig, name.constData(),
            twips(column == 0 ? 240 : 1800, 240 + 360 * row, 1350, 375),
            QStringLiteral("Bit %1").arg(bit));
    }
    c.Label7 = label(c.Frame4, "Label7", twips(240, 2400, 2175, 855),
        QStringLiteral("Regolare l'orologio interno dll Vocard con Data ed Ora correnti "));
    c.Label7->setWordWrap(true);
    c.TrasmORA = button<WrappingButton>(
        c.Frame4, "TrasmORA", twips(2640, 2400, 975, 735), QStringLiteral("Trasmetti Orario"));

    c.FramePassAdmin = frame(c.Frame3, "FramePassAdmin", twips(4200, 360, 3855, 855),
        QStringLiteral("Codice di accesso dell'Amministratore"));
    c.TextPass = place<QLineEdit>(c.FramePassAdmin, "TextPass", twips(240, 360, 3015, 285));
    c.TextPass->setEchoMode(QLineEdit::Password);
    c.LungPa = label(c.FramePassAdmin, "LungPa", twips(3360, 360, 375, 255), QStringLiteral("-"),
        Qt::AlignRight);

    c.FramePorte
        = frame(c.Frame3, "FramePorte", twips(4200, 1320, 3855, 1215), QStringLiteral("Parame"));
    c.UsaTutteLePorte = checkBox(
        c.FramePorte, "UsaTutteLePorte", twips(240, 360, 3015, 255), QStringLiteral("1-16"));
    c.AggiornaPorte
        = button(c.FramePorte, "AggiornaPorte", twips(240, 720, 1935, 255), QStringLiteral("Agg."));
    c.ScegliPorta = dropDown(c.FramePorte, "ScegliPorta", twips(2520, 720, 1095, 315));

    c.FrameParamTemp = frame(
        c.Frame3, "FrameParamTemp", twips(4200, 2640, 3855, 1095), QStringLiteral("Frame4"));
    c.Label6 = label(c.FrameParamTemp, "Label6", twips(240, 360, 2295, 495),
        QStringLiteral("Anno a cui si riferisce il prrimo dato memorizzato"));
    c.Label6->setWordWrap(true);
    c.ComboAnno = dropDown(c.FrameParamTemp, "ComboAnno", twips(2760, 480, 855, 315));

    c.FrameLingua = frame(c.Frame3, "FrameLingua", twips(4200, 3840, 3855, 1575),
        QStringLiteral("File della lingua - language file"));
    c.EleFileLingua
        = place<QListWidget>(c.FrameLingua, "EleFileLingua", twips(240, 360, 3375, 1035));
    // Below the frames, where the legacy layout left room.
    c.RicordaCodice = button(c.Frame3, "RicordaCodice", twips(120, 5445, 1815, 300),
        QStringLiteral("Ricorda il codice"));
    // The device list takes the rest of the row: its names and both captions whole.
    c.ScegliDispositivo = dropDown(c.Frame3, "ScegliDispositivo", twips(2040, 5445, 2880, 300));
    c.SalvaDispositivo = button(c.Frame3, "SalvaDispositivo", twips(4980, 5445, 1560, 300),
        QStringLiteral("Salva dispositivo"));
    c.PulsDispositivi = button(
        c.Frame3, "PulsDispositivi", twips(6600, 5445, 1455, 300), QStringLiteral("Dispositivi"));

    // Tab 3: information
    c.Text1 = textBox(pages[3], "Text1", onPage(240, 480, 8175, 5895));
    QTextOption centred = c.Text1->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    c.Text1->document()->setDefaultTextOption(centred);
    c.Text1->setPlainText(builtInInfoText());
    c.Text1->setReadOnly(true);
    c.Text1->setEnabled(false);
    QPalette white = c.Text1->palette();
    for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        white.setColor(group, QPalette::Base, Qt::white);
    // Disabled, but it is the text the operator comes here to read.
    white.setColor(QPalette::Disabled, QPalette::Text, QColor(109, 109, 109));
    c.Text1->setPalette(white);

    // Developer controls, below the bottom edge of the window.
    c.Text2 = textBox(form, "Text2", twips(1440, 10680, 3375, 1095));
    c.Text3 = place<QLineEdit>(form, "Text3", twips(1440, 10080, 855, 495));
    c.Text3->setText(QStringLiteral("Text3"));
    c.TextHexCod = textBox(form, "TextHexCod", twips(4800, 8640, 3855, 3135));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(form->font().pointSize());
    fixed.setBold(true);
    c.TextHexCod->setFont(fixed);
    c.Command1
        = button(form, "Command1", twips(2760, 10080, 1575, 495), QStringLiteral("Genera Oggetto"));
    for (QWidget *w : { static_cast<QWidget *>(c.Text2), static_cast<QWidget *>(c.Text3),
             static_cast<QWidget *>(c.TextHexCod), static_cast<QWidget *>(c.Command1) })
        keepOutOfReach(w);

    // Every control carries the window's font itself: a control given a style sheet
    // later (the entry list is coloured with one) otherwise falls back to the
    // application's font.
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->testAttribute(Qt::WA_SetFont))
            w->setFont(form->font());
    }

    tabs->setCurrentIndex(0);
    return c;
}
