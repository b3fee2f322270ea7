#include "viewer/report/reportpainter.h"

#include "base/outputfile.h"
#include "viewer/report/reportcharts.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <functional>

namespace {

// A table's column widths, measured once for both runs; shrunk when its
// widest texts do not fit the page, and only then are texts cut short.
struct ColumnWidths {
    QList<qreal> widths;
    bool shrunk = false;
};
using WidthCache = QHash<const ReportTable *, ColumnWidths>;

// Lays the report out from top to bottom, page after page. The first run only
// counts the pages (no painter), the second draws them, so every page can say
// "page n of m".
class ReportLayout {
public:
    ReportLayout(QPaintDevice &device, const std::function<void()> &newPage, QPainter *painter,
        const CallReportData &data, WidthCache &widths)
        : m_device(device)
        , m_startPage(newPage)
        , m_painter(painter)
        , m_data(data)
        , m_widths(widths)
        , m_page(0, 0, device.width(), device.height())
    {
        m_body = QFont(QStringLiteral("Sans Serif"));
        m_body.setPointSizeF(9);
        m_bold = m_body;
        m_bold.setBold(true);
        m_heading = m_bold;
        m_heading.setPointSizeF(11);
        m_title = m_bold;
        m_title.setPointSizeF(16);
        m_line = QFontMetricsF(m_body, &m_device).height() * 1.35;
        // Room at the foot of every page for its number.
        m_bottom = m_page.bottom() - 2 * m_line;
    }

    int run(int pageCount)
    {
        m_pageCount = pageCount;
        m_pageNumber = 1;
        m_y = 0;
        text(m_title, m_data.title);
        m_y += m_line * 0.3;
        for (const QString &l : m_data.lines)
            text(m_body, l);
        m_y += m_line;
        if (m_data.totals.total() == 0) {
            text(m_bold, m_data.noCalls);
        } else {
            table(m_data.perUser);
            table(m_data.perCategory);
            table(m_data.perMonth);
            chart(paintPeriodChart, 0.42);
            const qreal userShare = std::min(0.6, 0.1 + 0.025 * m_data.userBars.size());
            chart(paintUserChart, userShare);
            if (m_data.calls)
                table(*m_data.calls);
        }
        if (m_data.alerts || m_data.alertsPerRule) {
            if (m_y > 0)
                newPage();
            if (!m_data.alertsPerRule) {
                text(m_heading, m_data.alerts->title);
                text(m_body, m_data.noAlerts);
            } else {
                table(*m_data.alertsPerRule);
                if (m_data.alertsPerUser)
                    table(*m_data.alertsPerUser);
                if (m_data.alerts)
                    table(*m_data.alerts);
                if (!m_data.moreAlerts.isEmpty())
                    text(m_body, m_data.moreAlerts);
            }
        }
        footer();
        return m_pageNumber;
    }

private:
    void newPage()
    {
        footer();
        if (m_painter)
            m_startPage();
        ++m_pageNumber;
        m_y = 0;
    }

    void footer()
    {
        if (!m_painter)
            return;
        m_painter->setFont(m_body);
        m_painter->setPen(Qt::black);
        const QRectF r(0, m_page.bottom() - m_line, m_page.width(), m_line);
        m_painter->drawText(r, Qt::AlignCenter, m_data.pageText.arg(m_pageNumber).arg(m_pageCount));
    }

    void room(qreal height)
    {
        if (m_y > 0 && m_y + height > m_bottom)
            newPage();
    }

    // A line of text across the page, broken between words when longer.
    void text(const QFont &font, const QString &s)
    {
        const QFontMetricsF fm(font, &m_device);
        const qreal h = fm.height() * 1.35;
        for (const QString &line : cellLines(fm, s, m_page.width(), true, true)) {
            room(h);
            if (m_painter) {
                m_painter->setFont(font);
                m_painter->drawText(
                    QRectF(0, m_y, m_page.width(), h), Qt::AlignLeft | Qt::AlignVCenter, line);
            }
            m_y += h;
        }
    }

    // Column widths from the widest text of each column, shrunk to the page.
    const ColumnWidths &widths(const ReportTable &t)
    {
        const auto known = m_widths.constFind(&t);
        if (known != m_widths.constEnd())
            return *known;
        const QFontMetricsF body(m_body, &m_device);
        const QFontMetricsF bold(m_bold, &m_device);
        // row() leaves one average character each side, in the row's own font.
        QList<qreal> w;
        for (const QString &h : t.headings)
            w << bold.horizontalAdvance(h) + bold.averageCharWidth() * 3;
        for (const QStringList &row : t.rows)
            for (int c = 0; c < row.size() && c < w.size(); ++c)
                w[c] = std::max(
                    w[c], body.horizontalAdvance(row.at(c)) + body.averageCharWidth() * 3);
        const QList<qreal> fitted = fitColumnWidths(w, m_page.width(), t.wrapColumns);
        return *m_widths.insert(&t, { fitted, fitted != w });
    }

    // A cell's text in the lines of its column: whole when it fits; in a
    // column of names broken between words, a word too long for the column
    // cut short; elsewhere cut short (only when the page cannot hold the
    // column's width at all).
    static QStringList cellLines(
        const QFontMetricsF &fm, const QString &s, qreal width, bool wrap, bool shrunk)
    {
        if (!shrunk || fm.horizontalAdvance(s) <= width)
            return { s };
        if (!wrap)
            return { fm.elidedText(s, Qt::ElideRight, width) };
        QStringList lines;
        QString line;
        for (const QString &word : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (line.isEmpty() || fm.horizontalAdvance(longer) <= width) {
                line = longer;
                continue;
            }
            lines << fm.elidedText(line, Qt::ElideRight, width);
            line = word;
        }
        lines << fm.elidedText(line, Qt::ElideRight, width);
        return lines;
    }

    void row(const QStringList &cells, const ColumnWidths &cw, const ReportTable &t, bool heading,
        bool shaded)
    {
        const QList<qreal> &w = cw.widths;
        const QFont &font = heading ? m_bold : m_body;
        const QFontMetricsF fm(font, &m_device);
        const qreal pad = fm.averageCharWidth();
        // A row is one line unless a name in it is wrapped.
        QList<QStringList> texts;
        qsizetype lines = 1;
        for (int c = 0; c < w.size(); ++c) {
            texts << cellLines(
                fm, cells.value(c), w.at(c) - 2 * pad, t.wrapColumns.contains(c), cw.shrunk);
            lines = std::max(lines, texts.last().size());
        }
        const qreal height = m_line + (lines - 1) * fm.lineSpacing();
        // A row that does not fit goes on the next page, under the headings again.
        if (!heading && m_y + height > m_bottom) {
            newPage();
            row(t.headings, cw, t, true, false);
        }
        if (!m_painter) {
            m_y += height;
            return;
        }
        qreal total = 0;
        for (qreal x : w)
            total += x;
        if (heading || shaded)
            m_painter->fillRect(QRectF(0, m_y, total, height),
                heading ? QColor(220, 226, 235) : QColor(245, 245, 245));
        m_painter->setFont(font);
        // Drawn at a baseline: a rectangle with alignment lays every text out
        // again, ten thousand rows of it.
        const qreal baseline = m_y + (m_line - fm.height()) / 2 + fm.ascent();
        qreal x = 0;
        for (int c = 0; c < w.size(); ++c) {
            const qreal width = w.at(c) - 2 * pad;
            const bool number = t.firstNumberColumn >= 0 && c >= t.firstNumberColumn;
            qreal y = baseline;
            for (const QString &s : texts.at(c)) {
                const qreal left = number ? x + pad + width - fm.horizontalAdvance(s) : x + pad;
                m_painter->drawText(QPointF(left, y), s);
                y += fm.lineSpacing();
            }
            x += w.at(c);
        }
        m_y += height;
    }

    void table(const ReportTable &t)
    {
        const ColumnWidths &w = widths(t);
        // The title, the headings and at least two rows stay together.
        room(QFontMetricsF(m_heading, &m_device).height() * 1.35 + m_line * 3);
        text(m_heading, t.title);
        row(t.headings, w, t, true, false);
        for (int i = 0; i < t.rows.size(); ++i)
            row(t.rows.at(i), w, t, false, i % 2 == 1);
        m_y += m_line;
    }

    // A chart across the width of the page; share is its height as a part of
    // the page's. The counting run needs its height only.
    void chart(void (*paint)(QPainter &, const QRectF &, const CallReportData &), qreal share)
    {
        const qreal h = m_page.height() * share;
        room(h);
        if (m_painter)
            paint(*m_painter, QRectF(0, m_y, m_page.width(), h), m_data);
        m_y += h + m_line;
    }

    QPaintDevice &m_device;
    const std::function<void()> &m_startPage;
    QPainter *m_painter;
    const CallReportData &m_data;
    WidthCache &m_widths;
    QRectF m_page;
    QFont m_body, m_bold, m_heading, m_title;
    qreal m_line = 0;
    qreal m_bottom = 0;
    qreal m_y = 0;
    int m_pageNumber = 1;
    int m_pageCount = 1;
};

} // namespace

QList<qreal> fitColumnWidths(
    const QList<qreal> &natural, qreal available, const QList<int> &flexible)
{
    qreal sum = 0;
    for (qreal x : natural)
        sum += x;
    if (sum <= available || natural.isEmpty())
        return natural;
    // The columns that may give up width; the others keep theirs, unless
    // they alone leave too little room (a tenth of the page each) for the rest.
    QList<int> order;
    qreal left = available;
    for (int i = 0; i < natural.size(); ++i) {
        if (flexible.isEmpty() || flexible.contains(i))
            order << i;
        else
            left -= natural.at(i);
    }
    if (order.isEmpty() || left < available / 10 * qreal(order.size()))
        return fitColumnWidths(natural, available, {});
    // Narrowest first: a column that fits its share of what is left keeps its
    // width; the ones left over share the rest equally.
    std::stable_sort(
        order.begin(), order.end(), [&](int a, int b) { return natural.at(a) < natural.at(b); });
    QList<qreal> out = natural;
    for (int k = 0; k < order.size(); ++k) {
        const qreal share = left / qreal(order.size() - k);
        if (natural.at(order.at(k)) > share) {
            for (int j = k; j < order.size(); ++j)
                out[order.at(j)] = share;
            break;
        }
        left -= natural.at(order.at(k));
    }
    return out;
}

bool paintCallReport(QPagedPaintDevice &device, const CallReportData &data)
{
    return paintCallReportPages(
        device, [&device] { device.newPage(); }, data);
}

bool paintCallReportPages(
    QPaintDevice &device, const std::function<void()> &newPage, const CallReportData &data)
{
    WidthCache widths;
    const int pages = ReportLayout(device, newPage, nullptr, data, widths).run(0);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    ReportLayout(device, newPage, &painter, data, widths).run(pages);
    return painter.end();
}

bool writeCallReportPdf(const QString &path, const CallReportData &data, QString *error)
{
    OutputFile file(path);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Drawn in memory, then written in pieces smaller than the file's buffer:
    // a write the disk cuts short is then tried again, and says why.
    QBuffer pdfBytes;
    pdfBytes.open(QIODevice::WriteOnly);
    bool ok = false;
    {
        QPdfWriter pdf(&pdfBytes);
        pdf.setTitle(data.title);
        pdf.setCreator(QStringLiteral("Vocard"));
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
            QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        ok = paintCallReport(pdf, data);
    }
    // A page that could not be written fails the commit with its reason.
    const QByteArray &bytes = pdfBytes.data();
    for (qsizetype at = 0; ok && at < bytes.size(); at += 4096)
        ok = file.write(bytes.mid(at, 4096));
    if (ok && file.commit())
        return true;
    if (error)
        *error = file.errorString().isEmpty() ? QStringLiteral("the report could not be drawn")
                                              : file.errorString();
    file.abandon();
    return false;
}
