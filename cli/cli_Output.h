#pragma once

#include <QByteArray>
#include <QString>

// Standard output carries results, standard error messages and log lines.
// Texts written with CR LF line breaks (the window's messages) get plain LF.
void CliPrintOut(const QString& a_Text);
void CliPrintOutBytes(const QByteArray& a_Bytes);
void CliPrintErr(const QString& a_Text);
// True once a write to standard output failed (a full disk behind a
// redirection): the result did not arrive, whatever the device did.
bool CliOutputFailed();
