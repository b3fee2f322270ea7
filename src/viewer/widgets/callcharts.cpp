#include "viewer/widgets/callcharts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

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

} // namespace

QChart *makePeriodChart(const CallReportData &data)
{
    QChart *chart = newChart(data.periodChartTitle);
    const QMap<int, QVector<qint64>> periods = data.totals.perPeriodByCategory(data.chartByMonth);
    auto *series = new QStackedBarSeries;
    QStringList labels;
    for (auto it = periods.constBegin(); it != periods.constEnd(); ++it)
        labels << chartPeriodLabel(it.key(), data.chartByMonth);
    qint64 largest = 0;
    for (const QVector<qint64> &counts : periods) {
        qint64 sum = 0;
        for (qint64 c : counts)
            sum += c;
        largest = std::max(largest, sum);
    }
    // Only the categories that have calls get a set (and a legend entry).
    for (int c = 0; c < data.categoryNames.size(); ++c) {
        bool any = false;
        for (const QVector<qint64> &counts : periods)
            any = any || counts.value(c) > 0;
        if (!any)
            continue;
        auto *set = new QBarSet(data.categoryNames.at(c));
        for (const QVector<qint64> &counts : periods)
            *set << double(counts.value(c));
        series->append(set);
    }
    series->setBarWidth(0.8);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    x->setLabelsAngle(labels.size() > 12 ? -90 : 0);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    QValueAxis *y = countAxis(largest);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    chart->legend()->setVisible(series->count() > 0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

QChart *makeUserChart(const CallReportData &data)
{
    QChart *chart = newChart(data.userChartTitle);
    auto *series = new QHorizontalBarSeries;
    auto *set = new QBarSet(data.userChartTitle);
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
    auto *y = new QBarCategoryAxis;
    y->append(labels);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    QValueAxis *x = countAxis(largest);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    chart->legend()->setVisible(false);
    return chart;
}
