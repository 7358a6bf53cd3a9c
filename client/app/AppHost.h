#pragma once

// Hands the window frameworks and the task windows the program's connections, data modules, main
// window and globals. Installed once at start-up (and by the tests' program fixture); it reads the
// globals at each call.
void installAppHost();
