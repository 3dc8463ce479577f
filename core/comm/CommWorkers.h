#pragma once
// The worker procedures: one job each, run on a thread of their own by
// RunCommJob. A worker opens its link, runs its exchanges on the job's copy
// of the transport's pair, closes the link and publishes exactly one result.

#include <cstdint>
#include <string_view>

#include "core/comm/CommJob.h"

// ---- per-command steps on an open link ----

// The R command: request and reply in 1024-byte buffers, the reply parsed into
// the pair. 0, or the exchange's failure code (negative; the link is closed).
int UsbSendReadCommand(std::u16string_view rcmd, ParamsPair pair, uint32_t link);
int LanSendReadCommand(std::u16string_view rcmd, ParamsPair pair, uint32_t link);

// The W command of a group built from the pair's working copy: the frame
// length when sent, 0 when the group is unchanged (nothing sent), or the
// exchange's failure code (the link is closed).
int UsbSendWriteCommand(std::u16string_view wcmd, const ParamsPair& pair, uint32_t link);
int LanSendWriteCommand(std::u16string_view wcmd, const ParamsPair& pair, uint32_t link);

// ---- workers (USB: the serial in g_dwUsbSerial; LAN: the job's target) ----

// Publishes 1 and m_dwFoundSerial for one device of the family, -1 for none
// (or no usable serial), -2 for two or more.
void Sb_UsbComm_Thread_CheckDevice(CommJob& job);

// Reads every group into the job's pair: 13, or 14 with RWLAN.
void Sb_UsbComm_Thread_RcvAll(CommJob& job);
void Sb_NetComm_Thread_RcvAll(CommJob& job);

// Sends the changed groups of the job's pair, each read back: the number sent.
void Sb_UsbComm_Thread_SendBaseParam(CommJob& job);
void Sb_NetComm_Thread_SendBaseParam(CommJob& job);

// One request of the job and its reply into the job's buffer: 1.
void Sb_UsbComm_Thread_SendData(CommJob& job);
void Sb_NetComm_Thread_SendData(CommJob& job);

// The group of the job's W command sent and read back: 1; unchanged: 0.
void Sb_UsbComm_Thread_SendDocData(CommJob& job);
void Sb_NetComm_Thread_SendDocData(CommJob& job);
