/*
 * Checks values bound for the archive and returns either nothing or a finished refusal message.
 * The three public checks pass through one helper, which looks for control characters first and
 * length second. Refused text is quoted in its escaped, shortened form.
 */
#include "archive/archivelimits.h"

#include "archive/archivekeys.h"
#include "lang/extratexts.h"

namespace {

std::optional<QChar> firstControl(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            return c;
    return std::nullopt;
}

QString code(QChar c)
{
    // Padding sets a minimum of two digits: a tab gives \x09, while U+2028 gives \x2028.
    return QStringLiteral("\\x")
        + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString ArchiveLimits::shown(const QString &text)
{
    constexpr int Shown = 60;
    QString out;
    for (const QChar c : text.left(Shown)) {
        // The cut counts input characters, so 60 tabs come out as 240 characters.
        if (firstControl(QString(c)))
            out += code(c);
        else
            out += c;
    }
    if (text.size() > Shown)
        out += QStringLiteral("...");
    return out;
}

namespace {

using K = ArchiveKey;

// what: how the message names the value; most: its longest length, 0 for none.
std::optional<QString> checked(K what, const QString &text, int most, const ExtraTexts &texts)
{
    if (const auto c = firstControl(text))
        return texts.text(K::MessLimControllo)
            .arg(texts.text(what), ArchiveLimits::shown(text), code(*c));
    // A text of exactly the limit passes: 200 characters fit a device name, 201 do not.
    if (most > 0 && text.size() > most)
        return texts.text(K::MessLimLungo)
            .arg(texts.text(what), ArchiveLimits::shown(text))
            .arg(text.size())
            .arg(most);
    return std::nullopt;
}

} // namespace

std::optional<QString> ArchiveLimits::checkDevice(const QString &name, const ExtraTexts &texts)
{
    // Trimming serves this test only; surrounding spaces still count towards the length below.
    if (name.trimmed().isEmpty())
        return texts.text(K::MessLimSenzaNome);
    return checked(K::NomeLimDispositivo, name, DeviceName, texts);
}

std::optional<QString> ArchiveLimits::checkLocation(
    const QString &location, const ExtraTexts &texts)
{
    // A limit of 0 switches the length check off.
    return checked(K::NomeLimPosizione, location, 0, texts);
}

std::optional<QString> ArchiveLimits::checkSourcePath(const QString &path, const ExtraTexts &texts)
{
    return checked(K::NomeLimPercorso, path, SourcePath, texts);
}
