#pragma once

#include "ComPortTypes.h"
#include "StrConv.h"

#include <QString>

#include <functional>

// Waits a_MSec milliseconds while the GUI keeps running: the thread sleeps in
// the event loop until the deadline and handles each event as it comes.
// Timers, serial events and user input run nested inside the wait. Returns at
// once for 0 or less.
void WaitMSec(int a_MSec);
// As WaitMSec, but over as soon as a_Done() holds, looked at after each
// event handled (never by polling): true when it held, false when the
// a_MSec ran out first.
bool WaitMSecUntil(int a_MSec, const std::function<bool()>& a_Done);

// Hex text without separators -> comma-separated command byte text
// ("505752204F4E" -> "50,57,52,20,4F,4E"). A '+' ends the current item.
QString GetCmdStr_WithComma(const QString& a_Str);

// Serial parameter codes and captions.
bool IsValidBaudRate(TBaudRate a_BaudRate);
int GetBaudRateCode(TBaudRate a_BaudRate);
TBaudRate GetBaudRate_FromCode(int a_Code);
TBaudRate GetBaudRate_FromStr(const QString& a_Str);
QString GetBaudRateStr(TBaudRate a_BaudRate);  // "9600"; "Custom" for brCustom
QString GetParityCaption(TParityBits a_Parity);
TParityBits GetParity_FromCode(int a_Code);
int GetFlowControlCode(TFlowControl a_FlowControl);
TFlowControl GetFlowControl_FromCode(int a_Code);
QString GetFlowControlCaption(TFlowControl a_FlowControl);

// Reading primitives for device answer values. Positions are 1-based; a
// position beyond the end reads as empty text.
QString CopyPos(const QString& a_Str, int a_Pos, int a_Len);
// Decimal integer; EConvertError otherwise (empty included).
int StrToIntStrict(const QString& a_Str);
// "0" false, "1" to "9" true; EConvertError otherwise (empty included).
bool StrToBoolStrict(const QString& a_Str);
// As StrToBoolStrict, but false instead of an error.
bool StrToBoolDef(const QString& a_Str);
