/*
 * Turns a typed archive error into the sentence shown to the operator. The cause is looked at
 * first and decides which kind of sentence is used, what phase it names and what is appended; the
 * kind then selects the translated text. Nothing is stored here: the result depends on the
 * arguments, the texts and the schema version.
 */
#include "archive/archivemessages.h"
#include "archive/archivekeys.h"

#include "archive/archiveschema.h"
#include "lang/extratexts.h"

using K = ArchiveKey;

QString ArchiveMessages::kindText(
    ArchiveError::Kind kind, const QString &name, const QString &doing, const ExtraTexts &texts)
{
    using Kind = ArchiveError::Kind;
    switch (kind) {
    case Kind::Locked:
        return texts.text(K::MessArchOccupato).arg(name);
    case Kind::ReadOnly:
        return texts.text(K::MessArchNonScrivibile).arg(name);
    case Kind::Corrupt:
        return texts.text(K::MessArchDanneggiato).arg(name);
    case Kind::Full:
        return texts.text(K::MessArchPieno).arg(name);
    case Kind::CannotOpen:
        return texts.text(K::MessArchNonApribile).arg(name);
    case Kind::TooNew:
        return texts.text(K::MessArchPiuNuovo).arg(name);
    case Kind::Refused:
        return texts.text(K::MessArchRifiuta).arg(name, doing);
    // Both share the general sentence below, which also serves a value outside the enumeration.
    case Kind::Failed:
    case Kind::None:
        break;
    }
    return texts.text(K::MessArchFallito).arg(name, doing);
}

QString ArchiveMessages::text(
    const ArchiveError &e, const QString &name, const ExtraTexts &texts, const QString &doing)
{
    using Cause = ArchiveError::Cause;
    using Kind = ArchiveError::Kind;
    // Keeps the error's own kind, so a locked archive met while saving still reads as locked. The
    // phase passed in shows only in the refused and general sentences.
    const auto withDetail = [&](const QString &what) {
        return kindText(e.kind, name, what, texts) + QStringLiteral(" (%1)").arg(e.detail);
    };
    // Ignores the error's kind: these causes read as a failure to open, followed by the reason.
    const auto cannotOpen = [&](const QString &why) {
        return kindText(Kind::CannotOpen, name, {}, texts) + QStringLiteral(": ") + why;
    };
    switch (e.cause) {
    case Cause::None:
        // An error without a cause keeps the message it came with.
        return e.message;
    case Cause::Statement:
        return withDetail(doing);
    case Cause::MissingFolder:
        return cannotOpen(texts.text(K::MessArchCartellaMancante));
    case Cause::MissingFile:
        return cannotOpen(texts.text(K::MessArchFileMancante));
    case Cause::Unwritable:
        return kindText(Kind::ReadOnly, name, {}, texts);
    case Cause::NoDriver:
        return cannotOpen(texts.text(K::MessArchDriverMancante).arg(e.detail));
    case Cause::BadLocation:
        return cannotOpen(e.detail);
    case Cause::Opening:
        return withDetail(texts.text(K::FaseApertura));
    case Cause::ReadingVersion:
        return withDetail(texts.text(K::FaseLetturaVersione));
    case Cause::Upgrading:
        // Version 3 names the step to 3; 0 or less gives the phrase without a number.
        return withDetail(e.version > 0 ? texts.text(K::FaseAggiornamento).arg(e.version)
                                        : texts.text(K::FaseAggiornamentoArch));
    case Cause::NewerVersion: {
        const QString text = kindText(Kind::TooNew, name, {}, texts);
        // Without a positive version there is no number to compare, so the parenthesis is left
        // out.
        if (e.version <= 0)
            return text;
        return text
            + QStringLiteral(" (version %1; this one knows up to %2)")
                  .arg(e.version)
                  .arg(ArchiveSchema::version());
    }
    case Cause::NotYetReadable:
        return cannotOpen(QStringLiteral("it holds no archive of this version yet"));
    case Cause::Beginning:
        return withDetail(texts.text(K::FaseAvvioScrittura));
    case Cause::Saving:
        return withDetail(texts.text(K::FaseSalvataggio));
    }
    return e.message;
}

ArchiveError ArchiveMessages::worded(
    ArchiveError error, const QString &name, const ExtraTexts &texts, const QString &doing)
{
    // The old message is read before it is replaced, so an error without a cause passes through
    // unchanged. The error is a copy; its kind, cause and detail stay as they were.
    error.message = text(error, name, texts, doing);
    return error;
}
