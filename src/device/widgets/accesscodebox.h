#pragma once

#include "base/dialogs.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QLineEdit;

// Binds the access-code box TextPass and its length label LungPa: the input is
// shown as "*", and every change of the text (typed or set by code) runs the
// TextPass rule, which may shorten the text (running the rule again) and beep.
// The code itself is never logged or stored.
class AccessCodeBox : public QObject {
    Q_OBJECT
public:
    AccessCodeBox(QLineEdit *TextPass, QLabel *LungPa, Dialogs &dialogs, QObject *parent = nullptr);

    // The code the command block is built from.
    QString code() const;

private:
    void onTextChanged(const QString &text);

    QPointer<QLineEdit> m_edit;
    QPointer<QLabel> m_length;
    Dialogs &m_dialogs;
};
