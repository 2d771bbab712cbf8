#pragma once
// The adapter library's calls as its documentation declares them (calling
// convention, parameter types), written out here so that the build needs
// nothing from the vendor. Only the calls FtdiApi mirrors. Included by the
// backend's own sources only: it brings in <windows.h>.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace zaz::d2xx {

using FT_HANDLE = PVOID;
using FT_STATUS = ULONG;

// Sizes of the serial number and description buffers that
// FT_GetDeviceInfoDetail fills, terminating zero included.
inline constexpr int kSerialNumberSize = 16;
inline constexpr int kDescriptionSize = 64;

using CreateDeviceInfoListFn = FT_STATUS(WINAPI*)(LPDWORD lpdwNumDevs);
using GetDeviceInfoDetailFn = FT_STATUS(WINAPI*)(DWORD dwIndex, LPDWORD lpdwFlags, LPDWORD lpdwType,
                                                 LPDWORD lpdwID, LPDWORD lpdwLocId,
                                                 LPVOID lpSerialNumber, LPVOID lpDescription,
                                                 FT_HANDLE* pftHandle);
using OpenFn = FT_STATUS(WINAPI*)(int deviceNumber, FT_HANDLE* pHandle);
using CloseFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle);
using SetBaudRateFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, ULONG dwBaudRate);
using SetDataCharacteristicsFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, UCHAR uWordLength,
                                                    UCHAR uStopBits, UCHAR uParity);
using SetFlowControlFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, USHORT usFlowControl, UCHAR uXon,
                                            UCHAR uXoff);
using SetTimeoutsFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, ULONG dwReadTimeout,
                                         ULONG dwWriteTimeout);
using PurgeFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, ULONG dwMask);
using WriteFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToWrite,
                                   LPDWORD lpdwBytesWritten);
using ReadFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToRead,
                                  LPDWORD lpdwBytesReturned);
using GetStatusFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, DWORD* lpdwAmountInRxQueue,
                                       DWORD* lpdwAmountInTxQueue, DWORD* lpdwEventStatus);
using GetBitModeFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, PUCHAR pucMode);
using SetBitModeFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, UCHAR ucMask, UCHAR ucEnable);
using ReadEEFn = FT_STATUS(WINAPI*)(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue);

// The entry points of a loaded library; all set, or the library is not used.
struct Calls {
    CreateDeviceInfoListFn createDeviceInfoList = nullptr;
    GetDeviceInfoDetailFn getDeviceInfoDetail = nullptr;
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    SetBaudRateFn setBaudRate = nullptr;
    SetDataCharacteristicsFn setDataCharacteristics = nullptr;
    SetFlowControlFn setFlowControl = nullptr;
    SetTimeoutsFn setTimeouts = nullptr;
    PurgeFn purge = nullptr;
    WriteFn write = nullptr;
    ReadFn read = nullptr;
    GetStatusFn getStatus = nullptr;
    GetBitModeFn getBitMode = nullptr;
    SetBitModeFn setBitMode = nullptr;
    ReadEEFn readEE = nullptr;
};

}  // namespace zaz::d2xx
