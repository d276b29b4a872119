#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Standard output carries results, standard error messages and log lines.
// Texts written with CR LF line breaks (the window's messages) get plain LF.
// Any other control character that reaches them is shown escaped
// (EscapeControls), so that nothing read from a file or the device can move
// the cursor, recolour the terminal or forge a line.
void CliPrintOut(const QString& a_Text);
void CliPrintErr(const QString& a_Text);
// One JSON object on one line, with every control character escaped.
void CliPrintJson(const QJsonObject& a_Object);
// True once a write to standard output failed (a full disk behind a
// redirection): the result did not arrive, whatever the device did.
bool CliOutputFailed();
