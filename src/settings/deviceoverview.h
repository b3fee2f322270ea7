#pragma once

#include "archive/callarchive.h"
#include "settings/devicelist.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Every device of the list with what the archive knows of it: the table of
// vocardctl devices (and its --json) and of the window's list of devices.
struct DeviceOverview {
    struct Row {
        DeviceEntry entry;
        CallArchive::DeviceActivity activity;
    };
    QList<Row> rows;
    // The archive could not be read (the rows then hold no activity).
    QString archiveError;

    // Reads the archive for reading only; an SQLite archive not yet made is
    // one without activity, not an error.
    static DeviceOverview read(const QList<DeviceEntry> &devices, const QString &location,
        const ExtraTexts &texts, const QDate &today = QDate::currentDate());

    // The column titles and, per row, the cells, in the language of texts.
    static QStringList headers(const ExtraTexts &texts);
    QList<QStringList> cells() const;
    // The table as text, in columns.
    QString table(const ExtraTexts &texts) const;
    // For scripts: times in ISO 8601 UTC, null where there was none.
    QByteArray json() const;
};
