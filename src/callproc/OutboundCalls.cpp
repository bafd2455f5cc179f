// Outbound calls and the customer lookup: to be filled (empty bodies keep the tree linking).
#include "callproc/CallThread.h"

void CCallThread::OutboundDial(int, WPARAM) {}
void CCallThread::CheckAlarm() {}
void CCallThread::StartAlarmCall(int) {}
void CCallThread::OnAlarmStep() {}
void CCallThread::OnStampMailStep(WPARAM) {}
void CCallThread::OnNotifyStep(WPARAM) {}
void CCallThread::OnOutboundDigitWaitEnd(UINT, bool) {}
LONG CCallThread::LookupCustomer(const QString&) { return 0; }
