#pragma once

#include "archive/callarchive.h"
#include "archive/legacyimport.h"
#include "lang/extratexts.h"

#include <QDialog>
#include <atomic>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;

// Old downloads into the archive from the window: the files are taken one by
// one on a thread of their own (each its own connection and batch), a bar
// shows how far it got, and Stop ends it between two files; what was stored
// stays stored and the table says which files those were.
class LegacyImportDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString archiveLocation;
        CallArchive::Options archiveOptions;
        LegacyImport::Options import;
    };

    LegacyImportDialog(Setup setup, QWidget *parent = nullptr);
    // Waits for the file being stored, if any (the window is closing).
    ~LegacyImportDialog() override;

    // Starts with the files and folders chosen.
    void start(const QStringList &paths);
    bool running() const { return m_thread != nullptr; }

    // Controls, for tests.
    QProgressBar *progressBar() const { return m_bar; }
    QTableWidget *summaryTable() const { return m_table; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *stopButton() const { return m_stop; }
    QPlainTextEdit *notesView() const { return m_notes; }
    const QList<LegacyImport::Row> &rows() const { return m_rows; }

signals:
    // Calls were stored: the window reads the archive again.
    void archiveChanged();
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void stepDone(int done, int steps, const QString &next, const QList<LegacyImport::Row> &rows);
    void ended(bool stopped);
    void showRows();

    Setup m_setup;
    ExtraTexts m_texts;
    std::shared_ptr<std::atomic<bool>> m_stopAsked;
    QThread *m_thread = nullptr;
    QList<LegacyImport::Row> m_rows;
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
    QTableWidget *m_table = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_close = nullptr;
};
