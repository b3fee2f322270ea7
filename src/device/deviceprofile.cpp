/*
 * Starts from the built-in preamble and code and replaces each on its own when its line of the
 * profile file is valid, so a bad first line does not keep the second from being used. toLines()
 * writes the same two-line form that load() reads.
 */
#include "deviceprofile.h"

#include "base/textfile.h"

#include <QRegularExpression>
#include <QStringList>

DeviceProfile DeviceProfile::builtIn()
{
    static const unsigned char kPreamble[16] = {
        0x1B,
        0x56,
        0x4F,
        0x43,
        0x41,
        0x52,
        0x44,
        0x2D,
        0x43,
        0x46,
        0x47,
        0x2D,
        0x32,
        0x2E,
        0x30,
        0x0D,
    };
    return DeviceProfile { QByteArray(reinterpret_cast<const char *>(kPreamble), 16),
        QStringLiteral("0000") };
}

DeviceProfile DeviceProfile::load(const QString &path)
{
    DeviceProfile profile = builtIn();
    const auto lines = TextFile::readLines(path);
    if (!lines)
        return profile;
    if (lines->size() >= 1) {
        const QStringList parts
            = lines->at(0).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QByteArray bytes;
        bool valid = parts.size() == 16;
        for (const QString &p : parts) {
            bool ok = false;
            const uint v = p.toUInt(&ok, 16);
            // The length test catches what the range test lets through: "01B" reads as 27 but has
            // three characters.
            if (!ok || v > 255 || p.size() > 2) {
                valid = false;
                break;
            }
            bytes.append(char(v));
        }
        // The bytes are gathered apart from the profile, so a line that fails halfway leaves the
        // built-in preamble whole.
        if (valid)
            profile.preamble = bytes;
    }
    if (lines->size() >= 2) {
        static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
        const QString code = lines->at(1).trimmed();
        if (fourDigits.match(code).hasMatch())
            profile.defaultCode = code;
    }
    return profile;
}

QStringList DeviceProfile::toLines() const
{
    QStringList hex;
    // The cast to unsigned char prevents sign extension where char is signed: 0xF0 gives "F0", not
    // "FFFFFFF0". The width of 2 pads 0x0D to "0D".
    for (char b : preamble)
        hex.append(QStringLiteral("%1")
                       .arg(uint(static_cast<unsigned char>(b)), 2, 16, QLatin1Char('0'))
                       .toUpper());
    return { hex.join(QLatin1Char(' ')), defaultCode };
}
