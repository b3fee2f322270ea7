#pragma once

#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QFont;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;

// Every control of the main window. The widgets are owned by the form they were
// built on; the object names are the control names, so the language setter and the
// tests can also find them by name.
struct Form1Controls {
    QTabWidget *SSTab1;
    QPlainTextEdit *Registro;
    // tab 0: rights editor
    QGroupBox *Frame1;
    QComboBox *ListUte;
    QPushButton *RinomUte;
    QProgressBar *Progresso0;
    QTableView *Grid1;
    QPushButton *ElimElem, *InvNum;
    QPlainTextEdit *InfoTab;
    QLabel *Label3, *Label1, *Label2;
    QPushButton *VediTab, *CarNum, *SalvNum, *SalvaCome;
    // tab 1: call register
    QGroupBox *Frame2;
    QPlainTextEdit *TextTab;
    QPushButton *Acquisisci, *PulsAzzReg;
    QProgressBar *Progresso1;
    QPushButton *PulsArchivio; // opens the call archive window
    // tab 2: device parameters
    QGroupBox *Frame3, *FrameModello;
    QLabel *Label4;
    QComboBox *ScegliNumUtenti;
    QCheckBox *ChecVocardMagUg14;
    QGroupBox *Frame4, *FrameBitPrimoByteConfig;
    std::array<QCheckBox *, 8> ByteConfig1; // index = bit number
    QLabel *Label7;
    QPushButton *TrasmORA;
    QGroupBox *FramePassAdmin;
    QLineEdit *TextPass;
    QLabel *LungPa;
    QGroupBox *FramePorte;
    QCheckBox *UsaTutteLePorte;
    QPushButton *AggiornaPorte;
    QComboBox *ScegliPorta;
    QGroupBox *FrameParamTemp;
    QLabel *Label6;
    QComboBox *ComboAnno;
    QGroupBox *FrameLingua;
    QListWidget *EleFileLingua;
    // the device list, below the port and language frames
    QComboBox *ScegliDispositivo;
    QPushButton *SalvaDispositivo, *PulsDispositivi;
    QPushButton
        *RicordaCodice; // the code of TextPass into the system's store, for the device chosen
    // tab 3: information
    QPlainTextEdit *Text1;
    // developer controls, below the bottom edge of the window
    QPlainTextEdit *Text2;
    QLineEdit *Text3;
    QPlainTextEdit *TextHexCod;
    QPushButton *Command1;
};

// Builds the whole layout of the main window on form (which becomes a fixed-size
// window) with the built-in Italian captions. No handler is connected here.
Form1Controls buildForm1Layout(QWidget *form);

// The text of the Info tab (Text1): who made the program, its version, where
// the packages and the README are, what it needs. Built in in Italian; a
// language file may carry its own (infoTextIn), given here to fill in the version.
QString builtInInfoText();
QString infoTextFor(const QString &text);

// The window's font: the system UI font at 8 points, narrowed where needed.
QFont form1Font();
