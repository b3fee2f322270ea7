/*
 * Supplies the contents of the drop-down lists and the conversions of the configuration byte. The
 * functions are static and touch no fields; both user functions read the same table, so a position
 * found by one fits the list built by the other.
 */
#include "deviceparams.h"

#include "base/texthelpers.h"

namespace {
constexpr std::array<quint8, 3> kUserCounts = { 8, 16, 32 };
constexpr int kYearsOffered = 16;
} // namespace

QList<DeviceParams::ListItem> DeviceParams::numUtentiItems(const QString &utenti)
{
    QList<ListItem> items;
    for (const quint8 n : kUserCounts)
        items.append({ QString::number(n) + QLatin1Char(' ') + utenti, n });
    return items;
}

int DeviceParams::numUtentiPosition(quint8 Precedente)
{
    for (int i = 0; i < int(kUserCounts.size()); ++i) {
        if (kUserCounts[i] == Precedente)
            return i;
    }
    return 0;
}

QList<DeviceParams::ListItem> DeviceParams::yearItems(qint16 Primo)
{
    QList<ListItem> items;
    for (int i = 0; i < kYearsOffered; ++i) {
        const int year = Primo - i;
        items.append({ QString::number(year), year });
    }
    return items;
}

quint8 DeviceParams::byteConfigFromBits(const std::array<bool, 8> &bits)
{
    // Goes from bit 7 down, doubling each time, so bits[0] ends lowest: with only bits 2 and 0
    // set, value runs 1, 2, 5.
    unsigned value = 0;
    for (int n = 7; n >= 0; --n)
        value = value * 2 + (bits[n] ? 1 : 0);
    return quint8(value);
}

QString DeviceParams::config1Caption(quint8 value)
{
    return QStringLiteral(" Config1 = ") + Hex(value, 2) + QStringLiteral("h ");
}

QString DeviceParams::config1LogLine(quint8 value)
{
    return QStringLiteral("Config1 = ") + Hex(value, 2) + QStringLiteral("h");
}
