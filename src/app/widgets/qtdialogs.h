#pragma once

#include "base/dialogs.h"

#include <QStringList>

class QWidget;

// The dialogs of the running window, shown with Qt's message boxes, input dialog
// and file dialogs, each modal to the window that is active when it opens.
class QtDialogs : public Dialogs {
public:
    void message(const QString &text, const QString &title, Icon icon) override;
    bool askYesNo(const QString &text, const QString &title, Icon icon) override;
    bool askYesNoDefaultNo(const QString &text, const QString &title, Icon icon) override;
    int choose(const QString &text, const QString &title, Icon icon, const QStringList &choices,
        int defaultChoice) override;
    int chooseWithTable(const QString &text, const Table &table, const QString &question,
        const QString &title, Icon icon, const QStringList &choices, int defaultChoice) override;
    QString inputBox(
        const QString &prompt, const QString &title, const QString &defaultAnswer) override;
    std::optional<QString> openFile(const FileRequest &request) override;
    std::optional<QString> saveFile(const FileRequest &request) override;
    std::optional<QStringList> openFiles(const FileRequest &request) override;
    std::optional<QString> openFolder(const FileRequest &request) override;
    void beep() override;

    // A "description|pattern|description|pattern" filter as Qt's name filters:
    // "description (pattern)", patterns separated by blanks, "*.*" as "*".
    struct NameFilters {
        QStringList filters; // for QFileDialog::setNameFilters
        QStringList patterns; // the patterns of each filter, same order
    };
    static NameFilters toNameFilters(const QString &filter);

    // path with the extension of the filter's first pattern added, when the file
    // name has no extension and the pattern names one ("*.txt"; not "*" or "*.*").
    static QString withDefaultSuffix(const QString &path, const QString &pattern);

private:
    static QWidget *dialogParent();
};
