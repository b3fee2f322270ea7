/*
 * Checks that ParamsPanel keeps three things in step: the widgets on the window, the values in
 * DeviceParams and the lines in the activity log. Tests build their own Panel fixture, drive it
 * through the panel's methods or by acting on a widget as the operator would, then read the other
 * sides back. No state passes from one test or data row to the next. Several tests fix how often
 * and in what order changes are reported, not just the final value, so signal spies and log lines
 * matter as much as the widgets' state.
 */
#include "base/activitylog.h"
#include "params/deviceparams.h"
#include "params/widgets/paramspanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <memory>

namespace {

// The parameter controls as the window lays them out, and the panel bound to them.
struct Panel {
    // Declared first and so destroyed last: the panel goes before the log and the parameters it
    // works on, and the widgets, all owned through root, are deleted after it.
    QWidget root;
    QComboBox *numUtenti = new QComboBox(&root);
    QCheckBox *modello14 = new QCheckBox(&root);
    QGroupBox *bitFrame = new QGroupBox(QStringLiteral("1° Byte Config."), &root);
    QCheckBox *bits[8] {};
    QComboBox *anno = new QComboBox(&root);
    DeviceParams params;
    ActivityLog log;
    std::unique_ptr<ParamsPanel> panel;

    Panel()
    {
        // The panel is handed only root, not the single controls, so the names have to be in place
        // before it is built below.
        numUtenti->setObjectName(QStringLiteral("ScegliNumUtenti"));
        modello14->setObjectName(QStringLiteral("ChecVocardMagUg14"));
        bitFrame->setObjectName(QStringLiteral("FrameBitPrimoByteConfig"));
        for (int n = 0; n < 8; ++n) {
            bits[n] = new QCheckBox(QStringLiteral("Bit %1").arg(n), bitFrame);
            bits[n]->setObjectName(QStringLiteral("ByteConfig1_%1").arg(n));
        }
        anno->setObjectName(QStringLiteral("ComboAnno"));
        // A fixed clock gives every log line the same stamp, which logLines() can then strip as a
        // known prefix.
        log.setClock([] { return QTime(12, 0, 0); });
        panel = std::make_unique<ParamsPanel>(
            &root, params, log, [] { return QStringLiteral("Utenti"); });
    }

    // Log texts, oldest first, without the time stamp.
    QStringList logLines() const
    {
        // The log holds its newest line on top, so prepending turns the order round. A line
        // without the expected stamp is marked with "?", so that it cannot match an expected text
        // by chance.
        const QString prefix = ActivityLog::formatTime(QTime(12, 0, 0)) + QStringLiteral("> ");
        QStringList lines;
        const QStringList raw = log.text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString &line : raw)
            lines.prepend(
                line.startsWith(prefix) ? line.mid(prefix.size()) : QStringLiteral("?") + line);
        return lines;
    }
};

} // namespace

class TestParamsPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a test once for each row of its _data partner.
    void riempiNumeroUtenti_data();
    void riempiNumeroUtenti();
    void riempiNumeroUtentiAgainReportsAgain();
    void riempiAnnoOffersSixteenYearsAndLogsOnce();
    void yearPickedAgainAfterDecoderMovedIt();
    void impostaBitConfig_data();
    void impostaBitConfig();
    void modelBoxFromGrey_data();
    void modelBoxFromGrey();
    void uncheckingModelKeepsBits();
};

void TestParamsPanel::riempiNumeroUtenti_data()
{
    QTest::addColumn<int>("precedente");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("reported");
    QTest::newRow("8") << 8 << 0 << 8;
    QTest::newRow("16") << 16 << 1 << 16;
    QTest::newRow("32") << 32 << 2 << 32;
    // A number that is not in the list falls back to the first entry: 12 gives position 0 and is
    // both stored and reported as 8.
    QTest::newRow("12 is not offered") << 12 << 0 << 8;
    QTest::newRow("24 is not offered") << 24 << 0 << 8;
    QTest::newRow("0") << 0 << 0 << 8;
}

void TestParamsPanel::riempiNumeroUtenti()
{
    QFETCH(int, precedente);
    QFETCH(int, position);
    QFETCH(int, reported);

    Panel p;
    QSignalSpy chosen(p.panel.get(), &ParamsPanel::numUtentiChosen);
    QCOMPARE(p.panel->RiempiNumeroUtenti(quint8(precedente)), position);

    // Exactly one report, of the number finally selected: adding the items must
    // not report the first one on its way.
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).value<quint8>(), quint8(reported));
    QCOMPARE(p.params.NumUtenti, quint8(reported));
    QCOMPARE(p.numUtenti->currentIndex(), position);
    QVERIFY(p.numUtenti->isEnabled());

    QCOMPARE(p.numUtenti->count(), 3);
    QCOMPARE(p.numUtenti->itemText(0), QStringLiteral("8 Utenti"));
    QCOMPARE(p.numUtenti->itemText(1), QStringLiteral("16 Utenti"));
    QCOMPARE(p.numUtenti->itemText(2), QStringLiteral("32 Utenti"));
    QCOMPARE(p.numUtenti->itemData(2).toInt(), 32);
}

void TestParamsPanel::riempiNumeroUtentiAgainReportsAgain()
{
    Panel p;
    QSignalSpy chosen(p.panel.get(), &ParamsPanel::numUtentiChosen);
    // The second call ends on the same position 1 as the first, yet it must report again.
    p.panel->RiempiNumeroUtenti(16);
    p.panel->RiempiNumeroUtenti(16);
    QCOMPARE(chosen.size(), 2);

    // The operator's choice is reported like start-up's.
    p.numUtenti->setCurrentIndex(2);
    QCOMPARE(chosen.size(), 3);
    QCOMPARE(chosen.last().at(0).value<quint8>(), quint8(32));
    QCOMPARE(p.params.NumUtenti, quint8(32));
}

void TestParamsPanel::riempiAnnoOffersSixteenYearsAndLogsOnce()
{
    Panel p;
    // Starting from 0 makes the first fill a change of year, which is why it logs a line.
    QCOMPARE(p.params.AnnoDati, qint16(0));
    QCOMPARE(p.panel->RiempiAnno(2009), qint16(2009));

    QCOMPARE(p.anno->count(), 16);
    // The list runs backwards from the given year: index 0 is 2009 and index 15 is 1994.
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(p.anno->itemText(i), QString::number(2009 - i));
        QCOMPARE(p.anno->itemData(i).toInt(), 2009 - i);
    }
    QVERIFY(p.anno->isEnabled());
    QCOMPARE(p.params.AnnoDati, qint16(2009));
    QCOMPARE(p.logLines(), QStringList { QStringLiteral("2009") });

    // The year already held changes nothing and logs nothing.
    QCOMPARE(p.panel->RiempiAnno(2009), qint16(2009));
    QCOMPARE(p.logLines(), QStringList { QStringLiteral("2009") });

    p.anno->setCurrentIndex(4);
    QCOMPARE(p.params.AnnoDati, qint16(2005));
    QCOMPARE(p.logLines(), (QStringList { QStringLiteral("2009"), QStringLiteral("2005") }));
}

void TestParamsPanel::yearPickedAgainAfterDecoderMovedIt()
{
    Panel p;
    p.panel->RiempiAnno(2009);
    p.anno->setCurrentIndex(1);
    QCOMPARE(p.params.AnnoDati, qint16(2008));

    // A download passed into a new year; the list still shows 2008.
    p.params.AnnoDati = 2009;
    // The list already stands at index 1, so setCurrentIndex(1) would emit nothing. Picking the
    // shown entry again is signalled by activated alone, and it must write 2008 back and log it a
    // second time.
    Q_EMIT p.anno->activated(1);
    QCOMPARE(p.params.AnnoDati, qint16(2008));
    QCOMPARE(p.logLines(),
        (QStringList { QStringLiteral("2009"), QStringLiteral("2008"), QStringLiteral("2008") }));
}

void TestParamsPanel::impostaBitConfig_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("value");
    // The byte as it stands after each box changes, from bit 0 upwards. For 165, bits 0, 2, 5 and
    // 7 are set, giving 1, then 1+4=5, 5+32=37 and 37+128=165.
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("caption");

    QTest::newRow("129 from 0") << 0 << 129 << QList<int> { 1, 129 }
                                << QStringLiteral(" Config1 = 81h ");
    QTest::newRow("165 from 0") << 0 << 165 << QList<int> { 1, 5, 37, 165 }
                                << QStringLiteral(" Config1 = A5h ");
    // Only the boxes whose state changes report.
    QTest::newRow("0x0F from 0xF0")
        << 0xF0 << 0x0F << QList<int> { 0xF1, 0xF3, 0xF7, 0xFF, 0xEF, 0xCF, 0x8F, 0x0F }
        << QStringLiteral(" Config1 = 0Fh ");
    // No box changes here, so the caption column is unused and the test expects the earlier title
    // to stay.
    QTest::newRow("same value") << 0x5A << 0x5A << QList<int> {} << QString();
}

void TestParamsPanel::impostaBitConfig()
{
    QFETCH(int, start);
    QFETCH(int, value);
    QFETCH(QList<int>, steps);
    QFETCH(QString, caption);

    Panel p;
    // The start value goes in through the panel too, so boxes and byte agree; the log is then
    // emptied to leave only the lines of the second call.
    p.panel->ImpostaBitConfig(quint8(start));
    const QString captionBefore = p.bitFrame->title();
    p.log.setText(QString());

    // Qt calls slots in the order they were connected. The panel was built earlier, so its own
    // handler for this signal runs first and the byte read here already includes the change.
    QList<int> seen;
    for (QCheckBox *box : p.bits)
        connect(box, &QCheckBox::stateChanged, box, [&] { seen.append(p.params.ByteConfig); });

    p.panel->ImpostaBitConfig(quint8(value));

    QCOMPARE(seen, steps);
    QCOMPARE(p.params.ByteConfig, quint8(value));
    QStringList expectedLog;
    for (int step : steps)
        expectedLog.append(DeviceParams::config1LogLine(quint8(step)));
    QCOMPARE(p.logLines(), expectedLog);
    QCOMPARE(p.bitFrame->title(), steps.isEmpty() ? captionBefore : caption);
    for (int n = 0; n < 8; ++n)
        QCOMPARE(p.bits[n]->isChecked(), bool((value >> n) & 1));
}

void TestParamsPanel::modelBoxFromGrey_data()
{
    QTest::addColumn<bool>("modello14");
    QTest::newRow("model 1.4") << true;
    QTest::newRow("older model") << false;
}

void TestParamsPanel::modelBoxFromGrey()
{
    QFETCH(bool, modello14);

    Panel p;
    // A new QCheckBox is unchecked, so the grey state comes from the panel.
    QCOMPARE(p.modello14->checkState(), Qt::PartiallyChecked);
    // Starting from the opposite value proves that the call writes the flag. Qt counts a grey box
    // as checked, so going from grey to checked emits stateChanged but not toggled, and the flag
    // must follow in that case as well.
    p.params.Modello14 = !modello14;
    p.panel->setModello14Box(modello14);

    QCOMPARE(p.params.Modello14, modello14);
    QCOMPARE(p.modello14->checkState(), modello14 ? Qt::Checked : Qt::Unchecked);
    QCOMPARE(p.bitFrame->isEnabled(), modello14);
    for (QCheckBox *box : p.bits)
        QCOMPARE(box->isEnabled(), modello14);

    // Afterwards the operator only toggles between checked and unchecked.
    p.modello14->click();
    QCOMPARE(p.modello14->checkState(), modello14 ? Qt::Unchecked : Qt::Checked);
    QCOMPARE(p.params.Modello14, !modello14);
    // Both clicks are needed: a three-state box goes from checked to unchecked and then to grey,
    // so in the "model 1.4" row only this second click would reveal one.
    p.modello14->click();
    QCOMPARE(p.modello14->checkState(), modello14 ? Qt::Checked : Qt::Unchecked);
}

void TestParamsPanel::uncheckingModelKeepsBits()
{
    Panel p;
    p.panel->ImpostaBitConfig(165);
    // The box must be checked first, so that the single click below unchecks it.
    p.panel->setModello14Box(true);
    p.log.setText(QString());

    p.modello14->click();

    QVERIFY(!p.params.Modello14);
    QVERIFY(!p.bitFrame->isEnabled());
    // Disabling the frame greys out the boxes but leaves their ticks, so the byte, the caption and
    // the log must not move either.
    for (int n = 0; n < 8; ++n) {
        QVERIFY(!p.bits[n]->isEnabled());
        QCOMPARE(p.bits[n]->isChecked(), bool((165 >> n) & 1));
    }
    QCOMPARE(p.params.ByteConfig, quint8(165));
    QCOMPARE(p.bitFrame->title(), QStringLiteral(" Config1 = A5h "));
    QVERIFY(p.log.text().isEmpty());
}

// Widgets need a QApplication, which this macro creates when Qt Widgets is in use.
QTEST_MAIN(TestParamsPanel)
#include "tst_paramspanel.moc"
