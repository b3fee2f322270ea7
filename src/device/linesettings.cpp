/*
 * Converts between the comma-separated line text and the values QSerialPort takes. parse() checks
 * the fields from left to right and gives nullopt at the first one it does not accept, so a caller
 * never receives partly filled settings. toString() turns settings that came from parse() back
 * into a text that parse() accepts.
 */
#include "linesettings.h"

#include "base/numericvalue.h"

#include <QRegularExpression>
#include <QStringList>

std::optional<LineSettings> LineSettings::parse(const QString &text)
{
    // Empty fields are kept by the split: "9600,,8,1" has four fields and fails later at the
    // parity, while "9600,N,8" has three and stops here.
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;
    const QString baud = fields.at(0).trimmed();
    const QString parity = fields.at(1).trimmed().toUpper();
    const QString data = fields.at(2).trimmed();
    const QString stop = fields.at(3).trimmed();

    LineSettings s;

    // The lenient number reading would take "9600x" as 9600: check the form first.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(baud).hasMatch())
        return std::nullopt;
    // The pattern does not settle the value: ten digits such as 9999999999 exceed a qint32, and
    // "0" matches too, so the result is tested again.
    const auto rate = NumericValue::to<qint32>(baud);
    if (!rate || *rate <= 0)
        return std::nullopt;
    s.baudRate = *rate;

    if (parity == QLatin1String("N"))
        s.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("E"))
        s.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        s.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("M"))
        s.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        s.parity = QSerialPort::SpaceParity;
    else
        return std::nullopt;

    if (data == QLatin1String("5"))
        s.dataBits = QSerialPort::Data5;
    else if (data == QLatin1String("6"))
        s.dataBits = QSerialPort::Data6;
    else if (data == QLatin1String("7"))
        s.dataBits = QSerialPort::Data7;
    else if (data == QLatin1String("8"))
        s.dataBits = QSerialPort::Data8;
    else
        return std::nullopt;

    // The stop bits are compared as text, so "2.0" is refused although it equals 2.
    if (stop == QLatin1String("1"))
        s.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("1.5"))
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stop == QLatin1String("2"))
        s.stopBits = QSerialPort::TwoStop;
    else
        return std::nullopt;

    return s;
}

QString LineSettings::toString() const
{
    // N stands for no parity and also for a parity value the switch does not list.
    QChar p = QLatin1Char('N');
    switch (parity) {
    case QSerialPort::EvenParity:
        p = QLatin1Char('E');
        break;
    case QSerialPort::OddParity:
        p = QLatin1Char('O');
        break;
    case QSerialPort::MarkParity:
        p = QLatin1Char('M');
        break;
    case QSerialPort::SpaceParity:
        p = QLatin1Char('S');
        break;
    default:
        break;
    }
    QString stop = QStringLiteral("1");
    if (stopBits == QSerialPort::OneAndHalfStop)
        stop = QStringLiteral("1.5");
    else if (stopBits == QSerialPort::TwoStop)
        stop = QStringLiteral("2");
    // The DataBits values equal their bit counts, so the cast prints the digit itself: 9600 with
    // even parity, Data7 and OneAndHalfStop gives "9600,E,7,1.5".
    return QString::number(baudRate) + QLatin1Char(',') + p + QLatin1Char(',')
        + QString::number(int(dataBits)) + QLatin1Char(',') + stop;
}
