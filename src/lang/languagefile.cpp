#include "languagefile.h"

#include "base/activitylog.h"
#include "base/logging.h"
#include "base/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

bool CaricaLingua(Stringhe &obj, const QString &path, ActivityLog &log, QStringList *read)
{
    const std::optional<QStringList> lines = TextFile::readLines(path);
    if (!lines) {
        log.AggRegistro(
            QStringLiteral("Impossibile lavorare con ") + QDir::toNativeSeparators(path));
        return false;
    }
    if (lines->size() < Stringhe::KeyCount)
        qCDebug(lcLang).noquote() << path << "has" << lines->size() << "of the"
                                  << Stringhe::KeyCount << "lines: the last one repeats";
    // One buffer for every key: past the end of the file it keeps the last line read.
    QString buffer;
    for (int i = 0; i < Stringhe::KeyCount; ++i) {
        if (i < lines->size())
            buffer = lines->at(i);
        obj.setText(static_cast<Stringhe::Key>(i), buffer);
    }
    obj.extra().load(lines->mid(Stringhe::KeyCount));
    if (read)
        *read = *lines;
    return true;
}

QString infoTextIn(const QString &path)
{
    const std::optional<QStringList> lines = TextFile::readLines(path);
    return lines ? infoTextOf(*lines) : QString();
}

QString infoTextOf(const QStringList &lines)
{
    // Each line of the text is a "TestoInfo=" line after the keys, among the
    // other texts added since the 71 (see ExtraTexts).
    const QString key = QStringLiteral("TestoInfo=");
    QStringList info;
    for (qsizetype i = Stringhe::KeyCount; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(key))
            info.append(lines.at(i).mid(key.size()));
    }
    return info.join(QLatin1Char('\n'));
}

const QList<CaptionTarget> &captionTargets()
{
    using K = Stringhe::Key;
    // Pairs go by name, not by position: the bit captions run from 0 to 7 here but from 7 to 0 in
    // the key list, so ByteConfig1_0 takes the last key.
    static const QList<CaptionTarget> targets = {
        { "SSTab1", K::NomeTab4, 3 },
        { "SSTab1", K::NomeTab3, 2 },
        { "SSTab1", K::NomeTab2, 1 },
        { "SSTab1", K::NomeTab1, 0 },
        { "Frame1", K::TitoloDirittiUte },
        { "Label3", K::DescrCaratteri },
        { "RinomUte", K::RinominaUtente },
        { "CarNum", K::CaricaPref },
        { "SalvNum", K::SalvaPref },
        { "SalvaCome", K::SalvaComePref },
        { "VediTab", K::VediPref },
        { "ElimElem", K::EliminaPref },
        { "InvNum", K::InviaPref },
        { "Frame2", K::TitoloAcquisChiam },
        { "Acquisisci", K::AcquisChiam },
        { "PulsAzzReg", K::AzzeraChiam },
        { "Frame3", K::TitoloParam },
        { "FramePorte", K::DescrCOM },
        { "FramePassAdmin", K::DescrPassword },
        { "Label6", K::DescrAnno },
        { "Label7", K::DescrOrologio },
        { "TrasmORA", K::PulsInvOra },
        { "FrameModello", K::TipoVocard },
        { "Label4", K::DescrNumUtenti },
        { "AggiornaPorte", K::TitoloAggPorte },
        { "UsaTutteLePorte", K::TutteLePorte },
        { "FrameParamTemp", K::FramParamTemporali },
        { "ChecVocardMagUg14", K::PulsVocardMagUg14 },
        { "ByteConfig1_0", K::Config1Bit0 },
        { "ByteConfig1_1", K::Config1Bit1 },
        { "ByteConfig1_2", K::Config1Bit2 },
        { "ByteConfig1_3", K::Config1Bit3 },
        { "ByteConfig1_4", K::Config1Bit4 },
        { "ByteConfig1_5", K::Config1Bit5 },
        { "ByteConfig1_6", K::Config1Bit6 },
        { "ByteConfig1_7", K::Config1Bit7 },
    };
    return targets;
}

QStringList languageFilesIn(const QString &folder)
{
    if (!languagesFolderExists(folder))
        return {};
    QDir dir(folder);
    dir.setNameFilters({ QStringLiteral("*.lan") });
    // Hidden and system files stay out, as in a file list box.
    QStringList names = dir.entryList(QDir::Files, QDir::Unsorted);
    // Plain case-insensitive order, the same on every platform and locale.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Names that differ only in case, such as "IT.lan" and "it.lan", compare as 0 here. The
        // case-sensitive comparison then decides, because std::sort keeps no order among equals.
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

bool languagesFolderExists(const QString &folder)
{
    // QDir would take an empty path for the current directory, so it is refused first.
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

QString languagesFolderMissingLine(const QString &folder)
{
    return QStringLiteral("Languages folder not found: ") + QDir::toNativeSeparators(folder);
}
