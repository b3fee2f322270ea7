/*
 * Draws the report's stacked period chart and its horizontal user chart with a painter. Both work
 * in a fixed-width coordinate system set up by a frame object, which scales the painter, draws the
 * title and puts the painter back when it goes out of scope. Each chart then measures its labels,
 * takes their room from the frame's rectangle, and draws grid, bars and labels in what remains.
 * Both use the same rounded count axis, whose top is at least 1, so bar lengths can be divided by
 * it.
 */
#include "viewer/report/reportcharts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The width the charts are laid out at, as on a screen.
constexpr qreal kLayoutWidth = 620;
constexpr qreal kMargin = 6;

// Sizes are in pixels, not points, so they are layout units that the frame's scale enlarges along
// with everything else, whatever the device's resolution.
QFont chartFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Scales the painter so that the chart is drawn in a frame kLayoutWidth wide;
// the frame's rectangle, title drawn, is what is left for the chart.
class ChartFrame {
public:
    // An area 1240 wide and 620 high gives a scale of 2 and a frame of 620 by 310, which the
    // margins reduce to 608 by 298 before the title takes its strip.
    ChartFrame(QPainter &p, const QRectF &area, const QString &title)
        : m_p(p)
    {
        m_p.save();
        const qreal scale = area.width() / kLayoutWidth;
        m_p.translate(area.topLeft());
        m_p.scale(scale, scale);
        m_rect = QRectF(0, 0, kLayoutWidth, area.height() / scale)
                     .adjusted(kMargin, kMargin, -kMargin, -kMargin);
        m_p.setPen(Qt::black);
        const QFont font = chartFont(14, true);
        m_p.setFont(font);
        const qreal h = QFontMetricsF(font, m_p.device()).height() * 1.4;
        m_p.drawText(
            QRectF(m_rect.left(), m_rect.top(), m_rect.width(), h), Qt::AlignCenter, title);
        m_rect.setTop(m_rect.top() + h);
    }
    // Pairs with the save in the constructor, so the early returns in the charts also leave the
    // caller's painter as it was.
    ~ChartFrame() { m_p.restore(); }
    // A copy would restore the painter a second time.
    ChartFrame(const ChartFrame &) = delete;
    ChartFrame &operator=(const ChartFrame &) = delete;

    // Handed out as a reference so that a chart can cut pieces off it, as the period chart does
    // for its legend.
    QRectF &rect() { return m_rect; }

private:
    QPainter &m_p;
    QRectF m_rect;
};

const QColor kGrid(0xd6, 0xd6, 0xd6);
const QColor kAxis(0x8c, 0x8c, 0x8c);

} // namespace

QColor categoryColour(const CallReportData &data, int category)
{
    // A category without a stored colour gets the common fallback.
    return QColor(QRgb(data.categoryColours.value(category, CallCategories::otherColour)));
}

QColor userBarColour()
{
    return QColor(QRgb(CallCategories::palette().first()));
}

ChartCountAxis ChartCountAxis::forLargest(qint64 largest)
{
    // No calls at all still gives an axis from 0 to 1, which keeps the charts from dividing by
    // zero.
    const qint64 top = std::max<qint64>(largest, 1);
    if (top <= 5)
        return { top, 1 };
    const double raw = double(top) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    const qint64 step = std::max<qint64>(1, qint64(std::llround(nice * power)));
    return { (top + step - 1) / step * step, step };
}

// Space is taken in a fixed order: legend at the foot, count labels at the left, period labels
// below, and the plot gets the rest. A later step relies on the sizes left by the earlier ones.
void paintPeriodChart(QPainter &p, const QRectF &area, const CallReportData &data)
{
    ChartFrame frame(p, area, data.periodChartTitle);
    QRectF &r = frame.rect();
    // Periods come in key order and are matched to periodLabels by position alone, so the two must
    // run in the same order.
    const QMap<int, QVector<qint64>> periods = data.totals.perPeriodByCategory(data.chartByMonth);
    const QStringList &labels = data.periodLabels;
    qint64 largest = 0;
    // The axis has to hold a whole stack, so the largest sum over the categories counts, not the
    // largest single value.
    for (auto it = periods.constBegin(); it != periods.constEnd(); ++it) {
        qint64 sum = 0;
        for (qint64 c : it.value())
            sum += c;
        largest = std::max(largest, sum);
    }
    // Only the categories that have calls get a colour and a legend entry.
    QList<int> shown;
    for (int c = 0; c < data.categoryNames.size(); ++c)
        for (const QVector<qint64> &counts : periods)
            if (counts.value(c) > 0) {
                shown << c;
                break;
            }

    const QFont font = chartFont(11);
    const QFontMetricsF fm(font, p.device());
    p.setFont(font);

    // The legend at the foot, in as many lines as it takes.
    if (!shown.isEmpty()) {
        const qreal box = fm.height() * 0.8;
        // Starts with one empty line. An entry wider than the frame still gets placed, because a
        // line is only closed once it holds something.
        QList<QList<int>> lines { {} };
        QList<qreal> widths { 0 };
        for (int c : shown) {
            // Box, gap of 4, name, gap of 12: the drawing loop below advances by the same sum, and
            // the centring depends on the two agreeing.
            const qreal w = box + 4 + fm.horizontalAdvance(data.categoryNames.at(c)) + 12;
            if (!lines.last().isEmpty() && widths.last() + w > r.width()) {
                lines.append(QList<int>());
                widths.append(0);
            }
            lines.last() << c;
            widths.last() += w;
        }
        qreal y = r.bottom() - lines.size() * fm.height() * 1.3;
        // Shrinks the frame's own rectangle, so everything measured from here on stays above the
        // legend.
        r.setBottom(y - fm.height() * 0.3);
        for (int l = 0; l < lines.size(); ++l, y += fm.height() * 1.3) {
            qreal x = r.left() + (r.width() - widths.at(l)) / 2;
            for (int c : lines.at(l)) {
                const QString name = data.categoryNames.at(c);
                p.fillRect(
                    QRectF(x, y + (fm.height() - box) / 2, box, box), categoryColour(data, c));
                p.setPen(Qt::black);
                p.drawText(QPointF(x + box + 4, y + fm.ascent()), name);
                x += box + 4 + fm.horizontalAdvance(name) + 12;
            }
        }
    }

    const ChartCountAxis axis = ChartCountAxis::forLargest(largest);
    qreal yLabels = 0;
    for (qint64 v = 0; v <= axis.top; v += axis.step)
        yLabels = std::max(yLabels, fm.horizontalAdvance(QString::number(v)));
    // The labels lie under their bars when each fits its slot, else stand
    // upright; too many to stand side by side, every second (third...) one is
    // shown, whole.
    const qreal plotWidth = r.width() - yLabels - 8 - fm.averageCharWidth();
    const qreal slotWidth = labels.isEmpty() ? 0 : plotWidth / labels.size();
    qreal widest = 0;
    for (const QString &l : labels)
        widest = std::max(widest, fm.horizontalAdvance(l));
    const bool upright = widest + fm.averageCharWidth() > slotWidth;
    // With a line height of 13 and slots 5 wide, 14.3 / 5 rounds up to 3, so labels 0, 3, 6 and so
    // on are shown. The check on slotWidth avoids dividing by zero when there are no labels.
    const int every = upright && slotWidth > 0 ? int(std::ceil(fm.height() * 1.1 / slotWidth)) : 1;
    const qreal xLabels = upright ? widest : fm.height();
    // Half a line is kept free at the top because the highest count label is centred on its grid
    // line.
    const QRectF plot(r.left() + yLabels + 8, r.top() + fm.height() / 2, plotWidth,
        r.height() - fm.height() / 2 - xLabels - 6);
    // Nothing sensible fits in an area this small; the title and legend already drawn stay.
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    for (qint64 v = 0; v <= axis.top; v += axis.step) {
        const qreal y = plot.bottom() - plot.height() * double(v) / double(axis.top);
        p.setPen(v == 0 ? kAxis : kGrid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), y - fm.height() / 2, yLabels, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    p.setPen(kAxis);
    p.drawLine(plot.bottomLeft(), plot.topLeft());

    const qreal slot = labels.isEmpty() ? 0 : plot.width() / labels.size();
    int i = 0;
    for (auto it = periods.constBegin(); it != periods.constEnd(); ++it, ++i) {
        const qreal x = plot.left() + slot * i;
        qreal y = plot.bottom();
        for (int k = 0; k < shown.size(); ++k) {
            const qint64 n = it.value().value(shown.at(k));
            // Categories without calls in this period add no height, so the next one sits directly
            // on the stack.
            if (n <= 0)
                continue;
            // On an axis up to 40 and a plot 200 high, 10 calls make a piece 50 high; y then moves
            // up by it to where the next piece starts.
            const qreal h = plot.height() * double(n) / double(axis.top);
            p.fillRect(
                QRectF(x + slot * 0.1, y - h, slot * 0.8, h), categoryColour(data, shown.at(k)));
            y -= h;
        }
        p.setPen(Qt::black);
        // Only the label is skipped; the bar is already drawn. The second test guards the lookup
        // when there are more periods than labels.
        if (i % every != 0 || i >= labels.size())
            continue;
        if (upright) {
            p.save();
            // After the turn, text runs upwards. Starting it at minus its own width makes it end
            // just below the axis, so labels of different lengths line up at the top.
            p.translate(x + slot / 2 + fm.ascent() / 2 - fm.descent(), plot.bottom() + 4);
            p.rotate(-90);
            p.drawText(QPointF(-fm.horizontalAdvance(labels.at(i)), 0), labels.at(i));
            p.restore();
        } else {
            p.drawText(
                QRectF(x, plot.bottom() + 4, slot, fm.height()), Qt::AlignCenter, labels.at(i));
        }
    }
}

// Here the counts run along the bottom and each user has a horizontal slot. The names' column is
// measured first, since the plot's left edge depends on it.
void paintUserChart(QPainter &p, const QRectF &area, const CallReportData &data)
{
    ChartFrame frame(p, area, data.userChartTitle);
    const QRectF &r = frame.rect();
    const QFont font = chartFont(11);
    const QFontMetricsF fm(font, p.device());
    p.setFont(font);
    qint64 largest = 0;
    qreal names = 0;
    for (const auto &[label, calls] : data.userBars) {
        largest = std::max(largest, calls);
        names = std::max(names, fm.horizontalAdvance(label));
    }
    // A name is cut short only beyond half the width.
    names = std::min(names, r.width() * 0.5);
    const ChartCountAxis axis = ChartCountAxis::forLargest(largest);
    // The right side gives up half the width of the top count, whose label is centred on the last
    // grid line and would otherwise stick out.
    const QRectF plot(r.left() + names + 8, r.top() + fm.height() / 2,
        r.width() - names - 8 - fm.horizontalAdvance(QString::number(axis.top)) / 2,
        r.height() - fm.height() * 1.5 - 6);
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    // The top is a multiple of the step, so the last line falls exactly on the plot's right edge.
    for (qint64 v = 0; v <= axis.top; v += axis.step) {
        const qreal x = plot.left() + plot.width() * double(v) / double(axis.top);
        p.setPen(v == 0 ? kAxis : kGrid);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        const QString text = QString::number(v);
        const qreal w = fm.horizontalAdvance(text);
        p.drawText(QPointF(x - w / 2, plot.bottom() + 4 + fm.ascent()), text);
    }
    p.setPen(kAxis);
    p.drawLine(plot.bottomLeft(), plot.bottomRight());

    // The first user at the top, as the window's chart has it.
    const int n = int(data.userBars.size());
    // The plot's height is shared equally, so many users make thin bars while the font stays the
    // same size.
    const qreal slot = n == 0 ? 0 : plot.height() / n;
    for (int i = 0; i < n; ++i) {
        const auto &[label, calls] = data.userBars.at(i);
        const qreal y = plot.top() + slot * i;
        const qreal w = plot.width() * double(calls) / double(axis.top);
        // The bar fills the middle 70 percent of its slot, leaving 15 percent free above and
        // below.
        p.fillRect(QRectF(plot.left(), y + slot * 0.15, w, slot * 0.7), userBarColour());
        p.setPen(Qt::black);
        // Right-aligned against the bars; a name is shortened only where the column was capped
        // above.
        p.drawText(QRectF(r.left(), y, names, slot), Qt::AlignRight | Qt::AlignVCenter,
            fm.elidedText(label, Qt::ElideRight, names));
    }
}
