// Base types of the platform layer: the integer widths, handles and message
// parameter packing the program's window procedures and system calls use.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::uint32_t;
using APIRET = ULONG;

// Message parameters and results carry an integer or a pointer.
using MPARAM = std::uintptr_t;
using MRESULT = std::uintptr_t;

using HWND = ULONG;   // 0 is NULLHANDLE
using HAB = ULONG;
using HMQ = ULONG;
using HPS = ULONG;
using HBITMAP = ULONG;
using TID = ULONG;
using PID = ULONG;
using HQUEUE = ULONG;

constexpr ULONG NULLHANDLE = 0;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct POINTL {
    LONG x;
    LONG y;
};

struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};

constexpr MPARAM MPFROMSHORT(USHORT s) { return s; }
constexpr MPARAM MPFROMLONG(ULONG l) { return l; }
constexpr MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) { return (ULONG(hi) << 16) | lo; }
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }
constexpr USHORT SHORT1FROMMP(MPARAM mp) { return USHORT(mp & 0xFFFF); }
constexpr USHORT SHORT2FROMMP(MPARAM mp) { return USHORT((mp >> 16) & 0xFFFF); }
constexpr ULONG LONGFROMMP(MPARAM mp) { return ULONG(mp); }
template <typename T> T* PVOIDFROMMP(MPARAM mp) { return reinterpret_cast<T*>(mp); }
constexpr MRESULT MRFROMLONG(ULONG l) { return l; }
constexpr MRESULT MRFROMSHORT(USHORT s) { return s; }
constexpr ULONG LONGFROMMR(MRESULT mr) { return ULONG(mr); }
constexpr SHORT SHORT1FROMMR(MRESULT mr) { return SHORT(mr & 0xFFFF); }
