#pragma once

// Hands the window frameworks the program's connection, main window and globals. Installed once
// at start-up (and by the tests' program fixture); it reads the globals at each call.
void installAppHost();
