#pragma once

#include <QByteArray>
#include <QString>

namespace dbinstall {

// The shipped database in the DATA folder beside the program: KORVA.MDF is the data (an SQLite
// database with every object and the initial rows) and KORVA_Log.LDF records what belongs to it
// (format version and the SHA-256 of the data file).
inline const QString kDataFolder = QStringLiteral("DATA");
inline const QString kDataFile = QStringLiteral("KORVA.MDF");
inline const QString kLogFile = QStringLiteral("KORVA_Log.LDF");
inline constexpr int kLogFormat = 1;

// The text of the log file for the given data.
QByteArray logFileText(const QByteArray& data);

// Writes the log file for the data file in a DATA folder; false with the reason in error.
bool sealDataFolder(const QString& dataFolder, QString& error);

// Reads the data file of a DATA folder and checks it against the log file. Throws db::Exception
// with the reason when a file is missing or they do not belong together.
QByteArray readVerifiedData(const QString& dataFolder);

} // namespace dbinstall
