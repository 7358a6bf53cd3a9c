#pragma once

#include <QString>

namespace dbinstall {

// The installer's settings from quillonuser.ini in the program's folder, section [messages].
// A missing file or key gives the default; nothing is ever written back.
struct Settings {
    QString server = QStringLiteral("(local)");
    QString dataName = QStringLiteral("(local)");
    // The administrator account of the server; no built-in password, only this default.
    QString user = QStringLiteral("sa");
    QString password;
    // Why the file could not be read (then both names are empty and nothing may run).
    QString error;

    static Settings load(const QString& programFolder);
};

inline const QString kSettingsFile = QStringLiteral("quillonuser.ini");

} // namespace dbinstall
