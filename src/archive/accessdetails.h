#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <optional>

class ExtraTexts;
struct AccessEntry;

// What a line of the access log says, kept as data: a kind and its values,
// stored in the line's details as compact JSON (hashed with the line as any
// details are). Each reader is shown it in their own language (AccessText),
// so an office and an auditor of another language read the same log. Lines of
// earlier versions hold free text, shown as it is.
//
// The values of each kind (a number of months or calls is a JSON number; a
// value left out is one that does not apply):
//   CallsShown          filter
//   AlertsShown         filter, every (bool)
//   CallsExported       filter, to (path)
//   ReportWritten       filter, itemised, every, to
//   ReportPrinted       filter, itemised, every, printer
//   RightsUploaded      device, lines
//   RegisterCleared     device
//   ClockSet            device, time ("yyyy-MM-dd HH:mm")
//   RetentionStep       devices: [{device, masked, digits, reduced}]
//   CategoriesStored    prefixes
//   PolicySet           device (none: the whole archive), whole, counts (months;
//                       none: never), digits
//   PolicyCleared       device
//   BatchRemoved        batch; import (bool), device, calls when it was known
//   LogExported         from, to (the period), file
//   AlertsAcknowledged  alerts, by
//   ArchiveCopied       to (the archive's name)
// A filter is an object: from, to ("yyyy-MM-dd HH:mm", none: open), device,
// users [numbers], categories (how many), number (a number filter was set,
// never its digits), full (bool).
class AccessDetails {
public:
    // Stored by name (kindName): never renamed, as older lines keep them.
    enum class Kind {
        CallsShown,
        AlertsShown,
        CallsExported,
        ReportWritten,
        ReportPrinted,
        RightsUploaded,
        RegisterCleared,
        ClockSet,
        RetentionStep,
        CategoriesStored,
        PolicySet,
        PolicyCleared,
        BatchRemoved,
        LogExported,
        AlertsAcknowledged,
        ArchiveCopied,
    };
    static constexpr int KindCount = int(Kind::ArchiveCopied) + 1;

    explicit AccessDetails(Kind kind);

    AccessDetails &set(QLatin1String name, const QJsonValue &value);
    Kind kind() const { return m_kind; }
    const QJsonObject &values() const { return m_values; }

    // The text the line keeps.
    QString stored() const;
    // The details a line keeps, when they are data this version knows.
    static std::optional<AccessDetails> read(const QString &stored);
    static QString kindName(Kind kind);

private:
    Kind m_kind;
    QJsonObject m_values;
};

// A line of the access log as its reader reads it, in the language of texts.
namespace AccessText {

// The action: "CSV export"; a name this version does not know as it is stored.
QString action(const AccessEntry &entry, const ExtraTexts &texts);
// The details; free text of an earlier version (or data of a later one) as stored.
QString details(const AccessEntry &entry, const ExtraTexts &texts);
QString details(const AccessDetails &details, const ExtraTexts &texts);
// "window" in the reader's language; other programs by their names.
QString program(const AccessEntry &entry, const ExtraTexts &texts);

} // namespace AccessText
