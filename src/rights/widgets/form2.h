#pragma once

#include "rights/emergencychoices.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The emergency-number dialog: the operator picks a region's emergency number
// or types a personal one. Its texts are fixed; no language file changes them.
class Form2 : public QDialog {
    Q_OBJECT
public:
    explicit Form2(QWidget *parent = nullptr);

    // Opens modally on the current text S and returns when the dialog has
    // closed; SS() then holds the number chosen, or S after a cancel.
    void Carica(const QString &S);
    QString SS() const { return m_choices.SS(); }

    // A fresh dialog over parent, run on current; returns its SS.
    static QString run(QWidget *parent, const QString &current);

    // Everything shown comes from here; tests read it.
    const EmergencyChoices &choices() const { return m_choices; }

    // Prepares the controls for S without showing the dialog (Carica does this
    // and then runs it).
    void prepara(const QString &S);

private:
    void ListEmergenzaClick(int index);
    void NumPersonalChange(const QString &text);
    void Command1Click();
    void sync();

    EmergencyChoices m_choices;
    QGroupBox *Frame1;
    QComboBox *ListEmergenza;
    QPushButton *Command1;
    QLabel *EtiPersonal;
    QLineEdit *NumPersonal;
    QPushButton *Command2;
};
