/* Our own USB and LAN link library for the Qubo family (libNvVexaComm.so).
 * Eight C functions; a negative result is an error code (below).
 *
 * Settings, from the environment: QUBO_USB_VID and QUBO_USB_PID (hex, default
 * 1209 and 0001), QUBO_USB_PORTS_DIR (a folder of "<vid>-<pid>-<serial>" links
 * to simulated devices, in place of udev), QUBO_LAN_TIMEOUT_MS (connect, login,
 * and the reply wait of 0 on a LAN link; default 5000).
 * Link ids: a USB link's id is its serial; LAN ids are taken from the upper
 * half of the range and never equal an id in use. One thread uses a link at a time.
 * Arrival and removal of devices: DeviceWatcher.h. */
#ifndef NVVEXACOMM_H
#define NVVEXACOMM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes. */
#define NVVEXA_ERR_LAN_CONNECT   (-20) /* cannot connect to the address and port */
#define NVVEXA_ERR_USB_OPEN      (-22) /* the USB device cannot be opened */
#define NVVEXA_ERR_BAD_DATA      (-26) /* malformed or oversized reply */
#define NVVEXA_ERR_TIMEOUT       (-28) /* no whole reply within the wait */
#define NVVEXA_ERR_PASSWORD      (-29) /* the device refused the LAN password */
#define NVVEXA_ERR_CONNECTING    (-30) /* connection processing failed (login exchange broken) */
#define NVVEXA_ERR_ARGUMENT      (-31) /* a null pointer, a bad size or an unknown link id */
#define NVVEXA_ERR_SEND          (-32) /* the link failed while sending */

/* Number of connected USB devices of the product (idProduct); buf is a zeroed
 * work buffer of size bytes; flag is 1. */
int NvVexa_GetConnectNum(unsigned char* buf, int size, int productCode, int flag);

/* Fills serials[0..count) with the serials of the connected devices of the
 * product, at most deviceCount of them; returns the number written (below 1: failure). */
int NvVexa_GetSerial(uint32_t* serials, int count, int productCode, int deviceCount);

/* Discards whatever the device of that serial has queued for us. Result informative. */
int NvVexa_ClearCommBuf(uint32_t serial, int flag);

/* Opens the USB link of that serial; 0 on success, the serial is then the link id. */
int NvVexa_OpenUSBComm(uint32_t serial);

/* Opens a LAN link: address (or host name) and password are CP932 texts in
 * zero-filled 256-byte buffers; window is unused here. On success (0) the link
 * id is written to *link. */
int NvVexa_OpenLANComm(const char* address, uint16_t port, const char* password, void* window,
                       uint32_t* link);

/* Sends len bytes; 0 when all were sent. */
int NvVexa_SendComm(uint32_t link, const unsigned char* data, int len);

/* Receives one whole reply frame into buf; returns its length (> 0) or an
 * error, never 0. wait: seconds to wait for the reply, 0 means 5 seconds (a LAN
 * link: the LAN time-out setting). A reply longer than capacity, or bytes that
 * cannot start a frame, give NVVEXA_ERR_BAD_DATA and are thrown away. */
int NvVexa_RecvComm(uint32_t link, unsigned char* buf, int capacity, int wait);

/* Closes the link. Result informative. */
int NvVexa_CloseComm(uint32_t link);

#ifdef __cplusplus
}
#endif

#endif
