/*
 * Maps the port layer's rate enumerators to plain bits per second through a switch without a
 * default, so a compiler that warns about unhandled enumerators can point out a rate added without
 * its case.
 */
#include "ComPortTypes.h"

int BaudRateToBitsPerSec(TBaudRate a_BaudRate) {
    switch (a_BaudRate) {
        case br110:
            return 110;
        case br300:
            return 300;
        case br600:
            return 600;
        case br1200:
            return 1200;
        case br2400:
            return 2400;
        case br4800:
            return 4800;
        case br9600:
            return 9600;
        case br14400:
            return 14400;
        case br19200:
            return 19200;
        case br38400:
            return 38400;
        case br56000:
            return 56000;
        case br57600:
            return 57600;
        case br115200:
            return 115200;
        case br128000:
            return 128000;
        case br256000:
            return 256000;
        case brCustom:
            break;
    }
    // TComPort::ApplyLineSettings takes 0 as a failure, so Open then fails.
    return 0;
}
