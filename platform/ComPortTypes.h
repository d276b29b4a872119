#pragma once

// Serial parameter enumerations of the port layer. Their ordinal values are
// fixed: parity travels to the settings file and to the device as its value.

enum TBaudRate : int {
    brCustom = 0,
    br110 = 1,
    br300 = 2,
    br600 = 3,
    br1200 = 4,
    br2400 = 5,
    br4800 = 6,
    br9600 = 7,
    br14400 = 8,
    br19200 = 9,
    br38400 = 10,
    br56000 = 11,
    br57600 = 12,
    br115200 = 13,
    br128000 = 14,
    br256000 = 15,
};

enum TParityBits : int {
    prNone = 0,
    prOdd = 1,
    prEven = 2,
    prMark = 3,
    prSpace = 4,
};

enum TFlowControl : int {
    fcHardware = 0,
    fcSoftware = 1,
    fcNone = 2,
    fcCustom = 3,
};

// Bits per second of a rate; 0 for brCustom.
int BaudRateToBitsPerSec(TBaudRate a_BaudRate);
