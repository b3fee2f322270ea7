// Every label of the charts and the report is drawn whole: months, days,
// users, legend entries, dates and names. The report and its charts are drawn
// on a device that records each text; the window's charts are read from the
// scene Qt Charts lays out.

#include "lang/extratexts.h"
#include "viewer/callreport.h"
#include "viewer/report/reportcharts.h"
#include "viewer/report/reportpainter.h"
#include "viewer/viewerkeys.h"
#include "viewer/widgets/callcharts.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPaintEngine>
#include <QPainter>
#include <QTextDocument>
#include <QtTest>

namespace {

// One text as a paint call delivered it, with the box it covers after the painter's transform, so
// the tests can check wording and position without looking at pixels.
struct DrawnText {
    QString text;
    QRectF rect; // on the device
    int page = 0;
};

// A paint engine that keeps the texts and draws nothing.
class RecordingEngine : public QPaintEngine {
public:
    // Claiming every feature makes QPainter hand over text and transform separately instead of
    // emulating anything, so drawTextItem receives logical coordinates and has to apply the
    // transform itself.
    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }
    QList<DrawnText> texts;
    int page = 0;
    // Set by the owning device's constructor. Text has to be measured against it, because font
    // metrics of the screen would give widths at another resolution than 300 dpi.
    const QPaintDevice *device = nullptr;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // The state carries only what changed, so the transform is copied only when it is flagged
        // dirty; otherwise the last one still holds for the texts that follow.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { }
    void drawPath(const QPainterPath &) override { }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
    void drawRects(const QRectF *, int) override { }
    void drawLines(const QLineF *, int) override { }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QFontMetricsF fm(item.font(), const_cast<QPaintDevice *>(device));
        // The point is the left end of the baseline, not a corner, so the top lies one ascent
        // higher. A baseline at 100 with an ascent of 30 and a height of 38 gives a box from 70 to
        // 108.
        const QRectF local(
            p.x(), p.y() - fm.ascent(), fm.horizontalAdvance(item.text()), fm.height());
        // mapRect returns the upright box around the transformed one, so a label turned by 90
        // degrees swaps width and height and can still be compared with the page's sides.
        texts.append({ item.text(), m_transform.mapRect(local), page });
    }
    Type type() const override { return QPaintEngine::User; }

private:
    QTransform m_transform;
};

// An A4 page's printable area at 300 dpi, as the PDF has it.
class RecordingDevice : public QPaintDevice {
public:
    // At 300 dpi 2126 by 3154 pixels are about 180 by 267 mm, which is A4 (210 by 297 mm) less 15
    // mm on each side.
    RecordingDevice(int width = 2126, int height = 3154)
        : m_width(width)
        , m_height(height)
    {
        m_engine.device = this;
    }
    ~RecordingDevice() override = default;
    QPaintEngine *paintEngine() const override { return &m_engine; }
    RecordingEngine &engine() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_width;
        case PdmHeight:
            return m_height;
        case PdmWidthMM:
            // Pixels to millimetres in whole numbers: 25.4 / 300 written as 254 / 3000. For 2126
            // that is 540004 / 3000, cut to 180. Multiplying first keeps the precision that
            // dividing first would lose.
            return m_width * 254 / 3000;
        case PdmHeightMM:
            return m_height * 254 / 3000;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 300;
        case PdmDevicePixelRatio:
            return 1;
        // Qt expects this ratio as a fixed-point integer, so a ratio of 1 is reported as the scale
        // factor itself.
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int m_width, m_height;
    // Mutable because paintEngine() is const in QPaintDevice yet has to return a pointer through
    // which the painter changes the engine.
    mutable RecordingEngine m_engine;
};

// Looks for both marks of shortened text: the single ellipsis character that Qt's elision inserts
// and the three dots Qt Charts uses. The sample data must therefore contain neither, or a whole
// label would count as cut.
bool isCutShort(const QString &text)
{
    return text.contains(QChar(0x2026)) || text.contains(QLatin1String("..."));
}

// The texts of a report as the window's language would word them: long
// category names, users with first and last names, a device with a long name.
CallReportData sampleReport(bool byMonth, bool italian, int users)
{
    ExtraTexts texts;
    const QStringList categories = italian
        ? QStringList { QStringLiteral("Internazionale"), QStringLiteral("Cellulari"),
              QStringLiteral("Numeri verdi"),
              QStringLiteral("Costo condiviso e tariffa maggiorata"),
              QStringLiteral("Emergenza e servizi pubblici"), QStringLiteral("Geografici"),
              QStringLiteral("Altri") }
        : QStringList { QStringLiteral("International"), QStringLiteral("Mobile"),
              QStringLiteral("Toll-free"), QStringLiteral("Shared-cost and premium"),
              QStringLiteral("Emergency and public services"), QStringLiteral("Geographic"),
              QStringLiteral("Other") };
    const QStringList months = shortMonthNames(italian
            ? QStringLiteral("gen feb mar apr mag giu lug ago set ott nov dic")
            : texts.text(ViewerKey::NomiMesiBrevi));
    CallReportData r;
    r.title = texts.text(ViewerKey::TitoloRapporto);
    r.lines << QStringLiteral("Device: Sede centrale di Milano, secondo piano");
    r.pageText = texts.text(ViewerKey::MessPagina);
    r.categoryNames = categories;
    r.totals.categoryCount = int(categories.size());
    // Every category on every day (or month) of the period.
    QList<int> days;
    // Days are packed as year, month, day in one number, 20251101 for the first. By month there is
    // one entry on the 1st of each month from November 2025 to December 2026, fourteen in all;
    // otherwise the 31 days of December 2026.
    if (byMonth) {
        for (QDate d(2025, 11, 1); d <= QDate(2026, 12, 1); d = d.addMonths(1))
            days << d.year() * 10000 + d.month() * 100 + 1;
    } else {
        for (QDate d(2026, 12, 1); d <= QDate(2026, 12, 31); d = d.addDays(1))
            days << d.year() * 10000 + d.month() * 100 + d.day();
    }
    // With no gaps in the grid, each period has all seven categories. The users go round by
    // category: with 4 users, categories 0 to 6 fall to users 1, 2, 3, 4, 1, 2, 3. The remainder
    // requires users to be at least 1.
    for (int day : days)
        for (int c = 0; c < categories.size(); ++c)
            r.totals.cells.append({ QStringLiteral("Sede"), 1 + c % users, c, day, 1 + c });
    const QStringList people { QStringLiteral("Anna Rossi"), QStringLiteral("Mario Bianchi"),
        QStringLiteral("Amministrazione e contabilità"), QStringLiteral("Ufficio tecnico") };
    r.perUser = { QStringLiteral("Calls per user"),
        { QStringLiteral("User"), QStringLiteral("Name"), QStringLiteral("Calls") }, {}, 2, { 1 } };
    // Only four names exist, so they repeat with many users: user 1 is Mario Bianchi, user 4 Anna
    // Rossi, user 5 Mario Bianchi again. The number in front keeps each bar's label unique, which
    // the tests need because they look labels up by their text.
    for (int u = 1; u <= users; ++u) {
        const QString name = people.at(u % people.size());
        r.userBars.append({ QString::number(u) + QLatin1Char(' ') + name, 10 * u });
        r.perUser.rows.append({ QString::number(u), name, QString::number(10 * u) });
    }
    r.perCategory = { QStringLiteral("Calls per category"),
        { QStringLiteral("Category"), QStringLiteral("Calls") }, {}, 1, { 0 } };
    for (const QString &c : categories)
        r.perCategory.rows.append({ c, QStringLiteral("5") });
    r.perMonth = { QStringLiteral("Calls per month"),
        { QStringLiteral("Month"), QStringLiteral("Calls") }, {}, 1, {} };
    r.chartByMonth = byMonth;
    // The labels come from the same function that periodLabels() checks, fed with the periods
    // found in the cells, so the later tests search for exactly the wording that the charts are
    // given.
    r.periodLabels
        = chartPeriodLabels(r.totals.perPeriodByCategory(byMonth).keys(), byMonth, months);
    r.periodChartTitle = QStringLiteral("Calls per day");
    r.userChartTitle = QStringLiteral("Calls per user");
    // Columns 2, 4 and 5 are Name, Category and Device, the ones holding long words.
    // columnsOfNamesGiveWay_data() uses the same indices for the columns that may shrink.
    ReportTable calls { QStringLiteral("Itemised calls"),
        { QStringLiteral("Date and time"), QStringLiteral("User"), QStringLiteral("Name"),
            QStringLiteral("Dialled number"), QStringLiteral("Category"),
            QStringLiteral("Device") },
        {}, -1, { 2, 4, 5 } };
    // The minute is padded to two digits, giving 04:00 to 04:39. Row 5 is the "2026-12-01 04:05"
    // that reportDrawsEveryLabelWhole() looks for, so fewer than six rows would break that check.
    for (int i = 0; i < 40; ++i)
        calls.rows.append({ QStringLiteral("2026-12-01 04:%1").arg(i, 2, 10, QLatin1Char('0')),
            QString::number(i % users + 1), people.at(i % people.size()),
            QStringLiteral("00390212345xxx"), categories.at(i % categories.size()),
            QStringLiteral("Sede centrale di Milano, secondo piano") });
    r.calls = calls;
    return r;
}

QStringList texts(const QList<DrawnText> &drawn)
{
    QStringList out;
    for (const DrawnText &d : drawn)
        out << d.text;
    return out;
}

// The texts Qt Charts shows in a chart's scene, invisible ones left out; with
// rects, where each is.
QStringList sceneTexts(QChartView &view, QHash<QString, QRectF> *rects = nullptr)
{
    QStringList out;
    // Walks every item of the scene, since titles, axis labels and legend entries are separate
    // graphics items. One that is neither kind of text item leaves the string empty and is
    // skipped.
    for (QGraphicsItem *item : view.scene()->items()) {
        if (!item->isVisible())
            continue;
        QString text;
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item))
            text = t->toPlainText();
        else if (auto *s = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            text = s->text();
        // Zero-width spaces are invisible on screen but would make a label unequal to the same
        // words in the report data.
        text.remove(QChar(0x200b));
        if (!text.isEmpty())
            out << text;
        // The hash is keyed by text, so of two items with equal text only the one visited last
        // keeps its rectangle. Scene coordinates include any rotation, which makes the boxes
        // comparable with each other.
        if (rects && !text.isEmpty())
            rects->insert(text, item->sceneBoundingRect());
    }
    return out;
}

} // namespace

// Qt Test calls each function ending in _data first and then runs its partner once per row. The
// rows are independent: each run builds its own data, device and views.
class TstReportLabels : public QObject {
    Q_OBJECT

private slots:
    void periodLabels_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("byMonth");
        QTest::addColumn<QString>("months");
        QTest::addColumn<QStringList>("labels");
        const QString english = ExtraTexts().text(ViewerKey::NomiMesiBrevi);
        const QString italian = QStringLiteral("gen feb mar apr mag giu lug ago set ott nov dic");
        // Month keys are year times 100 plus month, so 202701 is January 2027. The row crosses a
        // new year to show that the year belongs to each label.
        QTest::newRow("months") << QList<int> { 202611, 202612, 202701 } << true << english
                                << QStringList { QStringLiteral("Nov 2026"),
                                       QStringLiteral("Dec 2026"), QStringLiteral("Jan 2027") };
        QTest::newRow("months, Italian") << QList<int> { 202611 } << true << italian
                                         << QStringList { QStringLiteral("nov 2026") };
        QTest::newRow("days of one month")
            << QList<int> { 20261103, 20261130 } << false << english
            << QStringList { QStringLiteral("03"), QStringLiteral("30") };
        // The same day of two months must differ: the axis takes each once.
        QTest::newRow("days of two months")
            << QList<int> { 20261103, 20261203 } << false << italian
            << QStringList { QStringLiteral("03 nov"), QStringLiteral("03 dic") };
        // Two names instead of twelve: the number is expected although "Feb" is in the list, so an
        // incomplete list is not used even for the months it has.
        QTest::newRow("month names missing")
            << QList<int> { 202602 } << true << QStringLiteral("Jan Feb")
            << QStringList { QStringLiteral("02 2026") };
    }
    void periodLabels()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, byMonth);
        QFETCH(QString, months);
        QFETCH(QStringList, labels);
        QCOMPARE(chartPeriodLabels(keys, byMonth, shortMonthNames(months)), labels);
    }

    // The report's charts at the size the PDF draws them, and the whole report.
    void reportDrawsEveryLabelWhole_data()
    {
        QTest::addColumn<bool>("byMonth");
        QTest::addColumn<bool>("italian");
        QTest::addColumn<int>("users");
        // The rows stress different labels: 31 short day labels, 14 longer month labels, and 40
        // user names below one chart.
        QTest::newRow("a month by day") << false << false << 4;
        QTest::newRow("fourteen months, Italian") << true << true << 4;
        QTest::newRow("many users") << false << true << 40;
    }
    void reportDrawsEveryLabelWhole()
    {
        QFETCH(bool, byMonth);
        QFETCH(bool, italian);
        QFETCH(int, users);
        const CallReportData data = sampleReport(byMonth, italian, users);
        RecordingDevice device;
        // The callback stands in for a printer's new page and only advances the counter that the
        // engine stamps on each text. Painting has to succeed before the recorded texts mean
        // anything.
        QVERIFY(paintCallReportPages(
            device, [&] { ++device.engine().page; }, data));
        const QList<DrawnText> &drawn = device.engine().texts;
        const QStringList shown = texts(drawn);
        for (const DrawnText &d : drawn) {
            QVERIFY2(!isCutShort(d.text), qPrintable(d.text));
            // Nothing runs off the page's side.
            QVERIFY2(d.rect.left() >= -1 && d.rect.right() <= device.width() + 1,
                qPrintable(QStringLiteral("%1 at %2..%3")
                               .arg(d.text)
                               .arg(d.rect.left())
                               .arg(d.rect.right())));
        }
        // Every category in the legend, each user under the chart; the
        // period's labels whole (upright ones may skip some, never cut one).
        for (const QString &c : data.categoryNames)
            QVERIFY2(shown.contains(c), qPrintable(c));
        for (const auto &bar : data.userBars)
            QVERIFY2(shown.contains(bar.first), qPrintable(bar.first));
        int labels = 0;
        for (const QString &l : data.periodLabels)
            labels += shown.contains(l);
        // At least a third, rounded up: 31 days need 11 labels (33 against 31, while 10 give only
        // 30), and 14 months need 5.
        QVERIFY2(labels * 3 >= data.periodLabels.size(), qPrintable(shown.join(QLatin1Char('|'))));
        // The itemised calls: the date and time whole, the names wrapped
        // rather than cut, every column there.
        QVERIFY(shown.contains(QStringLiteral("2026-12-01 04:05")));
        QVERIFY(shown.contains(QStringLiteral("00390212345xxx")));
        // Matches the column's heading only; the line at the top that begins with "Device:" is a
        // longer text and cannot satisfy it.
        QVERIFY(shown.contains(QStringLiteral("Device")));
        QVERIFY(shown.contains(QStringLiteral("Dialled number")));
    }

    // The same table fits the page by giving only the names' width up.
    void columnsOfNamesGiveWay_data()
    {
        QTest::addColumn<QList<qreal>>("natural");
        QTest::addColumn<QList<int>>("flexible");
        QTest::addColumn<QList<qreal>>("fitted");
        // The page is 1400 wide. The fixed columns take 400 + 100 + 300 = 800, and the 600 left is
        // shared by three flexible ones, 200 each.
        QTest::newRow("the date keeps its width") << QList<qreal> { 400, 100, 600, 300, 600,
            600 } << QList<int> { 2, 4, 5 } << QList<qreal> { 400, 100, 200, 300, 200, 200 };
        // Again 600 is left, a share of 200 each. The 150 column needs less and keeps its width,
        // so the other two split 450 into 225 each.
        QTest::newRow("a short name keeps its width") << QList<qreal> { 400, 100, 150, 300, 900,
            900 } << QList<int> { 2, 4, 5 } << QList<qreal> { 400, 100, 150, 300, 225, 225 };
        // The fixed columns want 1800 of a page of 1200, leaving nothing for the flexible one. The
        // list of flexible columns is then disregarded and each gets 1200 / 3 = 400.
        QTest::newRow("fixed columns alone too wide: every column gives way")
            << QList<qreal> { 900, 900, 600 } << QList<int> { 2 } << QList<qreal> { 400, 400, 400 };
    }
    void columnsOfNamesGiveWay()
    {
        QFETCH(QList<qreal>, natural);
        QFETCH(QList<int>, flexible);
        QFETCH(QList<qreal>, fitted);
        // The page width is taken from the expected result, so the widths in each row must add up
        // to exactly the page the case is about.
        qreal page = 0;
        for (qreal w : fitted)
            page += w;
        QCOMPARE(fitColumnWidths(natural, page, flexible), fitted);
    }

    // The window's charts, as narrow as the side of the window gets at a
    // scale of 1.5 and as wide as at 1280 pixels: no label cut short.
    void windowChartsShowLabelsWhole_data()
    {
        QTest::addColumn<bool>("byMonth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("users");
        QTest::newRow("days, narrow") << false << 300 << 4;
        QTest::newRow("days, wide") << false << 520 << 4;
        QTest::newRow("months, narrow") << true << 300 << 4;
        QTest::newRow("months, wide") << true << 520 << 12;
        QTest::newRow("many users, narrow") << false << 300 << 40;
    }
    void windowChartsShowLabelsWhole()
    {
        QFETCH(bool, byMonth);
        QFETCH(int, width);
        QFETCH(int, users);
        const CallReportData data = sampleReport(byMonth, true, users);
        // The view takes ownership of the chart, which is freed together with it when the test
        // function returns.
        QChartView period(makePeriodChart(data));
        period.resize(width, 240);
        period.show();
        // Positions are settled only once the view has its size and is shown; read earlier, the
        // scene could still hold labels of another layout.
        QVERIFY(QTest::qWaitForWindowExposed(&period));
        QCoreApplication::processEvents();
        QHash<QString, QRectF> where;
        QStringList shown = sceneTexts(period, &where);
        for (const QString &t : shown)
            QVERIFY2(!isCutShort(t), qPrintable(shown.join(QLatin1Char('|'))));
        // As many as a third of them shown, none over another.
        int labels = 0;
        QList<QRectF> placed;
        for (const QString &l : data.periodLabels) {
            if (!shown.contains(l))
                continue;
            ++labels;
            // One pixel is taken off each side so that labels whose boxes merely touch are not
            // reported as overlapping. Each is then compared with all those placed before it.
            const QRectF r = where.value(l).adjusted(1, 1, -1, -1);
            QVERIFY2(period.sceneRect().contains(r), qPrintable(l));
            for (const QRectF &other : placed)
                QVERIFY2(!r.intersects(other), qPrintable(l));
            placed << r;
        }
        // At least a quarter must be there: 8 of 31 days, or 4 of 14 months.
        QVERIFY2(labels * 4 >= data.periodLabels.size(), qPrintable(shown.join(QLatin1Char('|'))));
        // Each category in the report's colour.
        for (QAbstractSeries *series : period.chart()->series())
            for (QBarSet *set : static_cast<QAbstractBarSeries *>(series)->barSets())
                QCOMPARE(set->color(),
                    categoryColour(data, int(data.categoryNames.indexOf(set->label()))));
        // The legend beside the chart names every category whole.
        const QString legend = periodLegend(data);
        // The legend is HTML, so it is read back as plain text; markup or escaped characters
        // inside a name would otherwise defeat the search.
        QTextDocument doc;
        doc.setHtml(legend);
        for (const QString &c : data.categoryNames)
            QVERIFY2(doc.toPlainText().contains(c), qPrintable(c));

        // The user chart as wide as its names need, at least.
        QChartView user(makeUserChart(data));
        // Names may need more room than the window offers, so the larger width wins. Both sizes
        // are computed with the view's own font.
        user.resize(
            std::max(width, userChartWidth(data, user.font())), userChartHeight(data, user.font()));
        user.show();
        QVERIFY(QTest::qWaitForWindowExposed(&user));
        QCoreApplication::processEvents();
        where.clear();
        // The hash is emptied beforehand because it is shared with the period chart, whose
        // rectangles belong to another scene.
        shown = sceneTexts(user, &where);
        for (const QString &t : shown)
            QVERIFY2(!isCutShort(t), qPrintable(shown.join(QLatin1Char('|'))));
        const QRectF inside = user.sceneRect();
        for (const auto &bar : data.userBars) {
            // Unlike the period's labels, no user may be skipped, even with 40 of them. This check
            // comes first because looking up a missing name would yield an empty rectangle.
            QVERIFY2(shown.contains(bar.first), qPrintable(shown.join(QLatin1Char('|'))));
            QVERIFY2(inside.contains(where.value(bar.first)), qPrintable(bar.first));
        }
    }
};

// The generated main creates a QApplication, which the chart views need. The moc file is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TstReportLabels)
#include "tst_reportlabels.moc"
