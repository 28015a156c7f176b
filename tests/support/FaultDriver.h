#pragma once

#include <QString>

class ScratchDatabase;

// The tests' fault-injecting driver (tests/faultdriver), installed in the
// tests' private odbcinst.ini; it passes calls on to the SQLite driver.
namespace faultdriver {

// The scratch SQLite database's connection string through the fault driver,
// with fault keywords (FAULT=…;FAULTSTATE=…;FAULTMODE=…) added.
QString connectionString(const ScratchDatabase& database, const QString& faultKeywords = {});

// Arms a fault for every connection from now on, in the same keywords; an
// empty text disarms. Resets the call counts.
void arm(const QString& faultKeywords);
// Calls of the named function since the last arm().
long calls(const char* function);
// Calls the armed fault matched so far.
long matched();
// Statement and connection handles the driver has handed out and not freed.
long openStatements();
long openConnections();

} // namespace faultdriver
