/*
 * Turns a list of text keys into three pieces of Basic source that fit together: property
 * accessors, the string fields behind them and the lines that load them from a file. GenClassi
 * reads the whole list, opens the three outputs in turn, then passes each key through the three
 * append helpers, which only add to strings in memory. Writing comes last, one call for each text
 * that is not empty. The wrap test functions at the end are separate and share nothing with the
 * generator.
 */
#include "genclassi.h"

#include "base/dialogs.h"
#include "base/numericvalue.h"
#include "base/textfile.h"
#include "base/texthelpers.h"

#include <QDir>
#include <algorithm>

namespace {

const QLatin1Char kTab('\t');
const QLatin1String kCrLf("\r\n");

// Maintainers keep their generator files here, relative to their home folder.
const char kDevLanguagesSubfolder[] = "VocardDev/Languages";

bool isBlank(QChar c)
{
    // Only space and tab count; other white space stays part of the key.
    return c == QLatin1Char(' ') || c == kTab;
}

QString cleanItem(QString item)
{
    int from = 0;
    int to = item.size();
    while (from < to && isBlank(item.at(from)))
        ++from;
    while (to > from && isBlank(item.at(to - 1)))
        --to;
    item = item.mid(from, to - from);
    // Blanks go first, so quotes are found even when padded, while blanks inside the quotes are
    // kept. The size check leaves a lone quote as it is, since it would match both the start and
    // the end.
    if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
        item = item.mid(1, item.size() - 2);
    return item;
}

void showCannotWork(Dialogs &dialogs, const QString &path)
{
    // OK button only; no title of its own, so the box carries the application's.
    dialogs.message(QStringLiteral("Impossibile lavorare con ") + QDir::toNativeSeparators(path),
        QString(), Dialogs::Icon::None);
}

} // namespace

QStringList readKeyItems(const QStringList &lines)
{
    QStringList items;
    for (const QString &line : lines) {
        // The split ignores quotes: "a,b" in quotes becomes two items, each keeping its one quote.
        // An empty line still yields one empty item and so takes up a position.
        const QStringList parts = line.split(QLatin1Char(','));
        for (const QString &part : parts)
            items.append(cleanItem(part));
    }
    return items;
}

void appendGeneratorLoaderLine(QString &text, const QString &key, int n)
{
    // Longer keys get fewer tabs, to line up the numbers: 10 characters give 6 - 2 = 4. From 28
    // characters on the result is negative, hence the clamp to zero below.
    const int tabs = 6 - static_cast<int>(key.size() / 4);
    text += QLatin1String("\t\tline input #nf1,s : .");
    text += key;
    text += QLatin1String("=s'");
    text += QString(std::max(tabs, 0), kTab);
    text += QString::number(n);
    text += kCrLf;
}

void appendGeneratorDeclarationLine(QString &text, const QString &key)
{
    text += QLatin1String("privatE S");
    text += key;
    text += QLatin1String(" as string");
    text += kCrLf;
}

void appendGeneratorPropertyBlock(QString &text, const QString &key)
{
    // For the key Foo, both accessors work on SFoo, the name appendGeneratorDeclarationLine
    // declares; the S prefix must stay the same in both.
    text += QLatin1String("'**************\t");
    text += key;
    text += QLatin1String("\t****************\r\npuBlic propeRty let ");
    text += key;
    text += QLatin1String(" (Byref Valore As string)\r\n\tS");
    text += key;
    text += QLatin1String("=valore\r\nend property\r\n\r\npubliC propertY get ");
    text += key;
    text += QLatin1String(" () As string\r\n\t");
    text += key;
    text += QLatin1String("=S");
    text += key;
    text += QLatin1String("\r\nend property\r\n\r\n\r\n");
}

bool GenClassi(const QString &FIn, const QString &FUsc, Dialogs &dialogs)
{
    // Read before any output is opened, so an unreadable list leaves earlier results untouched.
    const std::optional<QStringList> input = TextFile::readLines(FIn);
    if (!input) {
        showCannotWork(dialogs, FIn);
        return false;
    }
    // Each output is opened in turn; a failure leaves the ones already opened as
    // they are (replaced and empty) and closes them.
    TextFileWriter properties;
    if (!properties.open(FUsc)) {
        showCannotWork(dialogs, FUsc);
        return false;
    }
    const QString declarationPath = FUsc + QLatin1Char('S');
    TextFileWriter declarations;
    if (!declarations.open(declarationPath)) {
        showCannotWork(dialogs, declarationPath);
        return false;
    }
    // Lista.var becomes Lista2.txt; the clamp keeps a name under four characters from giving a
    // negative length.
    const QString loaderPath
        = FIn.left(std::max<qsizetype>(FIn.size() - 4, 0)) + QStringLiteral("2.txt");
    TextFileWriter loader;
    if (!loader.open(loaderPath)) {
        showCannotWork(dialogs, loaderPath);
        return false;
    }

    // Each file's text is built whole and written at once rather than as a
    // flushed write per line.
    QString loaderText;
    QString declarationText;
    QString propertyText;
    int n = 0;
    for (const QString &key : readKeyItems(*input)) {
        // Counted before the empty check, so A,,B numbers its keys 1 and 3.
        ++n;
        if (key.isEmpty())
            continue;
        appendGeneratorLoaderLine(loaderText, key, n);
        appendGeneratorDeclarationLine(declarationText, key);
        appendGeneratorPropertyBlock(propertyText, key);
    }
    // Write failures are not reported: the files stay as written so far.
    for (auto [writer, text] :
        { std::pair { &loader, &loaderText }, std::pair { &declarations, &declarationText },
            std::pair { &properties, &propertyText } })
        if (!text->isEmpty())
            writer->writeText(*text);
    return true;
}

QString devLanguagesFolder()
{
    return QDir::homePath() + QLatin1Char('/') + QLatin1String(kDevLanguagesSubfolder);
}

bool GenClassiIn(const QString &folder, Dialogs &dialogs)
{
    return GenClassi(
        folder + QStringLiteral("/Lista.var"), folder + QStringLiteral("/Ogg.txt"), dialogs);
}

int wrapTestWidth(const QString &widthText)
{
    // Text that yields no 16-bit value gives width 0, as 40000 does.
    return NumericValue::to<qint16>(widthText).value_or(0);
}

QString wrapTestOutput(const QString &text, const QString &widthText)
{
    return FormattaStringa(text, wrapTestWidth(widthText));
}
