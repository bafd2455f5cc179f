// The answering machine and remote access: the step machine of an incoming call the program
// answers, the voice-mail recording and its row, the remote menus and the password change.
#include "callproc/CallThread.h"

#include "callproc/CallRules.h"
#include "callproc/Prompts.h"
#include "core/CallSteps.h"
#include "core/GlobalEnv.h"
#include "core/Log.h"
#include "core/MainWindowLink.h"
#include "core/ThreadMessages.h"
#include "core/VelmoraApp.h"
#include "data/DeferredWrites.h"
#include "data/RecordingNames.h"
#include "device/DeviceMessages.h"
#include "platform/msg/Clock.h"
#include "core/StringIds.h"
#include "platform/strings/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kRecordingNumberWaitMs = 300;
constexpr int kDialNumberLength = 20;

QDateTime Now() { return vl::currentClock().localNow(); }

QChar FirstKey(const LineState& line)
{
    const QString digits = line.strDigits.get();
    return digits.isEmpty() ? QChar() : digits.front();
}

// A menu key that was not one of the menu's: counts as a wrong entry and the wait starts again.
void WrongKey(LineState& line, int digits, int ticks)
{
    line.nWrongEntries += 1;
    CCallProcessWnd::StartDigitWait(line, digits, ticks * 1000, ticks);
}

void AcceptKey(LineState& line) { line.nWrongEntries = 0; }

// Only the first four characters count: "1234#" passes, "12#4" and "123" do not.
bool IsDigits4(const QString& text)
{
    if (text.size() < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    return true;
}

}   // namespace

// ---- steps

void CCallThread::CallStep(WPARAM wParam)
{
    LineState& line = m_env.m_line;
    const int step = line.nSubState;
    switch (step) {
    case STEP_ARS_START: {
        m_env.WriteStatusLog(QStringLiteral("START [ARS]"));
        line.nDialReason = LINE_ARS;
        line.nWrongEntries = 0;
        m_bArsPasswordGiven = false;
        m_bArsPasswordFailed = false;
        m_chArsPendingKey = 0;
        IMainWindow* window = MainWindow();
        if (window) {
            window->KillTimer(IMainWindow::IDT_INARS_TIMER);
            window->SetTimer(IMainWindow::IDT_INARS_TIMER, 1000);
        }
        m_env.m_nArsSeconds.exchange(1);
        if (wParam == CALLSTEP_RING_STOP_ONLY) {
            // Only the ring sound ends; the line is taken with the next step message.
            m_player.DetachListener();
            m_player.Stop();
            return;
        }
        if (window)
            window->ShowHint(vl::strings::LoadString(IDS_HINT_ANSWERING_MACHINE));
        StatusEvent(IDS_EVENT_ANSWERING_MACHINE, IDS_EVENT_CONNECTED);
        line.nSubState = STEP_GREETING;
        SwitchLine(LINE_ARS);
        PlayMent(STEP_GREETING);
        break;
    }
    case STEP_RECORDING_ENDED:
        // '*' ended the voice message: the recording's end notice goes on with the number request.
        SwitchLine(LINE_ARS);
        m_recorder.Stop();
        break;
    case STEP_CALLER_GONE: SwitchLine(STEP_CALLER_GONE); break;
    case STEP_NUMBER_ENTRY:
        SwitchLine(LINE_ARS);
        PlayMent(STEP_CLOSING);
        break;
    case STEP_PASSWORD_ENTRY: CheckArsPassword(); break;
    case STEP_NEW_PASSWORD_ENTRY: CheckNewPassword(); break;
    case STEP_REPEAT_PASSWORD_ENTRY: ConfirmNewPassword(); break;
    case STEP_MESSAGE_MENU_CHOICE: OnArsMenu(); break;
    case STEP_HUNG_UP_LINE_HELD: EndCallProcessing(); break;
    case STEP_NOTIFY_CONFIRMED:
        // The called party of a notification call confirmed: the message counts as announced by
        // telephone, and the listening starts without a password.
        m_bArsPasswordFailed = false;
        m_chArsPendingKey = 0;
        if (IVoiceMailNotifier* notifier = g_pVoiceMailNotifier.load()) {
            CVMSInfoSet set;
            set.SetNotified(notifier->CurrentCallInfoId(), FALSE, 1);
        }
        line.nSubState = STEP_LISTEN_START;
        PlayMent(STEP_LISTEN_START);
        break;
    case STEP_GREETING_MENU:
    case STEP_VOICE_MESSAGE_PROMPT:
    case STEP_NUMBER_PROMPT:
    case STEP_PASSWORD_PROMPT:
    case STEP_LISTEN_START:
    case STEP_PASSWORD_CHANGE:
    case STEP_MESSAGE_MENU:
    case STEP_MAIN_MENU: PlayMent(step); break;
    default: break;   // no step message at this step
    }
}

void CCallThread::OnPlayEnd()
{
    LineState& line = m_env.m_line;
    m_player.EndQueue();
    if (line.nDigitMode == DIGIT_MODE_DIAL)
        line.nDigitMode = DIGIT_MODE_NONE;
    if (line.nLineState != LINE_ARS) {
        OnOutboundPlayEnd();
        return;
    }
    SetPhoneText(IDS_PHONE_CONNECTED);
    auto next = [&](int step, int prompt) {
        line.nSubState = step;
        PlayMent(prompt);
    };
    auto waitFor = [&](int digits, int ticks, int step) {
        CCallProcessWnd::StartDigitWait(line, digits, ticks * 1000, ticks);
        line.nSubState = step;
        m_pProcessWnd->SetTimer(UINT(step), 1000);
    };
    switch (line.nSubState) {
    case STEP_GREETING: next(STEP_GREETING_MENU, STEP_GREETING_MENU); break;
    case STEP_GREETING_MENU: m_pProcessWnd->SetTimer(STEP_GREETING_MENU, 1000); break;
    case STEP_VOICE_MESSAGE_PROMPT:
        line.nSubState = STEP_RECORDING_BEEP;
        m_device.SendCommand('T', DEVCMD_LETTER);
        PlayMent(STEP_BEEP);
        break;
    case STEP_RECORDING_BEEP:
        line.nSubState = STEP_RECORDING;
        SwitchLine(STEP_RECORDING);
        RecordVMail();
        break;
    case STEP_VOICE_MESSAGE_DONE: next(STEP_NUMBER_PROMPT, STEP_NUMBER_PROMPT); break;
    case STEP_NUMBER_BEEP:
        line.nSubState = STEP_NUMBER_ENTRY;
        m_pProcessWnd->SetTimer(STEP_NUMBER_ENTRY, 1000);
        break;
    case STEP_NUMBER_ENTRY: EndCallProcessing(); break;   // the closing prompt has played
    case STEP_PASSWORD_PROMPT: next(STEP_PASSWORD_BEEP, STEP_BEEP); break;
    case STEP_PASSWORD_BEEP: waitFor(4, 10, STEP_PASSWORD_ENTRY); break;
    case STEP_MAIN_MENU:
        line.nSubState = STEP_MAIN_MENU_KEY;
        m_pProcessWnd->SetTimer(STEP_MAIN_MENU_KEY, 1000);
        break;
    case STEP_LISTEN_START: SpeakMessageCount(); break;
    case STEP_NO_MESSAGES: next(STEP_MAIN_MENU, STEP_MAIN_MENU); break;
    case STEP_COUNT_SPOKEN: SpeakMessageOrdinal(); break;
    case STEP_ORDINAL_SPOKEN: PlayCurrentMessage(); break;
    case STEP_CALLBACK_NUMBER: SpeakCallbackNumber(); break;
    case STEP_MESSAGE_PLAYED: SpeakReceivedTime(); break;
    case STEP_TIME_SPOKEN: PlayMent(STEP_MESSAGE_MENU); break;
    case STEP_MESSAGE_MENU:
        line.nSubState = STEP_MESSAGE_MENU_KEY;
        m_pProcessWnd->SetTimer(STEP_MESSAGE_MENU_KEY, 1000);
        break;
    case STEP_NO_NEXT_MESSAGE: next(STEP_MAIN_MENU, STEP_MAIN_MENU); break;
    case STEP_PASSWORD_CHANGE: next(STEP_NEW_PASSWORD_PROMPT, STEP_NEW_PASSWORD_PROMPT); break;
    case STEP_NEW_PASSWORD_PROMPT: next(STEP_NEW_PASSWORD_BEEP, STEP_BEEP); break;
    case STEP_NEW_PASSWORD_BEEP: waitFor(4, 10, STEP_NEW_PASSWORD_ENTRY); break;
    case STEP_REPEAT_PASSWORD_PROMPT: next(STEP_REPEAT_PASSWORD_BEEP, STEP_BEEP); break;
    case STEP_REPEAT_PASSWORD_BEEP: waitFor(4, 10, STEP_REPEAT_PASSWORD_ENTRY); break;
    case STEP_PASSWORD_CHANGED: next(STEP_MAIN_MENU, STEP_MAIN_MENU); break;
    case STEP_LINE_TAKEN_OVER:
        // A call the user took over is not greeted again.
        if (line.nLineState != LINE_ARS)
            break;
        line.nSubState = STEP_GREETING;
        SwitchLine(LINE_ARS);
        PlayMent(STEP_GREETING);
        break;
    default: break;
    }
}

void CCallThread::OnArsDigitWaitEnd(UINT timerId, bool /*timedOut*/)
{
    LineState& line = m_env.m_line;
    const QChar key = FirstKey(line);
    switch (timerId) {
    case STEP_GREETING_MENU:
        if (key == u'1') {
            AcceptKey(line);
            m_nMessageKind = VMAIL_VOICE;
            line.nSubState = STEP_VOICE_MESSAGE_PROMPT;
        } else if (key == u'2') {
            AcceptKey(line);
            m_nMessageKind = VMAIL_NUMBER;
            line.nSubState = STEP_NUMBER_PROMPT;
        } else if (key == u'9') {
            AcceptKey(line);
            line.nSubState = STEP_PASSWORD_PROMPT;
        } else {
            WrongKey(line, 1, 3);
        }
        break;
    case STEP_NUMBER_ENTRY:
    case STEP_PASSWORD_ENTRY: break;   // the step decides
    case STEP_MAIN_MENU_KEY:
        if (key == u'1') {
            AcceptKey(line);
            line.nSubState = STEP_LISTEN_START;
        } else if (key == u'2') {
            AcceptKey(line);
            if (m_bArsPasswordGiven) {
                line.nSubState = STEP_PASSWORD_CHANGE;
            } else {
                // A notification call's listener: the password first.
                m_chArsPendingKey = '2';
                line.nSubState = STEP_PASSWORD_PROMPT;
            }
        } else {
            WrongKey(line, 1, 5);
            line.nSubState = STEP_MAIN_MENU;
        }
        break;
    case STEP_MESSAGE_MENU_KEY:
        if (key == u'#' || (key >= u'1' && key <= u'3')) {
            AcceptKey(line);
            m_env.m_call.chArsKey = char(key.toLatin1());
            line.nSubState = STEP_MESSAGE_MENU_CHOICE;
        } else {
            WrongKey(line, 1, 3);
            line.nSubState = STEP_MESSAGE_MENU;
        }
        break;
    case STEP_NEW_PASSWORD_ENTRY: line.strNewPassword = line.strDigits.get(); break;
    case STEP_REPEAT_PASSWORD_ENTRY: line.strNewPasswordConfirm = line.strDigits.get(); break;
    default: return;
    }
    m_poster.PostCallThread(TM_CALL_STEP, 0);
}

// ---- the voice message

void CCallThread::RecordVMail()
{
    m_tmRecordStart = Now();
    m_nRecordSeconds = 0;
    m_nRecordBytes = 0;
    // The number is taken now: a recording cut short keeps its own file, and the next one never
    // writes over it. The caller is speaking already, so a database that does not answer at once
    // does not hold the recording up.
    const QString folder = theApp.GetVoiceMailPath();
    QDir().mkpath(folder);
    const QString name = TakeRecordingName(theApp, {folder, theApp.m_strTodayWavePath.get()}, kRecordingNumberWaitMs);
    const QString path = folder + u'/' + name;
    theApp.m_strVoiceMailFile = path;
    m_env.WriteStatusLog(QStringLiteral("RECORD VMAIL [%1]").arg(path));
    m_strRecordingName = name;
    const bool threadCallback = m_env.m_strCallbackMethod.get() == QLatin1String("CALLBACK_THREAD");
    // Voice mail is kept compressed (GSM 6.10): a minute takes about 100 kB instead of 1 MB.
    if (!m_recorder.Start(path, threadCallback, true)) {
        m_strRecordingName.clear();
        GiveBackWaveFileName(theApp, path);
        WriteLog(m_env.m_strAppPath, QStringLiteral("RECORD VMAIL - recording could not start, call ended"));
        EndCallProcessing();
    }
}

void CCallThread::FinishVoiceRecording()
{
    if (m_strRecordingName.isEmpty())
        return;
    m_strVoiceFile = m_strRecordingName;
    m_strRecordingName.clear();
    m_tmRecordEnd = Now();
    m_nRecordSeconds = int(m_tmRecordStart.secsTo(m_tmRecordEnd));
    const QString path = theApp.GetVoiceMailPath() + u'/' + m_strVoiceFile;
    m_nRecordBytes = int(QFileInfo(path).size());
    StatusEvent(IDS_EVENT_RECORDING, IDS_EVENT_OK, {path});
}

void CCallThread::OnRecordEnd()
{
    LineState& line = m_env.m_line;
    StatusEvent(IDS_EVENT_RECORDING, IDS_EVENT_END);
    switch (line.nSubState) {
    case STEP_CALLER_GONE:
        // The caller hung up during the message: it is kept with the length it has.
        m_recorder.FreeBlocks();
        FinishVoiceRecording();
        EndCallProcessing();
        break;
    case STEP_RECORDING_ENDED:
        FinishVoiceRecording();
        line.nSubState = STEP_VOICE_MESSAGE_DONE;
        PlayMent(STEP_VOICE_MESSAGE_DONE);
        break;
    case STEP_STAMPMAIL_REPLY_RECORDING:
        FinishVoiceRecording();
        m_recorder.FreeBlocks();
        StoreStampMailReply();
        line.nSubState = STEP_STAMPMAIL_REPLY_STORED;
        PlayMent(STEP_STAMPMAIL_REPLY_STORED);
        break;
    default: FinishVoiceRecording(); break;
    }
}

void CCallThread::StoreStampMailReply()
{
    IStampMailSender* sender = g_pStampMailSender.load();
    if (!sender || m_strVoiceFile.isEmpty())
        return;
    CStampMailSet set;
    if (!set.AddReply(sender->CurrentMessageId(), sender->CurrentRecipient(), m_strVoiceFile))
        WriteLog(m_env.m_strAppPath, QStringLiteral("STAMPMAIL - reply %1 not stored").arg(m_strVoiceFile));
    // Filed: the end of the call does not file it again.
    m_strVoiceFile.clear();
}

void CCallThread::SaveVoiceMail()
{
    LineState& line = m_env.m_line;
    // A recording the end of the call cut short is finished here, so it is stored like one
    // ended with '*'.
    if (!m_strRecordingName.isEmpty()) {
        m_recorder.DetachListener();
        // Finished before its size is taken: a stop that came just before (the caller hung up)
        // may still have buffers to write.
        m_recorder.StopAndFinish();
        FinishVoiceRecording();
        if (line.nLineState == LINE_STAMPMAIL) {
            StoreStampMailReply();
            return;
        }
    }
    EndRemoteAccessCall();

    const QString digits = line.strDigits.get();
    if (m_nMessageKind == 0 || (m_nMessageKind == VMAIL_VOICE && m_strVoiceFile.isEmpty()) || (m_nMessageKind == VMAIL_NUMBER && (digits.isEmpty() || digits.startsWith(u'*'))))
        return;

    // The number keyed before '*'. A number entry that filled its fifteen digits has no '*', and
    // its digits are the number all the same; keys pressed during a voice message are not one.
    const int star = digits.indexOf(u'*');
    const bool numberEntered = m_nMessageKind == VMAIL_NUMBER || line.nSubState == STEP_NUMBER_ENTRY;
    const QString dialNumber = (star >= 0 ? digits.left(star) : numberEntered ? digits
                                                                              : QString())
                                   .left(kDialNumberLength);
    const bool voice = m_nMessageKind == VMAIL_VOICE;
    if (!voice)
        m_tmRecordStart = Now();
    m_nMessageKind = 0;
    // Written on the database's own thread and kept there while the database refuses it, so the
    // call ends at once; the notifier hears of the message once its row is in.
    ICallPoster* poster = &m_poster;
    DeferWrite({QStringLiteral("CCallThread::SaveVoiceMail"),
                QStringLiteral("INSERT INTO VmsInfo (fVoice, StartDate, StartTime, Duration, WaveFile, WaveFileSize, "
                               "Contents, fCompressed, NotifiedTel, NotifiedEmail, DialNumber) "
                               "VALUES (%1, ?, ?, %2, ?, %3, '', 0, 0, 0, ?)")
                    .arg(voice ? 1 : 0)
                    .arg(voice ? m_nRecordSeconds : 0)
                    .arg(voice ? m_nRecordBytes : 0),
                {m_tmRecordStart.toString(QStringLiteral("yyyyMMdd")), m_tmRecordStart.toString(QStringLiteral("HHmmss")),
                 voice ? m_strVoiceFile : QString(), dialNumber},
                [poster] { poster->PostNotifier(TM_CHECK_VOICEMAIL, 0); }});
}

// ---- remote access

void CCallThread::EndRemoteAccessCall()
{
    if (!m_bArsPasswordFailed)
        return;
    m_bArsPasswordFailed = false;
    callrules::RemoteAccessLock lock = callrules::RemoteAccessLock::Load();
    if (lock.AddFailedCall(Now()))
        WriteLog(m_env.m_strAppPath, QStringLiteral("REMOTE ACCESS - shut for %1 minutes after %2 calls ended on a wrong password").arg(callrules::RemoteAccessLock::kShutSeconds / 60).arg(callrules::RemoteAccessLock::kFailedCalls));
    lock.Save();
}

void CCallThread::CheckArsPassword()
{
    LineState& line = m_env.m_line;
    const QString entered = line.strDigits.get().left(4);
    // While remote access is shut every entry is refused the same way a wrong one is, so the
    // caller learns nothing about the password.
    if (callrules::RemoteAccessLock::Load().IsShut(Now())) {
        WriteLog(m_env.m_strAppPath, QStringLiteral("REMOTE ACCESS - refused, shut after repeated wrong passwords"));
        line.nWrongEntries += 1;
        PlayMent(STEP_WRONG_PASSWORD);
        return;
    }
    const QString password = m_env.m_ars.strPasswd.get();
    if (!password.isEmpty() && entered == password) {
        m_bArsPasswordGiven = true;
        m_bArsPasswordFailed = false;
        const char pending = m_chArsPendingKey;
        m_chArsPendingKey = 0;
        if (pending == '3') {
            // The listener of a notification call asked to delete the current message.
            OnArsMenu();
        } else if (pending == '2') {
            line.nSubState = STEP_PASSWORD_CHANGE;
            PlayMent(STEP_PASSWORD_CHANGE);
        } else {
            line.nSubState = STEP_MAIN_MENU;
            PlayMent(STEP_MAIN_MENU);
        }
        return;
    }
    line.nWrongEntries += 1;
    m_bArsPasswordFailed = true;
    PlayMent(STEP_WRONG_PASSWORD);
}

void CCallThread::CheckNewPassword()
{
    LineState& line = m_env.m_line;
    if (!IsDigits4(line.strNewPassword.get())) {
        line.nWrongEntries += 1;
        line.nSubState = STEP_NEW_PASSWORD_PROMPT;
        PlayMent(STEP_NEW_PASSWORD_PROMPT);
        return;
    }
    line.nWrongEntries = 0;
    line.nSubState = STEP_REPEAT_PASSWORD_PROMPT;
    PlayMent(STEP_REPEAT_PASSWORD_PROMPT);
}

void CCallThread::ConfirmNewPassword()
{
    LineState& line = m_env.m_line;
    const QString first = line.strNewPassword.get().left(4);
    if (line.strNewPasswordConfirm.get().left(4) != first) {
        line.nWrongEntries += 1;
        line.nSubState = STEP_REPEAT_PASSWORD_PROMPT;
        PlayMent(STEP_REPEAT_PASSWORD_PROMPT);
        return;
    }
    m_env.m_ars.strPasswd = first;
    theApp.SaveSettings();
    WriteLog(m_env.m_strAppPath, QStringLiteral("REMOTE ACCESS - password changed by telephone"));
    line.strNewPassword = QString();
    line.strNewPasswordConfirm = QString();
    line.nWrongEntries = 0;
    line.nSubState = STEP_PASSWORD_CHANGED;
    PlayMent(STEP_PASSWORD_CHANGED);
}

void CCallThread::OnArsMenu()
{
    LineState& line = m_env.m_line;
    CallRecord& call = m_env.m_call;
    switch (call.chArsKey.load()) {
    case '#':
        line.nSubState = STEP_MAIN_MENU;
        PlayMent(STEP_MAIN_MENU);
        break;
    case '1':
        call.bArsMoved = 0;
        SpeakMessageOrdinal();
        break;
    case '2':
    case '3': {
        const bool remove = call.chArsKey == '3';
        if (remove && !m_bArsPasswordGiven) {
            // Listening needs no password here, deleting does.
            m_chArsPendingKey = '3';
            line.nSubState = STEP_PASSWORD_PROMPT;
            PlayMent(STEP_PASSWORD_PROMPT);
            return;
        }
        call.nArsMessageIndex += 1;
        call.bArsMoved = 1;
        DeleteVoiceMail(remove ? VMAIL_DELETE : VMAIL_MARK_HEARD);
        if (call.nArsMessageCount <= call.nArsMessageIndex)
            PlayNoNextMessage();
        else
            SpeakMessageOrdinal();
        break;
    }
    default: break;
    }
}

void CCallThread::DeleteVoiceMail(int mode)
{
    const LONG id = m_env.m_call.lArsCallInfoID;
    if (id <= 0)
        return;
    CVMSInfoSet set;
    set.m_strFilter = QStringLiteral("CallInfoID = %1").arg(id);
    if (!set.Open()) {
        set.LogError(QStringLiteral("CCallThread::DeleteVoiceMail"));
        return;
    }
    // The changes go through the deferred writer: the caller goes on listening while a locked
    // database keeps them.
    if (!set.IsEOF()) {
        if (mode == VMAIL_MARK_HEARD) {
            DeferWrite({QStringLiteral("CCallThread::DeleteVoiceMail"),
                        QStringLiteral("UPDATE VmsInfo SET NotifiedTel = 3, NotifiedEmail = 3 WHERE CallInfoID = %1").arg(id),
                        {},
                        {}});
        } else if (mode == VMAIL_DELETE) {
            // Only a plain file name of the voice-mail folder is removed, once its row is gone.
            const QString name = GetPathFileName(set.m_WaveFile);
            const QString file = !name.isEmpty() && name == set.m_WaveFile ? theApp.GetVoiceMailPath() + u'/' + name : QString();
            DeferWrite({QStringLiteral("CCallThread::DeleteVoiceMail"),
                        QStringLiteral("DELETE FROM VmsInfo WHERE CallInfoID = %1").arg(id),
                        {},
                        [file] {
                            if (!file.isEmpty())
                                QFile::remove(file);
                        }});
        }
    }
    set.Close();
}
