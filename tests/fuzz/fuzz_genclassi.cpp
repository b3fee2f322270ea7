// The string-class generator on any key list: items end at commas and line
// ends and keep their positions; each non-empty key gives its loader line
// (numbered by position), its declaration and its property block, and the
// files written hold exactly those lines in key order.

#include "base/dialogs.h"
#include "base/textfile.h"
#include "fuzz/fuzzsupport.h"
#include "lang/genclassi.h"
#include "support/files.h"

#include <QFile>

namespace {

class NoDialogs : public Dialogs {
public:
    void message(const QString &, const QString &, Icon) override { ++messages; }
    bool askYesNo(const QString &, const QString &, Icon) override { return false; }
    QString inputBox(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const FileRequest &) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileRequest &) override { return std::nullopt; }
    void beep() override { }
    int messages = 0;
};

QByteArray fileOf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += Cp1252::encode(line) + "\r\n";
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QStringList lines;
    for (const QByteArray &line : fuzz::crLfLines(bytes))
        lines.append(Cp1252::decode(line));

    const QStringList items = readKeyItems(lines);
    qsizetype expectedItems = 0;
    for (const QString &line : lines)
        expectedItems += line.count(QLatin1Char(',')) + 1;
    FUZZ_CHECK(items.size() == expectedItems);

    QStringList loader, declarations, properties;
    for (int n = 1; n <= items.size(); ++n) {
        const QString &key = items[n - 1];
        FUZZ_CHECK(!key.contains(QLatin1Char(',')));
        if (key.isEmpty())
            continue;
        const QString l = generatorLoaderLine(key, n);
        const QString head
            = QStringLiteral("\t\tline input #nf1,s : .") + key + QStringLiteral("=s'");
        FUZZ_CHECK(l.startsWith(head));
        const QString tail = l.mid(head.size());
        const int tabs = std::max(6 - int(key.size() / 4), 0);
        FUZZ_CHECK(tail == QString(tabs, QLatin1Char('\t')) + QString::number(n));
        loader.append(l);
        declarations.append(generatorDeclarationLine(key));
        const QStringList block = generatorPropertyBlock(key);
        FUZZ_CHECK(block.size() == 10);
        FUZZ_CHECK(block[2] == QStringLiteral("\tS") + key + QStringLiteral("=valore"));
        properties.append(block);
    }

    // The whole generator through its files.
    static const QString in = fuzz::scratchPath("Lista.var");
    static const QString out = fuzz::scratchPath("Ogg.txt");
    FUZZ_CHECK(writeBytes(in, bytes));
    NoDialogs dialogs;
    FUZZ_CHECK(GenClassi(in, out, dialogs));
    FUZZ_CHECK(dialogs.messages == 0);
    FUZZ_CHECK(readBytes(out) == fileOf(properties));
    FUZZ_CHECK(readBytes(out + QLatin1Char('S')) == fileOf(declarations));
    FUZZ_CHECK(readBytes(in.left(in.size() - 4) + QStringLiteral("2.txt")) == fileOf(loader));
    return 0;
}
