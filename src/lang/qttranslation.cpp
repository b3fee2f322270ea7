#include "lang/qttranslation.h"

#include "base/logging.h"
#include "base/textfile.h"
#include "lang/langkeys.h"
#include "lang/stringhe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QtTranslation::QtTranslation() = default;

QtTranslation::~QtTranslation()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString QtTranslation::localeOf(const QString &languageFilePath)
{
    const std::optional<QStringList> lines = TextFile::readLines(languageFilePath);
    return localeOf(languageFilePath, lines ? *lines : QStringList());
}

QString QtTranslation::localeOf(const QString &languageFilePath, const QStringList &lines)
{
    const QString key = ExtraTexts::keyName(LangKey::CodiceLingua) + QLatin1Char('=');
    for (qsizetype i = Stringhe::KeyCount; i < lines.size(); ++i) {
        const QString code
            = lines.at(i).startsWith(key) ? lines.at(i).mid(key.size()).trimmed() : QString();
        if (!code.isEmpty() && QLocale(code).language() != QLocale::C)
            return code;
    }
    const QString name = QFileInfo(languageFilePath).completeBaseName();
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto language = QLocale::Language(l);
        if (language == QLocale::C)
            continue;
        const QLocale locale(language);
        if (locale.language() != language)
            continue;
        if (name.compare(QLocale::languageToString(language), Qt::CaseInsensitive) == 0
            || name.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0)
            return locale.name().section(QLatin1Char('_'), 0, 0);
    }
    return QStringLiteral("en");
}

QStringList QtTranslation::folders()
{
    return { QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")) };
}

bool QtTranslation::apply(const QString &locale)
{
    if (locale == m_locale && m_translator)
        return true;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    m_locale = locale;
    auto translator = std::make_unique<QTranslator>();
    for (const QString &folder : folders()) {
        if (translator->load(
                QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
            return true;
        }
    }
    // Qt's own dialogs stay in English then.
    qCDebug(lcLang).noquote() << "no Qt translation for" << locale << "in"
                              << folders().join(QLatin1String(", "));
    return false;
}
