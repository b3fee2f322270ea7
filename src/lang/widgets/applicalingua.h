#pragma once

#include "lang/stringhe.h"

#include <QString>

class ActivityLog;
class QWidget;

// Loads the language file at path (CaricaLingua) and sets every localised caption
// of the controls under form, found by object name; a missing control is skipped.
// The current tab of "SSTab1" stays current. True when the file was loaded;
// read, when given, holds its lines then (as CaricaLingua).
bool ApplicaLingua(Stringhe &obj, const QString &path, QWidget *form, ActivityLog &log,
    QStringList *read = nullptr);

// Sets the captions under form from the texts the object holds, without loading.
void setCaptions(const Stringhe &obj, QWidget *form);
