/*
 * Turns what a logged action did into compact JSON and back, and words it for a reader in the
 * language of the texts passed in. A writer builds a kind, adds values with set() and keeps the
 * string from stored(). A reader passes that string through read(), and render() picks the wording
 * by kind. Text that read() does not recognise is shown unchanged, so a failed parse is an
 * ordinary path here, not an error. Values are not checked on either side: an absent one comes out
 * as empty, as 0, or as the wording for an open or unset value.
 */
#include "archive/accessdetails.h"

#include "archive/accesslog.h"
#include "archive/archivekeys.h"
#include "lang/extratexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringList>

namespace {

using K = ArchiveKey;
using Kind = AccessDetails::Kind;

// In the order of Kind: kindName() indexes this table by the enum's value and read() casts the
// index found back to a Kind.
const char *const kKindNames[] = {
    "calls-shown",
    "alerts-shown",
    "calls-exported",
    "report-written",
    "report-printed",
    "rights-uploaded",
    "register-cleared",
    "clock-set",
    "retention-step",
    "categories-stored",
    "policy-set",
    "policy-cleared",
    "batch-removed",
    "log-exported",
    "alerts-acknowledged",
    "archive-copied",
};
// Compares the counts alone. Two swapped names would still compile, and stored lines would then be
// read as the wrong kind. KindCount is derived from ArchiveCopied, so a kind added after it needs
// KindCount moved too.
static_assert(std::size(kKindNames) == size_t(AccessDetails::KindCount));

// Reserved name: stored() writes the kind under it last, replacing a value that set() put there.
const QLatin1String kKindField("kind");

// Plain digits without grouping, so 1200 gives "1200". A value that is absent or not a number
// gives "0".
QString number(const QJsonValue &v)
{
    return QString::number(v.toInteger());
}

QString deviceText(const ExtraTexts &t, const QJsonObject &o)
{
    return t.text(K::LogDispositivo).arg(o.value(QLatin1String("device")).toString());
}

// The filter as the operator set it: every part that is set and the masking.
QString filterText(const ExtraTexts &t, const QJsonObject &f)
{
    // An absent end and an empty one both read as open; the caller names the wording for its own
    // side.
    const auto end = [&](const char *name, K open) {
        const QString at = f.value(QLatin1String(name)).toString();
        return at.isEmpty() ? t.text(open) : at;
    };
    // The period has to stay the first part, as the LogExported case of render() cuts it out by
    // position. Both ends go into one arg() call, so a percent sign in one is not taken for a
    // place marker.
    QStringList parts {
        t.text(K::LogPeriodo).arg(end("from", K::LogInizio), end("to", K::LogFine))
    };
    if (f.contains(QLatin1String("device")))
        parts << deviceText(t, f);
    const QJsonArray users = f.value(QLatin1String("users")).toArray();
    // Users 201 and 205 give the plural wording with "201 205"; the list's size, not its content,
    // chooses singular or plural.
    if (!users.isEmpty()) {
        QStringList list;
        for (const QJsonValue &u : users)
            list << number(u);
        parts
            << t.counted(K::LogUtente, K::LogUtenti, users.size()).arg(list.join(QLatin1Char(' ')));
    }
    // None or 0 means that no category was chosen, and adds no part.
    if (const qint64 n = f.value(QLatin1String("categories")).toInteger(); n > 0)
        parts << t.counted(K::LogCategoria, K::LogCategorie, n).arg(n);
    if (f.value(QLatin1String("number")).toBool())
        parts << t.text(K::LogFiltroNumero);
    // Added even when nothing else is set; an absent "full" counts as masked.
    parts << t.text(
        f.value(QLatin1String("full")).toBool() ? K::LogNumeriCompleti : K::LogNumeriMascherati);
    return parts.join(QStringLiteral("; "));
}

// Each option brings its own leading separator, so the result can be appended straight to
// filterText() and is empty when no option is set.
QString reportOptions(const ExtraTexts &t, const QJsonObject &o)
{
    QString out;
    if (o.value(QLatin1String("itemised")).toBool())
        out += QStringLiteral("; ") + t.text(K::LogConElenco);
    if (o.value(QLatin1String("every")).toBool())
        out += QStringLiteral("; ") + t.text(K::LogOgniAvviso);
    return out;
}

// Tests the type, not the amount: an absent value gives the "never" wording, while a stored 0 is a
// number and is worded as 0 months.
QString monthsText(const ExtraTexts &t, const QJsonValue &months, K one, K other, K never)
{
    if (!months.isDouble())
        return t.text(never);
    return t.counted(one, other, months.toInteger()).arg(months.toInteger());
}

// The presence of the key decides, so a device stored as an empty string still counts as one
// device and not as the whole archive.
QString scopeText(const ExtraTexts &t, const QJsonObject &o)
{
    return o.contains(QLatin1String("device")) ? deviceText(t, o) : t.text(K::LogArchivioIntero);
}

QString render(const ExtraTexts &t, Kind kind, const QJsonObject &o)
{
    // An empty object for the kinds that store no filter, which do not use it.
    const QJsonObject filter = o.value(QLatin1String("filter")).toObject();
    // The key is a parameter because LogExported keeps its path under "file": its "to" is already
    // the end of the period.
    const auto to = [&](const char *name) {
        return QStringLiteral("; ")
            + t.text(K::LogVerso).arg(o.value(QLatin1String(name)).toString());
    };
    switch (kind) {
    case Kind::CallsShown:
        return filterText(t, filter);
    case Kind::AlertsShown:
        return t.text(K::LogAvvisi) + QStringLiteral("; ") + filterText(t, filter)
            + reportOptions(t, o);
    case Kind::CallsExported:
        return filterText(t, filter) + to("to");
    case Kind::ReportWritten:
        return filterText(t, filter) + reportOptions(t, o) + to("to");
    case Kind::ReportPrinted:
        return filterText(t, filter) + reportOptions(t, o) + QStringLiteral("; ")
            + t.text(K::LogStampante).arg(o.value(QLatin1String("printer")).toString());
    case Kind::RightsUploaded: {
        const qint64 lines = o.value(QLatin1String("lines")).toInteger();
        return t.counted(K::LogDirittiRiga, K::LogDirittiRighe, lines)
            .arg(o.value(QLatin1String("device")).toString(), QString::number(lines));
    }
    case Kind::RegisterCleared:
        return deviceText(t, o);
    case Kind::ClockSet:
        return t.text(K::LogOrologio)
            .arg(o.value(QLatin1String("device")).toString(),
                o.value(QLatin1String("time")).toString());
    // One part per device, joined at the end. The chained arg() calls fill the lowest place marker
    // first, so the masked count takes %1 and the digits kept %2; both are pure digits and cannot
    // bring in a marker of their own.
    case Kind::RetentionStep: {
        QStringList parts;
        for (const QJsonValue &v : o.value(QLatin1String("devices")).toArray()) {
            const QJsonObject d = v.toObject();
            const qint64 masked = d.value(QLatin1String("masked")).toInteger();
            const qint64 reduced = d.value(QLatin1String("reduced")).toInteger();
            parts << d.value(QLatin1String("device")).toString() + QStringLiteral(": ")
                    + t.counted(K::LogMascherata, K::LogMascherate, masked)
                          .arg(masked)
                          .arg(number(d.value(QLatin1String("digits"))))
                    + QStringLiteral(", ")
                    + t.counted(K::LogRidotta, K::LogRidotte, reduced).arg(reduced);
        }
        return parts.join(QStringLiteral("; "));
    }
    case Kind::CategoriesStored: {
        const qint64 n = o.value(QLatin1String("prefixes")).toInteger();
        return t.counted(K::LogPrefisso, K::LogPrefissi, n).arg(n);
    }
    case Kind::PolicySet:
        // Whole numbers, call counts and digits, in that order, after the scope. With whole = 6
        // and no counts, the first part speaks of 6 months and the second uses its "never"
        // wording.
        return scopeText(t, o) + QStringLiteral(": ")
            + QStringList { monthsText(t, o.value(QLatin1String("whole")), K::LogPolMascheraMese,
                                K::LogPolMascheraMesi, K::LogPolMaiMascherate),
                  monthsText(t, o.value(QLatin1String("counts")), K::LogPolContaMese,
                      K::LogPolContaMesi, K::LogPolMaiContate),
                  t.text(K::LogPolCifre).arg(number(o.value(QLatin1String("digits")))) }
                  .join(QStringLiteral(", "));
    case Kind::PolicyCleared:
        return t.text(K::LogPolTolta).arg(scopeText(t, o));
    case Kind::BatchRemoved: {
        const QString batch = number(o.value(QLatin1String("batch")));
        // The device marks whether the batch's particulars were known. Without it the number alone
        // is worded, and "calls" and "import" are not looked at.
        if (!o.contains(QLatin1String("device")))
            return t.text(K::LogGruppo).arg(batch);
        const qint64 calls = o.value(QLatin1String("calls")).toInteger();
        return t.counted(K::LogGruppoChiamata, K::LogGruppoChiamate, calls)
            .arg(batch,
                t.text(o.value(QLatin1String("import")).toBool() ? K::LogImportazione
                                                                 : K::LogAcquisizione),
                o.value(QLatin1String("device")).toString(), QString::number(calls));
    }
    case Kind::LogExported:
        // The period lies directly in o here, not in a filter object. filterText() also adds the
        // masking part, which says nothing about a log export, so the text is cut at the first ";
        // ". The wording of the period must therefore not contain that separator.
        return filterText(t, o).section(QStringLiteral("; "), 0, 0) + to("file");
    case Kind::AlertsAcknowledged: {
        const qint64 n = o.value(QLatin1String("alerts")).toInteger();
        return t.counted(K::LogAvvisoConfermato, K::LogAvvisiConfermati, n)
            .arg(QString::number(n), o.value(QLatin1String("by")).toString());
    }
    case Kind::ArchiveCopied:
        return t.text(K::LogVerso).arg(o.value(QLatin1String("to")).toString());
    }
    return {};
}

} // namespace

AccessDetails::AccessDetails(Kind kind)
    : m_kind(kind)
{
}

// A second value under the same name replaces the first. Returns the object itself, so calls can
// be chained.
AccessDetails &AccessDetails::set(QLatin1String name, const QJsonValue &value)
{
    m_values.insert(name, value);
    return *this;
}

QString AccessDetails::kindName(Kind kind)
{
    return QLatin1String(kKindNames[size_t(kind)]);
}

QString AccessDetails::stored() const
{
    // Works on a copy, so that values() stays free of the kind. QJsonObject keeps its keys sorted,
    // so the text does not depend on the order of the set() calls: a RegisterCleared for device
    // "A" gives {"device":"A","kind":"register-cleared"}.
    QJsonObject o = m_values;
    o.insert(kKindField, kindName(m_kind));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<AccessDetails> AccessDetails::read(const QString &stored)
{
    // Free text of an earlier version never starts with a brace.
    if (!stored.startsWith(QLatin1Char('{')))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QJsonObject o = doc.object();
    // take() also removes the field, so values() holds the same entries as before stored().
    const QString name = o.take(kKindField).toString();
    // "clock-set" is found at index 7, which is Kind::ClockSet. A name not in the table ends in
    // nullopt, and the reader is then shown the raw JSON.
    for (int i = 0; i < KindCount; ++i)
        if (name == QLatin1String(kKindNames[i])) {
            AccessDetails d { Kind(i) };
            d.m_values = o;
            return d;
        }
    return std::nullopt;
}

// Words details that are still in memory, without a round trip through stored().
QString AccessText::details(const AccessDetails &details, const ExtraTexts &texts)
{
    return render(texts, details.kind(), details.values());
}

QString AccessText::details(const AccessEntry &entry, const ExtraTexts &texts)
{
    const std::optional<AccessDetails> d = AccessDetails::read(entry.details);
    return d ? details(*d, texts) : entry.details;
}

QString AccessText::program(const AccessEntry &entry, const ExtraTexts &texts)
{
    // The literal must match the one AccessLog::origin() writes.
    return entry.program == QLatin1String("window") ? texts.text(K::NomeProgFinestra)
                                                    : entry.program;
}

// Goes by the enum and falls back to the stored name for Other alone, so an entry fresh from
// entryNow(), whose actionName is empty, is still worded.
QString AccessText::action(const AccessEntry &entry, const ExtraTexts &texts)
{
    using A = AccessEntry::Action;
    switch (entry.action) {
    case A::FullNumbers:
        return texts.text(K::NomeAzNumeriCompleti);
    case A::CsvExport:
        return texts.text(K::NomeAzCsv);
    case A::PdfReport:
        return texts.text(K::NomeAzPdf);
    case A::Print:
        return texts.text(K::NomeAzStampa);
    case A::RightsUpload:
        return texts.text(K::NomeAzDiritti);
    case A::RegisterClear:
        return texts.text(K::NomeAzSvuota);
    case A::ClockSet:
        return texts.text(K::NomeAzOrologio);
    case A::RetentionRun:
        return texts.text(K::NomeAzConservazione);
    case A::CategoriesChanged:
        return texts.text(K::NomeAzCategorie);
    case A::PolicyChanged:
        return texts.text(K::NomeAzPolitica);
    case A::BatchRemoved:
        return texts.text(K::NomeAzLotto);
    case A::AuditExport:
        return texts.text(K::NomeAzRegistro);
    case A::AlertsAcknowledged:
        return texts.text(K::NomeAzAvvisi);
    case A::ArchiveCopied:
        return texts.text(K::NomeAzCopia);
    case A::Other:
        break;
    }
    return entry.actionName;
}
