/*
 * Puts the fixed line format on an already open COM handle, starting from the driver's current
 * settings and stopping at the first call the driver refuses.
 */
#include "app/win32/line_settings.h"

bool ConfigureComPort(HANDLE port, int baudRate) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Fields not set below, such as the XON/XOFF limits, keep whatever the driver already had.
    if (!GetCommState(port, &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    if (!SetCommState(port, &dcb)) return false;
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 1000};
    if (!SetCommTimeouts(port, &timeouts)) return false;
    // The purge's own result is not checked, so a refused purge still returns true.
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    return true;
}
