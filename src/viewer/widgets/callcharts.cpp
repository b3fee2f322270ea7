#include "viewer/widgets/callcharts.h"

#include "viewer/report/reportcharts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QHorizontalBarSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <cmath>

namespace {

QChart *newChart(const QString &title)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    return chart;
}

// Whole numbers on the count axis, from 0.
QValueAxis *countAxis(qint64 largest)
{
    auto *axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setMin(0);
    const qint64 top = std::max<qint64>(largest, 1);
    axis->setMax(double(top));
    axis->setTickCount(int(std::min<qint64>(top, 5)) + 1);
    if (top > 5)
        axis->applyNiceNumbers();
    return axis;
}

// The labels are never cut short (Qt Charts would, to fit a bar's slot); so
// that they do not overlap they lie under their bars when each fits, else
// stand upright, and where even upright they would crowd each other only every
// second (third...) one is shown. A label not shown is a run of zero-width
// spaces: the axis wants each of its labels different.
void fitPeriodLabels(QChart *chart, QBarCategoryAxis *axis, const QStringList &labels)
{
    if (labels.isEmpty())
        return;
    const QFontMetricsF fm(axis->labelsFont());
    qreal widest = 0;
    for (const QString &l : labels)
        widest = std::max(widest, fm.horizontalAdvance(l));
    const qreal slot = chart->plotArea().width() / labels.size();
    if (slot <= 0)
        return;
    const bool upright = widest + fm.averageCharWidth() * 2 > slot;
    const int every = upright ? int(std::ceil(fm.height() * 1.2 / slot)) : 1;
    QStringList shown;
    for (int i = 0; i < labels.size(); ++i)
        shown << (i % every == 0 ? labels.at(i) : QString(i + 1, QChar(0x200b)));
    if (axis->labelsAngle() != (upright ? -90 : 0))
        axis->setLabelsAngle(upright ? -90 : 0);
    if (axis->categories() != shown)
        axis->setCategories(shown);
}

} // namespace

QChart *makePeriodChart(const CallReportData &data)
{
    QChart *chart = newChart(data.periodChartTitle);
    const QMap<int, QVector<qint64>> periods = data.totals.perPeriodByCategory(data.chartByMonth);
    auto *series = new QStackedBarSeries;
    const QStringList labels = data.periodLabels;
    qint64 largest = 0;
    for (const QVector<qint64> &counts : periods) {
        qint64 sum = 0;
        for (qint64 c : counts)
            sum += c;
        largest = std::max(largest, sum);
    }
    // Only the categories that have calls get a set, in the report's colours.
    for (int c = 0; c < data.categoryNames.size(); ++c) {
        bool any = false;
        for (const QVector<qint64> &counts : periods)
            any = any || counts.value(c) > 0;
        if (!any)
            continue;
        auto *set = new QBarSet(data.categoryNames.at(c));
        set->setColor(categoryColour(data, c));
        set->setBorderColor(categoryColour(data, c));
        for (const QVector<qint64> &counts : periods)
            *set << double(counts.value(c));
        series->append(set);
    }
    series->setBarWidth(0.8);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->setTruncateLabels(false);
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    QValueAxis *y = countAxis(largest);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    // The legend, whose entries Qt Charts would cut short in one row, is
    // periodLegend's, beside the chart.
    chart->legend()->setVisible(false);
    QObject::connect(chart, &QChart::plotAreaChanged, x,
        [chart, x, labels] { fitPeriodLabels(chart, x, labels); });
    return chart;
}

QString periodLegend(const CallReportData &data)
{
    const QMap<int, QVector<qint64>> periods = data.totals.perPeriodByCategory(data.chartByMonth);
    QStringList entries;
    for (int c = 0; c < data.categoryNames.size(); ++c) {
        bool any = false;
        for (const QVector<qint64> &counts : periods)
            any = any || counts.value(c) > 0;
        if (!any)
            continue;
        // A name is never broken across lines; the entries are.
        QString name = data.categoryNames.at(c).toHtmlEscaped();
        name.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        entries << QStringLiteral("<span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                       .arg(categoryColour(data, c).name(), name);
    }
    return entries.join(QStringLiteral(" &nbsp; "));
}

QChart *makeUserChart(const CallReportData &data)
{
    QChart *chart = newChart(data.userChartTitle);
    auto *series = new QHorizontalBarSeries;
    auto *set = new QBarSet(data.userChartTitle);
    set->setColor(userBarColour());
    set->setBorderColor(userBarColour());
    QStringList labels;
    qint64 largest = 0;
    // The first user at the top.
    for (auto it = data.userBars.crbegin(); it != data.userBars.crend(); ++it) {
        labels << it->first;
        *set << double(it->second);
        largest = std::max(largest, it->second);
    }
    series->append(set);
    series->setBarWidth(0.7);
    chart->addSeries(series);
    // The chart is as tall as its users need (userChartHeight).
    auto *y = new QBarCategoryAxis;
    y->setTruncateLabels(false);
    y->append(labels);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    QValueAxis *x = countAxis(largest);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    chart->legend()->setVisible(false);
    return chart;
}

int userChartHeight(const CallReportData &data, const QFont &font)
{
    // Each user's label whole on its own line, the title and the count axis.
    const QFontMetricsF fm(font);
    return int(std::ceil(fm.height() * (1.4 * qreal(data.userBars.size()) + 6)));
}

int userChartWidth(const CallReportData &data, const QFont &font)
{
    // Qt Charts lets the labels take a part of the chart's width only (about two fifths, seen).
    const QFontMetricsF fm(font);
    qreal widest = 0;
    for (const auto &bar : data.userBars)
        widest = std::max(widest, fm.horizontalAdvance(bar.first));
    return int(std::ceil(widest * 2.5 + fm.averageCharWidth() * 6));
}
