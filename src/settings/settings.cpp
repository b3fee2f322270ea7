#include "settings.h"

#include "base/numericvalue.h"
#include "base/textfile.h"
#include "lang/extratexts.h"
#include "settings/settingskeys.h"

#include <QDir>
#include <QStringList>

namespace {

// A conversion that fails leaves the target as it was.
template<typename T> void convertInto(T &target, const QString &text)
{
    if (const auto v = NumericValue::to<T>(text))
        target = *v;
}

} // namespace

SettingsLoad readSettings(const QString &path)
{
    SettingsLoad load;
    const auto lines = TextFile::readLines(path);
    if (!lines)
        return load;
    load.found = true;
    VocardSettings &s = load.values;

    s.fileLingua = lines->value(0);

    // Lines 2 to 4 go through one buffer: when the file is shorter, the buffer
    // still holds the previous line's text and that is read in its place.
    QString buffer;
    auto nextLine = [&lines, &buffer](int index) -> const QString & {
        if (index < lines->size())
            buffer = lines->at(index);
        return buffer;
    };

    int port = 0;
    convertInto(port, nextLine(1).mid(3));
    // A negative number is no port either; left alone it would wrap round when
    // the port scan takes it as a byte.
    if (port <= 0 || port > 32)
        port = 1;
    s.previousPort = port;

    quint8 users = 0;
    convertInto(users, nextLine(2));
    if (users == 0 || users % 8 != 0 || users > 32)
        users = 8;
    s.numUtenti = users;

    qint16 v = 0;
    convertInto(v, nextLine(3));
    s.modello14 = v >= 0 && v <= 255;
    s.byteConfig = static_cast<quint8>(v & 0xFF);

    return load;
}

bool writeSettings(const QString &path, const VocardSettings &values)
{
    // The reader turns any port below 1 into port 1; writing it so keeps the
    // line free of a sign.
    const int port = values.previousPort < 1 ? 1 : values.previousPort;
    const int line4 = values.modello14 ? values.byteConfig : values.byteConfig + 256;
    return TextFile::writeLinesAtomic(path,
        {
            values.fileLingua,
            QStringLiteral("COM") + QString::number(port),
            QString::number(values.numUtenti),
            QString::number(line4),
        });
}

QString settingsNotSavedText(const QString &path, const ExtraTexts &texts)
{
    return texts.text(SettingsKey::MessImpostazioniNonSalvate).arg(QDir::toNativeSeparators(path));
}

QString settingsNotFoundItalian(const QString &fileName)
{
    return QStringLiteral("Impossibile trovare il file '") + fileName
        + QStringLiteral("': ripristino valori predefiniti.");
}

QString settingsNotFoundEnglish(const QString &fileName)
{
    return QStringLiteral("File '") + fileName
        + QStringLiteral("' not found: restoring default values.");
}
