/* LAN search library: finds the devices of the family on the local network by
 * UDP broadcast and hands their replies out; can also broadcast one setting
 * datagram to a device and wait for its answer.
 *
 * One run at a time per process: a call of NvUdpSearch_DoSearch or
 * NvUdpSearch_SetParam while another run goes on returns -10. A run waits on
 * the calling thread and touches no user interface; the parent argument is
 * only checked for null. */
#ifndef NVUDPSEARCH_H
#define NVUDPSEARCH_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define NVUDPSEARCH_API __attribute__((visibility("default")))
#else
#define NVUDPSEARCH_API
#endif

/* Empties the replies of the latest search and frees their memory. */
NVUDPSEARCH_API void NvUdpSearch_CloseSearch(void);

/* Broadcasts a search request on every adapter address to the low 16 bits of
 * nPort and keeps the replies that arrive within uTimeoutSec seconds.
 * Returns the number of replies kept, or -10 for a time-out of 0 or more
 * than 10, a null parent, or a run already going on. */
NVUDPSEARCH_API int NvUdpSearch_DoSearch(void* hParent, int nPort, unsigned int uTimeoutSec);

/* Copies the fields of reply number uIndex (arrival order) raw into the
 * caller's buffers: address 4 bytes, MAC 6, serial 8, name 32 and
 * description 64 bytes, texts without terminators. A null pointer skips its
 * field. Returns 1, or 0 (nothing copied) when uIndex is out of range. */
NVUDPSEARCH_API int NvUdpSearch_GetSearchInfo(unsigned int uIndex, uint8_t* pAddress,
                                              uint32_t* pDword16, uint8_t* pMac,
                                              uint32_t* pDword20, uint32_t* pDword24,
                                              uint32_t* pDword28, uint8_t* pByte5,
                                              uint16_t* pPort, char* pSerial, char* pName,
                                              char* pDescription);

/* Sets the log file path (ANSI text); an empty or null path restores the
 * default "UdpResult.txt" beside the library. Returns the UTF-16 characters
 * stored, terminator included, or 0 (default used). */
NVUDPSEARCH_API int NvUdpSearch_LogSettings(const char* pszLogPath);

/* Broadcasts one setting request to the device with the given MAC and waits
 * for its answer. pAddress12 (4 bytes), pMac (6 bytes) and pSettingBlock
 * (64 bytes) are copied raw; a null pointer leaves its field zero.
 * Returns 1 confirmed, -2 nothing sent, -3 send error, -4 bad reply,
 * -5 time-out, or -10 for bad arguments or a run already going on. */
NVUDPSEARCH_API int NvUdpSearch_SetParam(void* hParent, int nPort, unsigned int uTimeoutSec,
                                         const uint8_t* pAddress12, const uint32_t* pDword16,
                                         const uint8_t* pMac, const uint32_t* pDword20,
                                         const uint32_t* pDword24, const uint32_t* pDword28,
                                         uint8_t byte5, uint16_t wDevicePort,
                                         const uint8_t* pSettingBlock);

#ifdef __cplusplus
}
#endif

#endif /* NVUDPSEARCH_H */
