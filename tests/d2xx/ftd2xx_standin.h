#pragma once
// The calls of the adapter vendor's D2XX library that the stand-in DLL
// exports, declared from the library's documentation: its own copy, not the
// backend's, so that a wrong parameter type or calling convention in either
// shows as a failing test instead of a shared mistake.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

typedef PVOID FT_HANDLE;
typedef ULONG FT_STATUS;

#define STANDIN_EXPORT extern "C" __declspec(dllexport)

STANDIN_EXPORT FT_STATUS WINAPI FT_CreateDeviceInfoList(LPDWORD lpdwNumDevs);
STANDIN_EXPORT FT_STATUS WINAPI FT_GetDeviceInfoDetail(DWORD dwIndex, LPDWORD lpdwFlags,
                                                       LPDWORD lpdwType, LPDWORD lpdwID,
                                                       LPDWORD lpdwLocId, LPVOID lpSerialNumber,
                                                       LPVOID lpDescription, FT_HANDLE* pftHandle);
STANDIN_EXPORT FT_STATUS WINAPI FT_Open(int deviceNumber, FT_HANDLE* pHandle);
STANDIN_EXPORT FT_STATUS WINAPI FT_Close(FT_HANDLE ftHandle);
STANDIN_EXPORT FT_STATUS WINAPI FT_SetBaudRate(FT_HANDLE ftHandle, ULONG dwBaudRate);
STANDIN_EXPORT FT_STATUS WINAPI FT_SetDataCharacteristics(FT_HANDLE ftHandle, UCHAR uWordLength,
                                                          UCHAR uStopBits, UCHAR uParity);
STANDIN_EXPORT FT_STATUS WINAPI FT_SetFlowControl(FT_HANDLE ftHandle, USHORT usFlowControl,
                                                  UCHAR uXon, UCHAR uXoff);
STANDIN_EXPORT FT_STATUS WINAPI FT_SetTimeouts(FT_HANDLE ftHandle, ULONG dwReadTimeout,
                                               ULONG dwWriteTimeout);
STANDIN_EXPORT FT_STATUS WINAPI FT_Purge(FT_HANDLE ftHandle, ULONG dwMask);
STANDIN_EXPORT FT_STATUS WINAPI FT_Write(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToWrite,
                                         LPDWORD lpdwBytesWritten);
STANDIN_EXPORT FT_STATUS WINAPI FT_Read(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToRead,
                                        LPDWORD lpdwBytesReturned);
STANDIN_EXPORT FT_STATUS WINAPI FT_GetStatus(FT_HANDLE ftHandle, DWORD* lpdwAmountInRxQueue,
                                             DWORD* lpdwAmountInTxQueue, DWORD* lpdwEventStatus);
STANDIN_EXPORT FT_STATUS WINAPI FT_GetBitMode(FT_HANDLE ftHandle, PUCHAR pucMode);
STANDIN_EXPORT FT_STATUS WINAPI FT_SetBitMode(FT_HANDLE ftHandle, UCHAR ucMask, UCHAR ucEnable);
STANDIN_EXPORT FT_STATUS WINAPI FT_ReadEE(FT_HANDLE ftHandle, DWORD dwWordOffset, LPWORD lpwValue);

// Not a library call: tests replace the bench the stand-in serves (a bench
// file; null or "": the built-in bench). 0 on success, -1 when the file is
// invalid (the stand-in then serves no adapters).
STANDIN_EXPORT int zazodur_d2xx_standin_load(const char* bench_path);
// Not a library call: adapter `index` (from 0) of the bench is unplugged at
// the next call on it. 0 on success, -1 when the bench has no such adapter.
STANDIN_EXPORT int zazodur_d2xx_standin_unplug(int index);
