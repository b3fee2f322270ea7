/*
 * Turns messages, questions and progress into lines of text on the two standard streams. Log lines
 * and dialog texts end in put(), which settles the line ends, flushes and remembers the first
 * failure of standard output; the progress bar alone goes to stderr directly, as it must stay on
 * one line without a line end. The dialogs print what they would have shown and return a fixed
 * answer, so a caller never blocks. The message texts and the failure are shared by the whole
 * process, while the bar's state belongs to each CtlFeedback.
 */
#include "ctl/console.h"
#include "ctl/ctlkeys.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Why standard output could not be written, once it could not.
QString outputFailure;

// The language of the messages, for the whole run.
ExtraTexts &texts()
{
    // Made on first use, so a message printed before setTexts() already finds a table to read
    // from.
    static ExtraTexts texts;
    return texts;
}

// Writes the text with exactly one line end, whatever it came with: "a\r\n\r\n" and "a" both give
// "a\n", and an empty text gives an empty line. A failure on stderr shows only in the return
// value; one on stdout is also kept for outputFailure().
bool put(FILE *to, QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Cleared first so that the code read below comes from this write and not from an earlier
    // call. The chain stops at the first step that fails, and the flush is part of it because a
    // full disk may only show when the buffer is written out.
    errno = 0;
    const bool ok = std::fputs(text.toLocal8Bit().constData(), to) >= 0
        && std::fputc('\n', to) != EOF && std::fflush(to) == 0;
    // Only the first failure is kept: later ones are mostly its consequences and would hide the
    // cause.
    if (!ok && to == stdout && outputFailure.isEmpty())
        outputFailure = errno == ENOSPC ? QStringLiteral("no room left on the device")
                                        : QString::fromLocal8Bit(std::strerror(errno));
    return ok;
}

// Message texts come wrapped for a message box: keep the line breaks, drop the
// blanks around them and the empty lines.
QString withTitle(const QString &title, const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString &l : lines)
        l = l.trimmed();
    // Runs after the trimming, so lines that held only blanks go too. With the title "T", the text
    // "A \r\n \r\n B" becomes "T: A\nB".
    lines.removeAll(QString());
    const QString body = lines.join(QLatin1Char('\n'));
    return title.isEmpty() ? body : title + QStringLiteral(": ") + body;
}

} // namespace

void CtlConsole::error(const QString &text)
{
    put(stderr, text);
}

void CtlConsole::output(const QString &text)
{
    put(stdout, text);
}

QString CtlConsole::outputFailure()
{
    // The leading :: reaches the variable at the top of this source; without it the name would
    // mean this function itself. Nothing resets the variable, so a failure stays on record until
    // the process ends.
    return ::outputFailure;
}

void CtlConsole::setTexts(const ExtraTexts &given)
{
    texts() = given;
}

QString CtlConsole::text(ExtraTexts::Key key)
{
    return texts().text(key);
}

void CtlDialogs::message(const QString &text, const QString &title, Icon)
{
    CtlConsole::error(withTitle(title, text));
}

// The answer is printed under the question, so that the output shows which way it went and why.
bool CtlDialogs::askYesNo(const QString &text, const QString &title, Icon)
{
    CtlConsole::error(withTitle(title, text));
    CtlConsole::error(m_assumeYes ? CtlConsole::text(CtlKey::CtlRispostaSi)
                                  : CtlConsole::text(CtlKey::CtlRispostaNo));
    return m_assumeYes;
}

// The choices are numbered from 1 for the reader, though the value returned counts as an index;
// the default choice is ignored, and -1 matches no entry.
int CtlDialogs::choose(
    const QString &text, const QString &title, Icon, const QStringList &choices, int)
{
    CtlConsole::error(withTitle(title, text));
    for (int i = 0; i < choices.size(); ++i)
        CtlConsole::error(QStringLiteral("  %1. %2").arg(i + 1).arg(choices.at(i)));
    CtlConsole::error(CtlConsole::text(CtlKey::CtlNessunaScelta));
    return -1;
}

// Nothing is printed here; the null string stands for no answer, as nullopt does in the two file
// dialogs below.
QString CtlDialogs::inputBox(const QString &, const QString &, const QString &)
{
    return QString();
}

std::optional<QString> CtlDialogs::openFile(const FileRequest &)
{
    return std::nullopt;
}

std::optional<QString> CtlDialogs::saveFile(const FileRequest &)
{
    return std::nullopt;
}

CtlFeedback::CtlFeedback(bool terminal)
    : m_terminal(terminal)
{
}

// Returns to the start of the line and erases it, leaving the cursor there for the next text.
// Without this a short log line would be followed by the rest of the bar. Does nothing when no bar
// is on screen, so a file or pipe never receives the escape sequence.
void CtlFeedback::clearBar()
{
    if (!m_barDrawn)
        return;
    std::fputs("\r\033[K", stderr);
    m_barDrawn = false;
}

void CtlFeedback::logLine(const QString &text)
{
    clearBar();
    CtlConsole::error(text);
    // The bar comes back at the next step.
    m_shown = -1;
}

void CtlFeedback::progressStarted(int maximum)
{
    // At least 1, because progressChanged() divides by it and takes 0 to mean that no operation is
    // under way.
    m_maximum = qMax(1, maximum);
    // No percent or tenth equals -1, so the call below shows the 0 step even if the previous
    // operation stopped at 0.
    m_shown = -1;
    progressChanged(0);
}

void CtlFeedback::progressChanged(int value)
{
    // A step that comes before progressStarted() or after progressEnded() is dropped.
    if (m_maximum <= 0)
        return;
    // The value is held within 0 and the maximum, so the percent stays from 0 to 100 and the
    // widths below never go negative. The product is taken in 64 bits: 30,000,000 times 100 would
    // not fit an int. Step 100 of 300 gives 33.
    const int percent = int(qint64(qBound(0, value, m_maximum)) * 100 / m_maximum);
    if (m_terminal) {
        // The same percent is drawn again only if a log line has wiped the bar since.
        if (percent == m_shown && m_barDrawn)
            return;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        // At 33 percent the bar has 33 * 40 / 100 = 13 marks and 27 blanks. The number is padded
        // to three places, so each bar is as long as the last and covers it fully.
        const QString bar
            = QStringLiteral("\r[%1%2] %3%")
                  .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char(' ')))
                  .arg(percent, 3);
        std::fputs(bar.toLocal8Bit().constData(), stderr);
        // The bar has no line end, so it is flushed by hand to appear at once.
        std::fflush(stderr);
        m_barDrawn = true;
        m_shown = percent;
        return;
    }
    // Steps within the same tenth print nothing: 30 to 39 percent all give 3, shown once as
    // "progress 30%".
    const int tenth = percent / 10;
    if (tenth == m_shown)
        return;
    m_shown = tenth;
    CtlConsole::error(QStringLiteral("progress %1%").arg(tenth * 10));
}

// The bar is wiped rather than left at its last state, and the zero maximum makes
// progressChanged() ignore late steps until the next start.
void CtlFeedback::progressEnded()
{
    clearBar();
    m_maximum = 0;
    m_shown = -1;
}
