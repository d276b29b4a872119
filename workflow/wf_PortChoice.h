#pragma once

#include <QString>
#include <QStringList>

// Which port of the COM port list is chosen when the list is read again.
// The port the operator chose stays chosen while it is listed. When it goes
// away (an adapter pulled) nothing is chosen, so that "Open" cannot open
// another adapter by mistake; when it comes back it is chosen again. Each
// of the two changes is said once in the log.
class TPortChoice {
  public:
    struct TResult {
        int Index = -1;   // the item to select; -1: none
        QString LogLine;  // empty when there is nothing to say
    };

    // a_Names: the list as just read, in its order. At first, and after an
    // empty list, the first port is taken.
    TResult DoProcess_Reread(const QStringList& a_Names);
    // The operator chose a_Name from the list.
    void Choose(const QString& a_Name);
    // The port that is chosen, or that is awaited while it is away.
    const QString& Wanted() const { return f_Wanted; }

  private:
    QString f_Wanted;
    bool f_Away = false;
};
