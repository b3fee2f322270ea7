// The string-class generator on any key list: items end at commas and line
// ends and keep their positions; each non-empty key gives its loader line
// (numbered by position), its declaration and its property block, and the
// files written hold exactly those lines in key order.

#include "base/dialogs.h"
#include "base/textfile.h"
#include "fuzz/fuzzsupport.h"
#include "support/files.h"
#include "tools/lang/genclassi.h"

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

// The bytes a list of lines makes in a legacy file.
void appendLine(QByteArray &file, const QString &line)
{
    file += Cp1252::encode(line);
    file += "\r\n";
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

    // What each file must hold, written here from the formats rather than
    // through the generator's own functions.
    QByteArray loader, declarations, properties;
    for (int n = 1; n <= items.size(); ++n) {
        const QString &key = items[n - 1];
        FUZZ_CHECK(!key.contains(QLatin1Char(',')));
        if (key.isEmpty())
            continue;
        const int tabs = std::max(6 - int(key.size() / 4), 0);
        appendLine(loader,
            QStringLiteral("\t\tline input #nf1,s : .") + key + QStringLiteral("=s'")
                + QString(tabs, QLatin1Char('\t')) + QString::number(n));
        appendLine(declarations, QStringLiteral("privatE S") + key + QStringLiteral(" as string"));
        const QByteArray k = Cp1252::encode(key);
        properties += "'**************\t" + k + "\t****************\r\n";
        properties += "puBlic propeRty let " + k + " (Byref Valore As string)\r\n";
        properties += "\tS" + k + "=valore\r\nend property\r\n\r\n";
        properties += "publiC propertY get " + k + " () As string\r\n";
        properties += "\t" + k + "=S" + k + "\r\nend property\r\n\r\n\r\n";
    }

    // The whole generator through its files.
    static const QString in = fuzz::scratchPath("Lista.var");
    static const QString out = fuzz::scratchPath("Ogg.txt");
    FUZZ_CHECK(writeBytes(in, bytes));
    NoDialogs dialogs;
    FUZZ_CHECK(GenClassi(in, out, dialogs));
    FUZZ_CHECK(dialogs.messages == 0);
    FUZZ_CHECK(readBytes(out) == properties);
    FUZZ_CHECK(readBytes(out + QLatin1Char('S')) == declarations);
    FUZZ_CHECK(readBytes(in.left(in.size() - 4) + QStringLiteral("2.txt")) == loader);
    return 0;
}
