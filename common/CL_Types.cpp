/*
 * Turns the switch word into a string of digits and back, array index 0 being the leftmost
 * character.
 */
#include "CL_Types.h"

#include "CL_Funcs.h"

QString TDswStat::GetCmdStr() const {
    QString result;
    for (bool on : DswBitStat) {
        result += on ? u'1' : u'0';
    }
    return result;
}

void TDswStat::SetValue_ByCmdStr(const QString& a_CmdStr) {
    if (a_CmdStr.size() != static_cast<qsizetype>(DswBitStat.size())) {
        throw EConvertError(QStringLiteral("TDswStat.SetValue_ByCmdStr コマンド長エラー"));
    }
    for (std::size_t i = 0; i < DswBitStat.size(); ++i) {
        // A digit from 2 to 9 also switches on.
        DswBitStat[i] = StrToBoolStrict(a_CmdStr.mid(static_cast<qsizetype>(i), 1));
    }
}
