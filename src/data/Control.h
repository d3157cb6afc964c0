#pragma once

#include "ProgramState.h"
#include "Table.h"

namespace dvk {

class Progress;

// The data-file names of one working folder.
namespace fileNames {
QString settings();   // relative to the current folder
QString categories(const QString &workingFolder);
QString directory(const QString &workingFolder);
QString periods(const QString &workingFolder, double year);
QString carReceipts(const QString &workingFolder, double year);
QString motorcycleReceipts(const QString &workingFolder, double year);
// The year as the file names write it: 2021, never 2,021 nor 2021.0.
QString yearText(double year);
// The year a receipt or period file is named after (REC2026.DVK, Peri2026.DVK); 0 for any other name.
int yearOf(const QString &yearFile);
}

// Reads the two registry-settings records and sets the registry code and
// name, the working folder and year, and the name of every data file.
// A record's code up to 32000 names the car receipt file, above it the
// motorcycle file. Returns what opening the settings table had to say.
OpenOutcome control(ProgramState &state, Progress *progress = nullptr);

} // namespace dvk
