#pragma once

// The program speaks Chinese whatever the workstation's settings.

// Before the application object exists: dates in the Chinese short form wherever Qt formats them
// by the system's locale (the file dialogs' date column), even under an English or C locale.
void useChineseDates();

// Once the application object exists: the Chinese locale as the program's default, Qt's own words
// in Chinese (dialog buttons, file dialogs), and the few words Qt's shipped translations lack.
void installChineseTexts();
