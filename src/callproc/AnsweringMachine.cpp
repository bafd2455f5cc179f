// Answering machine and remote access: to be filled (empty bodies keep the tree linking).
#include "callproc/CallThread.h"

void CCallThread::CallStep(WPARAM) {}
void CCallThread::OnPlayEnd() {}
void CCallThread::OnRecordEnd() {}
void CCallThread::OnArsDigitWaitEnd(UINT, bool) {}
void CCallThread::RecordVMail() {}
void CCallThread::SaveVoiceMail() {}
void CCallThread::CheckArsPassword() {}
void CCallThread::CheckNewPassword() {}
void CCallThread::ConfirmNewPassword() {}
void CCallThread::OnArsMenu() {}
void CCallThread::DeleteVoiceMail(int) {}
