#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Dialogs;
class QWidget;

// Binds the maintainers' controls that lie outside the visible window:
// "Command1" runs the string-class generator on the development folder, and every
// change of "Text2" shows in "TextHexCod" its word wrap at the width typed in "Text3".
class DevControlsBinder : public QObject {
    Q_OBJECT
public:
    // devFolder: where Lista.var is read and Ogg.txt written; empty for the
    // maintainers' fixed folder.
    DevControlsBinder(QWidget *form, Dialogs &dialogs, const QString &devFolder = QString(),
        QObject *parent = nullptr);

    void generate();
    void updateWrapTest();

private:
    QPointer<QWidget> m_text2;
    QPointer<QWidget> m_text3;
    QPointer<QWidget> m_output;
    Dialogs &m_dialogs;
    QString m_devFolder;
};
