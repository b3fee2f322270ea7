#pragma once

// The simulator in this process on the master side of a pseudo-terminal, linked
// as ports/COM<n> in a temporary application folder that also holds the language
// files and a Vocard.ini: the window's port object, and vocardctl, reach it as
// they would reach a device.

#include "base/textfile.h"
#include "pseudoterminal.h"
#include "vocardsimulator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

class SimApp {
public:
    static constexpr int Com = 5;

    // users, model14 and config go into Vocard.ini; the simulator gets config.
    bool create(const SimulatorConfig &config, int users, bool model14, quint8 configByte)
    {
        if (!m_dir.isValid() || !copyLanguages())
            return false;
        const QStringList ini { QStringLiteral("English.lan"), QStringLiteral("COM%1").arg(Com),
            QString::number(users), QString::number(model14 ? configByte : configByte + 256) };
        if (!TextFile::writeLinesAtomic(appDir() + QStringLiteral("/Vocard.ini"), ini))
            return false;
        m_pty = std::make_unique<PseudoTerminal>();
        if (!m_pty->create())
            return false;
        QString error;
        if (!SimHost::linkPort(
                appDir() + QStringLiteral("/ports/COM%1").arg(Com), m_pty->slavePath(), &error))
            return false;
        if (refusing) {
            // A device that answers every byte it hears with a refusal.
            QObject::connect(m_pty.get(), &QIODevice::readyRead, m_pty.get(), [this] {
                const QByteArray heard = m_pty->readAll();
                received += heard;
                m_pty->write(QByteArray(heard.size(), char(165)));
            });
            return true;
        }
        sim = std::make_unique<VocardSimulator>(m_pty.get(), config);
        return true;
    }

    // Set before create(): no simulator, a device that refuses everything.
    bool refusing = false;
    QByteArray received; // what the refusing device heard

    QString appDir() const { return m_dir.path(); }
    QString slavePath() const { return m_pty ? m_pty->slavePath() : QString(); }

    std::unique_ptr<VocardSimulator> sim;

private:
    bool copyLanguages()
    {
        const QDir from(QStringLiteral(VOCARD_LANGUAGES_DIR));
        QDir(appDir()).mkpath(QStringLiteral("Languages"));
        const QStringList files = from.entryList({ QStringLiteral("*.lan") }, QDir::Files);
        for (const QString &name : files)
            if (!QFile::copy(from.filePath(name), appDir() + QStringLiteral("/Languages/") + name))
                return false;
        return !files.isEmpty();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PseudoTerminal> m_pty;

public:
    ~SimApp() { sim.reset(); } // the simulator before its line
};
