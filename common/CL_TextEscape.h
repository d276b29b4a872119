#pragma once

// Text from the user, the settings file or the device inside lines of our
// own (the log, the command line's output): escaped, it can neither forge a
// line, nor move the cursor or recolour a terminal that shows it.

#include <QString>
#include <QStringView>

// How an escaped character is written.
enum class TEscapeForm {
    Byte,     // \xHH up to U+00FF, \uHHHH above
    Unicode,  // always \uHHHH: inside JSON strings, where it means the same character
};

// C0 (tab and line breaks included), DEL, C1 (a terminal may take U+009B for
// CSI), and the line and paragraph separators some tools break lines at.
bool IsEscapedChar(char16_t a_Char);

// a_Text with every character IsEscapedChar names, except those in a_Keep,
// written in a_Form: "\x1B[2J" for ESC [ 2 J, "\x0A" for LF.
QString EscapeControls(const QString& a_Text, QStringView a_Keep = {},
                       TEscapeForm a_Form = TEscapeForm::Byte);
